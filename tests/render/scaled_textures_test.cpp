// Sprites kept scaled on the software renderer: a renderer drawing frame
// after frame, keeping the sprites it draws at a steady size, shows what a
// renderer drawing each frame alone shows; sizes that change every frame
// are not kept, and what is no longer drawn is let go.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "backends/render/scene_renderer.h"
#include "engine/components/sprite_renderer.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

constexpr int kW = 270, kH = 480;

// At a quarter of the art's size: a world sprite, a button with an icon
// and a nine-sliced panel, all scaled.
const char* kScene = R"({"objects": [
  {"name": "cam", "position": [0, 0, -10], "components": [
    {"type": "Camera", "half_height": 5, "background": [0.1, 0.0, 0.2]}]},
  {"name": "lamp", "position": [1, 2, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "alarm_light", "size": [1.5, 1.5]}]},
  {"name": "go", "components": [{"type": "UiRect", "size": [300, 200], "background": "ui_button"}],
    "children": [{"name": "icon", "components": [{"type": "UiRect", "size": [90, 90], "background": "icon_play"}]}]},
  {"name": "cover", "components": [{"type": "UiRect", "offset": [0, 600], "size": [600, 400], "background": "ui_panel"}]}]})";

class Window : public FrameWindow {
 public:
  Window() : FrameWindow(kW, kH) {}
};

TEST(ScaledTextures, FrameAfterFrameTheKeptSpritesShowWhatSdlsOwnScalingShows) {
  SceneFixture f(kScene);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  Window window;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    f.frame();
    Window alone;
    const Image fresh = alone.draw(f.scene());
    EXPECT_EQ(window.draw(f.scene()).rgba, fresh.rgba);
    EXPECT_DOUBLE_EQ(window.drawer().screens_filled(), alone.drawer().screens_filled());
  }
  // The lamp, the button, the icon and the panel's nine slices.
  EXPECT_GE(window.drawer().scaled().kept(), 12u);
}

TEST(ScaledTextures, KeepsOnlySteadySizesAndLetsGoOfWhatIsNotDrawn) {
  SceneFixture f(R"({"objects": [
    {"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera", "half_height": 5}]},
    {"name": "lamp", "components": [
      {"type": "SpriteRenderer", "sprite": "alarm_light", "size": [1.5, 1.5]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  Window window;
  for (int i = 0; i < 5; ++i) {
    f.object("lamp").transform().set_local_scale({1.0f + 0.1f * i, 1.0f + 0.1f * i, 1});
    f.frame();
    window.draw(f.scene());
  }
  EXPECT_EQ(window.drawer().scaled().kept(), 0u) << "a size that changes every frame";
  for (int i = 0; i < 2; ++i) {
    f.frame();
    window.draw(f.scene());
  }
  EXPECT_EQ(window.drawer().scaled().kept(), 1u) << "the same size two frames running";
  f.object("lamp").set_active(false);
  for (int i = 0; i < 40; ++i) {
    f.frame();
    window.draw(f.scene());
  }
  EXPECT_EQ(window.drawer().scaled().kept(), 0u) << "not drawn for a while";
}

TEST(ScaledTextures, AreMadeAgainWhenTheRendererLosesItsTargets) {
  SceneFixture f(kScene);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  Window window;
  for (int i = 0; i < 3; ++i) {
    f.frame();
    window.draw(f.scene());
  }
  window.drawer().targets_reset();
  EXPECT_EQ(window.drawer().scaled().kept(), 0u);
  for (int i = 0; i < 2; ++i) {
    f.frame();
    Window alone;
    EXPECT_EQ(window.draw(f.scene()).rgba, alone.draw(f.scene()).rgba);
  }
}

}  // namespace
}  // namespace orbit::testing
