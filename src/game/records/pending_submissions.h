// Sending again the bests the records server never confirmed. A best time or
// endless best whose submission failed (no network, a timeout, a server
// error, a rate limit) would otherwise stay off the boards for good,
// although the player holds it: its pending flag stays up (submission.h),
// and the next start of the level scene, the endless scene or the menu
// sends the stored best once more. A refusal for good (400, 403, 409) ends
// it with one log line.
//
// The resubmissions belong to the calling script's scene like any routine:
// a scene change abandons them, the flags stay up, and the next start tries
// again. Their outcome is only logged (and lowers the flag on success).
#pragma once

namespace orbit {
class Behaviour;
}

namespace orbit::records {

// Starts one submission for every level whose flag is up, one for the
// endless best and one for the day's best of a daily run (its own day's,
// whichever day it is now) if their flags are up; `owner` is the starting
// scene's script.
void resubmit_pending_records(Behaviour& owner);

}  // namespace orbit::records
