// Taps tried side by side, each in a process of its own, from one walk of
// the stand. A walker process, forked from the run whose hero stands on a
// stage's planet, runs the stand on to the earliest tap's frame; there it
// forks a candidate for every other tap, each of which waits on to its own
// frame, taps and follows the flight, and it tries the last tap itself. The
// wait up to the earliest tap is run once for all of them, and no process
// is forked that trying each tap from the stage's state would not fork:
// every process copies the pages it writes, whichever state it starts
// from, so a walker that went on past each tap after forking there would
// copy them once more for every tap. Each outcome is the one follow_tap
// finds from the stage's state: a candidate runs the very frames, with the
// very checks, that a candidate forked at the stage's state would run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "solver/level_run.h"
#include "solver/tap_trial.h"

namespace orbit::solver {

class CorePool;

// The outcome of each of `taps` (in any order) from `run`, whose hero
// stands on `stage`; this process's `run` is not stepped. At most `jobs`
// candidates are in flight at once, and with `cores` every process of the
// walk holds one of its cores while it runs. No outcome: no process could
// be had for that tap, and the caller tries it another way. `error` names
// the first tap whose process ended without reporting.
std::vector<std::optional<Outcome>> fork_trials(LevelRun& run, int32_t stage,
                                                const std::vector<int64_t>& taps, int jobs,
                                                CorePool* cores, std::string& error);

}  // namespace orbit::solver
