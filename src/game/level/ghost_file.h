// A level's best run as kept on the device, one small file per level beside
// the settings (ghost_level_NN.bin): the run's taps, counted in frames from
// the press of the start control as the level replays count them, and the
// hero's drawn pose in every frame from that press to the win.
//
// The taps alone prove the time (the game is deterministic for a seed and
// its taps: orbithop-sim verify replays them); the poses are what the ghost
// draws, so showing it never runs the physics.
//
// Layout, little-endian: "OHGHOST" and a version byte, the level index
// (int32), the won time (float32), the tap count and the pose count
// (uint32 each), how the run started (one byte: 1 when it was the first
// run of a freshly loaded level scene, 0 when it followed another run in
// the same scene, by NEXT or RETRY), the taps (int32 each), the poses (x, y,
// z, degrees about z: float32 each), then an FNV-1a 64-bit sum of every byte
// before it.
//
// Only a fresh start is what a replay sets up: after another run the hero
// and the planets start from where that run left them (the hero's turn, the
// planets' spin), which the file does not hold, so its taps may win another
// time when replayed. A file
// of another version, another level, a bad sum or a count that does not
// match its length is refused whole: a wrong ghost is worse than none. So
// is one whose numbers no run can have, however good its sum (the sum
// catches damage, not a forged file): a time that is not above 0 and below
// kMaxTime, a tap outside the kMaxFrames a file may hold, a pose that is not
// finite or lies beyond kMaxCoordinate, an angle beyond a turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orbit::ghost {

inline constexpr uint8_t kVersion = 1;
// Ten minutes at 60 frames a second: a bound on what a file may claim.
inline constexpr uint32_t kMaxFrames = 36000;
// The longest time a record may claim (the records server's bound too).
inline constexpr float kMaxTime = 3600;
// Far beyond any level's extent, and beyond the places a hidden hero is
// parked; small enough that drawing and easing on it stay finite.
inline constexpr float kMaxCoordinate = 1e6f;
// The most bytes a ghost file can hold: header, taps, poses and sum.
inline constexpr size_t kMaxFileBytes = 25 + 4 * size_t(kMaxFrames) + 16 * size_t(kMaxFrames) + 8;

struct Pose {
  float x = 0, y = 0, z = 0;
  float degrees = 0;
  bool operator==(const Pose&) const = default;
};

struct Run {
  int32_t level = 0;
  float time = 0;
  bool fresh_start = true;
  std::vector<int32_t> taps;
  std::vector<Pose> poses;  // frame 0 is the frame of the press
  bool operator==(const Run&) const = default;
};

std::string encode(const Run& run);
// False, with `why` naming what is wrong, when `bytes` is not a ghost of
// `level` in this version.
bool decode(const std::string& bytes, int32_t level, Run& run, std::string& why);

// "ghost_level_01.bin" for level index 1.
std::string file_name(int32_t level);
std::filesystem::path file_path(const std::filesystem::path& dir, int32_t level);

}  // namespace orbit::ghost
