// Software compositing of backdrop layers; see composite.h.
#include "backends/render/composite.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/art/image.h"

namespace orbit::render {

namespace {

// Source sizes up to this keep 16.16 fixed-point positions inside 32 bits.
constexpr int kMaxSource = 8192;
constexpr double kOne = 65536.0;

// The byte position of a mask that is one whole byte; -1 for any other.
int byte_shift(Uint32 mask) {
  for (int shift = 0; shift < 32; shift += 8)
    if (mask == (0xFFu << shift)) return shift;
  return -1;
}

// a * b / 255, rounded, for bytes.
uint32_t mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// Two channels per word, each in 16 bits: (a * (256 - f) + b * f) / 256.
uint32_t lerp_pairs(uint32_t a, uint32_t b, uint32_t f) {
  return ((a * (256 - f) + b * f) >> 8) & 0x00FF00FFu;
}

uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
  return lerp_pairs(a & 0x00FF00FFu, b & 0x00FF00FFu, f) |
         lerp_pairs((a >> 8) & 0x00FF00FFu, (b >> 8) & 0x00FF00FFu, f) << 8;
}

struct Layout {
  int red, green, blue;
  uint32_t alpha;
  // A source pixel (red in the low byte) in the output's byte order, alpha dropped.
  uint32_t place(uint32_t r, uint32_t g, uint32_t b) const {
    return r << red | g << green | b << blue;
  }
};

// One output row of one copy: `n` pixels from `out`, the sample position
// starting at (u, v) in 16.16 source pixels and moving by (du, dv) a pixel.
template <bool kOpaque, bool kTinted>
void blend_row(uint32_t* out, int n, int32_t u, int32_t v, int32_t du, int32_t dv,
               const Image& image, SDL_Color look, const Layout& layout) {
  const int last_x = image.width - 1, last_y = image.height - 1;
  const uint32_t* src = image.rgba.data();
  for (int i = 0; i < n; ++i, u += du, v += dv) {
    const int x0 = u >> 16, y0 = v >> 16;
    const uint32_t fx = static_cast<uint32_t>(u >> 8) & 0xFF,
                   fy = static_cast<uint32_t>(v >> 8) & 0xFF;
    const int xa = std::clamp(x0, 0, last_x), xb = std::clamp(x0 + 1, 0, last_x);
    const int ya = std::clamp(y0, 0, last_y), yb = std::clamp(y0 + 1, 0, last_y);
    const uint32_t* top = src + static_cast<ptrdiff_t>(ya) * image.width;
    const uint32_t* bottom = src + static_cast<ptrdiff_t>(yb) * image.width;
    const uint32_t t00 = top[xa], t10 = top[xb], t01 = bottom[xa], t11 = bottom[xb];
    if constexpr (!kOpaque)
      if (((t00 | t10 | t01 | t11) >> 24) == 0) continue;  // clear: most of a star field
    const uint32_t s = lerp(lerp(t00, t10, fx), lerp(t01, t11, fx), fy);
    uint32_t r = s & 0xFF, g = (s >> 8) & 0xFF, b = (s >> 16) & 0xFF;
    if constexpr (kTinted) {
      r = mul255(r, look.r);
      g = mul255(g, look.g);
      b = mul255(b, look.b);
    }
    const uint32_t color = layout.place(r, g, b);
    if constexpr (kOpaque) {
      out[i] = color | layout.alpha;
    } else {
      uint32_t a = s >> 24;
      if (look.a != 255) a = mul255(a, look.a);
      if (a == 0) continue;
      const uint32_t w = a + (a >> 7);  // 0..256
      const uint32_t d = out[i];
      const uint32_t even = ((color & 0x00FF00FFu) * w + (d & 0x00FF00FFu) * (256 - w)) >> 8;
      const uint32_t odd = ((color >> 8) & 0x00FF00FFu) * w + ((d >> 8) & 0x00FF00FFu) * (256 - w);
      out[i] = (even & 0x00FF00FFu) | (odd & 0xFF00FF00u) | layout.alpha;
    }
  }
}

}  // namespace

std::optional<Pixels> pixels_in(void* data, int pitch, int width, int height, Uint32 format) {
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (!data || width <= 0 || height <= 0 || SDL_ISPIXELFORMAT_FOURCC(format) ||
      !SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a) || bpp != 32)
    return std::nullopt;
  Pixels p;
  p.rows = static_cast<uint8_t*>(data);
  p.pitch = pitch;
  p.width = width;
  p.height = height;
  p.red_shift = byte_shift(r);
  p.green_shift = byte_shift(g);
  p.blue_shift = byte_shift(b);
  p.alpha_bits = a;
  if (p.red_shift < 0 || p.green_shift < 0 || p.blue_shift < 0 || (a != 0 && byte_shift(a) < 0))
    return std::nullopt;
  return p;
}

bool can_composite(const SpriteCopy& copy) {
  const Image* image = copy.image;
  return image && image->width == copy.src_w && image->height == copy.src_h && copy.src_w > 0 &&
         copy.src_h > 0 && copy.src_w <= kMaxSource && copy.src_h <= kMaxSource &&
         image->rgba.size() == static_cast<size_t>(copy.src_w) * copy.src_h && copy.dst.w > 0 &&
         copy.dst.h > 0 && std::isfinite(copy.angle);
}

namespace {

SDL_Rect clipped(const Pixels& out, const SDL_Rect& area) {
  const SDL_Rect all{0, 0, out.width, out.height};
  SDL_Rect r{0, 0, 0, 0};
  if (!SDL_IntersectRect(&area, &all, &r)) return {0, 0, 0, 0};
  return r;
}

// A copy's map from pixel centres (i + 0.5, j + 0.5) to source positions:
//   u = u0 + i * ux + j * uy,  v = v0 + i * vx + j * vy.
struct Mapping {
  const SpriteCopy* copy;
  double u0, ux, uy, v0, vx, vy;
  int32_t du, dv;  // ux and vx in 16.16
  void (*row)(uint32_t*, int, int32_t, int32_t, int32_t, int32_t, const Image&, SDL_Color,
              const Layout&);
};

Mapping mapping_of(const SpriteCopy& copy, Vec2 origin) {
  const double w = copy.dst.w, h = copy.dst.h;
  const double cx = copy.dst.x - origin.x + w * 0.5, cy = copy.dst.y - origin.y + h * 0.5;
  // SDL turns clockwise on the y-down screen: a pixel's place in the copy's
  // own frame is its offset from the centre turned back.
  const double turn = copy.angle * std::numbers::pi / 180.0;
  const double cs = std::cos(turn), sn = std::sin(turn);
  const double kx = copy.src_w / w * ((copy.flip & SDL_FLIP_HORIZONTAL) ? -1 : 1);
  const double ky = copy.src_h / h * ((copy.flip & SDL_FLIP_VERTICAL) ? -1 : 1);
  Mapping m;
  m.copy = &copy;
  m.ux = cs * kx;
  m.uy = sn * kx;
  m.vx = -sn * ky;
  m.vy = cs * ky;
  m.u0 = copy.src_w * 0.5 + ((0.5 - cx) * cs + (0.5 - cy) * sn) * kx;
  m.v0 = copy.src_h * 0.5 + (-(0.5 - cx) * sn + (0.5 - cy) * cs) * ky;
  m.du = static_cast<int32_t>(std::lround(m.ux * kOne));
  m.dv = static_cast<int32_t>(std::lround(m.vx * kOne));
  const bool tinted = copy.look.r != 255 || copy.look.g != 255 || copy.look.b != 255;
  const bool opaque = copy.opaque && copy.look.a == 255;
  m.row = opaque ? (tinted ? blend_row<true, true> : blend_row<true, false>)
                 : (tinted ? blend_row<false, true> : blend_row<false, false>);
  return m;
}

// Narrows [lo, hi) to the i where start + i * step lies in [0, size).
void narrow(double start, double step, double size, double& lo, double& hi) {
  if (std::fabs(step) < 1e-12) {
    if (start < 0 || start >= size) hi = lo;
    return;
  }
  double a = (0 - start) / step, b = (size - start) / step;
  if (a > b) std::swap(a, b);
  lo = std::max(lo, a);
  hi = std::min(hi, b);
}

}  // namespace

void composite(const Pixels& out, const SDL_Rect& clip, Vec2 origin, SDL_Color background,
               const Pixels* base, std::span<const Layer> layers) {
  const SDL_Rect r = clipped(out, clip);
  if (r.w <= 0 || r.h <= 0) return;
  const Layout layout{out.red_shift, out.green_shift, out.blue_shift, out.alpha_bits};
  std::vector<Mapping> mappings;
  for (const Layer& layer : layers)
    for (const SpriteCopy& copy : layer)
      if (can_composite(copy)) mappings.push_back(mapping_of(copy, origin));
  const uint32_t fill = layout.place(background.r, background.g, background.b) | layout.alpha;
  std::vector<uint32_t> line(static_cast<size_t>(r.w));
  for (int j = r.y; j < r.y + r.h; ++j) {
    const int base_y = j - clip.y;
    if (base && base_y >= 0 && base_y < base->height && r.x - clip.x + r.w <= base->width)
      std::copy_n(base->row(base_y) + (r.x - clip.x), r.w, line.begin());
    else
      std::fill(line.begin(), line.end(), fill);
    for (const Mapping& m : mappings) {
      const double us = m.u0 + j * m.uy, vs = m.v0 + j * m.vy;
      double lo = r.x, hi = r.x + r.w;
      narrow(us, m.ux, m.copy->src_w, lo, hi);
      narrow(vs, m.vx, m.copy->src_h, lo, hi);
      const int first = std::max(static_cast<int>(std::ceil(lo - 1e-9)), r.x);
      const int end = std::min(static_cast<int>(std::ceil(hi - 1e-9)), r.x + r.w);
      if (end <= first) continue;
      // Bilinear sampling: the four texels round the centre, half a texel back.
      const double u = us + first * m.ux - 0.5, v = vs + first * m.vx - 0.5;
      m.row(line.data() + (first - r.x), end - first, static_cast<int32_t>(std::lround(u * kOne)),
            static_cast<int32_t>(std::lround(v * kOne)), m.du, m.dv, *m.copy->image, m.copy->look,
            layout);
    }
    std::copy(line.begin(), line.end(), out.row(j) + r.x);
  }
}

}  // namespace orbit::render
