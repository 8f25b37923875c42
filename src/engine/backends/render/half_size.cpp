// Backdrops composited at half size; see half_size.h.
#include "backends/render/half_size.h"

#include <algorithm>
#include <cstring>

#include "backends/render/lanes.h"

namespace orbit::render {

namespace {

constexpr float kAtLeast = 4;  // times the source's size, each way

using Halves = uint64_t __attribute__((vector_size(16)));

uint64_t load(const void* at) {
  uint64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

bool half_size_holds(const std::vector<Layer>& layers) {
  if (layers.empty()) return false;
  for (const Layer& layer : layers) {
    if (layer.empty()) return false;
    for (const SpriteCopy& c : layer)
      if (c.src_w <= 0 || c.src_h <= 0 || c.dst.w < kAtLeast * static_cast<float>(c.src_w) ||
          c.dst.h < kAtLeast * static_cast<float>(c.src_h))
        return false;
  }
  return true;
}

std::vector<Layer> halved(const std::vector<Layer>& layers, Vec2 corner) {
  std::vector<Layer> out = layers;
  for (Layer& layer : out)
    for (SpriteCopy& c : layer)
      c.dst = {(c.dst.x - corner.x) * 0.5f, (c.dst.y - corner.y) * 0.5f, c.dst.w * 0.5f,
               c.dst.h * 0.5f};
  return out;
}

void scale_up_twice(const Pixels& half, const Pixels& out, const SDL_Rect& area) {
  const int hw = half_of(area.w), hh = half_of(area.h);
  if (area.w <= 0 || area.h <= 0 || half.width < hw || half.height < hh) return;
  // One row of the half picture weighed 3:1 with its neighbour above or
  // below (4 lanes a pixel), its ends repeated: columns -1 and hw.
  std::vector<uint64_t> weighed(static_cast<size_t>(hw) + 2);
  for (int y = 0; y < area.h; ++y) {
    // Output row 2j lies a quarter of a half row above row j's centre,
    // row 2j + 1 a quarter below.
    const int j = y >> 1;
    const int other = (y & 1) ? std::min(j + 1, hh - 1) : std::max(j - 1, 0);
    const uint32_t* near_row = half.row(j);
    const uint32_t* far_row = half.row(other);
    int i = 0;
    for (; i + 1 < hw; i += 2) {
      const Lanes w = lanes_of(load(near_row + i)) * 3 + lanes_of(load(far_row + i));
      std::memcpy(&weighed[i + 1], &w, sizeof w);
    }
    if (i < hw)
      weighed[i + 1] =
          reinterpret_cast<Halves>(lanes_of(near_row[i]) * 3 + lanes_of(far_row[i]))[0];
    weighed[0] = weighed[1];
    weighed[hw + 1] = weighed[hw];
    // Output pixels 2i and 2i + 1, each 3:1 with the half pixel left or right
    // of it: (9a + 3b + 3c + d) / 16, rounded.
    uint32_t* to = out.row(area.y + y) + area.x;
    const int pairs = area.w / 2;
    for (i = 0; i < pairs; ++i) {
      Halves left, right;  // half pixels i - 1 and i, i and i + 1
      std::memcpy(&left, &weighed[i], sizeof left);
      std::memcpy(&right, &weighed[i + 1], sizeof right);
      const Lanes centre = reinterpret_cast<Lanes>(__builtin_shufflevector(left, left, 1, 1));
      const Lanes sides = reinterpret_cast<Lanes>(__builtin_shufflevector(left, right, 0, 3));
      const uint64_t two = bytes_of((centre * 3 + sides + 8) >> 4);
      std::memcpy(to + 2 * i, &two, sizeof two);
    }
    if (area.w & 1) {
      const Lanes centre = reinterpret_cast<Lanes>(Halves{weighed[pairs + 1], 0});
      const Lanes sides = reinterpret_cast<Lanes>(Halves{weighed[pairs], 0});
      to[area.w - 1] = static_cast<uint32_t>(bytes_of((centre * 3 + sides + 8) >> 4));
    }
  }
}

}  // namespace orbit::render
