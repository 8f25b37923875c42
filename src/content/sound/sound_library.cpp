// The game's clip recipes, on the engine's synthesis blocks (synth.h),
// rendered to float and finished to 16-bit. Loops use only frequencies that
// fit a whole number of cycles into the loop, so the last sample leads back
// into the first.
#include "content/sound/sound_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>

#include "engine/audio/synth.h"

namespace orbit {
namespace {

using namespace synth;

Clip make_click() {
  Buffer b = silence(0.05f);
  NoiseSource noise(11);
  LowPass lp;
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i);
    float tone = std::sin(phase) * attack_decay(t, 0.001f, 0.009f);
    phase += kTwoPi * (2200 - 600 * t / 0.05f) / kRate;
    float snap = lp.step(noise.next(), 6000) * attack_decay(t, 0.0005f, 0.003f);
    b[i] = tone + 0.8f * snap;
  }
  ramp_ends(b, 0.001f, 0.01f);
  return finish(std::move(b), 0.6f, false);
}

Clip make_jump() {
  Buffer b = silence(0.25f);
  Harmonics voice({1, 0.35f, 0.12f});
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i), u = t / 0.25f;
    float hz = 320 * std::pow(3.0f, u) * (1 + 0.02f * std::sin(kTwoPi * 28 * t));
    float env = std::sin(3.14159265f * std::min(1.0f, u * 1.15f)) * (1 - 0.4f * u);
    b[i] = voice.step(hz) * std::max(0.0f, env);
  }
  ramp_ends(b, 0.004f, 0.02f);
  return finish(std::move(b), 0.8f, false);
}

Clip make_landing() {
  Buffer b = silence(0.2f);
  NoiseSource noise(23);
  LowPass lp;
  Harmonics chime({1, 0, 0.15f});
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i);
    float thud = std::sin(phase) * attack_decay(t, 0.003f, 0.05f);
    phase += kTwoPi * (140 - 260 * t) / kRate;
    float puff = lp.step(noise.next(), 700) * attack_decay(t, 0.002f, 0.025f);
    float bell = chime.step(t < 0.06f ? 660.0f : 880.0f) * attack_decay(t - 0.03f, 0.004f, 0.06f);
    b[i] = thud + 1.6f * puff + 0.28f * bell;
  }
  ramp_ends(b, 0.002f, 0.03f);
  return finish(std::move(b), 0.8f, false);
}

Clip make_blink() {
  Buffer b = silence(0.08f);
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i), u = t / 0.08f;
    b[i] = std::sin(phase) * std::pow(std::sin(3.14159265f * u), 2.0f);
    phase += kTwoPi * (2300 + 700 * u) / kRate;
  }
  return finish(std::move(b), 0.45f, false);
}

Clip make_lose() {
  Buffer b = silence(0.8f);
  Harmonics horn({1, 0.5f, 0.33f, 0.2f, 0.12f, 0.08f});
  // Three notes stepping down, the last one sagging with a slow wobble.
  const float notes[3] = {392, 330, 262};
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i);
    int n = std::min(2, static_cast<int>(t / 0.2f));
    float local = t - 0.2f * static_cast<float>(n);
    float hz = notes[n];
    if (n == 2) hz *= std::pow(0.6f, local / 0.4f) * (1 + 0.03f * std::sin(kTwoPi * 6 * local));
    float env = n < 2 ? attack_decay(local, 0.01f, 0.25f) * (1 - smooth_end(local, 0.2f)) : 0.0f;
    if (n == 2) env = attack_decay(local, 0.01f, 0.9f);
    b[i] = horn.step(hz) * env;
  }
  ramp_ends(b, 0.004f, 0.12f);
  return finish(std::move(b), 0.85f, false);
}

Clip make_scream() {
  Buffer b = silence(0.6f);
  // A sawtooth-like voice whose harmonics are weighted by two formants
  // (about 800 and 1250 Hz, an open "a"), so it sounds sung, not buzzed.
  float phase = 0;
  float weights[24] = {};
  int harmonics = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i), u = t / 0.6f;
    float contour = u < 0.3f ? 1 + 0.25f * (u / 0.3f) : 1.25f - 0.7f * ((u - 0.3f) / 0.7f);
    float hz = 520 * contour * (1 + 0.035f * std::sin(kTwoPi * 7.5f * t));
    // The pitch moves slowly against the formants: weigh the harmonics
    // again every 32 samples (0.7 ms), not every sample.
    if (i % 32 == 0) {
      harmonics = 0;
      for (int k = 1; k <= 24 && hz * static_cast<float>(k) <= 9000; ++k, ++harmonics) {
        float f = hz * static_cast<float>(k);
        float f1 = (f - 800) / 260, f2 = (f - 1250) / 320;
        weights[k - 1] =
            (std::exp(-f1 * f1) + 0.7f * std::exp(-f2 * f2) + 0.08f) / static_cast<float>(k);
      }
    }
    float out = 0, prev = 0, cur = std::sin(phase), twice_cos = 2 * std::cos(phase);
    for (int k = 0; k < harmonics; ++k) {
      out += weights[k] * cur;
      float next = twice_cos * cur - prev;
      prev = cur;
      cur = next;
    }
    phase += kTwoPi * hz / kRate;
    if (phase > kTwoPi) phase -= kTwoPi;
    float env = std::min(1.0f, t / 0.04f) * (1 - smooth_end(t, 0.6f, 0.2f));
    b[i] = out * env;
  }
  ramp_ends(b, 0.004f, 0.02f);
  return finish(std::move(b), 0.8f, false);
}

Clip make_countdown() {
  Buffer b = silence(1.0f);
  NoiseSource noise(37);
  LowPass lp;
  // Tick at 5 ms, tock at 505 ms; both die out long before the next, so
  // the loop starts and ends in silence.
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i);
    float out = 0;
    for (int k = 0; k < 2; ++k) {
      float local = t - 0.005f - 0.5f * static_cast<float>(k);
      if (local < 0 || local > 0.12f) continue;
      float hz = k == 0 ? 1650.0f : 1240.0f;
      out += std::sin(kTwoPi * hz * local) * attack_decay(local, 0.0015f, 0.012f);
      out += 0.3f * std::sin(kTwoPi * hz * 2.7f * local) * attack_decay(local, 0.001f, 0.005f);
    }
    float n = lp.step(noise.next(), 5000);
    float tick_window = 0;
    for (int k = 0; k < 2; ++k)
      tick_window += attack_decay(t - 0.005f - 0.5f * static_cast<float>(k), 0.0008f, 0.003f);
    b[i] = out + 0.4f * n * tick_window;
  }
  return finish(std::move(b), 0.7f, true);
}

Clip make_blast() {
  Buffer b = silence(1.2f);
  NoiseSource noise(41), crackle_noise(43);
  LowPass lp1, lp2;
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i);
    // Noise through two low-passes whose cutoff falls as the blast spreads.
    float cutoff = 180 + 4200 * std::exp(-t / 0.18f);
    float rumble =
        lp2.step(lp1.step(noise.next(), cutoff), cutoff) * attack_decay(t, 0.004f, 0.35f);
    float boom = std::sin(phase) * attack_decay(t, 0.006f, 0.3f);
    phase += kTwoPi * (62 - 24 * std::min(1.0f, t / 0.6f)) / kRate;
    float c = crackle_noise.next();
    float crackle = (std::fabs(c) > 0.985f ? c : 0.0f) * attack_decay(t - 0.05f, 0.01f, 0.25f);
    b[i] = 2.2f * rumble + 0.9f * boom + 0.5f * crackle;
  }
  ramp_ends(b, 0.002f, 0.15f);
  return finish(std::move(b), 1.0f, false);
}

Clip make_alarm() {
  const float seconds = 2.0f, whoop = 0.5f;
  Buffer b = silence(seconds);
  // Four "whoops" a loop, each a rising sweep that swells in and dies away
  // before the next: the loop starts and ends between two whoops, in
  // silence, so it joins without a seam.
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i), local = std::fmod(t, whoop), u = local / whoop;
    float hz = 560 + 520 * u * (2 - u);
    float env = std::min(1.0f, local / 0.03f) * (1 - smooth_end(local, whoop, 0.12f));
    float p = static_cast<float>(phase * kTwoPi);
    b[i] = env * (std::sin(p) + 0.3f * std::sin(3 * p) + 0.12f * std::sin(5 * p));
    phase += hz / kRate;
    if (phase >= 1) phase -= 1;
  }
  return finish(std::move(b), 0.45f, true);
}

Clip make_finale() {
  const float beat = 0.5f, seconds = 8.0f;
  Buffer b = silence(seconds);
  struct Note {
    float start, length;
    int midi;
  };
  // I-V-vi-IV in C, one bar each, the melody closing on a held E over C.
  const Note melody[] = {{0, 0.5f, 76},     {0.5f, 0.5f, 79},  {1, 1, 84},       {2, 0.5f, 83},
                         {2.5f, 0.5f, 79},  {3, 1, 76},        {4, 0.5f, 74},    {4.5f, 0.5f, 79},
                         {5, 1, 83},        {6, 0.5f, 81},     {6.5f, 0.5f, 79}, {7, 1, 74},
                         {8, 0.5f, 72},     {8.5f, 0.5f, 76},  {9, 1, 81},       {10, 0.5f, 79},
                         {10.5f, 0.5f, 76}, {11, 1, 81},       {12, 0.5f, 77},   {12.5f, 0.5f, 81},
                         {13, 0.5f, 84},    {13.5f, 0.5f, 86}, {14, 2, 88}};
  const int bass[4] = {48, 43, 45, 41};
  const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
  auto add_note = [&](const Note& n, float level, float tau, const std::vector<float>& harmonics) {
    Harmonics voice(harmonics);
    float start = n.start * beat, length = n.length * beat;
    size_t i0 = static_cast<size_t>(start * kRate);
    size_t i1 = std::min(b.size(), static_cast<size_t>((start + length) * kRate));
    float hz = midi_hz(n.midi);
    // Attack by a raised cosine, then the decay as a per-sample factor.
    const float attack = 0.008f, decay = std::exp(-1.0f / (tau * kRate));
    Rotor vibrato(5);
    float level_now = 1;
    for (size_t i = i0; i < i1; ++i) {
      float local = time_of(i) - start;
      float env = local < attack ? attack_decay(local, attack, tau) : (level_now *= decay);
      env *= 1 - smooth_end(local, length, 0.03f);
      b[i] += level * env * voice.step(hz * (1 + 0.004f * vibrato.step()));
    }
  };
  for (const Note& n : melody) add_note(n, 0.5f, 0.45f, {1, 0.45f, 0.3f, 0.12f, 0.08f});
  for (int beat_i = 0; beat_i < 16; ++beat_i) {
    int bar = std::min(3, beat_i / 4);
    int root = beat_i >= 14 ? 48 : bass[bar];
    add_note({static_cast<float>(beat_i), 1, root - 12 + (beat_i % 2 == 1 ? 12 : 0)}, 0.42f, 0.35f,
             {1, 0.3f, 0.1f});
    for (int e = 0; e < 2; ++e) {
      const int* chord = beat_i >= 14 ? chords[0] : chords[bar];
      int note = chord[(beat_i * 2 + e) % 3];
      add_note({static_cast<float>(beat_i) + 0.5f * e, 0.5f, note}, 0.16f, 0.14f, {1, 0.2f});
    }
  }
  // Soft hi-hat on the off-beats keeps it moving.
  NoiseSource noise(53);
  LowPass lp;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = time_of(i);
    float local = std::fmod(t + beat * 0.5f, beat);
    float hp = noise.next();
    hp -= lp.step(hp, 5000);
    if (t < 7 * beat * 2) b[i] += 0.05f * hp * attack_decay(local, 0.001f, 0.025f);
  }
  ramp_ends(b, 0.002f, 0.4f);
  return finish(std::move(b), 0.85f, false);
}

Clip make_ambient() {
  const float seconds = 8.0f;
  Buffer b = silence(seconds);
  // Every frequency is a multiple of 1/8 Hz, so each voice completes whole
  // cycles in the loop; slow swells (periods 8, 4 and 8/3 s) do the same.
  auto fit = [&](float hz) { return std::round(hz * seconds) / seconds; };
  const float chord[] = {110.0f, 164.81f, 220.0f, 277.18f, 329.63f, 440.0f};
  const float levels[] = {0.9f, 0.6f, 0.55f, 0.4f, 0.35f, 0.18f};
  for (size_t v = 0; v < 6; ++v) {
    double f = fit(chord[v]), detune = 1.0 / seconds * static_cast<double>(1 + v % 2);
    double swell_hz = static_cast<double>(1 + v % 3) / seconds;
    Rotor tone(f), beat(f + detune), octave(2 * f), swell(swell_hz, 1.3 * static_cast<double>(v));
    for (size_t i = 0; i < b.size(); ++i) {
      float sound = tone.step() + 0.6f * beat.step() + 0.15f * octave.step();
      b[i] += levels[v] * (0.6f + 0.4f * swell.step()) * sound;
    }
  }
  return finish(std::move(b), 0.22f, true);
}

}  // namespace

SoundLibrary::SoundLibrary() {
  const std::pair<const char*, Clip (*)()> recipes[] = {
      {"click", make_click},         {"jump", make_jump},       {"landing", make_landing},
      {"blink", make_blink},         {"lose", make_lose},       {"scream", make_scream},
      {"countdown", make_countdown}, {"blast", make_blast},     {"alarm", make_alarm},
      {"finale", make_finale},       {"ambient", make_ambient},
  };
  for (const auto& [name, make] : recipes) {
    order_.emplace_back(name);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // The browser build has no threads: a worker would never run, and
    // waiting for it would hang the page.
    making_.push_back(std::async(std::launch::deferred, make));
#else
    try {
      making_.push_back(std::async(std::launch::async, make));
    } catch (const std::system_error&) {
      // No thread to spare: made here, now.
      std::promise<Clip> made;
      made.set_value(make());
      making_.push_back(made.get_future());
    }
#endif
  }
}

SoundLibrary::~SoundLibrary() {
  wait_ready();
}

void SoundLibrary::wait_ready() const {
  std::call_once(ready_, [this] {
    for (size_t i = 0; i < making_.size(); ++i) clips_.emplace(order_[i], making_[i].get());
    making_.clear();
  });
}

const Clip* SoundLibrary::find(std::string_view name) const {
  wait_ready();
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

std::vector<std::string> SoundLibrary::names() const {
  return order_;
}

}  // namespace orbit
