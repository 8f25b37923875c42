// A backdrop magnified four times or more, composited at half size and
// scaled up twice, against the same layers composited at full size: the
// same picture to within the rounding of a second bilinear filter, in
// place to the pixel, over exactly the area asked for.
#include "backends/render/half_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/art/image.h"

namespace orbit::render {
namespace {

constexpr int kOutW = 130, kOutH = 110;
constexpr SDL_Color kBackground{20, 40, 60, 255};
constexpr uint32_t kUntouched = 0xFF123456u;

// Blocks of four by four source pixels in many colours, every third block
// clear: flat parts a filter keeps and edges it blurs.
Image blocks(bool with_clear) {
  const int side = 32;
  Image image{side, side, std::vector<uint32_t>(side * side)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int k = (x / 4) + 4 * (y / 4);
      const bool clear = with_clear && k % 3 == 0;
      image.rgba[y * side + x] =
          clear ? 0 : pack_rgba(k * 37 % 256, k * 91 % 256, k * 53 % 256, with_clear ? 200 : 255);
    }
  return image;
}

SpriteCopy copy_of(const Image& image, SDL_FRect dst, double angle, bool opaque, SDL_Color look) {
  SpriteCopy c;
  c.image = &image;
  c.src_w = image.width;
  c.src_h = image.height;
  c.dst = dst;
  c.angle = angle;
  c.opaque = opaque;
  c.look = look;
  return c;
}

struct Picture {
  std::vector<uint32_t> data = std::vector<uint32_t>(kOutW * kOutH, kUntouched);
  Pixels pixels() {
    return *pixels_in(data.data(), kOutW * 4, kOutW, kOutH, SDL_PIXELFORMAT_ARGB8888);
  }
  int channel(int x, int y, int shift) const { return data[y * kOutW + x] >> shift & 0xFF; }
};

TEST(HalfSize, ShowsWhatTheFullSizeDrawingShowsWithinTheAreaOnly) {
  const Image nebula = blocks(false), stars = blocks(true);
  // 32-pixel sources drawn five to six times their size, turned, each
  // copy over the whole output as backdrop layers are.
  const std::vector<Layer> layers = {
      {copy_of(nebula, {-25, -30, 180, 170}, 10, true, {255, 255, 255, 255})},
      {copy_of(stars, {-35, -40, 200, 190}, -25, false, {255, 200, 150, 220}),
       copy_of(stars, {-20, -30, 170, 170}, 180, false, {255, 255, 255, 255})},
  };
  ASSERT_TRUE(half_size_holds(layers));
  const SDL_Rect areas[] = {
      {0, 0, kOutW, kOutH},  // even sides
      {3, 7, 101, 77},       // odd sides, away from the corner
      {12, 1, 2, 95},        // two pixels wide
      {5, 9, 1, 1},          // a single pixel
  };
  for (const SDL_Rect& area : areas) {
    SCOPED_TRACE("area " + std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                 std::to_string(area.w) + "x" + std::to_string(area.h));
    Picture full, scaled;
    composite(full.pixels(), area, {0, 0}, kBackground, nullptr, layers);
    const int hw = half_of(area.w), hh = half_of(area.h);
    std::vector<uint32_t> half_data(static_cast<size_t>(hw) * hh);
    const auto half = pixels_in(half_data.data(), hw * 4, hw, hh, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(half);
    const Vec2 corner{static_cast<float>(area.x), static_cast<float>(area.y)};
    composite(*half, {0, 0, hw, hh}, {0, 0}, kBackground, nullptr, halved(layers, corner));
    scale_up_twice(*half, scaled.pixels(), area);

    int worst = 0;
    long total = 0;
    for (int y = 0; y < kOutH; ++y)
      for (int x = 0; x < kOutW; ++x) {
        const bool in = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
        const uint32_t got = scaled.data[y * kOutW + x];
        if (!in) {
          ASSERT_EQ(got, kUntouched) << "outside the area, at " << x << "," << y;
          continue;
        }
        ASSERT_EQ(got >> 24, 0xFFu) << "opaque, at " << x << "," << y;
        for (const int shift : {0, 8, 16}) {
          const int d = std::abs(full.channel(x, y, shift) - scaled.channel(x, y, shift));
          worst = std::max(worst, d);
          total += d;
        }
      }
    // Drawn right, the worst are at the blocks' hard edges (34 levels here)
    // and the mean is about 2; half a pixel out of place, or the rows
    // weighed the wrong way round, gives over 40 and over 3.
    EXPECT_LE(worst, 36) << "the most a channel moves";
    if (area.w * area.h > 1) {
      EXPECT_LT(static_cast<double>(total) / (3.0 * area.w * area.h), 3)
          << "the mean a channel moves";
    }
  }
}

TEST(HalfSize, IsUsedOnlyWhereEveryCopyIsMagnifiedFourTimesEachWay) {
  const Image image = blocks(false);
  const struct {
    const char* what;
    std::vector<SDL_FRect> dsts;
    bool holds;
  } cases[] = {
      {"one copy, four times", {{0, 0, 128, 128}}, true},
      {"one copy, a little under four times one way", {{0, 0, 128, 127.5f}}, false},
      {"two copies, the second three times", {{0, 0, 160, 160}, {0, 0, 96, 96}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Layer layer;
    for (const SDL_FRect& dst : c.dsts) layer.push_back(copy_of(image, dst, 10, true, {}));
    EXPECT_EQ(half_size_holds({layer}), c.holds);
  }
  EXPECT_FALSE(half_size_holds({})) << "no layers";
}

}  // namespace
}  // namespace orbit::render
