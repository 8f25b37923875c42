// Building blocks for synthesised sound: additive oscillators (band-limited
// by construction, so no aliasing without oversampling), noise through
// one-pole filters, exponential envelopes, and the finish that turns a float
// buffer into a 16-bit clip at its own loudness. Recipes (the game's clips)
// are written on top of these; the oscillators run once per sample, so they
// are defined here, inline.
//
// Tones that sweep keep a running phase (the frequency may change every
// sample without a jump in the wave).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/clip.h"

namespace orbit::synth {

inline constexpr int kRate = 44100;
inline constexpr float kTwoPi = 6.28318531f;
inline constexpr float kPeak = 0.84f;  // -1.5 dBFS

using Buffer = std::vector<float>;

inline Buffer silence(float seconds) {
  return Buffer(static_cast<size_t>(seconds * kRate + 0.5f), 0.0f);
}
inline float time_of(size_t i) {
  return static_cast<float>(i) / kRate;
}
inline float midi_hz(int note) {
  return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

// A fixed noise stream: xorshift, so every build makes the same clips.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : state_(seed ? seed : 1) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }

 private:
  uint32_t state_;
};

// One-pole low-pass with a cutoff that may move every sample.
class LowPass {
 public:
  float step(float in, float cutoff_hz) {
    if (cutoff_hz != cutoff_) {
      cutoff_ = cutoff_hz;
      a_ = 1 - std::exp(-kTwoPi * cutoff_hz / kRate);
    }
    y_ += a_ * (in - y_);
    return y_;
  }

 private:
  float y_ = 0, a_ = 0, cutoff_ = -1;
};

// A tone made of harmonics with given weights, phase kept across sweeps.
// The phase is a unit vector turned by the step angle each sample (a short
// series is exact to 1e-8 for the small angles of audible pitches), and
// harmonic k comes from the recurrence sin((k+1)x) = 2 cos(x) sin(kx) -
// sin((k-1)x): no trigonometry per sample, whatever the count.
class Harmonics {
 public:
  explicit Harmonics(std::vector<float> weights) : weights_(std::move(weights)) {}
  float step(float hz) {
    const float s1 = static_cast<float>(s_), twice_cos = static_cast<float>(2 * c_);
    float prev = 0, cur = s1, out = 0;
    const size_t audible = std::min(weights_.size(), static_cast<size_t>(kRate * 0.45f / hz));
    for (size_t k = 0; k < audible; ++k) {
      out += weights_[k] * cur;
      float next = twice_cos * cur - prev;
      prev = cur;
      cur = next;
    }
    double d = 6.283185307179586 * hz / kRate, d2 = d * d;
    double dc = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30));
    double ds = d * (1 - d2 / 6 * (1 - d2 / 20 * (1 - d2 / 42)));
    double c = c_ * dc - s_ * ds;
    s_ = s_ * dc + c_ * ds;
    c_ = c;
    if (++steps_ % 4096 == 0) {
      double norm = 1 / std::sqrt(c_ * c_ + s_ * s_);
      c_ *= norm;
      s_ *= norm;
    }
    return out;
  }

 private:
  std::vector<float> weights_;
  double c_ = 1, s_ = 0;
  uint32_t steps_ = 0;
};

// A sine of fixed frequency by rotating a unit vector: no trigonometry per
// sample, and in double it stays on the circle over minutes of samples.
class Rotor {
 public:
  explicit Rotor(double hz, double phase = 0)
      : c_(std::cos(phase)),
        s_(std::sin(phase)),
        dc_(std::cos(6.283185307179586 * hz / kRate)),
        ds_(std::sin(6.283185307179586 * hz / kRate)) {}
  float step() {
    float out = static_cast<float>(s_);
    double c = c_ * dc_ - s_ * ds_;
    s_ = s_ * dc_ + c_ * ds_;
    c_ = c;
    return out;
  }

 private:
  double c_, s_, dc_, ds_;
};

inline float attack_decay(float t, float attack, float tau) {
  if (t < 0 || t > attack + 30 * tau) return 0;  // past -260 dB: silence
  if (t < attack) return 0.5f - 0.5f * std::cos(3.14159265f * t / attack);
  return std::exp(-(t - attack) / tau);
}

// 0 until `fade` before the end of a note of length `len`, then up to 1: a
// note closes smoothly before the next one starts.
inline float smooth_end(float t, float len, float fade = 0.02f) {
  float u = (t - (len - fade)) / fade;
  if (u <= 0) return 0;
  if (u >= 1) return 1;
  return 0.5f - 0.5f * std::cos(3.14159265f * u);
}

// Raised-cosine ramps at both ends of a one-shot clip.
inline void ramp_ends(Buffer& b, float in_seconds, float out_seconds) {
  size_t in = static_cast<size_t>(in_seconds * kRate),
         out = static_cast<size_t>(out_seconds * kRate);
  for (size_t i = 0; i < in && i < b.size(); ++i)
    b[i] *= 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(i) / in);
  for (size_t i = 0; i < out && i < b.size(); ++i)
    b[b.size() - 1 - i] *= 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(i) / out);
}

inline Clip finish(Buffer b, float loudness, bool loop) {
  float peak = 0;
  for (float v : b) peak = std::max(peak, std::fabs(v));
  float gain = peak > 0 ? kPeak * loudness / peak : 0;
  Clip clip;
  clip.sample_rate = kRate;
  clip.loop_friendly = loop;
  clip.samples.reserve(b.size());
  for (float v : b) {
    float x = v * gain * 32767.0f;
    clip.samples.push_back(static_cast<int16_t>(x + (x >= 0 ? 0.5f : -0.5f)));
  }
  return clip;
}

}  // namespace orbit::synth
