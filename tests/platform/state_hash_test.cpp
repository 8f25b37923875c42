// The state hash: two runs of one scene hash alike frame after frame, and a
// change to anything it covers (a body's motion, an object's pose or
// activation, a behaviour's flag, number or timer, down to the sign of a
// zero) changes it.
#include "engine/state_hash.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/scene.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

// A behaviour with one float, one int and one bool, listed in describe() so that the hash can
// reach them by reflection. A field left out there would not be known to the reflector.
class Clock : public Behaviour {
 public:
  static constexpr const char* type_name = "Clock";
  static void describe(Reflector<Clock>& r) {
    r.field("timer", &Clock::timer).field("stage", &Clock::stage).field("running", &Clock::running);
  }
  void physics_step() override { timer += kFixedStep; }
  float timer = 0;
  int32_t stage = 0;
  bool running = false;
};

void register_clock(TypeRegistry& t) {
  t.add<Clock>();
}

// The ball gives the hash a moving body and the clock a changing field. The planet is kinematic
// and is given no velocity.
const char* const kScene = R"({"objects": [
  {"name": "clock", "components": [{"type": "Clock"}]},
  {"name": "ball", "position": [1, 2], "components": [{"type": "RigidBody2D"},
    {"type": "CircleCollider2D", "radius": 0.5}]},
  {"name": "planet", "position": [4, 0], "components": [
    {"type": "RigidBody2D", "body_type": "kinematic"}, {"type": "CircleCollider2D", "radius": 1}]}]})";

TEST(StateHash, TwoRunsOfOneSceneHashAlikeFrameAfterFrame) {
  testing::SceneFixture a(kScene, register_clock), b(kScene, register_clock);
  ASSERT_TRUE(a.loaded()) << a.error_text();
  ASSERT_TRUE(b.loaded()) << b.error_text();
  // Both runs get the same fixed frame time, so their steps do not depend on how fast the test
  // machine is.
  a.runtime().frame_time = b.runtime().frame_time = kFixedStep;
  a.scene().find("ball")->get<RigidBody2D>()->set_velocity({0.5f, -0.25f});
  b.scene().find("ball")->get<RigidBody2D>()->set_velocity({0.5f, -0.25f});
  uint64_t previous = 0;
  for (int frame = 0; frame < 40; ++frame) {
    a.frame();
    b.frame();
    const uint64_t h = state_hash(a.scene());
    ASSERT_EQ(h, state_hash(b.scene())) << "frame " << frame;
    // Hashing the same scene a second time must give the same value, so taking a hash cannot
    // disturb a run.
    ASSERT_EQ(h, state_hash(a.scene())) << "reading changed the scene";
    // The timer and the ball move every frame.
    ASSERT_NE(h, previous) << "frame " << frame;
    previous = h;
  }
}

// Each change is made right after loading and no frame is run in between, so the hash must see the
// state itself and not a later effect of it.
TEST(StateHash, AnythingItCoversChangesIt) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
  };
  const std::vector<Case> cases = {
      {"a body's velocity",
       [](Scene& s) {
         s.find("ball")->get<RigidBody2D>()->set_velocity({0, 1e-6f});
       }},
      {"an object's position",
       [](Scene& s) {
         s.find("planet")->transform().set_local_position({4, 1e-6f, 0});
       }},
      {"an object's rotation", [](Scene& s) { s.find("planet")->transform().rotate_z(0.001f); }},
      {"an object's activation", [](Scene& s) { s.find("planet")->set_active(false); }},
      {"a behaviour's timer", [](Scene& s) { s.find("clock")->get<Clock>()->timer += 1e-6f; }},
      {"the sign of a zero", [](Scene& s) { s.find("clock")->get<Clock>()->timer = -0.0f; }},
      {"a behaviour's stage", [](Scene& s) { s.find("clock")->get<Clock>()->stage = 1; }},
      {"a behaviour's flag", [](Scene& s) { s.find("clock")->get<Clock>()->running = true; }},
  };
  for (const Case& c : cases) {
    // A new scene for each case keeps one change from hiding or causing the difference seen in the
    // next.
    testing::SceneFixture f(kScene, register_clock);
    ASSERT_TRUE(f.loaded()) << f.error_text();
    const uint64_t before = state_hash(f.scene());
    c.change(f.scene());
    EXPECT_NE(state_hash(f.scene()), before) << c.what;
  }
}

TEST(StateHash, ChainsDifferWhenOneFrameDiffersEvenIfTheLastAgree) {
  // Folds the frame hashes 1 and then 3 into a chain that starts at 0.
  const uint64_t same = chain_hash(chain_hash(0, 1), 3);
  EXPECT_EQ(same, chain_hash(chain_hash(0, 1), 3));
  EXPECT_NE(same, chain_hash(chain_hash(0, 2), 3));
  // The same two hashes in the other order. A plain sum would give 4 both ways, so the chain must
  // depend on order too.
  EXPECT_NE(same, chain_hash(chain_hash(0, 3), 1));
}

}  // namespace
}  // namespace orbit
