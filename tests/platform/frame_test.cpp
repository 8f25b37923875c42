// The frame's order and timing rules, seen through a recording behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/house_ad_provider.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "recorder.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

using testing::Recorder;
using testing::register_recorder;

std::vector<std::string> take_journal() {
  return Recorder::take();
}

TEST(Frame, StartsBeforeTheFirstStepAndStepsBeforeFrames) {
  testing::SceneFixture f(R"({"objects": [{"name": "a", "components": [{"type": "Recorder"}]}]})",
                          register_recorder);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  take_journal();
  f.runtime().frame_time = 0.02f;
  f.frame();
  EXPECT_EQ(take_journal(), (std::vector<std::string>{"a:start", "a:step", "a:frame"}));
}

// Switches its target on in its physics step.
class Switcher : public Behaviour {
 public:
  static constexpr const char* type_name = "Switcher";
  static void describe(Reflector<Switcher>& r) { r.field("target", &Switcher::target); }
  void physics_step() override {
    if (SceneObject* t = target.get()) t->set_active(true);
  }
  Ref<SceneObject> target;
};

// The step lists hold only active objects, yet an object switched on during
// a step by an earlier one still takes that very step, and one earlier in
// the order waits for the next.
TEST(Frame, AnObjectSwitchedOnDuringAStepTakesItIfItComesLater) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "early", "active": false, "components": [{"type": "Recorder"}]},
    {"name": "switch", "components": [{"type": "Switcher", "target": "late"}]},
    {"name": "late", "active": false, "components": [{"type": "Recorder"}]},
    {"name": "off", "active": false, "components": [{"type": "Recorder"}]}]})",
                          [](TypeRegistry& t) {
                            register_recorder(t);
                            t.add<Switcher>();
                          });
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = 0.02f;
  take_journal();
  f.frame();
  EXPECT_EQ(take_journal(), (std::vector<std::string>{"late:start", "late:step", "late:frame"}));
  f.object("early").set_active(true);
  f.frame();
  EXPECT_EQ(take_journal(), (std::vector<std::string>{"early:start", "early:step", "late:step",
                                                      "early:frame", "late:frame"}));
}

TEST(Frame, RunsAsManyFixedStepsAsTheFrameTimeHolds) {
  struct Case {
    float frame_time;
    int frames;
    int steps;
  };
  for (const Case c : {Case{1.0f / 60, 3, 2}, Case{0.01f, 1, 0}, Case{0.05f, 1, 2},
                       Case{1.0f, 1, 8} /* capped */}) {
    testing::SceneFixture f(R"({"objects": [{"name": "a", "components": [{"type": "Recorder"}]}]})",
                            register_recorder);
    f.runtime().frame_time = c.frame_time;
    take_journal();
    f.frames(c.frames);
    auto j = take_journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "a:step"), c.steps) << c.frame_time;
  }
}

TEST(Frame, DelayedCallRunsOnceAfterItsDelayAndDiesWithItsScene) {
  testing::SceneFixture f(
      R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "delay": 0.5}]}]})",
      register_recorder);
  f.runtime().frame_time = 0.1f;
  take_journal();
  int ran_at = -1;
  for (int i = 1; i <= 10; ++i) {
    f.frame();
    auto j = take_journal();
    if (std::count(j.begin(), j.end(), "a:later")) {
      EXPECT_EQ(ran_at, -1) << "ran twice";
      ran_at = i;
    }
  }
  // Scheduled in the first frame, due 0.5 s of frame time later.
  EXPECT_EQ(ran_at, 6);

  testing::SceneFixture g(
      R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "delay": 0.5}]}]})",
      register_recorder);
  g.frame();
  EXPECT_EQ(g.scene().pending_calls(), 1u);
  ASSERT_TRUE(g.runtime().game().load("TestScene"));
  EXPECT_EQ(g.scene().pending_calls(), 0u);
}

// The house interstitial holds the whole game: while it is up no step, no
// frame step, no delayed call and no body moves, in the same frame both
// programs run. Its own clock goes on (1.5 s to load, the close control
// after 2 s up), and once closed the game picks up where it stood.
TEST(Frame, TheHouseInterstitialPausesTheGameUntilItIsClosed) {
  testing::SceneFixture f(R"({"objects": [
      {"name": "a", "components": [{"type": "Recorder", "delay": 2.0}]},
      {"name": "mover", "components": [{"type": "RigidBody2D", "body_type": "dynamic", "mass": 1},
                                        {"type": "CircleCollider2D", "radius": 0.5}]}]})",
                          register_recorder);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  std::string error;
  ASSERT_TRUE(f.runtime().set_ads_mode(AdMode::house, error)) << error;
  HouseAdProvider* house = f.runtime().house_ads();
  ASSERT_NE(house, nullptr);
  f.runtime().frame_time = 0.1f;
  f.frame();
  f.get<RigidBody2D>("mover").set_velocity({1, 0});

  auto ad = f.runtime().services().ads->create_interstitial("unit");
  ad->load({});
  f.frames(14);
  EXPECT_FALSE(ad->is_loaded()) << "1.4 s after the request";
  f.frame();
  ASSERT_TRUE(ad->is_loaded()) << "1.5 s after the request";
  ad->show();
  ASSERT_TRUE(f.runtime().game().paused_for_ad());

  take_journal();
  const Vec3 at = f.object("mover").transform().position();
  const double time = f.scene().time();
  const uint64_t frame_count = f.scene().frame_count();
  f.frames(10);
  f.frame(true);  // 1 s up: no close control yet, and the tap is not the game's
  EXPECT_TRUE(house->showing());
  f.frames(9);
  EXPECT_TRUE(take_journal().empty()) << "nothing of the game ran behind the ad";
  EXPECT_EQ(f.object("mover").transform().position().x, at.x);
  EXPECT_EQ(f.scene().time(), time);
  EXPECT_EQ(f.scene().frame_count(), frame_count);
  EXPECT_NEAR(house->seconds_shown(), 2.0, 1e-3) << "the ad's own clock ran";

  f.frame(true);  // the close control is up: the tap takes the ad down
  EXPECT_FALSE(house->showing());
  EXPECT_TRUE(take_journal().empty()) << "the closing frame is still the ad's";
  EXPECT_EQ(f.scene().frame_count(), frame_count);

  // The delayed call, made in the first frame (at 0.1 s), is due at 2.1 s;
  // the ad went up at 1.6 s, so it runs 0.5 s of game time after the close.
  int later_at = 0;
  for (int i = 1; i <= 8 && !later_at; ++i) {
    f.frame();
    if (Recorder::has(take_journal(), "a:later")) later_at = i;
  }
  EXPECT_EQ(later_at, 5);
  EXPECT_GT(f.object("mover").transform().position().x, at.x + 0.3f);
}

}  // namespace
}  // namespace orbit
