// The pixel image every art recipe produces and the drawing layer uploads.
//
// Pixels are straight (not premultiplied) alpha, because SDL_BLENDMODE_BLEND
// on every SDL renderer, the software one included, expects straight alpha.
// Each uint32_t is packed as SDL_PIXELFORMAT_ABGR8888: red in bits 0-7, green
// 8-15, blue 16-23, alpha 24-31. On little-endian machines (all our targets)
// the bytes in memory therefore read R, G, B, A, which SDL also calls
// SDL_PIXELFORMAT_RGBA32. Upload with
//   SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height,
//                                      32, img.width * 4, SDL_PIXELFORMAT_ABGR8888)
// Rows run top to bottom. Fully transparent pixels carry the colour of their
// nearest visible neighbour so that linear texture filtering shows no dark
// fringe at sprite edges.
#pragma once

#include <cstdint>
#include <vector>

namespace orbit {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgba;  // width * height pixels, row-major, top row first

  uint32_t at(int x, int y) const { return rgba[static_cast<size_t>(y) * width + x]; }
};

constexpr uint32_t pack_rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (r & 0xFFu) | (g & 0xFFu) << 8 | (b & 0xFFu) << 16 | (a & 0xFFu) << 24;
}
constexpr uint8_t red_of(uint32_t p) {
  return static_cast<uint8_t>(p);
}
constexpr uint8_t green_of(uint32_t p) {
  return static_cast<uint8_t>(p >> 8);
}
constexpr uint8_t blue_of(uint32_t p) {
  return static_cast<uint8_t>(p >> 16);
}
constexpr uint8_t alpha_of(uint32_t p) {
  return static_cast<uint8_t>(p >> 24);
}

}  // namespace orbit
