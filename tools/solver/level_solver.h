// The level solver: finds a winning tap schedule for a level by playing it
// in the headless game, and measures for every stage the window of frames
// in which a tap reaches the next planet.
//
// The search goes stage by stage. With the hero standing on the planet of
// stage s it tries taps frame by frame (every `scan_step` frames until one
// lands, then each frame around it), each from the very state the run is
// in, and takes the window's second frame: the fastest tap that does not
// ride on a grazing contact. Windows narrower than three frames are passed
// over, as no player could count on them.
// When no tap from a stage leads on (an explosive planet's fuse runs out
// first, say), it goes back one stage and tries another tap there.
//
// Trying taps from the current state uses fork(): a walker process runs
// the stage's state on to the earliest tap of a batch, and there each
// candidate of the batch gets a process of its own that taps and reports
// where the hero ended (forked_trials.h), so a candidate costs its own
// frames only, and the candidates run side by side.
// Without fork (jobs = 0) every candidate replays the run from its start
// instead: slower, and the same answers, which the tests hold it to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "solver/level_run.h"

namespace orbit::solver {

class CorePool;

struct SolveOptions {
  std::filesystem::path scenes_dir;
  int32_t level = 0;
  uint64_t seed = kReplaySeed;
  // Candidates simulated at once, each in a process of its own; 0: none,
  // every candidate replayed from the start in this process.
  int jobs = 8;
  // Shared with the searches of other levels running at once: each candidate
  // process holds one of its cores. None: `jobs` alone bounds them.
  CorePool* cores = nullptr;
  // Frames between the first taps tried at a stage; a window narrower than
  // this may be stepped over.
  int scan_step = 2;
  // Windows narrower than this are passed over: a sliver between two
  // asteroids is no tap a player can count on.
  int64_t min_window = 3;
  // The longest wait on a planet before a stage counts as unwinnable.
  int64_t max_wait_frames = 960;
  // Stages the search may go back and retry before it gives up.
  int max_backtracks = 60;
};

// One stage left: the hero stood on the planet of `stage` from frame
// `landed` and the tap at `tap` took it to the next one at `arrived`. Every
// tap from `first` to `last` would have landed it there.
struct StageWindow {
  int32_t stage = 0;
  int64_t landed = 0;
  int64_t first = 0;
  int64_t last = 0;
  int64_t tap = 0;
  int64_t arrived = 0;
  int64_t width() const { return last - first + 1; }
};

struct Solution {
  int32_t level = 0;
  bool won = false;
  std::string failure;        // why not, when not won
  int64_t first_landing = 0;  // frame the hero is first held (stage 0)
  std::vector<StageWindow> stages;
  int64_t win_frame = 0;
  float level_time = 0;      // the controller's time of the run: what it stores
  std::string final_planet;  // path of the planet the hero is held on at the win
  float frame_time = 0;

  int64_t narrowest() const;
  double median_width() const;
};

// Processes to try taps in: the CPUs this process may run on, at most 8.
int default_jobs();

// Searches level options.level. Progress lines (one per stage) go to `log`.
Solution solve_level(const SolveOptions& options, std::ostream& log);

// The replay script of a solution: it loads the level, presses the start
// control, taps at the solution's frames and checks the win.
std::string replay_script(const Solution& solution);

// scenes_dir/level/replays/level_NN.scn
std::filesystem::path replay_path(const std::filesystem::path& scenes_dir, int32_t level);

}  // namespace orbit::solver
