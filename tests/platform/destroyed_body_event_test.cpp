// A body destroyed inside a trigger leaves through an exit event that still
// names its rigid body, so a field keeping a set of the bodies inside it can
// drop the body from the set (the gravity fields rely on it).
#include <gtest/gtest.h>

#include "engine/physics.h"
#include "engine/scene.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

class BodySet : public Behaviour {
 public:
  static constexpr const char* type_name = "BodySet";
  static void describe(Reflector<BodySet>&) {}
  void on_trigger_enter(const Collision& c) override {
    if (c.body) inside.insert(Ref<RigidBody2D>(c.body));
  }
  void on_trigger_exit(const Collision& c) override {
    exits_without_body += c.body == nullptr;
    if (c.body) inside.erase(Ref<RigidBody2D>(c.body));
  }
  RefSet<RigidBody2D> inside;
  int exits_without_body = 0;
};

TEST(DestroyedBodyEvent, TheExitOfADestroyedBodyNamesItsBody) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "field", "components": [{"type": "BodySet"},
      {"type": "RigidBody2D", "body_type": "kinematic"},
      {"type": "CircleCollider2D", "radius": 2, "trigger": true}]},
    {"name": "ball", "position": [1, 0], "components": [
      {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.2}]}]})",
                          [](TypeRegistry& t) { t.add<BodySet>(); });
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = kFixedStep;
  f.frame();
  BodySet& field = f.get<BodySet>("field");
  ASSERT_EQ(field.inside.size(), 1u);

  f.scene().destroy(f.object("ball"));
  f.frame();  // removed at the end of this frame
  f.frame();  // its exit is delivered in this one
  EXPECT_EQ(field.exits_without_body, 0);
  EXPECT_TRUE(field.inside.empty());
}

}  // namespace
}  // namespace orbit
