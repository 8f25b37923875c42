// The game's drawing in a real window on SDL's software renderer (on an X
// server of its own, started by run_under_xvfb.sh): the backdrop is
// composited straight into the window's own surface, and the window shows
// exactly what the offscreen drawing of the same frame shows, on its first
// frame (composited whole) and on the next (from the kept picture).
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "backends/render/scene_renderer.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

constexpr int kW = 270, kH = 480;

// A turned opaque nebula under a turned star field, both larger than the
// view. Nothing is drawn over them: SDL's own blending rounds differently
// into the window's alpha-less pixels than into the offscreen surface's.
const char* kScene = R"({"objects": [
  {"name": "cam", "position": [0, 0, -10], "components": [
    {"type": "Camera", "half_height": 5, "background": [0.1, 0.0, 0.2]}]},
  {"name": "nebula", "rotation": 10, "components": [
    {"type": "SpriteRenderer", "sprite": "nebula_1", "size": [12, 12], "sorting_order": -20}]},
  {"name": "stars", "rotation": 30, "components": [
    {"type": "SpriteRenderer", "sprite": "stars_near", "size": [12, 12], "sorting_order": -10}]}]})";

TEST(SoftwareWindow, ShowsWhatTheOffscreenDrawingShows) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> window(
      SDL_CreateWindow("software", 0, 0, kW, kH, 0), SDL_DestroyWindow);
  ASSERT_TRUE(window) << SDL_GetError();
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer(
      SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE), SDL_DestroyRenderer);
  ASSERT_TRUE(renderer) << SDL_GetError();
  SceneFixture f(kScene);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  {
    render::SceneRenderer drawer(renderer.get(), test_sprites(), nullptr, build_font());
    // SDL's own drawing of the two turned layers fills five screens or more;
    // composited, they are one, and one more on the frame the kept picture
    // is made.
    const struct {
      const char* frame;
      double screens;
    } frames[] = {{"first frame", 1}, {"kept picture made", 2}, {"kept picture shown", 1}};
    for (const auto& frame : frames) {
      SCOPED_TRACE(frame.frame);
      f.frame();
      drawer.draw(f.scene(), render::Viewport(kW, kH));
      Image shown{kW, kH, std::vector<uint32_t>(static_cast<size_t>(kW) * kH)};
      ASSERT_EQ(SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_ABGR8888,
                                     shown.rgba.data(), kW * 4),
                0)
          << SDL_GetError();
      SDL_RenderPresent(renderer.get());
      drawer.end_frame();
      const Image offscreen = draw(f.scene(), kW, kH);
      int differ = 0, first = -1;
      for (size_t i = 0; i < shown.rgba.size(); ++i)
        if (shown.rgba[i] != offscreen.rgba[i] && differ++ == 0) first = static_cast<int>(i);
      EXPECT_EQ(differ, 0) << "pixels differ, the first at " << first % kW << "," << first / kW;
      EXPECT_NEAR(drawer.screens_filled(), frame.screens, 0.1);
    }
  }
  renderer.reset();
  window.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace orbit::testing
