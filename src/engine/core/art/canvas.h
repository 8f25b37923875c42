// The drawing surface of the art recipes: a float, premultiplied-alpha pixel
// grid with a mapping from pixels to sprite space, plus the signed-distance
// shapes the recipes are made of.
//
// Recipes shade each pixel from distances to shapes, so every edge is
// anti-aliased analytically (coverage from the distance over the pixel size)
// instead of by supersampling, which would cost four to sixteen times more.
// Blending happens in premultiplied float; only the final conversion to an
// Image rounds to 8 bits, with a dither so soft glows do not band.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/art/image.h"

namespace orbit::art {

struct V2 {
  float x = 0, y = 0;
  V2 operator+(V2 o) const { return {x + o.x, y + o.y}; }
  V2 operator-(V2 o) const { return {x - o.x, y - o.y}; }
  V2 operator*(float s) const { return {x * s, y * s}; }
};
inline float dot(V2 a, V2 b) {
  return a.x * b.x + a.y * b.y;
}
inline float length(V2 a) {
  return std::sqrt(a.x * a.x + a.y * a.y);
}

struct V3 {
  float x = 0, y = 0, z = 0;
  V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(float s) const { return {x * s, y * s, z * s}; }
};
inline float dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 normalize(V3 v) {
  float l = std::sqrt(dot(v, v));
  return l > 0 ? v * (1.0f / l) : v;
}

inline float clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float mixf(float a, float b, float t) {
  return a + (b - a) * t;
}

// Straight-alpha colour in display (sRGB) space, channels 0-1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};
constexpr Color hex(uint32_t rgb, float a = 1) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
          a};
}
inline Color mix(Color a, Color b, float t) {
  return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), mixf(a.a, b.a, t)};
}
inline Color scaled(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}
inline Color with_alpha(Color c, float a) {
  return {c.r, c.g, c.b, a};
}
inline Color operator+(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a};
}
// Colour ramp through stops at even spacing, t in [0, 1].
Color ramp(const Color* stops, int count, float t);

// Distances are negative inside. Coverage turns a distance into the pixel's
// covered fraction for a pixel of size `px` in the same units.
inline float coverage(float sd, float px) {
  return clamp01(0.5f - sd / px);
}
inline float sd_circle(V2 p, float r) {
  return length(p) - r;
}
inline float sd_round_box(V2 p, V2 half, float radius) {
  V2 q{std::fabs(p.x) - half.x + radius, std::fabs(p.y) - half.y + radius};
  V2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
// Distance to the segment a-b; subtract half the stroke width for a capsule.
inline float sd_segment(V2 p, V2 a, V2 b) {
  V2 pa = p - a, ba = b - a;
  float h = clamp01(dot(pa, ba) / dot(ba, ba));
  return length(pa - ba * h);
}
// A circular arc of radius r from angle a0 to a1 (radians, counter-clockwise,
// a0 < a1 <= a0 + 2 pi), prepared once so the distance needs no trigonometry.
struct Arc {
  Arc(float radius, float a0, float a1);
  float r;
  V2 mid;
  float cos_half;
  V2 e0, e1;
};
// Distance to the arc; subtract half the stroke width for round caps.
float sd_arc(V2 p, const Arc& arc);
// Exact distance to a simple polygon.
float sd_polygon(V2 p, const V2* v, int n);

// Maps pixel centres to sprite space: origin at the image centre, +y up,
// `px` sprite units per pixel.
struct Grid {
  int width = 0, height = 0;
  float px = 1;
  V2 at(int x, int y) const {
    return {(static_cast<float>(x) + 0.5f - static_cast<float>(width) * 0.5f) * px,
            (static_cast<float>(height) * 0.5f - static_cast<float>(y) - 0.5f) * px};
  }
};

class Canvas {
 public:
  Canvas(int width, int height, float units_per_pixel);

  int width() const { return grid_.width; }
  int height() const { return grid_.height; }
  float px() const { return grid_.px; }
  const Grid& grid() const { return grid_; }
  V2 at(int x, int y) const { return grid_.at(x, y); }

  // Source-over with the colour's alpha times `amount`.
  void over(int x, int y, Color c, float amount = 1) {
    float a = c.a * amount;
    if (a <= 0) return;
    float* d = &data_[(static_cast<size_t>(y) * grid_.width + x) * 4];
    float k = 1 - a;
    d[0] = c.r * a + d[0] * k;
    d[1] = c.g * a + d[1] * k;
    d[2] = c.b * a + d[2] * k;
    d[3] = a + d[3] * k;
  }
  // Light added on top (glows, sparks): colour grows, alpha grows by `amount`.
  void add(int x, int y, Color c, float amount) {
    if (amount <= 0) return;
    float* d = &data_[(static_cast<size_t>(y) * grid_.width + x) * 4];
    float a = c.a * amount;
    d[0] += c.r * a;
    d[1] += c.g * a;
    d[2] += c.b * a;
    d[3] = std::min(1.0f, d[3] + a);
  }
  // Premultiplied pixel, for recipes that read back what they drew.
  const float* pixel(int x, int y) const {
    return &data_[(static_cast<size_t>(y) * grid_.width + x) * 4];
  }
  float* pixel(int x, int y) { return &data_[(static_cast<size_t>(y) * grid_.width + x) * 4]; }

  // Draws another image centred at `centre` (sprite units) scaled to `size`
  // units wide, bilinear, optionally rotated; used by the compositions.
  void draw_image(const Image& img, V2 centre, float size, float radians = 0, float alpha = 1);

  Image to_image(uint64_t dither_seed) const;

 private:
  Grid grid_;
  std::vector<float> data_;
};

// Pixel bounds of a sprite-space box, clipped to the canvas.
struct PixelBox {
  int x0, y0, x1, y1;  // half-open
};
PixelBox pixel_box(const Canvas& c, V2 centre, float half_w, float half_h);

}  // namespace orbit::art
