// The request routines of the records exchanges: one class per exchange and
// owner, each bound to the script that created it and declared beside that
// owner (level/level_routines.h, endless/endless_routines.h,
// frontend/menu_routines.h, frontend/registration_routines.h), so the
// records client knows no game class. Each owner operation that makes one
// hands it straight to the scene's runner; nothing else keeps it. The owners' own outcome
// operations (drawing a board, showing a label) stay with the owners; the routines decide when they
// run.
//
// The two insert exchanges also send the secret the server handed out at
// registration (form field "token", after the other fields), so that nobody
// can post records under another player's name, and keep a pending flag for
// their value until the server has taken it (pending_submissions.h).
#pragma once

#include "records/exchange_routine.h"

namespace orbit::records {

// The endless rating, for either of its two owners.
template <class Owner>
class GetRecords;

}  // namespace orbit::records
