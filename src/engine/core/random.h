// The seeded random generator of a scene run. Replays and scenario scripts
// depend on a seed giving the same draws on every platform and standard
// library, so nothing here goes through <random>'s distributions (their
// outputs differ between libstdc++ and libc++): xoshiro256** seeded by
// splitmix64, integer draws by Lemire's unbiased bounded method, floats from
// the top 24 bits.
#pragma once

#include <cstdint>

namespace orbit {

class Random {
 public:
  explicit Random(uint64_t seed);

  // First bound included, second excluded. When first > second the range
  // runs downward: range(-70, -110) yields -70 ... -109. Equal bounds yield
  // first.
  int32_t range(int32_t first, int32_t second);
  // From low to high, both ends included: range(low, high + 1), also for
  // high == INT32_MAX.
  int32_t inclusive(int32_t low, int32_t high);
  // Uniform in [0, 1).
  float value();
  // Uniform between the bounds, both included, in either order.
  float range(float low, float high);

  uint64_t next_u64();

  // Equal generators give the same draws from here on.
  bool operator==(const Random&) const = default;

 private:
  int32_t between(int64_t first, int64_t second);
  uint64_t bounded(uint64_t span);

  uint64_t s_[4];
};

}  // namespace orbit
