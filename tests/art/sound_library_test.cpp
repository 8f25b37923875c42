// The synthesised clips: each listed clip exists at 44100 Hz with its
// intended length, is audible, stays below full scale, and starts and ends
// at silence so neither a one-shot nor a loop clicks.
#include "content/sound/sound_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace orbit {
namespace {

struct Expected {
  const char* name;
  float seconds;
  bool loop;
};
constexpr Expected kClips[] = {
    {"click", 0.05f, false},   {"jump", 0.25f, false},  {"landing", 0.2f, false},
    {"blink", 0.08f, false},   {"lose", 0.8f, false},   {"scream", 0.6f, false},
    {"countdown", 1.0f, true}, {"blast", 1.2f, false},  {"alarm", 2.0f, true},
    {"finale", 8.0f, false},   {"ambient", 8.0f, true},
};

TEST(SoundLibrary, ListsExactlyTheGameClips) {
  SoundLibrary sounds;
  std::vector<std::string> names = sounds.names();
  ASSERT_EQ(names.size(), std::size(kClips));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], kClips[i].name);
  EXPECT_EQ(sounds.find("boing"), nullptr);
}

TEST(SoundLibrary, ClipsHaveTheirLengthAreAudibleUnclippedAndStartAndEndSilent) {
  SoundLibrary sounds;
  const int kMinus1dB = static_cast<int>(32767 * 0.8913f);  // -1 dBFS
  for (const Expected& e : kClips) {
    SCOPED_TRACE(e.name);
    const Clip* clip = sounds.find(e.name);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->sample_rate, 44100);
    EXPECT_NEAR(clip->seconds(), e.seconds, e.seconds * 0.1f);
    EXPECT_EQ(clip->loop_friendly, e.loop);
    int peak = 0;
    double energy = 0;
    for (int16_t s : clip->samples) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      energy += static_cast<double>(s) * s;
    }
    double rms = std::sqrt(energy / clip->samples.size()) / 32768.0;
    EXPECT_LE(peak, kMinus1dB);
    EXPECT_GT(rms, 0.005) << "about -46 dBFS: too quiet to hear in play";
    // Within 1% of full scale at both ends: no click on start or stop, and
    // for loops none at the seam.
    const int near_zero = 328;
    EXPECT_LE(std::abs(clip->samples.front()), near_zero);
    EXPECT_LE(std::abs(clip->samples.back()), near_zero);
  }
}

TEST(SoundLibrary, LoopsJoinWithoutAJump) {
  SoundLibrary sounds;
  for (const Expected& e : kClips) {
    if (!e.loop) continue;
    SCOPED_TRACE(e.name);
    const std::vector<int16_t>& s = sounds.find(e.name)->samples;
    // The step across the seam is no larger than the largest step inside.
    int largest = 0;
    for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), largest);
  }
}

}  // namespace
}  // namespace orbit
