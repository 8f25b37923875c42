// The frame's order and timing rules, seen through a recording behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

// Records every hook call as "name:hook" into a list shared by the scene.
class Recorder : public Behaviour {
 public:
  static constexpr const char* type_name = "Recorder";
  static void describe(Reflector<Recorder>& r) {
    r.field("delay", &Recorder::delay).operation("later", &Recorder::later);
  }
  static std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
  }
  void start() override {
    note("start");
    if (delay > 0) invoke("later", delay);
  }
  void physics_step() override { note("step"); }
  void frame() override { note("frame"); }
  void later() { note("later"); }
  void on_trigger_enter(const Collision& c) override { note("enter " + c.object->name()); }
  void on_trigger_exit(const Collision& c) override { note("exit " + c.object->name()); }
  void on_contact_begin(const Collision& c) override { note("begin " + c.object->name()); }
  void on_contact_end(const Collision& c) override { note("end " + c.object->name()); }
  float delay = 0;

 private:
  void note(const std::string& what) { journal().push_back(object().name() + ":" + what); }
};

void register_recorder(TypeRegistry& t) { t.add<Recorder>(); }

std::vector<std::string> take_journal() {
  auto j = std::move(Recorder::journal());
  Recorder::journal().clear();
  return j;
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

TEST(Physics, TriggerEnterAndExitOnDeactivationAndReactivation) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "field", "components": [
      {"type": "Recorder"}, {"type": "RigidBody2D", "body_type": "kinematic"},
      {"type": "CircleCollider2D", "radius": 2, "trigger": true}]},
    {"name": "ball", "position": [1, 0], "components": [
      {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.2}]}
  ]})",
                          register_recorder);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().frame_time = 0.02f;
  take_journal();
  f.frame();
  auto has = [](const std::vector<std::string>& j, const std::string& s) {
    return std::count(j.begin(), j.end(), s) == 1;
  };
  EXPECT_TRUE(has(take_journal(), "field:enter ball"));
  f.object("ball").set_active(false);
  f.frame();
  EXPECT_TRUE(has(take_journal(), "field:exit ball"));
  f.object("ball").set_active(true);
  f.frame();
  EXPECT_TRUE(has(take_journal(), "field:enter ball"));
  f.scene().destroy(f.object("ball"));
  f.frame();
  f.frame();
  EXPECT_TRUE(has(take_journal(), "field:exit ball"));
}

}  // namespace
}  // namespace orbit
