// Sound output on SDL2_mixer, over SDL's dummy audio driver (a real mixer
// with no speaker): sources reach their channels with their volume under the
// player's mute and master volume, and a source that goes away falls silent.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/sound/sdl_audio_output.h"
#include "content/sound/sound_library.h"
#include "engine/components/audio_source.h"
#include "engine/log.h"
#include "support/scene_fixture.h"

namespace orbit::testing {
namespace {

constexpr const char* kSources = R"({"objects": [
  {"name": "tick", "components": [{"type": "AudioSource", "clip": "countdown", "loop": true, "volume": 0.5}]},
  {"name": "boom", "components": [{"type": "AudioSource", "clip": "blast"}]},
  {"name": "odd", "components": [{"type": "AudioSource", "clip": "no_such_clip"}]}
]})";

class SoundOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    output_ = SdlAudioOutput::open(sounds(), log_, error);
    ASSERT_TRUE(output_) << error;
  }
  static const SoundLibrary& sounds() {
    static const SoundLibrary library;
    return library;
  }
  Log log_{false};
  std::unique_ptr<SdlAudioOutput> output_;
};

TEST_F(SoundOutput, SourcesPlayAtTheirVolumeUnderMuteAndMasterVolume) {
  SceneFixture f(kSources);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().services().audio = output_.get();
  auto& tick = f.get<AudioSource>("tick");
  tick.play();
  EXPECT_TRUE(tick.playing());
  EXPECT_EQ(output_->channel_volume(tick), 64);

  output_->set_master(false, 0.5f);
  EXPECT_EQ(output_->channel_volume(tick), 32);
  tick.set_volume(1);
  EXPECT_EQ(output_->channel_volume(tick), 64);
  // Muted, the loop runs on silently and comes back where it is.
  output_->set_master(true, 0.5f);
  EXPECT_EQ(output_->channel_volume(tick), 0);
  EXPECT_TRUE(tick.playing());
  output_->set_master(false, 1);
  EXPECT_EQ(output_->channel_volume(tick), 128);

  tick.stop();
  EXPECT_FALSE(tick.playing());
  EXPECT_EQ(output_->channel_volume(tick), -1);
  f.runtime().services().audio = nullptr;
}

TEST_F(SoundOutput, AnUnknownClipIsLoggedOnceAndNeverPlays) {
  SceneFixture f(kSources);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().services().audio = output_.get();
  auto& odd = f.get<AudioSource>("odd");
  odd.play();
  odd.play();
  EXPECT_FALSE(odd.playing());
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_EQ(log_.lines()[0], "sound: no clip named 'no_such_clip'");
  f.runtime().services().audio = nullptr;
}

TEST_F(SoundOutput, ASourceThatGoesAwayFallsSilent) {
  auto play_then_drop = [&] {
    SceneFixture f(kSources);
    f.runtime().services().audio = output_.get();
    f.get<AudioSource>("boom").play();
    f.get<AudioSource>("tick").play();
    EXPECT_EQ(Mix_Playing(-1), 2);
    f.scene().destroy(f.object("boom"));
    f.frame();
    output_->update();
    EXPECT_EQ(Mix_Playing(-1), 1);
    f.runtime().services().audio = nullptr;
  };
  play_then_drop();
  // The scene is gone with its sources: nothing of it plays on.
  output_->update();
  EXPECT_EQ(Mix_Playing(-1), 0);
}

}  // namespace
}  // namespace orbit::testing
