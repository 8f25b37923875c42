// The frame's order and timing rules, seen through a recording behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene.h"
#include "recorder.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

using testing::Recorder;
using testing::register_recorder;

std::vector<std::string> take_journal() {
  return Recorder::take();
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

}  // namespace
}  // namespace orbit
