// The physics API in the engine's own types: what a contact event names on
// each side, velocities and forces, whether a body is
// simulated, and colliders' shapes (scale, offset, a child's rotation) as
// the world builds them from the scene.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/scene.h"
#include "recorder.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

// Keeps what each trigger event named, resolved while the event runs.
class Probe : public Behaviour {
 public:
  static constexpr const char* type_name = "Probe";
  static void describe(Reflector<Probe>&) {}
  // The tag is copied into a string of its own, so it can be compared after the event is over. The
  // pointers refer to scene objects, which these tests keep alive.
  struct Seen {
    Collider2D* collider;
    RigidBody2D* body;
    SceneObject* object;
    std::string tag;
    Collider2D* own;
    bool enter;
  };
  void on_trigger_enter(const Collision& c) override { keep(c, true); }
  void on_trigger_exit(const Collision& c) override { keep(c, false); }
  std::vector<Seen> seen;

 private:
  void keep(const Collision& c, bool enter) {
    seen.push_back({c.collider, c.body, c.object, std::string(c.tag), c.own, enter});
  }
};

// Registers both types because the shape tests below load scenes with Recorder components through
// this same function.
void register_probe(TypeRegistry& t) {
  t.add<Probe>();
  testing::register_recorder(t);
}

TEST(PhysicsApi, TriggerEventsNameTheOtherSidesColliderBodyObjectAndTag) {
  // The hero's collider sits on a child of the object that carries its body.
  testing::SceneFixture f(R"({"objects": [
    {"name": "field", "components": [{"type": "Probe"},
      {"type": "RigidBody2D", "body_type": "kinematic"},
      {"type": "CircleCollider2D", "radius": 2, "trigger": true}]},
    {"name": "hero", "position": [5, 0], "components": [{"type": "Probe"}, {"type": "RigidBody2D"}],
     "children": [{"name": "skin", "tag": "Player", "components": [
       {"type": "CircleCollider2D", "radius": 0.2}]}]}]})",
                          register_probe);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  // A frame exactly one fixed step long makes each frame() call advance the physics by one step,
  // which the expected values in these tests count on.
  f.runtime().frame_time = kFixedStep;
  f.frame();
  auto& field = f.get<Probe>("field");
  auto& hero = f.get<Probe>("hero");
  ASSERT_TRUE(field.seen.empty());

  f.object("hero").transform().set_position({1, 0, 0});
  f.frame();
  ASSERT_EQ(field.seen.size(), 1u);
  // A copy, because seen grows again in a later frame and may move its elements.
  const Probe::Seen in = field.seen[0];
  EXPECT_TRUE(in.enter);
  EXPECT_EQ(in.collider, f.object("hero/skin").get<Collider2D>());
  EXPECT_EQ(in.body, &f.get<RigidBody2D>("hero")) << "the body is the parent's";
  EXPECT_EQ(in.object, &f.object("hero/skin"));
  EXPECT_EQ(in.tag, "Player");
  EXPECT_EQ(in.own, f.object("field").get<Collider2D>());
  EXPECT_EQ(in.collider->attached_body(), in.body);
  // The hero's object has the body but not the collider: it hears nothing.
  EXPECT_TRUE(hero.seen.empty());

  f.object("hero").transform().set_position({5, 0, 0});
  f.frame();
  ASSERT_EQ(field.seen.size(), 2u);
  EXPECT_FALSE(field.seen[1].enter);
  EXPECT_EQ(field.seen[1].body, &f.get<RigidBody2D>("hero"));
}

TEST(PhysicsApi, VelocityMovesTheBodyAndItsTransformFromTheNextStep) {
  testing::SceneFixture f(R"({"objects": [{"name": "ball", "position": [1, 2], "components": [
      {"type": "RigidBody2D"}, {"type": "CircleCollider2D"}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  auto& ball = f.get<RigidBody2D>("ball");
  // The new velocity reads back at once, but the position changes only when a step runs: one step
  // at 3 units per second moves x from 1 to 1 + 3 * kFixedStep.
  ball.set_velocity({3, -1.5f});
  EXPECT_EQ(ball.velocity(), (Vec2{3, -1.5f}));
  f.frame();
  EXPECT_EQ(ball.velocity(), (Vec2{3, -1.5f})) << "no gravity, no drag";
  EXPECT_NEAR(ball.position().x, 1 + 3 * kFixedStep, 1e-5);
  EXPECT_NEAR(ball.position().y, 2 - 1.5f * kFixedStep, 1e-5);
  EXPECT_NEAR(f.object("ball").transform().position().x, 1 + 3 * kFixedStep, 1e-5)
      << "the dynamic body writes its pose back";
  // With the velocity at zero the next frame must leave the ball where the first one put it.
  ball.set_velocity({0, 0});
  f.frame();
  EXPECT_NEAR(ball.position().x, 1 + 3 * kFixedStep, 1e-5);
}

TEST(PhysicsApi, ForcesAddUpOverOneStepAndLeaveKinematicBodiesAlone) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "ball", "components": [{"type": "RigidBody2D", "mass": 4}, {"type": "CircleCollider2D"}]},
    {"name": "planet", "position": [9, 0], "components": [
      {"type": "RigidBody2D", "body_type": "kinematic", "mass": 4}, {"type": "CircleCollider2D"}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  auto& ball = f.get<RigidBody2D>("ball");
  auto& planet = f.get<RigidBody2D>("planet");
  // The two calls add up rather than replace each other. Divided by the mass of 4 they give
  // accelerations of 2 and -1, and one step turns those into velocities of 2 and -1 times
  // kFixedStep.
  ball.add_force({8, 0});
  ball.add_force({0, -4});
  planet.add_force({8, 0});
  f.frame();
  EXPECT_NEAR(ball.velocity().x, 8.0f / 4 * kFixedStep, 1e-6);
  EXPECT_NEAR(ball.velocity().y, -4.0f / 4 * kFixedStep, 1e-6);
  EXPECT_EQ(planet.velocity(), (Vec2{0, 0})) << "forces move dynamic bodies only";
}

// The state follows set_active() on the parent immediately, with no frame in between, although the
// ball's own active flag is never touched.
TEST(PhysicsApi, BodiesAreSimulatedWhileTheirObjectIsActive) {
  testing::SceneFixture f(R"({"objects": [{"name": "holder", "children": [
      {"name": "ball", "components": [{"type": "RigidBody2D"}, {"type": "CircleCollider2D"}]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  auto& ball = f.get<RigidBody2D>("holder/ball");
  EXPECT_TRUE(ball.simulated());
  f.object("holder").set_active(false);
  EXPECT_FALSE(ball.simulated()) << "an inactive ancestor switches the body off";
  f.object("holder").set_active(true);
  EXPECT_TRUE(ball.simulated());
}

// A trigger shape under test at the origin on a static body, and a small
// ball put at `probe`: the ball is inside exactly when the shape reaches it.
struct ShapeCase {
  // Becomes part of the test's name, so it must be unique in the suite and use only letters,
  // digits and underscores.
  const char* name;
  // The object with the Recorder must be called "shape", because the test looks for the event text
  // "shape:enter ball".
  const char* shape_object;  // the object carrying the collider, JSON
  Vec2 probe;
  bool inside;
};

// GoogleTest finds this overload through the type's namespace and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class ColliderShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ColliderShape, ReachesWhereTheSceneSays) {
  const ShapeCase& c = GetParam();
  // The scene text is put together per case: the shape's JSON goes in as it is, followed by a
  // dynamic ball of radius 0.1 at the probe point.
  const std::string scene = std::string(R"({"objects": [)") + c.shape_object +
                            R"(, {"name": "ball", "position": [)" + std::to_string(c.probe.x) +
                            ", " + std::to_string(c.probe.y) +
                            R"(], "components": [{"type": "RigidBody2D"},
                              {"type": "CircleCollider2D", "radius": 0.1}]}]})";
  testing::SceneFixture f(scene, register_probe);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  // One step is enough, since a ball that already overlaps the trigger at the start still gets its
  // enter event.
  f.frame();
  const bool entered = testing::Recorder::has(testing::Recorder::take(), "shape:enter ball");
  EXPECT_EQ(entered, c.inside);
}

// The scale makes this 4 by 1, so it ends at x = 2 and y = 0.5. A ball at x = 1.95 is inside,
// while one at y = 0.7 reaches down only to 0.6.
constexpr const char* kWideBox = R"({"name": "shape", "scale": [4, 1, 1], "components": [
    {"type": "Recorder"}, {"type": "RigidBody2D", "body_type": "static"},
    {"type": "BoxCollider2D", "size": [1, 1], "trigger": true}]})";
// A circle stays a circle under uneven scale and takes the larger factor: 0.5 * 3 = 1.5 in every
// direction. That includes x = 1.45, whose own scale is 1, but a ball at y = 1.7 stops at 1.6.
constexpr const char* kTallCircle = R"({"name": "shape", "scale": [1, 3, 1], "components": [
    {"type": "Recorder"}, {"type": "RigidBody2D", "body_type": "static"},
    {"type": "CircleCollider2D", "radius": 0.5, "trigger": true}]})";
// The offset moves the box to x from 2.5 to 3.5. A ball centred on the far edge still overlaps it,
// and the object's own origin is left empty.
constexpr const char* kOffsetBox = R"({"name": "shape", "components": [
    {"type": "Recorder"}, {"type": "RigidBody2D", "body_type": "static"},
    {"type": "BoxCollider2D", "size": [1, 1], "offset": [3, 0, 0], "trigger": true}]})";
// The collider is on a child turned 90 degrees: its long side runs along y.
constexpr const char* kTurnedChildBox = R"({"name": "carrier", "components": [
    {"type": "RigidBody2D", "body_type": "static"}], "children": [
    {"name": "shape", "rotation": 90, "position": [0, 1], "components": [{"type": "Recorder"},
      {"type": "BoxCollider2D", "size": [4, 1], "trigger": true}]}]})";

// Most shapes come with one probe that must hit and one that must miss, so a collider that is too
// large fails as surely as one that is too small or misplaced.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ColliderShape,
    ::testing::Values(ShapeCase{"scaled_box_reaches_along_x", kWideBox, {1.95f, 0}, true},
                      ShapeCase{"scaled_box_keeps_its_height", kWideBox, {0, 0.7f}, false},
                      ShapeCase{"circle_takes_the_larger_scale", kTallCircle, {1.45f, 0}, true},
                      ShapeCase{"circle_ends_at_its_scaled_radius", kTallCircle, {0, 1.7f}, false},
                      ShapeCase{"box_sits_at_its_offset", kOffsetBox, {3.5f, 0}, true},
                      ShapeCase{"box_leaves_its_old_centre", kOffsetBox, {0, 0}, false},
                      ShapeCase{"turned_child_box_runs_along_y", kTurnedChildBox, {0, 2.95f}, true},
                      ShapeCase{
                          "turned_child_box_is_narrow_in_x", kTurnedChildBox, {0.7f, 1}, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace orbit
