// The backdrop compositor against SDL's own drawing of the same copy: a
// sprite of four coloured quadrants, turned, flipped, scaled, tinted and
// blended over a background, must land where SDL's renderer puts it, in
// the colours SDL gives it, in each output layout it writes.
#include "backends/render/composite.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/art/image.h"

namespace orbit::render {
namespace {

// Checks composite() pixel by pixel against a picture made by SDL's software renderer. Both start
// from the same background surface and take the same SpriteCopy; one surface is then drawn by SDL,
// the other wrapped by pixels_in() and written directly. place_of() decides which pixels are fair
// to compare, and at() turns either surface's layout into plain colours. Two further tests cover
// which pixel formats are accepted, and that writing stays within the clip and leaves out copies
// that can_composite() refuses.
constexpr int kSide = 64, kOut = 160;
constexpr SDL_Color kBackground{20, 40, 60, 255};
// Centred on (80, 80), the middle of the output. Its half diagonal is about 74 pixels, under the
// 80 to the nearest edge, so no turn pushes a corner out of the picture. The unequal sides scale x
// by 1.56 and y by 1.72, so swapped axes would show.
constexpr SDL_FRect kDst{30, 25, 100, 110};

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

Surface surface_of(Uint32 format) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, kOut, kOut, 32, format), SDL_FreeSurface);
  SDL_FillRect(s.get(), nullptr,
               SDL_MapRGBA(s->format, kBackground.r, kBackground.g, kBackground.b, 255));
  return s;
}

// Red, green / blue, half-transparent white, top row first.
Image quadrants() {
  // Four different colours make a wrong flip or turn visible. The half-transparent one tests
  // blending: over the background it comes to about (138, 148, 158).
  Image image{kSide, kSide, std::vector<uint32_t>(kSide * kSide)};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool right = x >= kSide / 2, bottom = y >= kSide / 2;
      image.rgba[y * kSide + x] =
          !bottom ? (right ? pack_rgba(0, 255, 0, 255) : pack_rgba(255, 0, 0, 255))
          : right ? pack_rgba(255, 255, 255, 128)
                  : pack_rgba(0, 0, 255, 255);
    }
  return image;
}

// What SDL's software renderer draws for the copy.
Surface drawn_by_sdl(const Image& image, const SpriteCopy& copy) {
  Surface out = surface_of(SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(out.get());
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
  // The pitch is in bytes, 256 for a row of 64 pixels.
  SDL_UpdateTexture(texture, nullptr, image.rgba.data(), kSide * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  SDL_SetTextureColorMod(texture, copy.look.r, copy.look.g, copy.look.b);
  SDL_SetTextureAlphaMod(texture, copy.look.a);
  // The null source takes the whole texture, and the null centre turns it about the middle of dst,
  // which is the pivot place_of() assumes.
  SDL_RenderCopyExF(renderer, texture, nullptr, &copy.dst, copy.angle, nullptr,
                    static_cast<SDL_RendererFlip>(copy.flip));
  // SDL may queue draw calls; presenting carries them out, so the surface holds the picture before
  // it is returned.
  SDL_RenderPresent(renderer);
  // The texture goes first, because destroying a renderer also frees its textures.
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  return out;
}

SDL_Color at(SDL_Surface* s, int x, int y) {
  // The pitch counts bytes, so it is divided by 4 to step in 32-bit pixels; this reads 32-bit
  // surfaces only.
  const uint32_t p = static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
  SDL_Color c;
  SDL_GetRGBA(p, s->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

// Where an output pixel's centre lies against the copy: inside a quadrant
// at least `margin` pixels from its edges, outside the copy by as much, or
// near an edge.
enum class Place { Inside, Outside, Edge };
Place place_of(const SpriteCopy& copy, int x, int y, float margin) {
  const double turn = copy.angle * std::numbers::pi / 180.0;
  const double dx = x + 0.5 - (copy.dst.x + copy.dst.w / 2),
               dy = y + 0.5 - (copy.dst.y + copy.dst.h / 2);
  // Turns the offset back by the copy's angle, so the turned copy can be tested as an upright
  // rectangle. Flips need no handling: they swap quadrants but move neither the edges nor the
  // middle lines.
  const double lx = dx * std::cos(turn) + dy * std::sin(turn),
               ly = -dx * std::sin(turn) + dy * std::cos(turn);
  const double hw = copy.dst.w / 2, hh = copy.dst.h / 2;
  if (std::fabs(lx) > hw + margin || std::fabs(ly) > hh + margin) return Place::Outside;
  // The last two conditions keep clear of the seams between quadrants, where linear filtering
  // mixes colours. Unturned with margin 3, pixel (100, 100) is inside, while (80, 80) lies on both
  // seams and counts as an edge.
  if (std::fabs(lx) < hw - margin && std::fabs(ly) < hh - margin && std::fabs(lx) > margin &&
      std::fabs(ly) > margin)
    return Place::Inside;
  return Place::Edge;
}

TEST(Composite, DrawsACopyWhereAndAsSdlsRendererDoes) {
  const Image image = quadrants();
  const struct {
    double angle;
    int flip;
    SDL_Color look;
  } cases[] = {
      {0, SDL_FLIP_NONE, {255, 255, 255, 255}},
      {30, SDL_FLIP_NONE, {255, 255, 255, 255}},
      {90, SDL_FLIP_HORIZONTAL, {255, 255, 255, 255}},
      {200, SDL_FLIP_VERTICAL, {255, 255, 255, 255}},
      {-45, SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL, {255, 255, 255, 255}},
      {15, SDL_FLIP_NONE, {255, 128, 64, 160}},
  };
  for (const Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888,
                              SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGBA8888}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + ", turned " +
                   std::to_string(c.angle) + ", flip " + std::to_string(c.flip) + ", alpha " +
                   std::to_string(c.look.a));
      SpriteCopy copy;
      copy.image = &image;
      copy.src_w = copy.src_h = kSide;
      copy.dst = kDst;
      copy.angle = c.angle;
      copy.flip = c.flip;
      copy.look = c.look;
      ASSERT_TRUE(can_composite(copy));
      // SDL draws to ARGB8888 whatever the format under test; at() decodes both, so only colours
      // are compared.
      const Surface expected = drawn_by_sdl(image, copy);
      Surface ours = surface_of(format);
      const auto pixels = pixels_in(ours->pixels, ours->pitch, kOut, kOut, format);
      ASSERT_TRUE(pixels);
      const Layer layer{copy};
      composite(*pixels, {0, 0, kOut, kOut}, {0, 0}, kBackground, nullptr, {&layer, 1});
      int inside = 0;
      for (int y = 0; y < kOut; ++y)
        for (int x = 0; x < kOut; ++x) {
          const Place place = place_of(copy, x, y, 3);
          if (place == Place::Edge) continue;
          inside += place == Place::Inside;
          const SDL_Color a = at(expected.get(), x, y), b = at(ours.get(), x, y);
          // Alpha is left out, since RGB888 stores none. The allowance of 3 levels leaves room for
          // different rounding in filtering and blending.
          const int diff =
              std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
          ASSERT_LE(diff, 3) << "at " << x << "," << y << ": SDL " << int(a.r) << " " << int(a.g)
                             << " " << int(a.b) << ", composited " << int(b.r) << " " << int(b.g)
                             << " " << int(b.b);
        }
      // Guards against a pass with hardly anything compared. Unturned, 88 by 98 pixels, 8624 in
      // all, count as inside.
      EXPECT_GT(inside, 4000) << "the comparison covers the copy";
    }
  }
}

TEST(Composite, WritesOnlyTheLayoutsItKnows) {
  const struct {
    Uint32 format;
    bool written;
  } cases[] = {
      {SDL_PIXELFORMAT_ARGB8888, true}, {SDL_PIXELFORMAT_XRGB8888, true},
      {SDL_PIXELFORMAT_ABGR8888, true}, {SDL_PIXELFORMAT_BGRA8888, true},
      {SDL_PIXELFORMAT_RGB565, false},  {SDL_PIXELFORMAT_RGB24, false},
      {SDL_PIXELFORMAT_INDEX8, false},  {SDL_PIXELFORMAT_ARGB2101010, false},
      {SDL_PIXELFORMAT_YV12, false},
  };
  // Pointer, size and pitch are the same for every row, so the format alone decides the answer.
  uint32_t pixel = 0;
  for (const auto& c : cases)
    EXPECT_EQ(pixels_in(&pixel, 4, 1, 1, c.format).has_value(), c.written)
        << SDL_GetPixelFormatName(c.format);
}

TEST(Composite, KeepsToTheClipAndSkipsCopiesItCannotSample) {
  const Image image = quadrants();
  SpriteCopy copy;
  copy.image = &image;
  copy.src_w = copy.src_h = kSide;
  // At 31.25 output pixels per source pixel, the output shows only source columns and rows 16 to
  // 21, well inside the red quadrant.
  copy.dst = {-500, -500, 2000, 2000};  // covers all of the output
  Surface out = surface_of(SDL_PIXELFORMAT_ARGB8888);
  const auto pixels = pixels_in(out->pixels, out->pitch, kOut, kOut, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(pixels);
  const SDL_Rect clip{40, 50, 30, 20};
  SpriteCopy unknown = copy;
  unknown.src_w = kSide * 2;  // not the image's size
  EXPECT_FALSE(can_composite(unknown));
  const Layer layer{copy, unknown};
  // A clip reaching past the pixels is cut to them.
  composite(*pixels, clip, {0, 0}, kBackground, nullptr, {&layer, 1});
  // Only the 5 by 5 corner lies within the output. With no layers, the fill colour is all that is
  // written.
  composite(*pixels, {kOut - 5, kOut - 5, 100, 100}, {0, 0}, {255, 255, 0, 255}, nullptr, {});
  for (int y = 0; y < kOut; ++y)
    for (int x = 0; x < kOut; ++x) {
      const SDL_Color p = at(out.get(), x, y);
      const bool in_clip = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
      const bool in_corner = x >= kOut - 5 && y >= kOut - 5;
      if (in_clip)
        ASSERT_TRUE(p.r == 255 && p.g == 0 && p.b == 0) << x << "," << y << ": the red quadrant";
      else if (in_corner)
        ASSERT_TRUE(p.r == 255 && p.g == 255 && p.b == 0) << x << "," << y << ": the fill";
      else
        ASSERT_TRUE(p.r == kBackground.r && p.g == kBackground.g && p.b == kBackground.b)
            << x << "," << y << ": untouched";
    }
}

}  // namespace
}  // namespace orbit::render
