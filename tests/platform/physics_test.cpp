// Physics rules the game leans on: trigger bookkeeping through activation
// and removal, forces over exactly one step, bodies carried by a spinning
// parent, and no events between two bodies the code moves.
#include "engine/physics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene.h"
#include "recorder.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

using testing::Recorder;

// A kinematic field of radius 2 at the origin and a small dynamic ball.
constexpr const char* kFieldAndBall = R"({"objects": [
  {"name": "field", "components": [
    {"type": "Recorder"}, {"type": "RigidBody2D", "body_type": "kinematic"},
    {"type": "CircleCollider2D", "radius": 2, "trigger": true}]},
  {"name": "ball", "position": [1, 0], "components": [
    {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.2}]}
]})";

// Starts a test with the overlap already established. The ball's centre lies 1 from the field's,
// and 1 + 0.2 is below the field's radius of 2, so the opening frame raises the enter event before
// the test body runs.
class FieldAndBall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.loaded()) << f.error_text();
    // One frame then covers one physics step, so a test counts steps by counting frames.
    f.runtime().frame_time = kFixedStep;
    f.frame();
    // Drops the lines of the opening frame and whatever an earlier test left, because the journal
    // is static and outlives a fixture.
    Recorder::take();
  }
  // Returns the lines of this frame plus those not yet taken, since the journal empties on take()
  // and not per frame.
  std::vector<std::string> step() {
    f.frame();
    return Recorder::take();
  }
  testing::SceneFixture f{kFieldAndBall, testing::register_recorder};
};

TEST_F(FieldAndBall, LeavingTheFieldRaisesExitOnce) {
  // At x = 5 the ball's near edge is at 4.8, well past the field's edge at 2.
  f.object("ball").transform().set_position({5, 0, 0});
  auto j = step();
  EXPECT_TRUE(Recorder::has(j, "field:exit ball"));
  EXPECT_FALSE(Recorder::has(step(), "field:exit ball"));
}

TEST_F(FieldAndBall, DeactivationExitsAndReactivationEntersAgain) {
  f.object("ball").set_active(false);
  EXPECT_TRUE(Recorder::has(step(), "field:exit ball"));
  // The ball has not moved, so the pair overlaps again at once and must count as a new entry.
  f.object("ball").set_active(true);
  EXPECT_TRUE(Recorder::has(step(), "field:enter ball"));
}

TEST_F(FieldAndBall, DestroyedBodyLeavesThroughAnExitEventWithItsBody) {
  // Taken before the destroy, so that the test can watch the reference turn empty.
  Ref<RigidBody2D> ball_body(f.get<RigidBody2D>("ball"));
  f.scene().destroy(f.object("ball"));
  f.frame();  // removal takes effect at the end of this frame
  EXPECT_FALSE(ball_body) << "a removed body reads empty";
  // The journal was not taken after the frame above, so this finds the exit whether it came in
  // that frame or in the one step() runs.
  EXPECT_TRUE(Recorder::has(step(), "field:exit ball"));
}

TEST(Physics, DeactivatingTheFieldEndsAndRestartsItsContacts) {
  testing::SceneFixture f(kFieldAndBall, testing::register_recorder);
  f.runtime().frame_time = kFixedStep;
  f.frame();
  Recorder::take();
  f.object("field").set_active(false);
  f.frame();
  // The inactive side hears nothing; the ball has no behaviour.
  EXPECT_FALSE(Recorder::has(Recorder::take(), "field:exit ball"));
  f.object("field").set_active(true);
  f.frame();
  EXPECT_TRUE(Recorder::has(Recorder::take(), "field:enter ball"));
}

TEST(Physics, ForceActsOverExactlyTheNextStep) {
  testing::SceneFixture f(R"({"objects": [{"name": "ball", "components": [
      {"type": "RigidBody2D", "mass": 2}, {"type": "CircleCollider2D", "radius": 0.5}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  auto& body = f.get<RigidBody2D>("ball");
  // 10 / 2 * 0.02 gives 0.1 along x. The second frame adds no force, so a force left in place
  // would show as 0.2.
  body.add_force({10, 0});
  f.frame();
  // v = F / m * dt after one step, and no more after the next.
  EXPECT_NEAR(body.velocity().x, 10.0f / 2 * 0.02f, 1e-5);
  f.frame();
  EXPECT_NEAR(body.velocity().x, 10.0f / 2 * 0.02f, 1e-5);
}

TEST(Physics, DynamicChildIsCarriedRoundBySpinningKinematicParent) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "planet", "components": [
      {"type": "RigidBody2D", "body_type": "kinematic"}, {"type": "CircleCollider2D", "radius": 1}],
     "children": [{"name": "hero", "position": [0, 1.2], "components": [
       {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.2}]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  for (int i = 0; i < 45; ++i) {
    f.object("planet").transform().rotate_z(2);  // 90 degrees in all
    // Clears whatever velocity the last step left, so that the change of position comes from the
    // parent's turning and not from the hero's own motion.
    f.get<RigidBody2D>("planet/hero").set_velocity({0, 0});
    f.frame();
  }
  const Vec2 p = f.get<RigidBody2D>("planet/hero").position();
  // A quarter turn counter-clockwise takes (0, 1.2) to (-1.2, 0); the tolerance leaves room for
  // drift over the 45 steps.
  EXPECT_NEAR(p.x, -1.2f, 0.05f);
  EXPECT_NEAR(p.y, 0.0f, 0.05f);
}

TEST(Physics, TwoKinematicBodiesRaiseNoEvents) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "a", "components": [{"type": "Recorder"},
      {"type": "RigidBody2D", "body_type": "kinematic"}, {"type": "CircleCollider2D", "radius": 2, "trigger": true}]},
    {"name": "b", "position": [1, 0], "components": [{"type": "Recorder"},
      {"type": "RigidBody2D", "body_type": "kinematic"}, {"type": "CircleCollider2D", "radius": 2}]}]})",
                          testing::register_recorder);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frames(5);
  // The centres are 1 apart and both radii are 2, so the circles do overlap. An event would show
  // as a line such as a:enter b, which has none of the three permitted words.
  for (const auto& entry : Recorder::take())
    EXPECT_TRUE(entry.find("step") != std::string::npos ||
                entry.find("frame") != std::string::npos ||
                entry.find("start") != std::string::npos)
        << entry;
}

TEST(Physics, SolidContactBeginsAndEndsOnBothSides) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "ground", "components": [{"type": "Recorder"},
      {"type": "RigidBody2D", "body_type": "static"}, {"type": "BoxCollider2D", "size": [10, 1]}]},
    {"name": "box", "position": [0, 0.9], "components": [{"type": "Recorder"},
      {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.5}]}]})",
                          testing::register_recorder);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  // The circle's lowest point is 0.9 - 0.5 = 0.4, below the ground's top at 0.5, so the two touch
  // in the first step.
  f.frame();
  auto j = Recorder::take();
  EXPECT_TRUE(Recorder::has(j, "ground:begin box"));
  EXPECT_TRUE(Recorder::has(j, "box:begin ground"));
  f.object("box").transform().set_position({0, 5, 0});
  f.frame();
  j = Recorder::take();
  EXPECT_TRUE(Recorder::has(j, "ground:end box"));
  EXPECT_TRUE(Recorder::has(j, "box:end ground"));
}

// A spinning planet's turn is not handed to Box2D when it cannot change
// anything (a circle round the body's origin); shapes that a turn moves
// must still turn: after a quarter turn of the kinematic body, a ball that
// only the turned shape reaches is touched.
TEST(Physics, TurnedKinematicShapesCollideWhereTheTurnTakesThem) {
  const struct {
    const char* name;
    const char* collider;
  } cases[] = {
      {"a long box", R"({"type": "BoxCollider2D", "size": [6, 0.4]})"},
      {"a circle off the origin",
       R"({"type": "CircleCollider2D", "radius": 0.5, "offset": [2.5, 0, 0]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SceneFixture f(std::string(R"({"objects": [
      {"name": "arm", "components": [{"type": "RigidBody2D", "body_type": "kinematic"}, )") +
                                c.collider + R"(]},
      {"name": "ball", "position": [0, 2.5], "components": [{"type": "Recorder"},
        {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.3}]}]})",
                            testing::register_recorder);
    ASSERT_TRUE(f.loaded()) << f.error_text();
    f.runtime().frame_time = kFixedStep;
    f.frames(3);
    ASSERT_FALSE(Recorder::has(Recorder::take(), "ball:begin arm")) << "apart before the turn";
    f.object("arm").transform().rotate_z(90);
    f.get<RigidBody2D>("ball").set_velocity({0, 0});
    f.frames(2);
    EXPECT_TRUE(Recorder::has(Recorder::take(), "ball:begin arm"));
  }
}

// A turn of a round kinematic body is not handed to Box2D, but a body
// whose place changed however it changed is put where its transform is,
// whether or not its own object also turned.
TEST(Physics, TurnedRoundBodiesStillGoWhereTheirTransformIs) {
  const struct {
    const char* name;
    void (*change)(testing::SceneFixture&);
  } cases[] = {
      {"its own velocity carried it off",
       [](testing::SceneFixture& f) {
         RigidBody2D& b = f.get<RigidBody2D>("base/planet");
         b.set_velocity({5, 0});
         f.frame();
         b.set_velocity({0, 0});
       }},
      {"its parent moved",
       [](testing::SceneFixture& f) {
         f.object("base").transform().set_position({3, 4, 0});
       }},
      {"it went under another parent",
       [](testing::SceneFixture& f) {
         f.object("base/planet").set_parent(&f.object("other"), false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SceneFixture f(R"({"objects": [
      {"name": "base", "children": [{"name": "planet", "position": [1, 0], "components": [
        {"type": "RigidBody2D", "body_type": "kinematic"}, {"type": "CircleCollider2D", "radius": 1}]}]},
      {"name": "other", "position": [-7, 2]}]})");
    ASSERT_TRUE(f.loaded()) << f.error_text();
    f.runtime().frame_time = kFixedStep;
    f.frames(2);
    SceneObject& planet = f.object("base/planet");
    c.change(f);
    planet.transform().rotate_z(30);
    f.frame();
    const Vec3 want = planet.transform().position();
    EXPECT_EQ(planet.get<RigidBody2D>()->position().x, want.x);
    EXPECT_EQ(planet.get<RigidBody2D>()->position().y, want.y);
  }
}

// Bodies under an object that is switched off wait outside the world; when
// it is switched on they are there, where their objects are by then, and a
// body whose own object is still off joins when that is switched on.
TEST(Physics, BodiesUnderAnObjectSwitchedOffJoinTheWorldWhenItIsSwitchedOn) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "course", "active": false, "children": [
      {"name": "near", "components": [{"type": "RigidBody2D", "body_type": "kinematic"},
        {"type": "CircleCollider2D", "radius": 2, "trigger": true}]},
      {"name": "far", "active": false, "position": [10, 0], "components": [
        {"type": "RigidBody2D", "body_type": "kinematic"},
        {"type": "CircleCollider2D", "radius": 2, "trigger": true}]}]},
    {"name": "ball", "position": [3, 0], "components": [{"type": "Recorder"},
      {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.2}]}]})",
                          testing::register_recorder);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frames(2);
  auto& near = f.get<RigidBody2D>("course/near");
  auto& far = f.get<RigidBody2D>("course/far");
  EXPECT_FALSE(near.simulated());
  f.object("course").transform().set_position({2, 0, 0});
  f.object("course").set_active(true);
  EXPECT_TRUE(near.simulated());
  EXPECT_FALSE(far.simulated());
  EXPECT_EQ(near.position(), (Vec2{2, 0}));
  Recorder::take();
  f.get<RigidBody2D>("ball").set_velocity({0, 0});
  f.frame();
  EXPECT_TRUE(Recorder::has(Recorder::take(), "ball:enter near"));
  f.object("course/far").set_active(true);
  EXPECT_TRUE(far.simulated());
  EXPECT_EQ(far.position(), (Vec2{12, 0}));
}

}  // namespace
}  // namespace orbit

namespace orbit {
namespace {

// The engine computes a body's mass itself (see refresh_mass); for ordinary
// bodies it must be Box2D's own to the bit, or every replay would drift. The
// figures are what Box2D 2.4's ResetMassData gives these colliders at
// density 1, scaled to the scene's mass as the engine scales it.
TEST(Physics, BodyMassIsBox2dsOwnBitForBit) {
  testing::SceneFixture f(R"({"objects": [{"name": "body", "components": [
      {"type": "RigidBody2D", "mass": 27.3},
      {"type": "CircleCollider2D", "radius": 3.4, "trigger": true},
      {"type": "CircleCollider2D", "radius": 0.7, "offset": [0.31, -0.2]},
      {"type": "BoxCollider2D", "size": [1.3, 0.4], "offset": [-0.5, 0.9]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  const RigidBody2D::MassProperties m = f.get<RigidBody2D>("body").mass_properties();
  EXPECT_EQ(m.mass, 27.3f);
  EXPECT_EQ(m.centre.x, 0.00565996394f);
  EXPECT_EQ(m.centre.y, 0.00417248113f);
  EXPECT_EQ(m.inertia, 150.19278f);
}

// Box2D asserts that a body's inertia about its centre is positive; a tiny
// collider far from its body's origin rounds it to zero. Such a body loads,
// steps, and takes the collider away and back, instead of aborting the
// program.
TEST(Physics, BodyWithoutMeasurableInertiaLoadsAndSteps) {
  testing::SceneFixture f(R"({"objects": [{"name": "body", "rotation": 10, "components": [
      {"type": "RigidBody2D", "mass": 1}], "children": [
      {"name": "far", "position": [100000, 0], "components": [
        {"type": "CircleCollider2D", "radius": 0.001}]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  RigidBody2D& body = f.get<RigidBody2D>("body");
  const float angle = body.transform().rotation().z_degrees();
  body.set_velocity({0, -3});
  f.frames(30);
  EXPECT_TRUE(std::isfinite(body.position().y));
  // It does not turn. The pose written back after each step passes through
  // the quaternion and its angle, which may move the last bit once.
  EXPECT_NEAR(body.transform().rotation().z_degrees(), angle, 1e-4f);
  // Removing and adding the collider again recomputes the mass both ways.
  f.object("body/far").set_active(false);
  f.object("body/far").set_active(true);
  f.frame();
  EXPECT_NEAR(body.transform().rotation().z_degrees(), angle, 1e-4f);
}

}  // namespace
}  // namespace orbit
