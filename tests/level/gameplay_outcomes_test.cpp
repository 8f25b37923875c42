// How runs end: the three losses and their delayed replay, replay's reset of
// the level, the stage left by a contact between a drift loss and its
// replay, the display after a win, and leaving for the menu.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "level/level_scene.h"

namespace orbit {
namespace {

using testing::LevelScene;

// Each test starts a run in the fixture level, ends it through one of the controller's methods or
// by letting the hero drift, and then reads the scene. A loss works in two parts: the run stops
// inside the call, and the replay that resets the level comes after a delay. The tests therefore
// look at the scene once right after the call and again when "UI/lose_System" turns active, the
// sign that the replay has run. Stage index -1 means that no planet has been reached yet.
constexpr const char* kP0 = "Levels/Level_1/p0";

// The loss is a member pointer, so one test body can call each of the three methods on the
// controller; replay_after is in seconds.
struct LossCase {
  const char* name;
  void (gameplay_script::*loss)();
  bool lose_camera;
  float replay_after;
};

void PrintTo(const LossCase& c, std::ostream* os) {
  *os << c.name;
}

class GameplayLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(GameplayLoss, StopsTheRunAtOnceAndReplaysAfterItsDelay) {
  const LossCase c = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  // Waits for the first landing, so that the hero has a planet on record and the stage index has
  // left -1 before the loss. Without it, the later checks on both would prove little.
  ASSERT_GT(s.frames_until([&] { return bool(s.hero().planet); }, 120), 0);
  const std::string shown_time = s.object("UI/level_time").get<TextLabel>()->text();

  (g.*c.loss)();
  EXPECT_FALSE(g.is_play);
  EXPECT_EQ(g.inside_level_index, -1);
  EXPECT_FLOAT_EQ(g.level_time, 0);
  EXPECT_FALSE(s.active("UI/gamepay_indicators"));
  EXPECT_EQ(s.active("LoseCamera"), c.lose_camera);
  EXPECT_EQ(s.object("UI/level_time").get<TextLabel>()->text(), shown_time)
      << "the label keeps the time reached";
  EXPECT_TRUE(s.hero().planet) << "nothing else is reset until the replay";

  const float replayed = s.seconds_until([&] { return s.active("UI/lose_System"); }, 5);
  // The replay is noticed only at the end of a frame, so the tolerance is just over one step of
  // 0.02 s.
  EXPECT_NEAR(replayed, c.replay_after, 0.021f);
  // The replay parks the hero far below the level; press_to_play later puts it back at the start.
  EXPECT_EQ(s.hero_object().transform().position(), (Vec3{0, -9999, 0}));
  EXPECT_FALSE(s.active("LoseCamera"));
  EXPECT_EQ(s.hero_object().get<Animator>()->state(), "return");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GameplayLoss,
    ::testing::Values(LossCase{"drift", &gameplay_script::Lose, true, 1.4f},
                      LossCase{"explosion", &gameplay_script::explosion_planet_Lose, false, 4.0f},
                      LossCase{"impact", &gameplay_script::asteroid_lose, false, 2.5f}),
    [](const ::testing::TestParamInfo<LossCase>& tested) {
      return std::string(tested.param.name);
    });

TEST(GameplayReplay, ResetsTheLevelsPlanetsAndLeavesEverythingElse) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  // The level is first put into the opposite of its fresh state, with later planets shown, the
  // first one hidden and the flags flipped, so that each reset made by replay leaves a visible
  // change.
  for (const char* path : {"Levels/Level_1/p1", "Levels/Level_1/p2", "Levels/Level_1/decor"})
    s.object(path).set_active(true);
  s.object(kP0).set_active(false);
  for (const char* path : {kP0, "Levels/Level_1/p1", "Levels/Level_1/p2"}) {
    planet_script& p = s.planet(path);
    p.is_orbite = true;
    p.is_possible = false;
    p.explosive_time = -3;
  }
  s.hero_object().set_parent(&s.object("Levels/Level_1/p1"));
  s.hero()._once = true;
  s.hero().asteroid_dead = true;
  g.planet_count = 1;
  g.Lose();
  const Vec3 camera_at = s.object("MainCamera").transform().position();

  // Called directly, without waiting for the delay started by Lose, so that the checks see the
  // work of replay alone.
  g.replay();

  EXPECT_TRUE(s.active(kP0));
  EXPECT_FALSE(s.active("Levels/Level_1/p1"));
  EXPECT_FALSE(s.active("Levels/Level_1/p2"));
  EXPECT_TRUE(s.active("Levels/Level_1/decor")) << "children without a planet_script are left";
  for (const char* path : {kP0, "Levels/Level_1/p1", "Levels/Level_1/p2"}) {
    planet_script& p = s.planet(path);
    EXPECT_FALSE(p.is_orbite) << path;
    EXPECT_TRUE(p.is_possible) << path;
    EXPECT_FLOAT_EQ(p.explosive_time, -3) << "replay leaves the countdowns to the next run";
  }
  EXPECT_EQ(s.hero_object().parent()->name(), "FreeSpace");
  EXPECT_TRUE(s.hero_object().active_in_scene());
  EXPECT_FALSE(s.hero()._once);
  EXPECT_FALSE(s.hero().asteroid_dead);
  EXPECT_FALSE(g.is_play);
  // Replay only redraws the count that it finds; going back to the full number is left to
  // press_to_play.
  EXPECT_EQ(g.planet_count, 1);
  EXPECT_EQ(s.object("UI/planet_count").get<TextLabel>()->text(), "1");
  EXPECT_EQ(s.object("MainCamera").transform().position(), camera_at);
}

// A drift loss leaves the flight's stage advance unspent; a contact before
// the replay spends it on a run that is over.
TEST(GameplayReplay, AContactBetweenADriftLossAndTheReplayDoesNotCarryIntoTheNextRun) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  // The hero is put far up the level with its stage advance still available (_once false), so it
  // finds no planet and the run is lost by drifting.
  s.place_hero({0, 40, 0});
  s.hero()._once = false;
  ASSERT_GT(s.frames_until([&] { return !g.is_play; }, 200), 0);
  ASSERT_TRUE(s.active("LoseCamera")) << "lost by drifting";

  s.bump_into("Stray/rock");
  // The loss had set the index to -1 and this contact raises it to 0. If the replay did not put it
  // back to -1, the next run's first landing would count as stage 1 and the planet under the hero
  // would be retired.
  EXPECT_EQ(g.inside_level_index, 0) << "the stage advance still runs outside a run";

  // Two seconds are enough for the 1.4 s delay of a drift loss.
  s.seconds_until([&] { return s.active("UI/lose_System"); }, 2);
  EXPECT_EQ(g.inside_level_index, -1);

  g.press_to_play();
  ASSERT_GT(s.frames_until([&] { return s.hero().planet.get() == &s.object(kP0); }, 120), 0);
  EXPECT_EQ(g.inside_level_index, 0) << "the first landing of the run is stage 0";
  s.frames(5);
  EXPECT_TRUE(s.active(kP0)) << "the planet under the hero is not retired";
  EXPECT_TRUE(g.is_play);
}

TEST(GameplayWin, ShowsTheRatingPanelAndTheNextControl) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  // Shown beforehand, so that the check below can tell that win hides it.
  s.object("UI/shadow").set_active(true);
  s.game().win();
  EXPECT_FALSE(s.active("UI/shadow"));
  EXPECT_TRUE(s.active("UI/raiting_system"));
  EXPECT_FALSE(s.active("UI/gamepay_indicators"));
  EXPECT_TRUE(s.active("UI/menu_indicators"));
  EXPECT_TRUE(s.active("UI/next_btn"));
  EXPECT_FALSE(s.active("UI/finish_btn"));
}

TEST(GameplayMenu, LeavesForTheMenuSceneAtTheEndOfTheFrameStoringNothing) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.frames(10);
  s.game().menu_btn();
  // The loading panel and the click come within the call, while the scene request is acted on only
  // when the frame ends.
  EXPECT_TRUE(s.active("UI/loading"));
  EXPECT_TRUE(s.object("UI/click_sound").get<AudioSource>()->playing());
  s.frame();
  // The fixture's build has no menu scene: the request shows in the log.
  EXPECT_TRUE(s.logged("load: no scene named 'MenuScen' in the build"));
  EXPECT_FLOAT_EQ(s.settings().get_float("level_0_record"), 0);
}

}  // namespace
}  // namespace orbit
