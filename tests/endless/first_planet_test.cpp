// The start planet: receptive only when a run starts, takes the hero onto
// its surface, stops pulling at the end of any contact, holds while told to,
// and keeps every body it admitted except one that is destroyed.
#include "endless/first_planet.h"

#include <gtest/gtest.h>

#include "endless_fixture.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

using testing::EndlessFixture;

// Steps whole frames of a shared scene and reads back the planet's set of bodies, its player and
// its switches, together with the velocity of a probe body. The probe is set down at rest, so any
// speed it has after a frame was given to it in that frame. A run start makes the planet
// receptive; some tests set the switches by hand instead, to reach one state without the hero. The
// last test loads a scene of its own because it expects the load to fail.
class StartPlanet : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test looks up objects in a
  // scene that did not load.
  void SetUp() override { ASSERT_TRUE(f.loaded()) << f.error_text(); }
  SceneObject& probe() { return f.object("probe"); }
  RigidBody2D& probe_body() { return *probe().get<RigidBody2D>(); }
  // Puts the probe at rest inside the field, 3 units right of the centre.
  void probe_in_field() {
    probe().transform().set_position({3, 0, 10});
    probe_body().set_velocity({0, 0});
  }
  EndlessFixture f;
};

TEST_F(StartPlanet, BeforeTheFirstRunItSpinsButPullsAndTakesNothing) {
  probe_in_field();
  f.frames(2);
  EXPECT_TRUE(f.start_planet().affectedBodies.empty());
  EXPECT_EQ(probe_body().velocity(), (Vec2{0, 0}));
  // The planet turns 2 degrees a frame even before a run, so two frames give 4.
  EXPECT_NEAR(f.start_object().transform().rotation().z_degrees(), 4.0f, 1e-4f);

  // A contact before any run must neither set the player nor re-parent the hero; the frame after
  // it leaves time for a late reaction.
  f.touch(f.start_object(), 1.0f);
  f.frame();
  EXPECT_FALSE(f.start_planet().player);
  EXPECT_NE(f.hero_object().parent(), &f.start_object());
}

TEST_F(StartPlanet, ARunStartMakesItPullTheHeroOntoItsSurfaceAndCarryIt) {
  f.start_run_on_start_planet();
  first_planet& start = f.start_planet();
  EXPECT_EQ(f.hero_object().parent(), &f.start_object());
  EXPECT_TRUE(start.player.same_target(&f.hero_object()));
  EXPECT_FALSE(start.is_orbite) << "a contact clears the hold switch";
  EXPECT_TRUE(start.is_possible);

  const Vec3 at = f.hero_object().transform().position();
  f.frames(10);
  const Vec3 later = f.hero_object().transform().position();
  // The field's centre is at x 0, y 0, so turning the hero's earlier position about the origin
  // gives the place it must be carried to.
  EXPECT_NEAR(Quat::from_z_degrees(20).rotate(at).x, later.x, 0.02f) << "turned 10 x 2 degrees";
  EXPECT_NEAR(Quat::from_z_degrees(20).rotate(at).y, later.y, 0.02f);
}

TEST_F(StartPlanet, TheEndOfAnyContactSwitchesThePullOff) {
  f.start_run_on_start_planet();
  first_planet& start = f.start_planet();
  probe_in_field();
  f.frame();
  // Hero and probe. Without this check, the missing pull below could simply mean that the probe
  // was never admitted.
  ASSERT_EQ(start.affectedBodies.size(), 2u);

  // Taking the hero off the planet and 60 units down ends the contact in the next frame.
  f.hero_object().set_parent(&f.object("FreeSpace"));
  f.hero_object().transform().set_position({0, -60, 10});
  f.frame();
  EXPECT_FALSE(start.player);
  EXPECT_FALSE(start.is_possible);
  // The probe gained speed while the pull was on, so it is stopped again before the frame that
  // must add none.
  probe_body().set_velocity({0, 0});
  f.frame();
  EXPECT_EQ(probe_body().velocity(), (Vec2{0, 0})) << "no pull for the rest of the run";
}

TEST_F(StartPlanet, HoldsItsPlayerWhileTheSwitchIsOnReceptiveOrNot) {
  first_planet& start = f.start_planet();
  // No run has started here, so the hold has to work without the planet being receptive.
  start.is_orbite = true;
  start.player = Ref<SceneObject>(probe());
  // Depth 4 and velocity (1, 1) both differ from the expected result, so the checks fail if the
  // hold does nothing.
  probe().transform().set_position({8, 8, 4});
  probe_body().set_velocity({1, 1});
  f.frame();
  EXPECT_EQ(probe().transform().position().z, 10.0f);
  EXPECT_LT(probe_body().velocity().length(), 1e-6f);
}

TEST_F(StartPlanet, ABodyAdmittedInAnEarlierRunIsPulledAgainWhereverItIs) {
  f.start_run_on_start_planet();
  probe_in_field();
  f.frame();
  first_planet& start = f.start_planet();
  ASSERT_EQ(start.affectedBodies.size(), 2u);
  // Far outside the field, with the pull off, so the frame lets the probe leave without moving it
  // back.
  probe().transform().set_position({0, -40, 10});
  start.is_possible = false;
  f.frame();
  EXPECT_EQ(start.affectedBodies.size(), 2u) << "leaving the field keeps a body in the set";

  start.is_possible = true;
  probe_body().set_velocity({0, 0});
  f.frame();
  // The probe lies below the centre, so a pull towards it shows as positive y.
  EXPECT_GT(probe_body().velocity().y, 0.0f) << "pulled from 40 units away";
}

TEST_F(StartPlanet, ADestroyedBodyLeavesTheSet) {
  // Set directly instead of starting a run, so the hero is not admitted and the set holds the
  // probe alone.
  f.start_planet().is_possible = true;
  probe_in_field();
  f.frame();
  ASSERT_EQ(f.start_planet().affectedBodies.size(), 1u);
  f.scene().destroy(probe());
  f.frame();
  f.frame();
  EXPECT_TRUE(f.start_planet().affectedBodies.empty());
}

TEST(StartPlanetScene, AHoldWithoutAPlayerIsAFaultOfTheScene) {
  testing::SceneFixture scene(R"({"objects": [{"name": "StartPlanet", "components": [
      {"type": "RigidBody2D", "body_type": "kinematic"},
      {"type": "first_planet", "is_orbite": true}]}]})",
                              register_game_types);
  EXPECT_FALSE(scene.loaded());
  EXPECT_NE(scene.error_text().find("set player"), std::string::npos) << scene.error_text();
}

}  // namespace
}  // namespace orbit
