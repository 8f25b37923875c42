// One tap tried from a run whose hero stands on a stage's planet: run on to
// the tap's frame, tap, and follow the flight to where it ends. The solver's
// search and the player model both judge taps this way.
#pragma once

#include <cstdint>

#include "solver/level_run.h"

namespace orbit::solver {

// A flight that has not landed after 2.4 s is lost by drifting; by this
// many frames the loss has come whatever happened.
inline constexpr int64_t kFlightFrames = 200;
// The first planet catches the falling hero well within this.
inline constexpr int64_t kFirstLandingFrames = 300;
// The win comes in the physics step after the final landing.
inline constexpr int64_t kWinFrames = 30;

enum class Ending : int32_t {
  Landed,  // held by the next planet
  Missed,  // lost in flight, or never took off
  Fell,    // no longer standing (or no longer playing) by the tap's frame
};

struct Outcome {
  Ending ending = Ending::Missed;
  int64_t arrived = 0;
};

// From a run whose hero stands on `stage`: runs on to frame `tap`, taps,
// and follows the flight to its end.
Outcome follow_tap(LevelRun& run, int32_t stage, int64_t tap);

// Runs a fresh run on until the hero is held by the first planet; false when
// it is not within kFirstLandingFrames.
bool run_to_first_landing(LevelRun& run);

}  // namespace orbit::solver
