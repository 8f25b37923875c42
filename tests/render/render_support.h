// Test support for drawing: a scene fixture drawn offscreen, and pixel
// questions asked of the picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backends/offscreen/offscreen.h"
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
