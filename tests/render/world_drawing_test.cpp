// The world pass on the offscreen renderer: where the camera puts a sprite
// (position, roll, the deepest camera), drawing order, and the two things
// that change a sprite's look over time: animator states and particles.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "render/render_support.h"

namespace orbit::testing {
namespace {

// 540x960: the camera's 10 units of height are 96 pixels each; the view's
// centre is pixel (270, 480).
constexpr int kW = 540, kH = 960;
constexpr float kCx = 270, kCy = 480, kPpu = 96;

std::string camera(float x, float y, float roll, int depth = 0, const char* name = "cam") {
  return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) + R"(, -10], "rotation": )" + std::to_string(roll) +
         R"(, "components": [{"type": "Camera", "half_height": 5, "depth": )" +
         std::to_string(depth) + R"(, "background": [0, 0, 0]}]})";
}

std::string lamp(float x, float y, const std::string& extra = "") {
  return R"({"name": "lamp", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(, 0], "components": [{"type": "SpriteRenderer", "sprite": "alarm_light", "size": [1, 1]})" +
         extra + "]}";
}

std::string scene_of(const std::string& objects) {
  return R"({"objects": [)" + objects + "]}";
}

TEST(WorldDrawing, ASpriteAtTheCamerasCentreLandsInTheCentrePixels) {
  SceneFixture f(scene_of(camera(5, 5, 0) + "," + lamp(5, 5)));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  const Image image = draw(f.scene(), kW, kH);
  EXPECT_GT(brightness(image, kCx, kCy), 80);
  // The lamp is one unit across: a unit away on every side is empty space.
  for (auto [dx, dy] : {std::pair{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}})
    EXPECT_EQ(brightness(image, kCx + dx * kPpu, kCy + dy * kPpu), 0) << dx << "," << dy;
}

TEST(WorldDrawing, CameraRollTurnsTheWorldAboutTheCamera) {
  // The lamp lies 2 units right of the camera. A camera turned a quarter
  // left sees it below its centre; turned right, above. Drawn larger than
  // its image, a turned sprite takes the software renderer's other path.
  struct Case {
    float roll;
    float x, y;  // where the lamp must appear
  };
  for (const char* size : {"[1, 1]", "[3, 3]"})
    for (const Case& c : {Case{0, kCx + 2 * kPpu, kCy}, Case{90, kCx, kCy + 2 * kPpu},
                          Case{-90, kCx, kCy - 2 * kPpu}, Case{180, kCx - 2 * kPpu, kCy},
                          Case{45, kCx + 1.414f * kPpu, kCy + 1.414f * kPpu}}) {
      SCOPED_TRACE(std::string("size ") + size + ", roll " + std::to_string(c.roll));
      SceneFixture f(
          scene_of(camera(5, 5, c.roll) + "," +
                   R"({"name": "lamp", "position": [7, 5, 0], "rotation": 30, "components": [
                                 {"type": "SpriteRenderer", "sprite": "alarm_light", "size": )" +
                   size + "}]}"));
      ASSERT_TRUE(f.loaded()) << f.error_text();
      const Image image = draw(f.scene(), kW, kH);
      EXPECT_GT(brightness(image, c.x, c.y), 80);
      EXPECT_EQ(brightness(image, kCx, kCy), 0);
    }
}

TEST(WorldDrawing, TheActiveCameraWithTheHighestDepthFramesTheWorld) {
  // The deep camera sits on the lamp; the shallow one and an inactive deeper
  // one look elsewhere.
  SceneFixture f(
      scene_of(camera(-20, 0, 0, 1, "near") + "," + camera(5, 5, 0, 3, "deep") + "," +
               R"({"name": "off", "active": false, "position": [40, 0, -10], "components":
                              [{"type": "Camera", "half_height": 5, "depth": 9}]},)" +
               lamp(5, 5)));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  EXPECT_GT(brightness(draw(f.scene(), kW, kH), kCx, kCy), 80);
}

TEST(WorldDrawing, SortingOrderDecidesWhatIsOnTopBeforeHierarchyOrder) {
  // The red lamp comes first in the hierarchy but sorts above the cyan planet.
  SceneFixture f(scene_of(
      camera(0, 0, 0) + "," +
      R"({"name": "lamp", "components": [{"type": "SpriteRenderer", "sprite": "alarm_light",
                              "size": [1, 1], "sorting_order": 2}]},
                             {"name": "planet", "components": [{"type": "SpriteRenderer",
                              "sprite": "planet_medium_moving", "size": [3, 3], "sorting_order": 1}]})"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  const uint32_t centre = draw(f.scene(), kW, kH).at(static_cast<int>(kCx), static_cast<int>(kCy));
  EXPECT_GT(red_of(centre), blue_of(centre));
}

TEST(WorldDrawing, AnAnimatorStateChangesTheDrawnAlphaOverTime) {
  // "fade" takes the lamp from opaque to transparent in one second, once.
  SceneFixture f(
      scene_of(camera(0, 0, 0) + "," +
               lamp(0, 0, R"(, {"type": "Animator", "initial_state": "fade", "states": {"fade":
                              {"loop": false, "length": 1, "keys": {"alpha": [[0, 1], [1, 0]]}}}})")));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.frame();
  const int start = brightness(draw(f.scene(), kW, kH), kCx, kCy);
  f.frames(29);  // half a second in
  const int half = brightness(draw(f.scene(), kW, kH), kCx, kCy);
  f.frames(40);  // past the end: held at the last key
  const int end = brightness(draw(f.scene(), kW, kH), kCx, kCy);
  EXPECT_GT(start, 80);
  EXPECT_LT(half, start * 3 / 4);
  EXPECT_GT(half, start / 4);
  EXPECT_EQ(end, 0);
}

TEST(WorldDrawing, AnAnimatorScalesTheSpritesBelowIt) {
  // The animator on the parent doubles the size of its child's sprite.
  const std::string anim =
      R"({"name": "hero", "components": [{"type": "Animator", "initial_state": "big",
      "states": {"big": {"keys": {"scale": [[0, 2]]}}}}], "children": [
      {"name": "look", "components": [{"type": "SpriteRenderer", "sprite": "alarm_light", "size": [1, 1]}]}]})";
  SceneFixture f(scene_of(camera(0, 0, 0) + "," + anim));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.frame();
  const Image image = draw(f.scene(), kW, kH);
  // Two units across now: lit 0.4 units out, where one unit across is dim.
  EXPECT_GT(brightness(image, kCx + 0.4f * kPpu, kCy), 40);
}

TEST(WorldDrawing, ABurstOfParticlesShowsThenFadesEvenAfterTheEmitterIsSwitchedOff) {
  SceneFixture f(
      scene_of(camera(0, 0, 0) + R"(, {"name": "dust", "components": [{"type": "ParticleEmitter",
      "rate": 0, "burst": 40, "lifetime": 0.5, "speed": 0.5, "size": 0.6}]})"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.frames(6);
  EXPECT_GT(brightness(draw(f.scene(), kW, kH), kCx, kCy), 30);
  f.object("dust").set_active(false);
  f.frames(2);
  EXPECT_GT(brightness(draw(f.scene(), kW, kH), kCx, kCy), 10);
  f.frames(40);
  EXPECT_EQ(brightness(draw(f.scene(), kW, kH), kCx, kCy), 0);
}

TEST(WorldDrawing, ATrailFollowsItsEmitterAcrossTheWorld) {
  // The emitter moves right 4 units over half a second; its particles stay
  // where they were born, so the trail spans the path behind it.
  SceneFixture f(
      scene_of(camera(0, 0, 0) + R"(, {"name": "comet", "position": [-2, 0, 0], "components":
      [{"type": "ParticleEmitter", "rate": 120, "lifetime": 1.0, "speed": 0, "size": 0.4}]})"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  for (int i = 0; i < 30; ++i) {
    f.object("comet").transform().set_position(
        {-2.0f + 4.0f * static_cast<float>(i) / 30.0f, 0, 0});
    f.frame();
  }
  const Image image = draw(f.scene(), kW, kH);
  for (float x : {-1.5f, 0.0f, 1.5f}) EXPECT_GT(brightness(image, kCx + x * kPpu, kCy), 10) << x;
}

TEST(WorldDrawing, ParticlesAreTheSameForTheSameRun) {
  auto shot = [] {
    SceneFixture f(
        scene_of(camera(0, 0, 0) + R"(, {"name": "spark", "components": [{"type": "ParticleEmitter",
        "rate": 60, "burst": 20, "lifetime": 0.8, "speed": 3}]})"));
    f.frames(20);
    return draw(f.scene(), kW, kH).rgba;
  };
  EXPECT_EQ(shot(), shot());
}

// A pose that is not a number (a damaged file's, say) is not drawn, on the
// software renderer with and without its own compositing, and everything
// else still is.
TEST(WorldDrawing, ASpriteWhosePoseIsNotFiniteIsLeftOutAndTheRestDrawn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    Vec3 position;
    float degrees;
  } poses[] = {
      {"NaN place", {nan, 0, 0}, 0},
      {"infinite place", {0, -inf, 0}, 30},
      {"NaN angle", {5, 5, 0}, nan},
      {"infinite angle", {5, 5, 0}, inf},
  };
  for (const auto& p : poses) {
    SCOPED_TRACE(p.name);
    SceneFixture f(scene_of(camera(5, 5, 0) + "," + lamp(5, 5) + R"(, {"name": "ghost",
        "components": [{"type": "SpriteRenderer", "sprite": "alarm_light", "size": [40, 40]}]})"));
    ASSERT_TRUE(f.loaded()) << f.error_text();
    f.object("ghost").transform().set_world_pose(p.position, Quat::from_z_degrees(p.degrees));
    for (const bool told_surface : {true, false}) {
      FrameWindow window(kW, kH, told_surface);
      const Image image = window.draw(f.scene());
      EXPECT_GT(brightness(image, kCx, kCy), 80);
      EXPECT_EQ(brightness(image, kCx + 2 * kPpu, kCy), 0) << "the 40-unit copy is not drawn";
    }
  }
}

}  // namespace
}  // namespace orbit::testing
