// The intro: its texts, the countdown's three moments with the scene's
// `time`, the skip button and the star turn per frame.
#include "frontend/intro_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/scene.h"
#include "frontend/scenes_fixture.h"

namespace orbit {
namespace {

using testing::ScenesFixture;

// Plays the intro in a small scene and measures on a running clock when its effects appear. The
// countdown length is written into the scene text, and an empty level scene stands behind it so
// that the change of scene can be seen by name. Tests call open first, then step frames or call
// the skip operation.
std::string intro_scene(float time) {
  return R"({"objects": [
    {"name": "Intro", "components": [{"type": "intro_script", "loading": "Loading",
      "time": )" +
         std::to_string(time) + R"(, "txt_1": "Story", "txt_2": "Caption", "stars": "Stars",
      "alarm_sound": "Alarm"}]},
    {"name": "Loading", "active": false},
    {"name": "Story", "components": [{"type": "TextLabel", "text": "scene text"}]},
    {"name": "Caption", "active": false, "components": [{"type": "TextLabel"}]},
    {"name": "Stars"},
    {"name": "Alarm", "components": [{"type": "AudioSource", "clip": "alarm", "loop": true,
      "play_on_start": true}]}
  ]})";
}

class IntroTest : public ::testing::Test {
 protected:
  void open(float time, float frame_time = 1.0f / 60) {
    f_ = std::make_unique<ScenesFixture>(std::vector<std::pair<std::string, std::string>>{
        {"IntroScen", intro_scene(time)}, {"LevelGameplayScene", testing::kEmptyScene}});
    // The frame time is set after loading but before the first frame, so the whole countdown runs
    // at one rate.
    ASSERT_TRUE(f_->loaded()) << f_->error_text();
    f_->runtime().frame_time = frame_time;
  }
  ScenesFixture& f() { return *f_; }
  std::unique_ptr<ScenesFixture> f_;
};

TEST_F(IntroTest, SetsTheStoryAndTheCaptionOnStart) {
  open(12);
  f().frame();
  const std::string story = f().get<TextLabel>("Story").text();
  EXPECT_EQ(story, intro_script::kStory);
  EXPECT_EQ(story.substr(story.size() - 3), "...") << "the story breaks off";
  EXPECT_EQ(f().get<TextLabel>("Caption").text(), intro_script::kCaption);
  EXPECT_FALSE(f().active("Caption"));
}

// With the scene's 12 s: the alarm fades from about 2 s (silent 2 s later),
// the caption shows at about 4 s and the level scene loads at about 12 s.
TEST_F(IntroTest, TwelveSecondsFadeAtTwoCaptionAtFourLevelAtTwelve) {
  open(12);
  const float dt = f().runtime().frame_time;
  // -1 means not seen yet; each moment is noted once, at its first sighting.
  double fade_at = -1, silent_at = -1, caption_at = -1, loading_at = -1;
  double t = 0;
  // Loading shows only during the frame that ends with the scene change, so it is sampled while
  // drawing. The clock has not been advanced yet at that point, hence t + dt.
  f().on_draw([&](Scene& s) {
    if (loading_at < 0 && s.find_path("Loading")->active_self()) loading_at = t + dt;
  });
  // The 20 s limit ends the loop if the scene never changes.
  while (f().scene_name() == "IntroScen" && t < 20) {
    f().frame();
    t += dt;
    // The alarm and the caption are gone with the intro scene, so they must not be looked up after
    // the change.
    if (f().scene_name() != "IntroScen") break;
    const float volume = f().get<AudioSource>("Alarm").volume();
    if (fade_at < 0 && volume < 1) fade_at = t;
    if (silent_at < 0 && volume == 0) silent_at = t;
    if (caption_at < 0 && f().active("Caption")) caption_at = t;
  }
  EXPECT_EQ(f().scene_name(), "LevelGameplayScene");
  // 0.03 s is just under two frames of 1/60 s.
  EXPECT_NEAR(fade_at, 2.0, 0.03);
  EXPECT_NEAR(silent_at, 4.0, 0.05);
  EXPECT_NEAR(caption_at, 4.0, 0.03);
  EXPECT_NEAR(loading_at, 12.0, 0.03);
  EXPECT_NEAR(t, 12.0, 0.03) << "the scene changes at the end of the frame that shows loading";
}

TEST_F(IntroTest, ATimeBelowEightShowsTheCaptionInTheFirstFrame) {
  // With 12 s the caption comes at 4 s, when 8 s are left; 7.5 s starts past that point.
  open(7.5f);
  f().frame();
  EXPECT_TRUE(f().active("Caption"));
  // The volume falls by 0.5 a second, which matches the 2 s fade from 1 to 0; one frame leaves
  // about 0.992.
  EXPECT_FLOAT_EQ(f().get<AudioSource>("Alarm").volume(), 1 - 0.5f / 60)
      << "below 10 s the alarm fades from the first frame too";
}

TEST_F(IntroTest, SkipInTheFirstSecondLoadsTheLevelAtOnceWithoutTheCaption) {
  open(12);
  // 20 frames are a third of a second, well before the fade or the caption.
  f().frames(20);
  f().get<intro_script>("Intro").Skip_btn();
  EXPECT_TRUE(f().active("Loading"));
  EXPECT_FALSE(f().active("Caption"));
  f().frame();
  EXPECT_EQ(f().scene_name(), "LevelGameplayScene");
}

TEST_F(IntroTest, StarsTurnAFixedAmountPerFrameWhateverTheFrameTime) {
  struct Case {
    float frame_time;
    int frames;
    float degrees;
  };
  // Both cases last one second at 0.008 degrees a frame: 30 frames give 0.24 and 60 give 0.48. A
  // turn scaled by time would give equal angles.
  for (const Case c : {Case{1.0f / 30, 30, 0.24f}, Case{1.0f / 60, 60, 0.48f}}) {
    SCOPED_TRACE(c.frame_time);
    open(12, c.frame_time);
    f().frames(c.frames);
    EXPECT_NEAR(f().object("Stars").transform().rotation().z_degrees(), c.degrees, 1e-3);
  }
}

}  // namespace
}  // namespace orbit
