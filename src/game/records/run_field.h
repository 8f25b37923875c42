// The run that made a record, as it travels with the record in the form
// field "run": everything the records server needs to play the run again
// and read its time or score from the game itself.
//
// A run is the input of one scene from its load: the game is deterministic
// for its scene content, its seed and its frames' input, so a best set after
// other runs in the same scene (NEXT, RETRY, a new endless run) is proven by
// playing those runs too, from the same start.
//
// Text form, dot-separated, only letters, digits and dots (nothing a form
// encodes):
//   1.L3.<seed>.<content>.<end>.<events>     level scene, level index 3 stored at load
//   1.E.<seed>.<content>.<end>.<events>      endless scene
// <seed> is the scene's seed and <content> the hash of its files
// (Scene::content_hash), both in lower-case hex; <end> is the frame the
// record was made in; <events> is a run of "<frames since the event
// before><kind>", kind t (a tap in that frame), s (the start control pressed
// before that frame) or n (the next-level control). Frames count from 1, the
// scene's first frame. "1.L0.9e37.5f1c9b03a2d47e66.273.2s47t145t" is a level
// 0 run: PLAY before frame 2, taps in frames 49 and 194, the win in 273.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbit::records {

inline constexpr const char* kRunField = "run";
inline constexpr int kRunVersion = 1;

// The longest a run is played, by the client that records it and by the
// server that replays it, from the scene's load at 60 frames a second: an
// hour, the longest time a record may claim (a thousand endless planets
// take about ten minutes).
inline constexpr int32_t kMaxRunFrames = 3600 * 60;
// Taps and presses: ten a second for half an hour.
inline constexpr size_t kMaxRunEvents = 18000;
// Each event takes at most seven characters ("215999t"), the head under 80.
inline constexpr size_t kMaxRunBytes = 80 + 7 * kMaxRunEvents;

enum class RunMode : uint8_t { level, endless };

struct RunEvent {
  enum class Kind : char { tap = 't', start = 's', next = 'n' };
  Kind kind = Kind::tap;
  int32_t frame = 0;  // 1 is the scene's first frame
  bool operator==(const RunEvent&) const = default;
};

struct Run {
  RunMode mode = RunMode::level;
  int32_t level = 0;  // the stored level index at load (level scene)
  uint64_t seed = 0;
  uint64_t content = 0;
  int32_t end = 0;               // the frame the record was made in
  std::vector<RunEvent> events;  // in frame order
  bool operator==(const Run&) const = default;
};

std::string encode_run(const Run& run);
// nullopt, with `why` one line naming what is wrong, when `text` is not a
// run of this version within the bounds above. Nothing is stepped to find
// out: every frame is checked against the bounds as it is read.
std::optional<Run> parse_run(std::string_view text, std::string& why);

// The input of one scene as it is played, kept to be sent with a record.
// Past the bounds it stops recording and says so: such a run cannot be
// proven, and its record is sent without one.
class RunLog {
 public:
  void begin(RunMode mode, int32_t level, uint64_t seed, uint64_t content);
  void add(RunEvent::Kind kind, int64_t frame);
  bool provable(int64_t end_frame) const;
  // The run up to and including `end_frame`; empty when it cannot be proven.
  std::string field(int64_t end_frame) const;
  const Run& run() const { return run_; }

 private:
  Run run_;
  bool begun_ = false;
  bool overflow_ = false;
};

}  // namespace orbit::records
