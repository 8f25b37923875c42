// Software compositing of backdrop layers; see composite.h.
#include "backends/render/composite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "backends/render/lanes.h"
#include "engine/art/image.h"

namespace orbit::render {

// How many pixels that are not fully transparent each rectangle of the
// source holds, from its sums over every rectangle at the top left corner:
// a run of output pixels that samples only clear ones leaves the row as it
// is, so it is skipped whole (most of a star field).
struct Coverage {
  int stride = 0;
  std::vector<uint32_t> sums;  // (width + 1) x (height + 1), a zero row and column first
  explicit Coverage(const Image& image)
      : stride(image.width + 1), sums(static_cast<size_t>(stride) * (image.height + 1)) {
    for (int y = 0; y < image.height; ++y) {
      const uint32_t* line = image.rgba.data() + static_cast<ptrdiff_t>(y) * image.width;
      const uint32_t* above = sums.data() + static_cast<ptrdiff_t>(y) * stride;
      uint32_t* row = sums.data() + static_cast<ptrdiff_t>(y + 1) * stride;
      uint32_t count = 0;
      for (int x = 0; x < image.width; ++x) {
        count += (line[x] >> 24) != 0;
        row[x + 1] = above[x + 1] + count;
      }
    }
  }
  // Whether source pixels [x0, x1] x [y0, y1] (clamped) are all clear.
  bool clear(int x0, int x1, int y0, int y1, int last_x, int last_y) const {
    x0 = std::clamp(x0, 0, last_x);
    x1 = std::clamp(x1, 0, last_x) + 1;
    y0 = std::clamp(y0, 0, last_y);
    y1 = std::clamp(y1, 0, last_y) + 1;
    const uint32_t* top = sums.data() + static_cast<ptrdiff_t>(y0) * stride;
    const uint32_t* bottom = sums.data() + static_cast<ptrdiff_t>(y1) * stride;
    return bottom[x1] - bottom[x0] - top[x1] + top[x0] == 0;
  }
};

SourceNotes::SourceNotes() = default;
SourceNotes::~SourceNotes() = default;

const Coverage& SourceNotes::coverage(const Image& image) {
  for (const auto& [known, coverage] : coverages_)
    if (known == &image) return *coverage;
  coverages_.emplace_back(&image, std::make_unique<Coverage>(image));
  return *coverages_.back().second;
}

void SourceNotes::forget() {
  coverages_.clear();
}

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

uint64_t pair(uint32_t first, uint32_t second) {
  return first | static_cast<uint64_t>(second) << 32;
}
// f0 in the four lanes of the first pixel, f1 in those of the second.
Lanes spread(uint32_t f0, uint32_t f1) {
  constexpr uint64_t kEvery = 0x0001000100010001ull;
  using Halves = uint64_t __attribute__((vector_size(16)));
  return reinterpret_cast<Lanes>(Halves{f0 * kEvery, f1 * kEvery});
}
// (2 * x * y) >> 16 in each lane, x and y signed: one multiply where the
// blends below would take two.
using Signed = int16_t __attribute__((vector_size(16)));
Lanes doubled_high(Lanes x, Lanes y) {
#if defined(__SSE2__)
  return reinterpret_cast<Lanes>(
      _mm_mulhi_epi16(reinterpret_cast<__m128i>(x + x), reinterpret_cast<__m128i>(y)));
#elif defined(__ARM_NEON)
  return vreinterpretq_u16_s16(vqdmulhq_s16(vreinterpretq_s16_u16(x), vreinterpretq_s16_u16(y)));
#else
  using Wide32 = int32_t __attribute__((vector_size(32)));
  const Wide32 p = __builtin_convertvector(reinterpret_cast<Signed>(x), Wide32) *
                   __builtin_convertvector(reinterpret_cast<Signed>(y), Wide32) * 2;
  return reinterpret_cast<Lanes>(__builtin_convertvector(p >> 16, Signed));
#endif
}
// (a * (256 - f) + b * f) / 256 in each lane, for bytes a and b and a
// weight f below 256 given as f << 7. It is a + floor((b - a) * f / 256)
// exactly: a * 256 is a whole multiple of 256.
Lanes mix(Lanes a, Lanes b, Lanes f7) {
  return a + doubled_high(b - a, f7);
}
// a * b / 255, rounded, in each lane (exact for b = 255).
Lanes mul255(Lanes a, Lanes b) {
  const Lanes t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// Rows are composited in the sources' own byte order (red in the low byte,
// alpha in the high one) and put in the output's order once, when written.
struct Layout {
  int red, green, blue;
  uint32_t alpha;
  uint32_t to_source(uint32_t p) const {
    return (p >> red & 0xFF) | (p >> green & 0xFF) << 8 | (p >> blue & 0xFF) << 16;
  }
  uint32_t to_output(uint32_t p) const {
    return (p & 0xFF) << red | (p >> 8 & 0xFF) << green | (p >> 16 & 0xFF) << blue | alpha;
  }
};

// Output pixels looked at together before sampling a partly clear source.
constexpr int kRun = 32;

using Words = uint32_t __attribute__((vector_size(16)));
using Wide = uint8_t __attribute__((vector_size(16)));
using Halves = uint64_t __attribute__((vector_size(16)));

// The four texels round two samples, each kind for both pixels in its
// lanes: top left, top right, bottom left, bottom right.
struct Quad {
  Lanes t00, t10, t01, t11;
};

// Sample (u, v) (16.16) with its texels clamped to the source's edges.
void clamped_texels(const Image& image, int32_t u, int32_t v, uint32_t (&t)[4]) {
  const int last_x = image.width - 1, last_y = image.height - 1;
  const int x0 = u >> 16, y0 = v >> 16;
  const int xa = std::clamp(x0, 0, last_x), xb = std::clamp(x0 + 1, 0, last_x);
  const int ya = std::clamp(y0, 0, last_y), yb = std::clamp(y0 + 1, 0, last_y);
  const uint32_t* top = image.rgba.data() + static_cast<ptrdiff_t>(ya) * image.width;
  const uint32_t* bottom = image.rgba.data() + static_cast<ptrdiff_t>(yb) * image.width;
  t[0] = top[xa];
  t[1] = top[xb];
  t[2] = bottom[xa];
  t[3] = bottom[xb];
}
// Whether all four texels of both samples are fully transparent.
bool clear_texels(const uint32_t (&a)[4], const uint32_t (&b)[4]) {
  return ((a[0] | a[1] | a[2] | a[3] | b[0] | b[1] | b[2] | b[3]) >> 24) == 0;
}
Quad clamped_quad(const uint32_t (&a)[4], const uint32_t (&b)[4]) {
  return {lanes_of(pair(a[0], b[0])), lanes_of(pair(a[1], b[1])), lanes_of(pair(a[2], b[2])),
          lanes_of(pair(a[3], b[3]))};
}

// The same for samples whose texels all lie inside the source: each row's
// two texels side by side come in one load. `rows` are the two samples'
// [left, right] words of the top row and of the bottom row.
struct Rows {
  Halves top, bottom;
  bool clear() const {
    return ((top | bottom)[0] & kAlphas) == 0 && ((top | bottom)[1] & kAlphas) == 0;
  }
  static constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
};
Rows inner_rows(const Image& image, int32_t u0, int32_t v0, int32_t u1, int32_t v1) {
  const ptrdiff_t w = image.width;
  const uint32_t* a = image.rgba.data() + (v0 >> 16) * w + (u0 >> 16);
  const uint32_t* b = image.rgba.data() + (v1 >> 16) * w + (u1 >> 16);
  uint64_t at, ab, bt, bb;
  std::memcpy(&at, a, 8);
  std::memcpy(&ab, a + w, 8);
  std::memcpy(&bt, b, 8);
  std::memcpy(&bb, b + w, 8);
  return {Halves{at, bt}, Halves{ab, bb}};
}
Quad inner_quad(const Rows& rows) {
  // [a left, a right, b left, b right] to [a left, b left, a right, b right].
  const Words top = reinterpret_cast<Words>(rows.top),
              bottom = reinterpret_cast<Words>(rows.bottom);
  const Wide t = reinterpret_cast<Wide>(__builtin_shufflevector(top, top, 0, 2, 1, 3));
  const Wide b = reinterpret_cast<Wide>(__builtin_shufflevector(bottom, bottom, 0, 2, 1, 3));
  const auto low = [](Wide x) {
    return __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7), Lanes);
  };
  const auto high = [](Wide x) {
    return __builtin_convertvector(__builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15),
                                   Lanes);
  };
  return {low(t), high(t), low(b), high(b)};
}

// One output row of one copy: `n` pixels of `out` (in source byte order),
// the sample position starting at (u, v) in 16.16 source pixels and moving
// by (du, dv) a pixel. Opaque copies replace the pixels; the others blend
// over them with their alpha times the copy's.
template <bool kOpaque, bool kModulated>
void blend_row(uint32_t* out, int n, int32_t u, int32_t v, int32_t du, int32_t dv,
               const Image& image, const Coverage* coverage, Lanes look) {
  const int last_x = image.width - 1, last_y = image.height - 1;
  // The low 16 bits of the two pixels' u and v, each in its pixel's four
  // lanes: the top byte is the bilinear weight, and 16-bit lanes add the
  // low bits of a step as the 32-bit positions do.
  Lanes fu = spread(static_cast<uint16_t>(u), static_cast<uint16_t>(u + du));
  Lanes fv = spread(static_cast<uint16_t>(v), static_cast<uint16_t>(v + dv));
  const uint16_t step_u = static_cast<uint16_t>(2 * du), step_v = static_cast<uint16_t>(2 * dv);
  // Blends pixels i and i + 1 (the second only when `both`).
  const auto blend = [&](uint32_t* at, const Quad& q, bool both) {
    // The weights' top bytes, shifted to where mix() takes them.
    const Lanes fx = (fu >> 8) << 7, fy = (fv >> 8) << 7;
    Lanes s = mix(mix(q.t00, q.t10, fx), mix(q.t01, q.t11, fx), fy);
    if constexpr (kModulated) s = mul255(s, look);
    if constexpr (!kOpaque) {
      const uint64_t d = both ? pair(at[0], at[1]) : at[0];
      Lanes w = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
      w += w >> 7;  // 0..256
      // (s * w + d * (256 - w)) / 256, which is d + floor((s - d) * w / 256).
      const Lanes under = lanes_of(d);
      s = under + doubled_high((s - under) << 1, w << 6);
    }
    const uint64_t d = bytes_of(s);
    if (both)
      std::memcpy(at, &d, 8);
    else
      at[0] = static_cast<uint32_t>(d);
  };
  const auto advance = [&](int pixels) {
    u += pixels * du;
    v += pixels * dv;
    fu += static_cast<uint16_t>(pixels * du);
    fv += static_cast<uint16_t>(pixels * dv);
  };
  // Whether a sample's four texels lie inside the source.
  const auto inside = [&](int32_t pu, int32_t pv) {
    return pu >= 0 && pv >= 0 && (pu >> 16) < last_x && (pv >> 16) < last_y;
  };
  int i = 0;
  while (i < n) {
    const int run = std::min(kRun, n - i);
    // The samples move along a line: the run's ends bound all of them.
    const int32_t ue = u + (run - 1) * du, ve = v + (run - 1) * dv;
    if constexpr (!kOpaque) {
      if (coverage->clear(std::min(u, ue) >> 16, (std::max(u, ue) >> 16) + 1, std::min(v, ve) >> 16,
                          (std::max(v, ve) >> 16) + 1, last_x, last_y)) {
        i += run;
        advance(run);
        continue;
      }
    }
    const int end = i + run;
    if (inside(u, v) && inside(ue, ve)) {
      for (; i + 1 < end; i += 2) {
        const Rows rows = inner_rows(image, u, v, u + du, v + dv);
        if (kOpaque || !rows.clear()) blend(out + i, inner_quad(rows), true);
        u += 2 * du;
        v += 2 * dv;
        fu += step_u;
        fv += step_v;
      }
    } else {
      for (; i + 1 < end; i += 2) {
        uint32_t a[4], b[4];
        clamped_texels(image, u, v, a);
        clamped_texels(image, u + du, v + dv, b);
        if (kOpaque || !clear_texels(a, b)) blend(out + i, clamped_quad(a, b), true);
        u += 2 * du;
        v += 2 * dv;
        fu += step_u;
        fv += step_v;
      }
    }
    if (i < end) {
      uint32_t a[4];
      clamped_texels(image, u, v, a);
      if (kOpaque || !clear_texels(a, a)) blend(out + i, clamped_quad(a, a), false);
      ++i;
      advance(1);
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
  bool opaque;
  Lanes look;
  const Coverage* coverage;  // for copies that blend
  void (*row)(uint32_t*, int, int32_t, int32_t, int32_t, int32_t, const Image&, const Coverage*,
              Lanes);
};

Mapping mapping_of(const SpriteCopy& copy, Vec2 origin, const Coverage* coverage) {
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
  const SDL_Color c = copy.look;
  const bool modulated = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
  m.opaque = copy.opaque && c.a == 255;
  m.look = Lanes{c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a};
  m.coverage = coverage;
  m.row = m.opaque ? (modulated ? blend_row<true, true> : blend_row<true, false>)
                   : (modulated ? blend_row<false, true> : blend_row<false, false>);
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

// The output pixels [first, end) of row j that a copy samples.
struct Span {
  int first, end;
};
Span span_of(const Mapping& m, int j, const SDL_Rect& r) {
  const double us = m.u0 + j * m.uy, vs = m.v0 + j * m.vy;
  double lo = r.x, hi = r.x + r.w;
  narrow(us, m.ux, m.copy->src_w, lo, hi);
  narrow(vs, m.vx, m.copy->src_h, lo, hi);
  return {std::max(static_cast<int>(std::ceil(lo - 1e-9)), r.x),
          std::min(static_cast<int>(std::ceil(hi - 1e-9)), r.x + r.w)};
}

}  // namespace

void composite(const Pixels& out, const SDL_Rect& clip, Vec2 origin, SDL_Color background,
               const Pixels* base, std::span<const Layer> layers, SourceNotes* notes) {
  const SDL_Rect r = clipped(out, clip);
  if (r.w <= 0 || r.h <= 0) return;
  const Layout layout{out.red_shift, out.green_shift, out.blue_shift, out.alpha_bits};
  // Tiles of one layer share their image, and so its coverage.
  SourceNotes own;
  SourceNotes& known = notes ? *notes : own;
  std::vector<Mapping> mappings;
  for (const Layer& layer : layers)
    for (const SpriteCopy& copy : layer)
      if (can_composite(copy) && copy.look.a > 0) {
        const bool opaque = copy.opaque && copy.look.a == 255;
        mappings.push_back(
            mapping_of(copy, origin, opaque ? nullptr : &known.coverage(*copy.image)));
      }
  const uint32_t fill = pack_rgba(background.r, background.g, background.b, 0);
  std::vector<uint32_t> line(static_cast<size_t>(r.w));
  std::vector<Span> spans(mappings.size());
  for (int j = r.y; j < r.y + r.h; ++j) {
    // What lies under an opaque copy that covers the whole row never shows.
    size_t bottom = 0;
    bool covered = false;
    for (size_t k = 0; k < mappings.size(); ++k) {
      spans[k] = span_of(mappings[k], j, r);
      if (mappings[k].opaque && spans[k].first == r.x && spans[k].end == r.x + r.w) {
        bottom = k;
        covered = true;
      }
    }
    const int base_y = j - clip.y;
    const bool from_base =
        base && base_y >= 0 && base_y < base->height && r.x - clip.x + r.w <= base->width;
    if (!covered && from_base) {
      const uint32_t* from = base->row(base_y) + (r.x - clip.x);
      for (int i = 0; i < r.w; ++i) line[i] = layout.to_source(from[i]);
    } else if (!covered) {
      std::fill(line.begin(), line.end(), fill);
    }
    for (size_t k = bottom; k < mappings.size(); ++k) {
      const Mapping& m = mappings[k];
      const auto [first, end] = spans[k];
      if (end <= first) continue;
      // Bilinear sampling: the four texels round the centre, half a texel back.
      const double us = m.u0 + j * m.uy, vs = m.v0 + j * m.vy;
      const double u = us + first * m.ux - 0.5, v = vs + first * m.vx - 0.5;
      m.row(line.data() + (first - r.x), end - first, static_cast<int32_t>(std::lround(u * kOne)),
            static_cast<int32_t>(std::lround(v * kOne)), m.du, m.dv, *m.copy->image, m.coverage,
            m.look);
    }
    uint32_t* to = out.row(j) + r.x;
    for (int i = 0; i < r.w; ++i) to[i] = layout.to_output(line[i]);
  }
}

}  // namespace orbit::render
