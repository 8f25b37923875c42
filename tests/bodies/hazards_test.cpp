// The level's hazards: the black hole (pull at all times, a one-second hold
// of the hero, `again`) and the asteroid spawner with its asteroids (the
// first after 1 s then every `difficultly` seconds, flight per frame,
// removal at the end point, removal counted as leaving a field).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bodies/asteroid_script.h"
#include "bodies/black_hole_script.h"
#include "bodies/single_asteroid_script.h"
#include "level/level_scene.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

using testing::LevelScene;
using testing::SceneFixture;

// Tests the hazards in two settings: small JSON scenes where one field meets one body, and the
// LevelScene fixture where the hero, the controller and the level's objects act together. The
// usual path is to activate the level, run a frame so its scripts start, place a body, and then
// step until a state changes. State is seen only between frames, so timings allow a slack of about
// one or two steps of 0.02 s.
constexpr const char* kHole = "Levels/Level_2/black_hole";

TEST(BlackHole, PullsEveryBodyInItsFieldWithoutARun) {
  // The trigger circle of radius 3 is the field and the solid one of 0.3 is the surface. The ball
  // at distance 2 is inside the first and clear of the second, so it is pulled without a contact.
  SceneFixture f(R"({"objects": [
    {"name": "hole", "tag": "black_hole", "components": [
      {"type": "RigidBody2D", "body_type": "kinematic", "mass": 4},
      {"type": "CircleCollider2D", "trigger": true, "radius": 3},
      {"type": "CircleCollider2D", "radius": 0.3},
      {"type": "black_hole_script", "rotate_speed": 2, "black_hole_sprite": "hole/swirl"}],
     "children": [{"name": "swirl"}]},
    {"name": "ball", "position": [0, 2], "components": [
      {"type": "RigidBody2D", "mass": 1}, {"type": "CircleCollider2D", "radius": 0.05}]}]})",
                 register_game_types);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  // One frame then equals one physics step, which lets the test count steps by counting frames.
  f.runtime().frame_time = kFixedStep;
  f.frames(2);
  // The first frame admits the ball and the second pulls it. The force is 4 * 1 / 2² = 1 towards
  // the hole, so one step of 0.02 s gives a speed of 0.02 downwards.
  EXPECT_NEAR(f.get<RigidBody2D>("ball").velocity().y, -1.0f * 0.02f, 1e-6f);
  // The swirl turns by rotate_speed in each frame: 2 degrees twice is 4.
  EXPECT_NEAR(f.object("hole/swirl").transform().rotation().z_degrees(), 4.0f, 1e-3f);
}

// The hero against the fixture's black hole (level index 1).
void touch_black_hole(LevelScene& s) {
  s.object("Levels/Level_2").set_active(true);
  // Lets the level's scripts start before the hero is put against the surface.
  s.frame();
  s.place_hero({40, 1.05f, 0});
  s.frame();
}

// The parameter is true for a contact during a run and false for one outside it.
class BlackHoleHold : public ::testing::TestWithParam<bool> {};

TEST_P(BlackHoleHold, HoldsTheHeroStillForOneSecondRunOrNot) {
  const bool in_run = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  if (in_run) s.game().press_to_play();
  touch_black_hole(s);
  black_hole_script& hole = s.fixture.get<black_hole_script>(kHole);
  // player refers to the held hero and is empty when nothing is held, which is how these tests
  // detect the release.
  ASSERT_EQ(hole.player.get(), &s.hero_object());
  EXPECT_EQ(s.hero().asteroid_dead, in_run) << "only a run is lost to it";
  s.frames(10);
  EXPECT_EQ(s.hero_body().velocity(), (Vec2{0, 0})) << "held against the pull";
  const float released = s.seconds_until([&] { return !hole.player; }, 2);
  // The ten frames already spent held are 0.2 s and are added back to the measured wait.
  EXPECT_NEAR(released + 0.2f, 1.0f, 0.021f);
  EXPECT_FALSE(hole.possible);
  // A hold that runs its full time resets its clock x, unlike one ended by again.
  EXPECT_FLOAT_EQ(hole.x, 0);
}

INSTANTIATE_TEST_SUITE_P(RunOrNot, BlackHoleHold, ::testing::Bool());

TEST(BlackHoleHold, ASecondContactDoesNotRestartTheHold) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  touch_black_hole(s);
  black_hole_script& hole = s.fixture.get<black_hole_script>(kHole);
  // These 25 frames are 0.5 s of hold; the two single frames below, off the surface and back on,
  // bring it to 0.54 s.
  s.frames(25);
  s.place_hero({40, 1.6f, 0});  // off the surface, still in the field
  s.frame();
  s.place_hero({40, 1.05f, 0});
  s.frame();
  const float released = s.seconds_until([&] { return !hole.player; }, 2);
  // Had the second contact restarted the clock, the sum would be near 1.54 instead of 1.
  EXPECT_NEAR(released + 0.54f, 1.0f, 0.021f);
}

TEST(BlackHoleHold, AgainEndsItAtOnceAndTheClockKeepsItsTime) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  touch_black_hole(s);
  black_hole_script& hole = s.fixture.get<black_hole_script>(kHole);
  s.frames(20);  // 0.4 s held
  hole.again();
  EXPECT_FALSE(hole.player);
  EXPECT_FALSE(hole.possible);
  // again releases the hero but leaves x alone, so the next hold begins at 0.4 s and lasts only
  // the remaining 0.6 s.
  EXPECT_NEAR(hole.x, 0.4f, 1e-4f);

  s.place_hero({40, 1.6f, 0});
  s.frame();
  s.place_hero({40, 1.05f, 0});
  s.frame();
  ASSERT_TRUE(hole.player);
  const float released = s.seconds_until([&] { return !hole.player; }, 2);
  EXPECT_NEAR(released, 1.0f - 0.4f, 0.021f);
}

TEST(BlackHoleHold, ABodyWithoutTheHeroScriptIsNotHeld) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.object("Levels/Level_2").set_active(true);
  s.frame();
  // The ball is put against the hole's surface just as the hero is elsewhere, so the missing hero
  // script is what keeps it from being held.
  s.object("Stray/ball").transform().set_position({40, 0.95f, 0});
  s.frames(2);
  EXPECT_FALSE(s.fixture.get<black_hole_script>(kHole).player);
}

// Looks only at root objects, where the spawned asteroids are found. Removed ones may still be
// listed there, so they are skipped along with inactive ones.
int asteroids(LevelScene& s) {
  int n = 0;
  for (const auto& root : s.scene().roots())
    n += root->name() == "asteroid" && !root->removed() && root->active_in_scene();
  return n;
}

TEST(AsteroidSpawner, SendsTheFirstAfterOneSecondThenOneEveryDifficultlySeconds) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  // Without speed an asteroid never reaches its end point, so none is removed and the count can
  // only grow.
  s.fixture.get<asteroid_script>("Levels/Level_2/asteroids").asteroid_speed = 0;
  s.object("Levels/Level_2").set_active(true);
  const float first = s.seconds_until([&] { return asteroids(s) == 1; }, 2);
  EXPECT_NEAR(first, 1.0f, 0.041f);
  // Each wait starts at the previous arrival, so the timing slack does not add up from one
  // asteroid to the next.
  const float second = s.seconds_until([&] { return asteroids(s) == 2; }, 3);
  EXPECT_NEAR(second, 2.0f, 0.041f);
  const float third = s.seconds_until([&] { return asteroids(s) == 3; }, 3);
  EXPECT_NEAR(third, 2.0f, 0.041f);
}

TEST(AsteroidFlight, MovesItsSpeedEachFrameFromAToBAndIsRemovedThere) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.object("Levels/Level_2").set_active(true);
  ASSERT_GT(s.frames_until([&] { return asteroids(s) == 1; }, 60), 0);
  SceneObject* rock = nullptr;
  for (const auto& root : s.scene().roots())
    if (root->name() == "asteroid") rock = root.get();
  ASSERT_NE(rock, nullptr);
  // Turns empty when the object is destroyed. The raw pointer does not, so rock must not be used
  // after the wait for removal.
  Ref<SceneObject> alive(rock);
  s.frame();  // its start puts it on a, its first frame moves it
  EXPECT_NEAR(rock->transform().position().y, 0.1f, 1e-5f);
  EXPECT_NEAR(rock->transform().position().x, 60.0f, 1e-5f);
  // One frame has already moved it, so nine more make 10 * 0.1 = 1 unit.
  s.frames(9);
  EXPECT_NEAR(rock->transform().position().y, 1.0f, 1e-4f);
  // 9 of the 10 units are left, about 90 frames, so the limit of 100 leaves a little room.
  ASSERT_GT(s.frames_until([&] { return !alive; }, 100), 0);
  EXPECT_FALSE(alive) << "removed on reaching b (10 units at 0.1 a frame)";
}

// A planet field at the origin and an asteroid made by hand.
constexpr const char* kFieldAndMarkers = R"({"objects": [
  {"name": "planet", "tag": "planet", "components": [
    {"type": "RigidBody2D", "body_type": "kinematic", "mass": 0.001},
    {"type": "CircleCollider2D", "trigger": true, "radius": 3},
    {"type": "CircleCollider2D", "radius": 0.3}, {"type": "planet_script"}]},
  {"name": "from", "position": [2, 0]}, {"name": "to", "position": [2, 1]}],
 "templates": {"asteroid": {"name": "asteroid", "tag": "asteroid", "components": [
   {"type": "RigidBody2D", "mass": 0.1}, {"type": "CircleCollider2D", "radius": 0.1},
   {"type": "single_asteroid_script"}]}}})";

// to names the marker used as the end point; giving "from" makes both ends the same place.
struct FlightCase {
  const char* to;
  float speed;
  int frames_to_end;  // -1: never ends
};

// GoogleTest finds this by argument-dependent lookup and prints it for the parameter in place of
// raw bytes.
void PrintTo(const FlightCase& c, std::ostream* os) {
  *os << "to " << c.to << " at " << c.speed;
}

class AsteroidEnd : public ::testing::TestWithParam<FlightCase> {};

TEST_P(AsteroidEnd, ComesAtBOrNeverWithoutSpeedAndLeavesTheFieldsItWasIn) {
  const FlightCase c = GetParam();
  SceneFixture f(kFieldAndMarkers, register_game_types);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frame();
  SceneObject* rock = f.scene().instantiate(f.scene().template_ref("asteroid"));
  ASSERT_NE(rock, nullptr);
  auto& flight = *rock->get<single_asteroid_script>();
  // The ends and the speed are set before the next frame, in which the new script starts and uses
  // them.
  flight.a = f.object("from");
  flight.b = f.object(c.to);
  flight.speed = c.speed;
  Ref<SceneObject> alive(rock);
  // With a mass of 0.001 at distance 2 the planet adds only about 0.000005 of speed per step, too
  // little to disturb the flight.
  auto& planet = f.get<planet_script>("planet");

  int frames = 0;
  // The limit of 60 frames ends the case in which the asteroid is never removed.
  while (alive && frames < 60) {
    f.frame();
    ++frames;
    // The flight from (2, 0) to (2, 1) stays within 2.24 of the planet, inside its radius of 3, so
    // only removal can empty the set later. The case with equal ends is over after one frame and
    // skips this check.
    if (alive && frames == 2) {
      EXPECT_EQ(planet.affectedBodies.size(), 1u) << "inside the field";
    }
  }
  if (c.frames_to_end < 0) {
    EXPECT_TRUE(alive);
    EXPECT_EQ(rock->transform().position().y, 0) << "never moves towards b";
    return;
  }
  EXPECT_EQ(frames, c.frames_to_end);
  // Gives the planet time to process the exit caused by the removal.
  f.frames(2);
  EXPECT_TRUE(planet.affectedBodies.empty()) << "its removal counts as leaving the field";
}

// One unit at 0.1 takes 10 frames, equal ends finish in the first frame, and a speed of zero never
// finishes, even though the asteroid is otherwise set up alike.
INSTANTIATE_TEST_SUITE_P(Paths, AsteroidEnd,
                         ::testing::Values(FlightCase{"to", 0.1f, 10}, FlightCase{"from", 0.1f, 1},
                                           FlightCase{"to", 0.0f, -1}));

}  // namespace
}  // namespace orbit
