// A run given as its inputs alone, played on a bare game with nothing of a
// platform in it (no window, sound, network, files or clock), so that the
// same program builds for every target the determinism test compares: x86-64
// with GCC and clang, WebAssembly and ARM64.
//
// A run line, as the test's case file holds one per line:
//   NAME SCENE SEED LEVEL FRAMES EVENT...
// SEED is the runtime's seed, or daily:YYYY-MM-DD for a scene loaded on that
// day's seed (the daily run, records/daily_course.h).
// LEVEL is the stored "level_index" before the load (-1: none), FRAMES the
// frames run after the load, and each EVENT is tF (frame F, counted from 0
// after the load, has a tap) or pF:PATH (the Button on PATH is pressed just
// before frame F).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbit {
class SceneCatalog;
}

namespace orbit::determinism {

struct InputEvent {
  int64_t frame = 0;
  // Empty: a tap; else the path of the Button pressed.
  std::string press;
};

struct InputRun {
  std::string name, scene;
  uint64_t seed = 1;
  std::optional<int64_t> daily_day;
  int32_t level = -1;
  int64_t frames = 0;
  std::vector<InputEvent> events;  // in frame order
};

// None, with error set (naming the fault), when the line is not a run.
std::optional<InputRun> parse_input_run(const std::string& line, std::string& error);
std::string format_input_run(const InputRun& run);

struct RunHashes {
  // chain_hash of every frame's state_hash, from the first frame to the last.
  uint64_t chain = 0;
  // The frames' own hashes at every `every`-th frame (none when every is 0).
  std::vector<uint64_t> sampled;
};

// None, with error set, when the scene cannot be loaded or a pressed Button
// is missing or refuses the press.
std::optional<RunHashes> play_input_run(const SceneCatalog& scenes, const InputRun& run,
                                        int64_t every, std::string& error);

}  // namespace orbit::determinism
