// The game's drawing on a GPU renderer of a real window (OpenGL on an X
// server of its own, started by run_under_xvfb.sh): the sprites packed into
// atlas pages must draw the picture that a texture per sprite draws, over a
// scene with every kind of copy the drawing makes, frame after frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "backends/render/scene_renderer.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

constexpr int kW = 360, kH = 640;

// A backdrop (a nebula under a turned star field), a tiled field of small
// sprites, sprites magnified, shrunk, turned, mirrored and faded, additive
// and blended particles, a world label, and UI: nine-sliced panels and
// buttons, an icon, labels.
const char* kScene = R"({"objects": [
  {"name": "cam", "position": [0, 0, -10], "components": [
    {"type": "Camera", "half_height": 5, "background": [0.1, 0.0, 0.2]}]},
  {"name": "nebula", "components": [
    {"type": "SpriteRenderer", "sprite": "nebula_1", "size": [12, 12], "sorting_order": -20}]},
  {"name": "stars", "rotation": 30, "components": [
    {"type": "SpriteRenderer", "sprite": "stars_near", "size": [12, 12], "sorting_order": -10}]},
  {"name": "rocks", "rotation": 12, "components": [
    {"type": "SpriteRenderer", "sprite": "asteroid", "size": [0.7, 0.7], "tiled": true,
     "alpha": 0.5, "sorting_order": -5}]},
  {"name": "big", "position": [-1, 2, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "planet_medium_plain_2", "size": [3, 3]}]},
  {"name": "small", "position": [1.5, 2.5, 0], "rotation": 40, "components": [
    {"type": "SpriteRenderer", "sprite": "planet_small_plain_3", "size": [0.4, 0.4]}]},
  {"name": "hero", "position": [0.5, -1, 0], "rotation": -25, "scale": [-1, 1, 1], "components": [
    {"type": "SpriteRenderer", "sprite": "hero", "size": [1, 1], "tint": [1, 0.8, 0.8]}]},
  {"name": "hole", "position": [-1.5, -2.5, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "black_hole", "size": [1.6, 1.6]}]},
  {"name": "glow", "position": [1, 0, 0], "components": [
    {"type": "ParticleEmitter", "rate": 0, "burst": 30, "lifetime": 5, "speed": 0.8,
     "size": 0.5, "additive": true, "sprite": "particle_soft"}]},
  {"name": "dust", "position": [-1, 0.5, 0], "components": [
    {"type": "ParticleEmitter", "rate": 0, "burst": 30, "lifetime": 5, "speed": 0.6,
     "size": 0.3, "sprite": "particle_soft", "color": [0.6, 0.8, 1]}]},
  {"name": "sign", "position": [0, -3.5, 0], "components": [
    {"type": "TextLabel", "text": "Far from home", "size": 60}]},
  {"name": "panel", "components": [{"type": "UiRect", "anchor": [0.5, 1], "pivot": [0.5, 1],
    "offset": [0, -40], "size": [700, 220], "background": "ui_panel"}],
   "children": [{"name": "title", "components": [{"type": "UiRect", "size": [600, 100]},
     {"type": "TextLabel", "text": "PLANETS 20", "size": 64, "bold": true}]}]},
  {"name": "go", "components": [{"type": "UiRect", "anchor": [0.5, 0], "pivot": [0.5, 0],
    "offset": [-200, 80], "size": [300, 180], "background": "ui_button"}],
   "children": [{"name": "icon", "components": [
     {"type": "UiRect", "size": [90, 90], "background": "icon_play"}]}]},
  {"name": "off", "components": [{"type": "UiRect", "anchor": [0.5, 0], "pivot": [0.5, 0],
    "offset": [200, 80], "size": [300, 180], "background": "ui_button_disabled"},
    {"type": "TextLabel", "text": "Later", "size": 50}]}
]})";

struct GpuWindow {
  std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> window{nullptr, SDL_DestroyWindow};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{nullptr, SDL_DestroyRenderer};
};

TEST(GpuWindow, SpritesFromAtlasPagesDrawWhatATexturePerSpriteDraws) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    GpuWindow w;
    w.window.reset(SDL_CreateWindow("gpu", 0, 0, kW, kH, SDL_WINDOW_HIDDEN));
    ASSERT_TRUE(w.window) << SDL_GetError();
    w.renderer.reset(SDL_CreateRenderer(w.window.get(), -1, SDL_RENDERER_ACCELERATED));
    SDL_RendererInfo info;
    if (!w.renderer || SDL_GetRendererInfo(w.renderer.get(), &info) != 0 ||
        std::strcmp(info.name, "software") == 0)
      GTEST_SKIP() << "no GPU renderer here";

    SceneFixture f(kScene);
    ASSERT_TRUE(f.loaded()) << f.error_text();
    render::SceneRenderer packed(w.renderer.get(), test_sprites(), nullptr, build_font());
    render::SceneRenderer single(w.renderer.get(), test_sprites(), nullptr, build_font());
    ASSERT_TRUE(packed.sprites().atlas()) << "a GPU renderer packs sprites by default";
    single.sprites().use_atlas(false);
    auto shot = [&](render::SceneRenderer& drawer) {
      drawer.draw(f.scene(), render::Viewport(kW, kH));
      Image image{kW, kH, std::vector<uint32_t>(static_cast<size_t>(kW) * kH)};
      EXPECT_EQ(SDL_RenderReadPixels(w.renderer.get(), nullptr, SDL_PIXELFORMAT_ABGR8888,
                                     image.rgba.data(), kW * 4),
                0)
          << SDL_GetError();
      drawer.end_frame();
      return image;
    };
    // The stars turn and the hero moves, so that copies land between pixels.
    for (int frame = 0; frame < 4; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      f.frame();
      f.object("stars").transform().set_rotation(Quat::from_z_degrees(30.0f + 7.3f * frame));
      f.object("hero").transform().set_position({0.5f + 0.37f * frame, -1, 0});
      const Image one = shot(single);
      const Image many = shot(packed);
      int differ = 0, first = -1, worst = 0;
      for (size_t i = 0; i < one.rgba.size(); ++i) {
        const uint32_t a = one.rgba[i], b = many.rgba[i];
        if (a == b) continue;
        for (int shift = 0; shift < 32; shift += 8)
          worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                           static_cast<int>((b >> shift) & 0xFF)));
        if (differ++ == 0) first = static_cast<int>(i);
      }
      // A texture coordinate on a page is rounded other than on a texture
      // of its own: a few pixels may come out one step apart, no more.
      EXPECT_LE(worst, 1) << "the first differing pixel at " << first % kW << "," << first / kW;
      EXPECT_LT(differ, kW * kH / 1000)
          << "pixels differ, the first at " << first % kW << "," << first / kW;
      // And the scene did draw: a picture, not a plain fill.
      EXPECT_GT(std::set<uint32_t>(one.rgba.begin(), one.rgba.end()).size(), 1000u);
    }
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace orbit::testing
