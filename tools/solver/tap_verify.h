// Proof of a level time: a tap schedule played in the headless game, set up
// as a level replay is (solver/level_run.h), and the time the game itself
// counts when that schedule wins. Taps are frames from the press of the
// start control, as the replays and the ghost files count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "records/run_field.h"

namespace orbit::solver {

class LevelRun;

// With no tap due, a run standing on a planet lasts for ever: this long
// after the last tap it is judged not won.
inline constexpr int64_t kVerifyTailFrames = 600;
// The longest a run can last and still be a record (below 3600 s at 60
// frames a second): no tap may come later, and no replay runs longer. The
// same bound as a record's run field.
inline constexpr int64_t kMaxRunFrames = records::kMaxRunFrames;
// Far more than a tap file of that many frames can need.
inline constexpr size_t kMaxTapFileBytes = size_t(4) << 20;

struct Verdict {
  bool won = false;
  float time = 0;      // the controller's time at the win
  int64_t frames = 0;  // frames run from the press to the end
  std::string ending;  // when not won: how the run ended
};

// Plays `taps` (sorted frames from the press of the start control) on a
// run just set up, until it is no longer playing (won or lost) or
// kVerifyTailFrames after the last tap, never past kMaxRunFrames.
void play_taps(LevelRun& run, const std::vector<int64_t>& taps);

// nullopt, with `error` set, when the level cannot be run or the taps are
// not frames of a run (negative, or at kMaxRunFrames or later). With
// `hashes`, the scene's state hash goes there every `hash_every` frames
// (HeadlessRuntime::report_hashes).
std::optional<Verdict> verify_taps(const std::filesystem::path& scenes_dir, int32_t level,
                                   std::vector<int64_t> taps, std::string& error,
                                   std::ostream* hashes = nullptr, int64_t hash_every = 0);

struct TapFile {
  std::vector<int64_t> taps;
  // False for a ghost whose run followed another in its scene: its start
  // is not the one replayed here (level/ghost_file.h).
  bool fresh_start = true;
};

// The taps of FILE: a ghost file of `level` (ghost_level_NN.bin) or a level
// replay script; nullopt with `error` when it is neither.
std::optional<TapFile> read_tap_file(const std::filesystem::path& file, int32_t level,
                                     std::string& error);

}  // namespace orbit::solver
