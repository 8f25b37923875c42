// Verifying a tap schedule; see tap_verify.h.
#include "solver/tap_verify.h"

#include <algorithm>

#include "engine/file_read.h"
#include "level/ghost_file.h"
#include "replay_taps/replay_taps.h"
#include "solver/level_run.h"

namespace orbit::solver {

// Asks for a press whenever the frame about to run is the next one in the list. Taps must ascend
// from the run's current frame: one already past never compares equal, so it would hold back each
// tap after it.
void play_taps(LevelRun& run, const std::vector<int64_t>& taps) {
  // An empty list counts as a last tap at frame 0. After a last tap at 1000, frame 1600 is still
  // run, unless the run ends first.
  const int64_t last =
      std::min((taps.empty() ? 0 : taps.back()) + kVerifyTailFrames, kMaxRunFrames);
  size_t next = 0;
  while (run.playing() && run.frames() <= last) {
    bool tap = false;
    // A frame holds one press however often the file names it.
    while (next < taps.size() && taps[next] == run.frames()) tap = true, ++next;
    run.frame(tap);
  }
}

std::optional<Verdict> verify_taps(const std::filesystem::path& scenes_dir, int32_t level,
                                   std::vector<int64_t> taps, std::string& error,
                                   std::ostream* hashes, int64_t hash_every) {
  // Once sorted, the first and last taps bound the whole list, so the two checks below are enough;
  // play_taps needs this order too.
  std::sort(taps.begin(), taps.end());
  if (!taps.empty() && taps.front() < 0) {
    error = "tap at frame " + std::to_string(taps.front()) + ", before the press of the start";
    return std::nullopt;
  }
  if (!taps.empty() && taps.back() >= kMaxRunFrames) {
    error = "tap at frame " + std::to_string(taps.back()) + ", after the longest a run can last (" +
            std::to_string(kMaxRunFrames) + " frames)";
    return std::nullopt;
  }
  LevelRun run({scenes_dir, level, kReplaySeed});
  if (!run.ok()) {
    error = run.error();
    return std::nullopt;
  }
  run.runtime().report_hashes(hash_every, hashes);
  play_taps(run, taps);
  Verdict v;
  v.frames = run.frames();
  // A won run is no longer playing either, so the win is tested first and the last branch is left
  // with losses alone.
  if (run.won()) {
    v.won = true;
    v.time = run.level_time();
  } else if (run.playing() && run.frames() >= kMaxRunFrames) {
    v.ending = "still playing at stage " + std::to_string(run.stage()) + " after the longest a " +
               "run can last";
  } else if (run.playing()) {
    v.ending = "still playing at stage " + std::to_string(run.stage()) + " " +
               std::to_string(kVerifyTailFrames) + " frames after the last tap";
  } else {
    v.ending = "lost at frame " + std::to_string(run.frames());
  }
  return v;
}

std::optional<TapFile> read_tap_file(const std::filesystem::path& file, int32_t level,
                                     std::string& error) {
  std::string bytes, why;
  // Reading the bytes here puts the size limit on scripts too, although level_replay_taps is
  // handed the path.
  if (read_file(file, bytes, why, kMaxTapFileBytes) != ReadOutcome::read) {
    error = file.string() + " cannot be read" + (why.empty() ? "" : ": " + why);
    return std::nullopt;
  }
  // The leading bytes decide the kind, not the file name; whatever lacks them goes to the script
  // reader, which then supplies the error.
  if (bytes.rfind("OHGHOST", 0) == 0) {
    ghost::Run ghost_run;
    if (!ghost::decode(bytes, level, ghost_run, why)) {
      error = file.string() + ": " + why;
      return std::nullopt;
    }
    return TapFile{{ghost_run.taps.begin(), ghost_run.taps.end()}, ghost_run.fresh_start};
  }
  auto taps = level_replay_taps(file, error);
  if (!taps) return std::nullopt;
  return TapFile{std::move(*taps), true};
}

}  // namespace orbit::solver
