// Trying one tap; see tap_trial.h.
#include "solver/tap_trial.h"

namespace orbit::solver {

// Plays a tap to its outcome by advancing the caller's own run, which run_to_first_landing() can
// first bring to stage 0.
Outcome follow_tap(LevelRun& run, int32_t stage, int64_t tap) {
  while (run.frames() < tap) {
    if (!run.playing() || run.standing_on() != stage) return {Ending::Fell, run.frames()};
    run.frame();
  }
  if (!run.playing() || run.standing_on() != stage) return {Ending::Fell, run.frames()};
  run.frame(true);
  for (int64_t n = 0; n < kFlightFrames; ++n) {
    // A landing is seen after its frame has run, so it is dated one back: seen when frames() is
    // 120, it arrived at 119.
    if (run.stage() == stage + 1 && run.standing_on() == stage + 1)
      return {Ending::Landed, run.frames() - 1};
    if (!run.playing()) break;
    run.frame();
  }
  return {Ending::Missed, run.frames()};
}

bool run_to_first_landing(LevelRun& run) {
  while (!(run.stage() == 0 && run.standing_on() == 0)) {
    if (!run.playing() || run.frames() > kFirstLandingFrames) return false;
    run.frame();
  }
  return true;
}

}  // namespace orbit::solver
