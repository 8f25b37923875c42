// `orbithop-sim autoplay --level N`: plays a level from its replay (the tap
// schedule the solver wrote, scenes/level/replays/level_NN.scn) in the
// headless game, then judges the outcome from the game itself: the level is
// won when the controller's run has ended at the final stage with the hero
// held by the level's last planet. The replay's own checks are not what
// decides, so a replay edited into passing without winning still fails.
//
// With a screenshots directory it draws three moments of the run offscreen:
// the hero on the first planet before its first leap, the middle leap in
// flight, and the screen after the win.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "replay_taps/replay_taps.h"

namespace orbit {

struct LevelAutoplayOptions {
  std::filesystem::path scenes_dir;
  int32_t level = 0;
  // Empty: the level's replay under scenes_dir.
  std::filesystem::path replay;
  std::string records_url;  // empty: no records server
  // Where the settings file lives; none: a fresh store. With a store of its
  // own the replay's check of the stored best time is skipped, since an
  // earlier, better time may stand there.
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> screenshots;
  // Pixels of each screenshot; 0: the headless runtime's own size.
  int shot_width = 0;
  int shot_height = 0;
};

// 0 when the level was won, 1 when it was not (the reason goes to `err`),
// 2 when the replay or the scene could not be used.
int run_level_autoplay(const LevelAutoplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orbit
