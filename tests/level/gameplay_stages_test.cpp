// Stage progression of the level controller over the fixture level scene:
// revealing planets, the final-stage check and the win it schedules, the two
// run starts (press_to_play, Next) with exactly the resets they make, theme
// changes between levels, a whole run of the first level, and the launch
// between the final landing and the win check.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/sprite_renderer.h"
#include "engine/components/text_label.h"
#include "level/level_scene.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using testing::LevelScene;

// These tests put the level controller at a chosen level and stage, call one of its methods or let
// physics steps run, and then check what changed and what was left alone. The level comes from the
// settings store before the scene is used, while the stage and the hero's planet are often set by
// hand after press_to_play. A landing raises the stage and reveals planets; the physics step then
// looks for a held hero at the final stage and schedules the win display. Two runs near the end
// play this path through real landings.
constexpr const char* kP0 = "Levels/Level_1/p0";
constexpr const char* kP1 = "Levels/Level_1/p1";
constexpr const char* kP2 = "Levels/Level_1/p2";

// Levels are stored counting from 0, so 14 selects the fifteenth and last one. The level is
// captured by value because the returned function is called after this one has ended.
LevelScene::Setup stored_level(int32_t level) {
  return [level](LevelScene& s) { s.settings().set_int(keys::level_index, level); };
}

struct RevealCase {
  int32_t stage;
  bool p0, p1, p2;
};

void PrintTo(const RevealCase& c, std::ostream* os) {
  *os << "stage " << c.stage;
}

class GameplayShowPlanets : public ::testing::TestWithParam<RevealCase> {};

TEST_P(GameplayShowPlanets, RevealsThePlanetReachedAndTheNextOneBeforeTheFinalStage) {
  const RevealCase c = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.object("Levels/Level_1").set_active(true);
  // The first planet is visible in a fresh level, so it is hidden here to make its reveal
  // observable.
  s.object(kP0).set_active(false);
  s.game().inside_level_index = c.stage;
  s.game().ShowPlanets();
  EXPECT_EQ(s.active(kP0), c.p0);
  EXPECT_EQ(s.active(kP1), c.p1);
  EXPECT_EQ(s.active(kP2), c.p2);
}

// Stage s shows planets s and s + 1: stage 0 gives p0 and p1, stage 1 gives p1 and p2. Before the
// first landing (-1) and at the final stage (2) the call reveals nothing; by then p2 has already
// been shown at stage 1.
INSTANTIATE_TEST_SUITE_P(Stages, GameplayShowPlanets,
                         ::testing::Values(RevealCase{-1, false, false, false},
                                           RevealCase{0, true, true, false},
                                           RevealCase{1, false, true, true},
                                           RevealCase{2, false, false, false}));

// A run of level 0 standing at its final stage, the hero on the final planet
// as far as the controller can tell.
void reach_final_stage(LevelScene& s, bool held) {
  s.game().press_to_play();
  // No landing has revealed the final planet in this shortcut, so it is switched on by hand.
  s.object(kP2).set_active(true);
  s.game().inside_level_index = 2;  // level 1's final stage
  // An empty reference means that the hero is in flight, and this is what holds back the win.
  s.hero().planet = held ? Ref<SceneObject>(s.object(kP2)) : Ref<SceneObject>();
  s.place_hero({0, 30, 0});
}

TEST(GameplayFinalStage, WinsOnlyWithTheHeroHeldThenShowsTheRatingThreeSecondsLater) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  reach_final_stage(s, /*held=*/false);
  s.frames(10);
  EXPECT_TRUE(s.game().is_play) << "at the final stage but in flight: the run goes on";

  s.hero().planet = s.object(kP2);
  s.hero().lose_time = 0;
  const float time_before = s.game().level_time;
  s.frame();
  EXPECT_FALSE(s.game().is_play);
  // The win is decided before the timer is advanced in that step, so the stored record is the time
  // of the step before.
  EXPECT_FLOAT_EQ(s.game().level_time, time_before) << "the winning step adds no time";
  EXPECT_FLOAT_EQ(s.settings().get_float(keys::level_record(0)), time_before);
  EXPECT_EQ(s.game().inside_level_index, 2);

  const float shown_after = s.seconds_until([&] { return s.active("UI/next_btn"); }, 4);
  // The panel appears 3 s after the winning step, give or take one physics step.
  EXPECT_NEAR(shown_after, 3.0f, 0.021f);
  EXPECT_TRUE(s.active("UI/raiting_system"));
  EXPECT_TRUE(s.active("UI/menu_indicators"));
  EXPECT_FALSE(s.active("UI/gamepay_indicators"));
}

TEST(GameplayFinalStage, CameraMovesTwicePerStepUntilTheWinAndKeepsClosingInAfterwards) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  reach_final_stage(s, /*held=*/false);
  Transform& camera = s.object("MainCamera").transform();
  // Pose 2 is at y 14 with a turn of -10 degrees; the camera starts at y 0.
  camera.set_position({0, 0, -10});
  camera.set_rotation(Quat{});
  s.frame();
  // Two position steps of 0.1 (0 -> 1.4 -> 2.66) and one rotation step.
  EXPECT_NEAR(camera.position().y, 2.66f, 1e-4f);
  EXPECT_NEAR(camera.rotation().z_degrees(), -0.9991f, 1e-3f);

  s.hero().planet = s.object(kP2);
  s.frame();  // the win: one position step only
  // The second position step belongs to a run at its final stage and is gone once the run is won:
  // 2.66 + 11.34 * 0.1 = 3.794.
  EXPECT_NEAR(camera.position().y, 2.66f + (14 - 2.66f) * 0.1f, 1e-4f);
  const float turned = camera.rotation().z_degrees();
  // Each step leaves nine tenths of the distance, so after 60 steps less than 0.02 of the
  // remaining 10.2 is left, well within the tolerance.
  for (int i = 0; i < 60; ++i) s.frame();
  EXPECT_NEAR(camera.position().y, 14.0f, 0.05f) << "keeps closing in while the panel is up";
  EXPECT_FLOAT_EQ(camera.rotation().z_degrees(), turned) << "its rotation stays";
}

TEST(GameplayFinalStage, TheLastLevelPlaysTheFinaleInsteadOfOfferingNext) {
  LevelScene s(stored_level(14));
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.game().inside_level_index = 19;  // level 15's final stage
  // The win asks for a recorded planet, not for a particular one: p0 belongs to the first level
  // and the run is still won.
  s.hero().planet = s.object(kP0);
  s.place_hero({0, 100, 0});
  s.frame();
  ASSERT_FALSE(s.game().is_play);

  const float finale_after = s.seconds_until([&] { return s.active("UI/last_anim"); }, 1);
  EXPECT_NEAR(finale_after, 0.1f, 0.021f);
  EXPECT_TRUE(s.active("UI/last_win_music"));
  EXPECT_FALSE(s.active("theme_4"));

  // This wait starts when the finale is seen, so the finish button comes about 15.1 s after the
  // win itself.
  const float complete_after = s.seconds_until([&] { return s.active("UI/finish_btn"); }, 16);
  EXPECT_NEAR(complete_after, 15.0f, 0.021f);
  EXPECT_TRUE(s.active("UI/raiting_system"));
  EXPECT_FALSE(s.active("UI/press_to_start_btn"));
  EXPECT_FALSE(s.active("UI/next_btn"));
  // The final pose of the last level is reached after the win, as for any.
  EXPECT_NEAR(s.object("MainCamera").transform().position().y, 120.0f, 0.05f);
}

TEST(GameplayPressToPlay, StartsARunResettingExactlyWhatItLists) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  // Everything the call should reset is first set to something else, and so are the few things it
  // must leave alone, so that both kinds can be told apart afterwards.
  for (const char* shown : {"UI/lose_System", "UI/shadow", "UI/raiting_system", "UI/next_btn"})
    s.object(shown).set_active(true);
  player_script& hero = s.hero();
  hero.lose_time = 2;
  hero.planet_explotion_dead = true;
  hero.once_3 = false;
  hero._once = true;  // not press_to_play's to reset
  s.hero_body().set_velocity({3, 3});
  planet_script& p0 = s.planet(kP0);
  p0.explosive_time = -1;
  p0.is_possible = false;
  p0.is_orbite = true;  // a still planet keeps it
  Transform& camera = s.object("MainCamera").transform();
  camera.set_world_pose({9, 9, -3}, Quat::from_z_degrees(33));
  s.game().level_time = 7;
  s.game().inside_level_index = -1;

  s.game().press_to_play();

  gameplay_script& g = s.game();
  EXPECT_TRUE(g.is_play);
  EXPECT_FLOAT_EQ(g.level_time, 0);
  for (const char* hidden : {"UI/lose_System", "UI/shadow", "UI/raiting_system", "UI/next_btn",
                             "UI/menu_indicators", "UI/start_to_play_btn"})
    EXPECT_FALSE(s.active(hidden)) << hidden;
  EXPECT_TRUE(s.active("UI/gamepay_indicators"));
  EXPECT_TRUE(s.active("Levels/Level_1"));
  EXPECT_TRUE(s.object("UI/click_sound").get<AudioSource>()->playing());

  EXPECT_EQ(s.hero_object().transform().position(), (Vec3{0, 2.6f, 0}));
  EXPECT_EQ(s.hero_body().velocity(), (Vec2{0, 0}));
  EXPECT_FLOAT_EQ(hero.lose_time, 0);
  EXPECT_FALSE(hero.planet_explotion_dead);
  EXPECT_TRUE(hero.once_3);
  EXPECT_TRUE(hero._once);

  EXPECT_EQ(camera.position(), (Vec3{0, 0, -10}));
  EXPECT_NEAR(camera.rotation().z_degrees(), 33.0f, 1e-3f) << "the camera's rotation is kept";
  EXPECT_EQ(g.planet_count, 3);
  EXPECT_EQ(g.inside_level_index, -1);
  // The countdown is refilled from the planet's own saved value, since a run may have used it up.
  EXPECT_FLOAT_EQ(p0.explosive_time, p0.save_explosion_time);
  EXPECT_TRUE(p0.is_possible);
  EXPECT_TRUE(p0.is_orbite);
  EXPECT_EQ(s.object("UI/planet_count").get<TextLabel>()->text(), "3");
}

// The planet under the hero is given by path; freed says whether press_to_play should detach the
// hero from it.
struct FreedCase {
  int32_t level;
  const char* standing_on;
  bool freed;
};

void PrintTo(const FreedCase& c, std::ostream* os) {
  *os << "level " << c.level;
}

class GameplayPressToPlayHero : public ::testing::TestWithParam<FreedCase> {};

TEST_P(GameplayPressToPlayHero, OnlyLevelsWithAnExplosivePlanetFreeTheHeroFromItsPlanet) {
  const FreedCase c = GetParam();
  LevelScene s(stored_level(c.level));
  ASSERT_TRUE(s.ok());
  SceneObject& ground = s.object(c.standing_on);
  // The hero's parent in the scene and its recorded planet are separate pieces of state, so both
  // are set here and both are checked after the call.
  s.hero_object().set_parent(&ground);
  s.hero().planet = ground;
  s.game().press_to_play();

  EXPECT_EQ(bool(s.hero().planet), !c.freed);
  EXPECT_EQ(s.hero_object().parent()->name(), c.freed ? "FreeSpace" : ground.name());
  if (c.level == 1) {
    planet_script& q1 = s.planet("Levels/Level_2/q1");
    EXPECT_TRUE(q1.once_explotion);
    EXPECT_FALSE(q1.planet_is_explotion);
    EXPECT_FALSE(q1.is_orbite);
  }
}

// The second level holds the explosive planet q1, so its hero is moved to FreeSpace and its planet
// reference is cleared. The first level has none, and the hero stays attached to p0.
INSTANTIATE_TEST_SUITE_P(Levels, GameplayPressToPlayHero,
                         ::testing::Values(FreedCase{0, kP0, false},
                                           FreedCase{1, "Levels/Level_2/q0", true}));

TEST(GameplayNext, StartsTheFollowingLevelResettingExactlyWhatItLists) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.object("Levels/Level_2").set_active(false);
  // From here the state is that of a run just won: play has stopped, the stage is the final one
  // and the next button is showing.
  s.game().is_play = false;
  s.game().inside_level_index = 2;
  s.object("UI/next_btn").set_active(true);
  s.object("UI/lose_System").set_active(true);
  player_script& hero = s.hero();
  // Next clears this flag, while press_to_play keeps it; the two ways to start a run do not share
  // one list of resets.
  hero._once = true;
  hero.once_3 = false;
  hero.planet = s.object(kP2);
  hero.lose_time = 1;
  planet_script& q1 = s.planet("Levels/Level_2/q1");
  q1.explosive_time = -2;
  q1.is_possible = false;
  q1.once_explotion = false;
  q1.is_orbite = true;

  s.game().Next();

  gameplay_script& g = s.game();
  EXPECT_EQ(g.level_index, 1);
  EXPECT_EQ(g.inside_level_index, -1);
  EXPECT_TRUE(g.is_play);
  EXPECT_TRUE(s.active("Levels/Level_2"));
  EXPECT_FALSE(s.active("Levels/Level_1"));
  EXPECT_FALSE(s.active("UI/next_btn"));
  EXPECT_TRUE(s.active("UI/lose_System")) << "Next leaves the lose panel alone";
  EXPECT_EQ(s.hero_object().parent()->name(), "FreeSpace");
  // The second level stands at x 20, so the hero and the camera both have to be moved sideways to
  // its start.
  EXPECT_EQ(s.hero_object().transform().position(), (Vec3{20, 2.6f, 0}));
  EXPECT_FALSE(hero._once);
  EXPECT_TRUE(hero.once_3);
  EXPECT_FLOAT_EQ(hero.lose_time, 0);
  // Code that runs before the first landing can still see the planet of the level just left.
  EXPECT_TRUE(hero.planet) << "the last planet stays recorded until the first landing";
  EXPECT_EQ(g.planet_count, 4);
  EXPECT_EQ(s.object("MainCamera").transform().position(), (Vec3{20, 0, -10}));
  EXPECT_FLOAT_EQ(q1.explosive_time, 5);
  EXPECT_TRUE(q1.is_possible);
  EXPECT_FALSE(q1.once_explotion) << "only press_to_play re-arms an explosive planet";
  EXPECT_TRUE(q1.is_orbite);
  EXPECT_EQ(s.settings().get_int(keys::level_index), 0) << "the menu's choice stays stored";
}

// The level is the one being left, so a change listed for 3 happens on entering level 4.
struct ThemeChange {
  int32_t from_level;
  const char* old_theme;  // nullptr: no change
  const char* new_theme;
  const char* nebula;
};

void PrintTo(const ThemeChange& c, std::ostream* os) {
  *os << "from level " << c.from_level;
}

class GameplayNextTheme : public ::testing::TestWithParam<ThemeChange> {};

TEST_P(GameplayNextTheme, ChangesThemeUnderTheShadowAndTheNebulaHalfASecondLater) {
  const ThemeChange c = GetParam();
  LevelScene s(stored_level(c.from_level));
  ASSERT_TRUE(s.ok());
  // Looks up the sprite on each call, so the same lambda can be polled while the change is
  // pending.
  auto nebula = [&] {
    return s.object("MainCamera/nebula_1").get<SpriteRenderer>()->sprite().name;
  };
  const std::string nebula_before = nebula();
  s.game().Next();
  if (!c.old_theme) {
    EXPECT_FALSE(s.active("UI/shadow"));
    // 40 frames last 0.8 s, longer than the half second a change takes, so a late switch of the
    // nebula would be caught.
    s.frames(40);
    EXPECT_EQ(nebula(), nebula_before);
    return;
  }
  EXPECT_FALSE(s.active(c.old_theme));
  EXPECT_TRUE(s.active(c.new_theme));
  EXPECT_TRUE(s.active("UI/shadow"));
  const float switched = s.seconds_until([&] { return nebula() == c.nebula; }, 1);
  EXPECT_NEAR(switched, 0.5f, 0.021f);
  EXPECT_EQ(s.object("LoseCamera/nebula").get<SpriteRenderer>()->sprite().name, c.nebula);
  EXPECT_TRUE(s.active("UI/shadow")) << "stays until the next tap";
  s.frame(/*tap=*/true);
  EXPECT_FALSE(s.active("UI/shadow"));
}

// The theme changes on entering levels 4, 7 and 11. Going from level 4 to 5 stays within one
// theme, so neither shadow nor nebula change is expected.
INSTANTIATE_TEST_SUITE_P(Levels, GameplayNextTheme,
                         ::testing::Values(ThemeChange{3, "theme_1", "theme_2", "nebula_b"},
                                           ThemeChange{6, "theme_2", "theme_3", "nebula_c"},
                                           ThemeChange{10, "theme_3", "theme_4", "nebula_d"},
                                           ThemeChange{4, nullptr, nullptr, nullptr}));

TEST(GameplayNext, AfterTheLastLevelDoesNothing) {
  LevelScene s(stored_level(14));
  ASSERT_TRUE(s.ok());
  s.game().Next();
  EXPECT_EQ(s.game().level_index, 14);
  EXPECT_FALSE(s.game().is_play);
  // The call gives up before its first visible effect, so even the click is not heard.
  EXPECT_FALSE(s.object("UI/click_sound").get<AudioSource>()->playing());
}

// Taps whenever the hero stands on the top of its planet, so each launch
// goes straight up the fixture's column of planets.
bool on_top_of_planet(LevelScene& s) {
  player_script& hero = s.hero();
  // In flight there is no planet to measure from, so this test must come before the reference is
  // used below.
  if (!hero.planet) return false;
  // The offset runs from the planet's centre to the hero. Above the centre and within 0.15
  // sideways, a launch heads almost straight up to the next planet.
  const Vec3 d = s.hero_object().transform().position() - hero.planet->transform().position();
  return d.y > 0 && std::fabs(d.x) < 0.15f;
}

TEST(GameplayRun, TheFirstLevelIsWonByThreeLandingsUpTheColumn) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  EXPECT_TRUE(s.active(kP0));
  EXPECT_FALSE(s.active(kP1));

  // The first landing takes the stage from -1 to 0 and the planet count from 3 to 2; it must come
  // within 120 frames, or 2.4 s.
  ASSERT_GT(s.frames_until([&] { return s.hero().planet.get() == &s.object(kP0); }, 120), 0);
  EXPECT_EQ(g.inside_level_index, 0);
  EXPECT_EQ(g.planet_count, 2);
  EXPECT_TRUE(s.active(kP1)) << "landing on stage 0 shows planets 0 and 1";
  EXPECT_FALSE(s.active(kP2));

  // The budget of 1200 frames is 24 s of play, so a run that never wins ends in a failed check and
  // not in an endless loop.
  int frames = 0;
  while (g.is_play && frames++ < 1200) s.frame(on_top_of_planet(s));
  ASSERT_FALSE(g.is_play) << "won within the frame budget";
  EXPECT_EQ(g.inside_level_index, 2);
  EXPECT_EQ(g.planet_count, 0) << "three planets, three stages";
  EXPECT_EQ(s.hero().planet.get(), &s.object(kP2));
  EXPECT_FALSE(s.active(kP0)) << "retired once its stage passed";
  EXPECT_FALSE(s.active(kP1)) << "the moving planet retired once the hero had left it";
  EXPECT_GT(s.settings().get_float(keys::level_record(0)), 0.5f);
}

TEST(GameplayRun, ALaunchBeforeTheWinCheckNeverTakesTheStagePastTheFinalOne) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  s.object(kP2).set_active(true);
  g.inside_level_index = 1;  // the landing on p2 reaches the final stage
  // With the flag false, the coming landing may spend its stage advance and take the index from 1
  // to 2.
  s.hero()._once = false;
  // The landing and a tap in the same frame: the hero has left p2 again
  // before the next physics step runs the win check.
  ASSERT_TRUE(s.land_hero_on(kP2, /*tap_in_landing_frame=*/true));
  EXPECT_EQ(g.inside_level_index, 2);
  EXPECT_FALSE(s.hero().planet);
  s.frames(3);
  // The stage is already final, but no planet is held when the steps look for one, so the run is
  // not won.
  EXPECT_TRUE(g.is_play);

  // The next contact of that flight finds the level at its final stage.
  ASSERT_TRUE(s.land_hero_on(kP2));
  // The index must stop at 2. A further advance to 3 would point past the level's poses and
  // planets, and the win check would no longer match.
  EXPECT_EQ(g.inside_level_index, 2);
  // The run began with 3 and only the landing that reached stage 2 was counted.
  EXPECT_EQ(g.planet_count, 2) << "no stage was reached, so no planet is counted off";
  s.frame();
  EXPECT_FALSE(g.is_play) << "held at the final stage: won";
  EXPECT_EQ(s.logged_count("gameplay_script: level index 0: the scene sets no camera pose for "
                           "stage 3"),
            0);
}

TEST(GameplayRun, ArraysTheSceneDoesNotCoverAreReportedOnceAndSkipped) {
  LevelScene s(stored_level(2));  // final stage 6, one camera pose, no planets
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  // Stage 3 lies below this level's final stage but beyond its single pose and its empty planet
  // list, so both lookups fail without the run being won.
  s.game().inside_level_index = 3;
  s.game().ShowPlanets();
  // The missing pose is asked for again in each of these 20 steps, yet the log must hold a single
  // line about it.
  s.frames(20);
  EXPECT_EQ(s.logged_count("gameplay_script: level index 2: the scene sets no camera pose for "
                           "stage 3"),
            1);
  EXPECT_EQ(s.logged_count("gameplay_script: level index 2: the scene sets no planet for stage 3"),
            1);
  EXPECT_TRUE(s.game().is_play) << "play goes on without the missing pieces";
}

}  // namespace
}  // namespace orbit
