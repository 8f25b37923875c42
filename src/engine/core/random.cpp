// xoshiro256** (Blackman and Vigna) and the draws built on it. Only integer
// arithmetic and one rounding of an exact double decide a draw, so results
// agree bit for bit on every target.
#include "engine/random.h"

#include <algorithm>

namespace orbit {
namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(uint64_t seed) {
  // Four consecutive splitmix64 outputs are never all zero, the one state
  // xoshiro cannot leave.
  for (auto& word : s_) word = splitmix64(seed);
}

uint64_t Random::next_u64() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// Uniform in [0, span) for 1 <= span <= 2^32 (Lemire: multiply, then reject
// the few low products that would favour some results).
uint64_t Random::bounded(uint64_t span) {
  if (span == (uint64_t{1} << 32)) return next_u64() >> 32;
  const uint32_t s = static_cast<uint32_t>(span);
  uint64_t m = (next_u64() >> 32) * s;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < s) {
    const uint32_t threshold = static_cast<uint32_t>(-s) % s;
    while (low < threshold) {
      m = (next_u64() >> 32) * s;
      low = static_cast<uint32_t>(m);
    }
  }
  return m >> 32;
}

// Bounds widened to 64 bits so that no span overflows.
int32_t Random::between(int64_t first, int64_t second) {
  if (first == second) return static_cast<int32_t>(first);
  if (first < second)
    return static_cast<int32_t>(first + static_cast<int64_t>(bounded(second - first)));
  return static_cast<int32_t>(first - static_cast<int64_t>(bounded(first - second)));
}

int32_t Random::range(int32_t first, int32_t second) {
  return between(first, second);
}

int32_t Random::inclusive(int32_t low, int32_t high) {
  return between(low, static_cast<int64_t>(high) + 1);
}

float Random::value() {
  return static_cast<float>(next_u64() >> 40) * 0x1.0p-24f;
}

float Random::range(float low, float high) {
  // k / (2^24 - 1) reaches both 0 and 1, so both bounds can come out.
  const double u = static_cast<double>(next_u64() >> 40) / static_cast<double>((1u << 24) - 1);
  const double r = static_cast<double>(low) + (static_cast<double>(high) - low) * u;
  const float lo = std::min(low, high);
  const float hi = std::max(low, high);
  return std::clamp(static_cast<float>(r), lo, hi);
}

}  // namespace orbit
