// Planets: the inverse-square pull and its receptive switch, landing and
// hold, the explosive countdown with its animation bands and the explosion,
// retirement, shuttling, and the field bookkeeping (exits, removal,
// deactivation, landings from the hero only).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "level/level_scene.h"
#include "storage/stored_keys.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

using testing::LevelScene;
using testing::SceneFixture;

// Checks planets from the bare pull up to a full run with the hero. The pull and field tests use a
// generated scene with one planet and one ball, so the velocity comes from that planet alone. The
// others use LevelScene, where a landing sets the planet's player, starts the countdown on an
// explosive one, and ends in an explosion that reaches the hero and the controller. Fields are
// often set by hand between frames, and the scripts react in the frames that follow, so the order
// of setting and stepping matters.
constexpr const char* kP0 = "Levels/Level_1/p0";
constexpr const char* kP1 = "Levels/Level_1/p1";
constexpr const char* kQ1 = "Levels/Level_2/q1";

// A lone planet at the origin (field radius 3) and a ball, no controller.
std::string planet_and_ball(float planet_mass, float ball_mass, Vec2 ball_at) {
  // std::to_string writes six decimals, so 1.2f goes into the JSON as 1.200000, precise enough for
  // the tolerances used here.
  return R"({"objects": [
    {"name": "planet", "tag": "planet", "components": [
      {"type": "RigidBody2D", "body_type": "kinematic", "mass": )" +
         std::to_string(planet_mass) + R"(},
      {"type": "CircleCollider2D", "trigger": true, "radius": 3},
      {"type": "CircleCollider2D", "radius": 0.3},
      {"type": "planet_script"}]},
    {"name": "ball", "position": [)" +
         std::to_string(ball_at.x) + ", " + std::to_string(ball_at.y) + R"(], "components": [
      {"type": "RigidBody2D", "mass": )" +
         std::to_string(ball_mass) + R"(}, {"type": "CircleCollider2D", "radius": 0.05}]}]})";
}

// force is the expected pull on the ball, the product of the masses over the squared distance:
// masses 4 and 1 at distance 2 give 4 / 4 = 1.
struct PullCase {
  float planet_mass, ball_mass;
  Vec2 ball_at;
  Vec2 force;
};

void PrintTo(const PullCase& c, std::ostream* os) {
  *os << "masses " << c.planet_mass << " and " << c.ball_mass << " at (" << c.ball_at.x << ", "
      << c.ball_at.y << ")";
}

class PlanetPull : public ::testing::TestWithParam<PullCase> {};

TEST_P(PlanetPull, IsTheInverseSquareForceTowardsTheCentre) {
  const PullCase c = GetParam();
  SceneFixture f(planet_and_ball(c.planet_mass, c.ball_mass, c.ball_at), register_game_types);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frame();  // the ball enters the field
  auto& ball = f.get<RigidBody2D>("ball");
  // The step in which the ball enters does not pull it yet, so the next frame measures exactly one
  // step.
  ASSERT_EQ(ball.velocity(), (Vec2{0, 0}));
  f.frame();  // pulled over one step: dv = F / m * dt
  EXPECT_NEAR(ball.velocity().x, c.force.x / c.ball_mass * 0.02f, 1e-6f);
  EXPECT_NEAR(ball.velocity().y, c.force.y / c.ball_mass * 0.02f, 1e-6f);
}

// The third case gives 8 * 2 / 4 = 4, and the fourth shows that half the distance gives four times
// the force. The last lies at distance 2 on a slant, so a force of 1 splits into 0.6 and 0.8.
INSTANTIATE_TEST_SUITE_P(Masses, PlanetPull,
                         ::testing::Values(PullCase{4, 1, {2, 0}, {-1, 0}},
                                           PullCase{4, 1, {0, -2}, {0, 1}},
                                           PullCase{8, 2, {2, 0}, {-4, 0}},
                                           PullCase{4, 1, {1, 0}, {-4, 0}},
                                           PullCase{4, 1, {1.2f, 1.6f}, {-0.6f, -0.8f}}));

TEST(PlanetPull, NoneWhileUnreceptiveAndLateArrivalsWaitUntilTheyReenter) {
  SceneFixture f(planet_and_ball(4, 1, {10, 0}), register_game_types);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frame();
  auto& planet = f.get<planet_script>("planet");
  auto& ball = f.get<RigidBody2D>("ball");
  // Switched off before the ball moves in, because admission is decided at the moment of entry.
  planet.is_possible = false;
  f.object("ball").transform().set_position({2, 0, 0});
  f.frames(3);
  EXPECT_EQ(ball.velocity(), (Vec2{0, 0}));
  EXPECT_TRUE(planet.affectedBodies.empty()) << "not admitted while unreceptive";

  planet.is_possible = true;
  // Becoming receptive does not look again at bodies already inside, so the ball stays at rest.
  f.frames(3);
  EXPECT_EQ(ball.velocity(), (Vec2{0, 0})) << "entered meanwhile: not pulled";

  f.object("ball").transform().set_position({10, 0, 0});
  // The exit needs a frame of its own; moving out and back without one would leave no exit to
  // notice. Of the two frames after the return, one admits the ball and the next pulls it.
  f.frame();
  f.object("ball").transform().set_position({2, 0, 0});
  f.frames(2);
  EXPECT_LT(ball.velocity().x, 0) << "left and came back: pulled";
}

TEST(PlanetPull, AFieldSwitchedOffForgetsTheBodiesItHeld) {
  SceneFixture f(planet_and_ball(4, 1, {2, 0}), register_game_types);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frame();
  ASSERT_EQ(f.get<planet_script>("planet").affectedBodies.size(), 1u);
  f.object("planet").set_active(false);
  f.frame();
  // 6 is well outside the radius of 3, and the speed gained earlier is cleared below, so any later
  // velocity could come only from a stale entry in the set.
  f.object("ball").transform().set_position({6, 0, 0});
  auto& ball = f.get<RigidBody2D>("ball");
  ball.set_velocity({0, 0});
  f.object("planet").set_active(true);
  f.frames(3);
  EXPECT_EQ(ball.velocity(), (Vec2{0, 0})) << "a body outside the field is not pulled";
}

TEST(PlanetLanding, TakesTheHeroAndHoldsItUntilTheHerosNextFrame) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  // The hero reaches p0 by itself once the run starts; 120 frames, or 2.4 s, is the limit for
  // that.
  ASSERT_GT(s.frames_until([&] { return s.planet(kP0).is_orbite; }, 120), 0);
  planet_script& p0 = s.planet(kP0);
  EXPECT_EQ(p0.player.get(), &s.hero_object());
  EXPECT_FLOAT_EQ(p0.explosive_time, p0.save_explosion_time);
  EXPECT_FALSE(p0.is_possible) << "the hero standing on it keeps it unreceptive";
  EXPECT_EQ(s.hero_body().velocity(), (Vec2{0, 0}));
  // As a child of the planet the hero is carried along when the planet turns or moves.
  EXPECT_EQ(s.hero_object().parent(), &s.object(kP0));
}

TEST(PlanetLanding, OnlyTheHeroLands) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.object("Levels/Level_1").set_active(true);
  s.frame();
  // An untagged dynamic ball put against p0's surface.
  s.object("Stray/ball").transform().set_position({0, 1.15f, 0});
  // Two frames are enough for a contact to be reported, so an empty player means the ball was
  // ignored.
  s.frames(2);
  planet_script& p0 = s.planet(kP0);
  EXPECT_FALSE(p0.player);
  EXPECT_FALSE(p0.is_orbite);
}

// The hero sets down on the explosive q1 of level index 1 during a run.
void land_on_explosive(LevelScene& s, float countdown) {
  s.game().press_to_play();
  s.object(kQ1).set_active(true);
  planet_script& q1 = s.planet(kQ1);
  // explosive_time is the running count and save_explosion_time the length it is restored to. Both
  // are set before the landing, since the animation band is chosen from the length at that moment.
  q1.save_explosion_time = countdown;
  q1.explosive_time = countdown;
  ASSERT_TRUE(s.land_hero_on(kQ1));
}

// The stored index counts from 0, so 1 selects the objects under Levels/Level_2. It is given as a
// setup step so that the level scene starts with it.
LevelScene::Setup level_1() {
  return [](LevelScene& s) { s.settings().set_int(keys::level_index, 1); };
}

struct CountdownCase {
  float seconds;
  const char* state;  // "" when no animation is started
  float speed;
};

void PrintTo(const CountdownCase& c, std::ostream* os) {
  *os << c.seconds << " s";
}

class PlanetCountdown : public ::testing::TestWithParam<CountdownCase> {};

TEST_P(PlanetCountdown, StartsTheTickingBandOfItsLengthAndExplodesWhenItRunsOut) {
  const CountdownCase c = GetParam();
  LevelScene s(level_1());
  ASSERT_TRUE(s.ok());
  land_on_explosive(s, c.seconds);
  planet_script& q1 = s.planet(kQ1);
  Animator& anim = *s.object(kQ1).get<Animator>();
  // The band is started by the landing itself, so it can be checked before any time is counted
  // off.
  EXPECT_EQ(anim.state(), c.state);
  EXPECT_FLOAT_EQ(anim.speed(), c.speed);
  EXPECT_TRUE(s.object("Levels/Level_2/q1/tick").get<AudioSource>()->playing());
  EXPECT_FALSE(q1.once_explotion);

  // The wait goes one second past the countdown, so an explosion that never comes ends in a
  // failure and not an endless loop.
  const float exploded =
      s.seconds_until([&] { return s.logged("planet_explotion"); }, c.seconds + 1);
  EXPECT_NEAR(exploded, c.seconds, 0.041f);
  EXPECT_EQ(anim.state(), "explotion_2");
  EXPECT_FLOAT_EQ(anim.speed(), 0.7f);
  EXPECT_TRUE(q1.planet_is_explotion);
  EXPECT_FALSE(s.object("Levels/Level_2/q1/tick").get<AudioSource>()->playing());
  EXPECT_TRUE(s.object("Levels/Level_2/q1/blast").get<AudioSource>()->playing());
  EXPECT_EQ(s.hero_object().get<Animator>()->state(), "player_opacity");
  // The explosion drops the link between hero and planet on both sides, but the hero's place in
  // the scene tree is kept, as the last check shows.
  EXPECT_FALSE(s.hero().planet);
  EXPECT_TRUE(s.hero().planet_explotion_dead);
  EXPECT_FALSE(q1.player);
  // The planet is left receptive and with a full count, although it has exploded.
  EXPECT_TRUE(q1.is_possible);
  EXPECT_FLOAT_EQ(q1.explosive_time, c.seconds);
  EXPECT_FALSE(s.game().is_play) << "the hero's loss reached the controller";
  EXPECT_EQ(s.hero_object().parent(), &s.object(kQ1)) << "the hero stays where it was";
}

// Lengths 11, 7 and 5 play the same animation, faster as the time gets shorter. The bands have
// gaps: 8 and 9 lie between two of them, 3 below and 12 above, and these start nothing and leave
// the speed at 1.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PlanetCountdown,
    ::testing::Values(CountdownCase{11, "explosive_1", 0.35f}, CountdownCase{9, "", 1},
                      CountdownCase{7, "explosive_1", 0.7f}, CountdownCase{5, "explosive_1", 1.2f},
                      CountdownCase{8, "", 1}, CountdownCase{3, "", 1}, CountdownCase{12, "", 1}));

TEST(PlanetCountdown, ShowsTheTimeLeftAndStopsSpinningOnceExploded) {
  LevelScene s(level_1());
  ASSERT_TRUE(s.ok());
  // Gives the planet a spin, so that standing still after the explosion is a real change.
  s.planet(kQ1).speed = 2;
  land_on_explosive(s, 1);
  // 25 frames are 0.5 s of the 1 s countdown, and the label shows the rest with one decimal.
  s.frames(25);
  EXPECT_EQ(s.object("UI/explosive_time").get<TextLabel>()->text(), "0.5");
  ASSERT_GT(s.frames_until([&] { return s.planet(kQ1).planet_is_explotion; }, 40), 0);
  const float angle = s.object(kQ1).transform().rotation().z_degrees();
  s.frames(10);
  EXPECT_FLOAT_EQ(s.object(kQ1).transform().rotation().z_degrees(), angle);
}

class PlanetCountdownWhileDead : public ::testing::TestWithParam<bool> {};

TEST_P(PlanetCountdownWhileDead, WaitsBelowZeroAndExplodesInTheFirstStepBothFlagsAreClear) {
  LevelScene s(level_1());
  ASSERT_TRUE(s.ok());
  land_on_explosive(s, 0.5f);
  // Bound by reference, so the lines below raise and clear the flag in the hero itself.
  bool& flag = GetParam() ? s.hero().black_hole_dead : s.hero().asteroid_dead;
  flag = true;
  // 50 frames are 1 s, twice the countdown, so the count has passed zero while the flag holds the
  // explosion back.
  s.frames(50);
  planet_script& q1 = s.planet(kQ1);
  EXPECT_LT(q1.explosive_time, 0);
  EXPECT_FALSE(s.logged("planet_explotion"));
  EXPECT_TRUE(s.game().is_play);

  flag = false;
  // The time has already run out, so a single frame without the flag is enough.
  s.frame();
  EXPECT_TRUE(s.logged("planet_explotion"));
}

INSTANTIATE_TEST_SUITE_P(AsteroidOrBlackHole, PlanetCountdownWhileDead, ::testing::Bool());

TEST(PlanetCountdown, OnlyTheFirstLandingOfARunStartsTheSoundAndAnyExitRestartsTheCount) {
  LevelScene s(level_1());
  ASSERT_TRUE(s.ok());
  land_on_explosive(s, 5);
  s.frames(50);
  planet_script& q1 = s.planet(kQ1);
  // 50 frames take off 1 s: 5 - 50 * 0.02 = 4.
  EXPECT_NEAR(q1.explosive_time, 4.0f, 1e-3f);
  AudioSource& tick = *s.object("Levels/Level_2/q1/tick").get<AudioSource>();

  // Off again: the count runs on until the hero has left the field.
  s.frame(/*tap=*/true);
  ASSERT_GT(s.frames_until([&] { return !q1.player; }, 60), 0);
  // Leaving restores the full length, not the 4 s or less that were left, and it also stops the
  // ticking.
  EXPECT_FLOAT_EQ(q1.explosive_time, 5);
  EXPECT_FALSE(tick.playing());
  ASSERT_TRUE(s.land_hero_on(kQ1));
  EXPECT_EQ(q1.player.get(), &s.hero_object());
  EXPECT_FALSE(tick.playing()) << "later landings in the run restart the count silently";
}

TEST(PlanetRetirement, AStillPlanetSwitchesOffOnceTheStageReachesItsNumber) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  // Parks the hero far from p0, so that no landing can delay the planet's retirement.
  s.place_hero({0, 50, 0});
  s.game().inside_level_index = 0;
  s.frame();
  EXPECT_TRUE(s.active(kP0));
  // The stage has to reach the planet's number, not pass it: 0 leaves p0 on and 1 switches it off.
  s.game().inside_level_index = 1;
  s.frame();
  EXPECT_FALSE(s.active(kP0));
}

TEST(PlanetRetirement, AMovingPlanetCarryingTheHeroWaitsUntilItIsGone) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.object(kP1).set_active(true);
  ASSERT_TRUE(s.land_hero_on(kP1));
  // High enough to retire p1, but the hero is its child after the landing and would be switched
  // off with it.
  s.game().inside_level_index = 2;
  s.frames(5);
  EXPECT_TRUE(s.active(kP1));
  EXPECT_TRUE(s.hero_object().active_in_scene());
  // Cleared by hand in place of a real jump; the planet then retires in the very next frame.
  s.planet(kP1).player = nullptr;
  s.frame();
  EXPECT_FALSE(s.active(kP1));
}

TEST(PlanetShuttle, MovesAtItsSpeedPerFrameAndTurnsAtEachEnd) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.object("Levels/Level_1").set_active(true);
  s.object(kP1).set_active(true);
  s.frame();  // its start
  planet_script& p1 = s.planet(kP1);
  Transform& at = s.object(kP1).transform();
  // Read after the start frame, so the comparison below covers exactly one frame of movement.
  const float x0 = at.position().x;
  s.frame();
  EXPECT_NEAR(at.position().x - x0, 0.01f, 1e-5f) << "0.01 per frame towards b";

  // Within 1e-5 of an end counts as there (squared distance below 1e-10).
  ASSERT_GT(s.frames_until([&] { return p1.motion == -1; }, 100), 0);
  EXPECT_NEAR(at.position().x, 0.5f, 1e-5f);
  // The way back from 0.5 to -0.5 is one unit, about 100 frames at 0.01, so 150 leaves room.
  ASSERT_GT(s.frames_until([&] { return p1.motion == 1; }, 150), 0);
  EXPECT_NEAR(at.position().x, -0.5f, 1e-5f);
  // motion is 1 again, so this frame moves the planet from -0.5 to -0.49.
  s.frame();
  EXPECT_NEAR(at.position().x, -0.49f, 1e-5f);
}

TEST(PlanetShuttle, EndsAtTheSamePlaceHoldThePlanetThere) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.object("Levels/Level_1").set_active(true);
  s.object(kP1).set_active(true);
  planet_script& p1 = s.planet(kP1);
  // Both ends are now the same object, which leaves a path of no length.
  p1.a = p1.b;
  s.frames(120);
  // Compared exactly, so even a slight drift or a NaN from the zero distance would fail here.
  EXPECT_EQ(s.object(kP1).transform().position(), (Vec3{0.5f, 7, 0}));
}

TEST(PlanetField, ARemovedBodyLeavesTheSet) {
  SceneFixture f(planet_and_ball(4, 1, {2, 0}), register_game_types);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frame();
  auto& planet = f.get<planet_script>("planet");
  ASSERT_EQ(planet.affectedBodies.size(), 1u);
  f.scene().destroy(f.object("ball"));
  // The removal reaches the planet as an exit while the scene is stepped; an entry left behind
  // would refer to a body that no longer exists.
  f.frames(2);
  EXPECT_TRUE(planet.affectedBodies.empty());
}

}  // namespace
}  // namespace orbit
