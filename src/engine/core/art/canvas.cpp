// Float canvas, shape distances and the conversion to 8-bit straight alpha.
#include "engine/art/canvas.h"

#include "engine/art/noise.h"

namespace orbit::art {

// Computes colour ramps and shape distances, composites finished images into a float canvas and
// converts the result to 8-bit pixels. Canvas data stays premultiplied: draw_image multiplies its
// straight-alpha source by alpha on the way in, and to_image divides alpha out again on the way
// out. Both walk pixels row by row from the top, while sprite space has y pointing up, so the
// mappings flip y. Blending reads what is already there, so the order of draws matters.
Color ramp(const Color* stops, int count, float t) {
  t = clamp01(t) * static_cast<float>(count - 1);
  // The cap lets t = 1 reach the last stop: with three stops t becomes 2, i is held at 1 and the
  // fraction is 1. At least two stops are needed, or i would be -1.
  int i = std::min(static_cast<int>(t), count - 2);
  return mix(stops[i], stops[i + 1], t - static_cast<float>(i));
}

// Stores the unit direction to the arc's middle, the cosine of half its span and both end points,
// which is all sd_arc needs.
Arc::Arc(float radius, float a0, float a1)
    : r(radius),
      mid{std::cos((a0 + a1) * 0.5f), std::sin((a0 + a1) * 0.5f)},
      cos_half(std::cos((a1 - a0) * 0.5f)),
      e0{radius * std::cos(a0), radius * std::sin(a0)},
      e1{radius * std::cos(a1), radius * std::sin(a1)} {}

// Comparing the dot product with cos_half * l avoids a division by l, so the arc's centre is valid
// input and yields r. Outside the span the nearest point is one of the two ends.
float sd_arc(V2 p, const Arc& arc) {
  float l = length(p);
  // Inside the arc's angular span when the angle to its middle direction is
  // at most half the span.
  if (dot(p, arc.mid) >= arc.cos_half * l) return std::fabs(l - arc.r);
  return std::min(length(p - arc.e0), length(p - arc.e1));
}

float sd_polygon(V2 p, const V2* v, int n) {
  // Distances stay squared through the loop, so one square root at the end is enough.
  float d = dot(p - v[0], p - v[0]);
  float s = 1;
  // j starts at the last vertex, so the closing edge is covered without repeating the first point.
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    V2 e = v[j] - v[i], w = p - v[i];
    V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
    d = std::min(d, dot(b, b));
    // An edge that crosses the horizontal line through p on one side of it flips the sign, so an
    // odd count means inside, for either winding. Pairing >= with < counts a vertex shared by two
    // edges once.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

Canvas::Canvas(int width, int height, float units_per_pixel)
    : grid_{width, height, units_per_pixel},
      data_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0f) {}

// Inverts Grid::at and adds a pixel of margin on each side. With width 64, px 0.5, centre x 0 and
// half_w 4, fx is 32 and hw is 9, giving x from 23 to 41.
PixelBox pixel_box(const Canvas& c, V2 centre, float half_w, float half_h) {
  const Grid& g = c.grid();
  float fx = centre.x / g.px + static_cast<float>(g.width) * 0.5f;
  float fy = static_cast<float>(g.height) * 0.5f - centre.y / g.px;
  float hw = half_w / g.px + 1, hh = half_h / g.px + 1;
  PixelBox b{static_cast<int>(std::floor(fx - hw)), static_cast<int>(std::floor(fy - hh)),
             static_cast<int>(std::ceil(fx + hw)), static_cast<int>(std::ceil(fy + hh))};
  // The ends are exclusive, so they clamp to width and height; a box wholly off the canvas becomes
  // empty.
  b.x0 = std::clamp(b.x0, 0, g.width);
  b.x1 = std::clamp(b.x1, 0, g.width);
  b.y0 = std::clamp(b.y0, 0, g.height);
  b.y1 = std::clamp(b.y1, 0, g.height);
  return b;
}

void Canvas::draw_image(const Image& img, V2 centre, float size, float radians, float alpha) {
  if (img.width == 0 || img.height == 0) return;
  // Premultiplied float copy of the source, so each tap is four loads.
  std::vector<float> src(img.rgba.size() * 4);
  for (size_t i = 0; i < img.rgba.size(); ++i) {
    uint32_t v = img.rgba[i];
    // The result is on a 0-1 scale: source alpha 128 at full `alpha` gives a = 0.502, and a red of
    // 255 becomes 0.502 too.
    float a = alpha_of(v) * (alpha / 255.0f), k = a / 255.0f;
    src[i * 4 + 0] = red_of(v) * k;
    src[i * 4 + 1] = green_of(v) * k;
    src[i * 4 + 2] = blue_of(v) * k;
    src[i * 4 + 3] = a;
  }
  const float scale = static_cast<float>(img.width) / size;  // source pixels per unit
  const float half_w = size * 0.5f,
              half_h = size * static_cast<float>(img.height) / img.width * 0.5f;
  // Half the diagonal bounds the image at every rotation.
  const float reach = std::sqrt(half_w * half_w + half_h * half_h);
  const PixelBox b = pixel_box(*this, centre, reach, reach);
  const float c = std::cos(-radians), s = std::sin(-radians);
  const int w = img.width, h = img.height;
  // Source coordinates are linear in the destination pixel: step them.
  const float step_sx = c * grid_.px * scale, step_sy = -s * grid_.px * scale;
  for (int y = b.y0; y < b.y1; ++y) {
    V2 p = at(b.x0, y) - centre;
    // Rotates the pixel back into the unrotated image; the -0.5 puts source pixel centres on whole
    // numbers.
    float sx = (c * p.x - s * p.y + half_w) * scale - 0.5f;
    float sy = (half_h - (s * p.x + c * p.y)) * scale - 0.5f;
    for (int x = b.x0; x < b.x1; ++x, sx += step_sx, sy += step_sy) {
      if (sx <= -1 || sy <= -1 || sx >= w || sy >= h) continue;
      // Adding 1 before the cast turns truncation into floor for values between -1 and 0: sx =
      // -0.25 gives ix = -1 and fx = 0.75.
      int ix = static_cast<int>(sx + 1) - 1, iy = static_cast<int>(sy + 1) - 1;
      float fx = sx - ix, fy = sy - iy;
      float acc[4] = {0, 0, 0, 0};
      if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
        const float* t0 = &src[(static_cast<size_t>(iy) * w + ix) * 4];
        const float* t1 = t0 + static_cast<size_t>(w) * 4;
        float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
        for (int k = 0; k < 4; ++k)
          acc[k] = t0[k] * w00 + t0[k + 4] * w10 + t1[k] * w01 + t1[k + 4] * w11;
      } else {
        // Border case: bit 0 of k picks the column and bit 1 the row. Taps outside the source
        // count as transparent, which softens the image's edge.
        for (int k = 0; k < 4; ++k) {
          int tx = ix + (k & 1), ty = iy + (k >> 1);
          if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
          float wgt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
          const float* t = &src[(static_cast<size_t>(ty) * w + tx) * 4];
          for (int j = 0; j < 4; ++j) acc[j] += t[j] * wgt;
        }
      }
      if (acc[3] <= 0) continue;
      float* d = pixel(x, y);
      float keep = 1 - acc[3];
      for (int k = 0; k < 4; ++k) d[k] = acc[k] + d[k] * keep;
    }
  }
}

Image Canvas::to_image(uint64_t dither_seed) const {
  Image img;
  img.width = grid_.width;
  img.height = grid_.height;
  const size_t count = static_cast<size_t>(img.width) * img.height;
  img.rgba.resize(count);
  // Triangular dither of one step, from a 64x64 tile: hides 8-bit steps in
  // soft gradients at the cost of a table lookup per pixel.
  float dither[64 * 64];
  for (int i = 0; i < 64 * 64; ++i)
    dither[i] =
        hash01(dither_seed, i & 63, i >> 6) + hash01(dither_seed + 1, i & 63, i >> 6) - 0.5f;
  size_t invisible = 0;
  for (int y = 0; y < img.height; ++y) {
    const float* row_dither = dither + (y & 63) * 64;
    const float* d = pixel(0, y);
    uint32_t* out = &img.rgba[static_cast<size_t>(y) * img.width];
    for (int x = 0; x < img.width; ++x, d += 4) {
      float a = d[3];
      if (a <= 0) {
        out[x] = 0;
        ++invisible;
        continue;
      }
      float n = row_dither[x & 63];  // in [-0.5, 1.5): rounding is folded in
      // Exact ends stay exact: a solid body must read 255, and no pixel that
      // was drawn may vanish to 0.
      uint32_t av =
          a >= 1 ? 255u : static_cast<uint32_t>(std::min(std::max(a * 255.0f + n, 1.0f), 254.0f));
      // Undoes the premultiplication: 0.25 at alpha 0.5 becomes 127.5 before dither. Canvas::add
      // can leave colour above alpha, hence the upper clamp in chan.
      float inv = 255.0f / std::min(a, 1.0f);
      auto chan = [&](float v) {
        return static_cast<uint32_t>(std::min(std::max(v * inv + n, 0.0f), 255.0f));
      };
      out[x] = pack_rgba(chan(d[0]), chan(d[1]), chan(d[2]), av);
    }
  }
  if (invisible == 0) return img;
  // Give invisible pixels the colour of a visible neighbour (two rings), so
  // filtering at the edge blends towards the edge colour, not towards black.
  std::vector<uint8_t> visible(count);
  for (size_t i = 0; i < count; ++i) visible[i] = alpha_of(img.rgba[i]) > 0;
  for (int pass = 0; pass < 2; ++pass) {
    // Reading `visible` while marking `next` limits each pass to one ring; marking in place would
    // smear colour along the scan direction.
    std::vector<uint8_t> next = visible;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        size_t i = static_cast<size_t>(y) * img.width + x;
        if (visible[i]) continue;
        uint32_t r = 0, g = 0, b = 0, n = 0;
        for (int k = 0; k < 4; ++k) {
          int nx = x + (k == 0) - (k == 1), ny = y + (k == 2) - (k == 3);
          if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
          size_t j = static_cast<size_t>(ny) * img.width + nx;
          if (!visible[j]) continue;
          r += red_of(img.rgba[j]);
          g += green_of(img.rgba[j]);
          b += blue_of(img.rgba[j]);
          ++n;
        }
        if (n == 0) continue;
        // Alpha stays 0, so only the hidden colour changes.
        img.rgba[i] = pack_rgba(r / n, g / n, b / n, 0);
        next[i] = 1;
      }
    }
    visible.swap(next);
  }
  return img;
}

}  // namespace orbit::art
