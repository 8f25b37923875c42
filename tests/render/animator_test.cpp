// Animator states as scene files write them: faults found when the scene is
// built, and the clock of looping and once-only states.
#include "engine/components/animator.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scene_fixture.h"

namespace orbit::testing {
namespace {

std::string with_states(const std::string& states) {
  return R"({"objects": [{"name": "a", "components": [{"type": "Animator", "states": )" + states +
         "}]}]}";
}

TEST(AnimatorStates, FaultsInAStateAreSceneErrors) {
  struct Case {
    const char* states;
    const char* message;
  };
  const Case cases[] = {
      {R"({"s": {"keys": {"wobble": [[0, 1]]}}})", "unknown track 'wobble'"},
      {R"({"s": {"keys": {"alpha": [[0.5, 1], [0.2, 0]]}}})", "never go back"},
      {R"({"s": {"keys": {"alpha": [0, 1]}}})", "each key is [time, value]"},
      {R"({"s": {"keys": {"tint": [[0, 1]]}}})", "[r, g, b]"},
      {R"({"s": {"keys": {"frame": [[0, 1.5]]}}})", "frame number"},
      {R"({"s": {"loop": "yes"}})", "loop is true or false"},
      {R"({"s": {"length": -1}})", "length"},
      {R"({"s": {"speed": 2}})", "unknown entry 'speed'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.states);
    SceneFixture f(with_states(c.states));
    EXPECT_FALSE(f.loaded());
    EXPECT_NE(f.error_text().find(c.message), std::string::npos) << f.error_text();
  }
}

TEST(AnimatorStates, LoopingStatesWrapAndOnceOnlyStatesHoldTheirEnd) {
  SceneFixture f(with_states(R"({
      "pulse": {"loop": true, "length": 1, "keys": {"scale": [[0, 1], [1, 3]], "rotation": [[0, 0], [1, 90]]}},
      "pop": {"length": 0.5, "keys": {"scale": [[0, 1], [0.5, [2, 4]]], "tint": [[0, [1, 1, 1]], [0.5, [1, 0, 0]]],
              "frame": [[0, 0], [0.25, 3]]}}})"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  auto& anim = f.get<Animator>("a");
  f.runtime().frame_time = 0.25f;
  anim.play("pulse");
  f.frames(5);  // 1.25 s: a quarter into the second round
  EXPECT_NEAR(anim.pose().scale_x, 1.5f, 1e-4);
  EXPECT_NEAR(anim.pose().rotation, 22.5f, 1e-3);

  anim.play("pop");
  f.frame();  // 0.25 s: the frame key has just switched
  EXPECT_EQ(anim.pose().frame, 3);
  anim.set_speed(2);
  f.frames(4);  // far past the end
  EXPECT_FLOAT_EQ(anim.pose().scale_x, 2);
  EXPECT_FLOAT_EQ(anim.pose().scale_y, 4);
  EXPECT_FLOAT_EQ(anim.pose().tint.y, 0);
}

}  // namespace
}  // namespace orbit::testing
