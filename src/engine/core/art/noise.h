// Seeded randomness for the art recipes: a counter-free random stream, a
// stateless hash, and gradient noise with fractal sums.
//
// Everything is our own integer arithmetic so that a seed gives the same
// pixels with every compiler and standard library (std:: distributions are
// allowed to differ between libstdc++ and libc++). Noise uses a permutation
// table shuffled from the seed: cheaper per sample than hashing lattice
// points, which matters because the planets and nebulae take millions of
// samples at start.
#pragma once

#include <array>
#include <cstdint>

namespace orbit::art {

// splitmix64 finaliser: a good 64-bit mix used for seeds and hashes.
constexpr uint64_t mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

constexpr uint64_t hash_combine(uint64_t seed, uint64_t value) {
  return mix64(seed ^ mix64(value));
}

// FNV-1a over a name, so each sprite draws from its own stream whatever the
// order in which sprites are generated.
constexpr uint64_t hash_name(const char* s, uint64_t len) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint64_t i = 0; i < len; ++i) h = (h ^ static_cast<uint8_t>(s[i])) * 0x100000001B3ull;
  return h;
}

// Hash of a pixel position to [0, 1): the dither and the star placement use it.
inline float hash01(uint64_t seed, int32_t x, int32_t y) {
  uint64_t h = mix64(
      seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y)));
  return static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() { return mix64(state_++ * 0x9E3779B97F4A7C15ull + 1); }
  float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

class Noise {
 public:
  explicit Noise(uint64_t seed);

  // Gradient noise, roughly in [-1, 1], zero at lattice points.
  float at(float x, float y) const;
  float at(float x, float y, float z) const;

  // Sums of octaves, normalised back to roughly [-1, 1].
  float fbm(float x, float y, int octaves, float gain = 0.5f) const;
  float fbm(float x, float y, float z, int octaves, float gain = 0.5f) const;

 private:
  int perm(int i) const { return perm_[i & 511]; }
  std::array<uint8_t, 512> perm_;
};

}  // namespace orbit::art
