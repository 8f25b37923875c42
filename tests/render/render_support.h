// Test support for drawing: a scene fixture drawn offscreen, and pixel
// questions asked of the picture.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backends/offscreen/offscreen.h"
#include "backends/render/scene_renderer.h"
#include "build_settings.h"
#include "content/art/sprite_library.h"
#include "engine/art/image.h"
#include "support/scene_fixture.h"

namespace orbit::testing {

// One library for the whole test binary: generating it is the slow part.
inline const SpriteLibrary& test_sprites() {
  static const SpriteLibrary library(kArtSeed);
  return library;
}

inline const char* build_font() {
  return build::font_path;
}

inline Image draw(Scene& scene, int width, int height) {
  Image image;
  std::string error;
  EXPECT_TRUE(render_offscreen(scene, test_sprites(), width, height, image, error)) << error;
  return image;
}

// Draws frame after frame with one software renderer on a surface, as the
// window does, so that what the renderer keeps between frames is used. The
// renderer is told its surface (and composites the backdrop into it)
// unless `told_surface` is false: then it draws everything with SDL's own
// drawing, as on a GPU.
class FrameWindow {
 public:
  FrameWindow(int width, int height, bool told_surface = true)
      : width_(width),
        height_(height),
        surface_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888),
                 SDL_FreeSurface),
        renderer_(SDL_CreateSoftwareRenderer(surface_.get()), SDL_DestroyRenderer),
        drawer_(renderer_.get(), test_sprites(), nullptr, build_font(),
                told_surface ? surface_.get() : nullptr) {}

  Image draw(Scene& scene) {
    drawer_.draw(scene, render::Viewport(width_, height_));
    Image image{width_, height_, std::vector<uint32_t>(static_cast<size_t>(width_) * height_)};
    SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(),
                         width_ * 4);
    drawer_.end_frame();
    return image;
  }
  render::SceneRenderer& drawer() { return drawer_; }

 private:
  int width_, height_;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface_;
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer_;
  render::SceneRenderer drawer_;
};

// Brightness 0-255 of one pixel (the mean of its channels).
inline int brightness(const Image& image, float x, float y) {
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return -1;
  const uint32_t p = image.at(ix, iy);
  return (red_of(p) + green_of(p) + blue_of(p)) / 3;
}

inline bool is_red(const Image& image, float x, float y) {
  const uint32_t p = image.at(static_cast<int>(x), static_cast<int>(y));
  return red_of(p) > 200 && green_of(p) < 60 && blue_of(p) < 60;
}

}  // namespace orbit::testing
