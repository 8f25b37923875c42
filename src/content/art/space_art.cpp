// Space around the planets: nebula backdrops, star layers, asteroids, the
// black hole, the explosion, particles, the alarm light and the rocket.
//
// The nebulae are the costliest pictures of the game (domain-warped fractal
// noise over a whole backdrop), so they are computed on a half-resolution
// grid and upsampled; they are soft clouds, so the detail lost is below what
// the screen's own scaling of the backdrop would keep anyway.
#include <cmath>
#include <vector>

#include "content/art/palette.h"
#include "content/art/recipes.h"
#include "engine/art/noise.h"

namespace orbit::art {
namespace {

// Backdrop sprites are 512 pixels across 24 units, about 21.3 pixels per unit. The nebula and both
// star layers take their canvas scale and their pixels_per_unit from these two values, so they
// stay the same size as each other.
constexpr int kBackdropSide = 512;
constexpr float kBackdropUnits = 24;

// `exposure` evens out the themes: warm clouds read brighter than cold ones
// at the same values and would otherwise swallow the red explosive planets.
struct NebulaLook {
  // deep and edge make the background, cloud and bright are the two ends of the cloud colour, and
  // core is added on top where the cloud is densest.
  Color deep, edge, cloud, bright, core;
  float exposure;
};
const NebulaLook kNebulae[4] = {
    {hex(0x07061C), hex(0x120C3A), hex(0x4B32B8), hex(0x3E7BFF), hex(0xE3D4FF), 0.95f},
    {hex(0x03141A), hex(0x06303A), hex(0x128C86), hex(0x2EE0A0), hex(0xD6FFE8), 0.8f},
    {hex(0x140409), hex(0x34081A), hex(0xA3163E), hex(0xFF7A3D), hex(0xFFE2B0), 0.68f},
    {hex(0x12051A), hex(0x34103F), hex(0xB42F9A), hex(0xFFB23E), hex(0xFFF1C8), 0.78f},
};

// A soft round star, tiled: drawn again across each edge it touches.
void splat_star(Canvas& c, float cx, float cy, float radius_px, Color col, float alpha,
                bool glint) {
  // Positions and sizes are in pixels. Each of the nine copies is shifted by a whole tile, so a
  // star at x = 1 with reach 6 is drawn again at x = 513 and fills the right edge too. One ring of
  // neighbours is enough while the centre lies on the canvas and the reach is shorter than a side.
  const int w = c.width(), h = c.height();
  // At three radii the plain star has fallen to exp(-14.4), so the cut cannot be seen. The spikes
  // of a glint fall more slowly and need seven.
  float reach = glint ? radius_px * 7 : radius_px * 3;
  for (int oy = -1; oy <= 1; ++oy) {
    for (int ox = -1; ox <= 1; ++ox) {
      float sx = cx + static_cast<float>(ox * w), sy = cy + static_cast<float>(oy * h);
      if (sx + reach < 0 || sy + reach < 0 || sx - reach > w || sy - reach > h) continue;
      // The end is exclusive, and the + 2 makes up for the truncating cast: a right reach of 10.7
      // gives 12, so pixels up to 11 are visited.
      int x0 = std::max(0, static_cast<int>(sx - reach)),
          x1 = std::min(w, static_cast<int>(sx + reach) + 2);
      int y0 = std::max(0, static_cast<int>(sy - reach)),
          y1 = std::min(h, static_cast<int>(sy + reach) + 2);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          float dx = static_cast<float>(x) + 0.5f - sx, dy = static_cast<float>(y) + 0.5f - sy;
          float d2 = (dx * dx + dy * dy) / (radius_px * radius_px);
          float v = std::exp(-d2 * 1.6f);
          if (glint) {
            float ax = std::fabs(dx) / radius_px, ay = std::fabs(dy) / radius_px;
            // The horizontal spike falls slowly along x and steeply across y; the next line is the
            // same with the axes swapped.
            v += 0.6f * std::exp(-ax * 0.45f - ay * ay * 3.0f) * std::exp(-ax * ax * 0.02f);
            v += 0.6f * std::exp(-ay * 0.45f - ax * ax * 3.0f) * std::exp(-ay * ay * 0.02f);
            // Along a spike about 1% of the light is left at seven radii, which would show as a
            // cut end, so the last 40% of the reach fades to zero.
            v *= 1 - smoothstep(reach * 0.6f, reach, std::sqrt(dx * dx + dy * dy));
          }
          // At the centre of a glint the disc and both spikes sum to 2.2; the cap keeps alpha as
          // the peak strength.
          c.add(x, y, col, alpha * std::min(v, 1.0f));
        }
      }
    }
  }
}

// One draw picks the tint: 60% white, 22% bluish, 18% warm.
Color star_tint(Rng& rng) {
  float t = rng.uniform();
  if (t < 0.6f) return palette::kWhite;
  if (t < 0.82f) return hex(0xCFE0FF);
  return hex(0xFFE6C2);
}

}  // namespace

Sprite make_nebula(int theme, uint64_t seed) {
  // Themes count from 1 and wrap: 1 gives entry 0, 4 gives entry 3 and 5 gives entry 0 again, so
  // no theme number can index outside the table.
  const NebulaLook& look = kNebulae[(theme - 1) & 3];
  Rng rng(seed);
  Noise noise(rng.next());
  // The grids have 257 and 65 points a side. The extra point closes the last cell, so there are
  // exactly four fine cells to each rough one.
  const int side = kBackdropSide, coarse = side / 2 + 1, rough = side / 8 + 1;
  const V2 off{rng.range(0, 40), rng.range(0, 40)};
  const V2 focus{rng.range(-0.4f, 0.4f), rng.range(-0.4f, 0.4f)};
  // Dividing by n - 1 puts the first and last points exactly at -1 and 1 on either grid, so both
  // cover the same square and can be interpolated into each other.
  auto sample_point = [&](int i, int n) { return (static_cast<float>(i) / (n - 1)) * 2 - 1; };
  // The broad fields (domain warp, cloud mass, colour mix, dust ridges) on
  // a rough grid; only the warped detail on the finer one.
  std::vector<float> broad(static_cast<size_t>(rough) * rough * 5);
  for (int j = 0; j < rough; ++j) {
    for (int i = 0; i < rough; ++i) {
      float x = sample_point(i, rough) * 1.5f + off.x, y = sample_point(j, rough) * 1.5f + off.y;
      // Five values are stored per point. f[0] and f[1] are the warp and must be filled first,
      // since f[2] and f[4] shift their sampling points by them. f[4] is a ridge: it peaks at 1
      // where its noise crosses zero.
      float* f = &broad[(static_cast<size_t>(j) * rough + i) * 5];
      f[0] = noise.fbm(x, y, 3);
      f[1] = noise.fbm(x + 5.2f, y + 1.3f, 3);
      f[2] = noise.fbm(x * 0.7f + 0.6f * f[0], y * 0.7f + 0.6f * f[1], 3);
      f[3] = noise.fbm(x * 0.5f + 31, y * 0.5f + 17, 2);
      f[4] = 1 - std::fabs(noise.fbm(x * 0.9f + f[1] + 50, y * 0.9f + f[0], 3));
    }
  }
  std::vector<float> fields(static_cast<size_t>(coarse) * coarse * 4);
  for (int j = 0; j < coarse; ++j) {
    float fy = static_cast<float>(j) * (rough - 1) / (coarse - 1);
    // Coarse row 6 maps to 1.5, halfway between rough rows 1 and 2. The last row maps to 64
    // exactly; holding rj at 63 makes ty 1 instead, so the read of row rj + 1 stays inside the
    // grid.
    int rj = std::min(static_cast<int>(fy), rough - 2);
    float ty = fy - rj;
    for (int i = 0; i < coarse; ++i) {
      float fx = static_cast<float>(i) * (rough - 1) / (coarse - 1);
      int ri = std::min(static_cast<int>(fx), rough - 2);
      float tx = fx - ri;
      float b[5];
      for (int k = 0; k < 5; ++k) {
        auto at = [&](int di, int dj) {
          return broad[((static_cast<size_t>(rj) + dj) * rough + ri + di) * 5 + k];
        };
        b[k] = mixf(mixf(at(0, 0), at(1, 0), tx), mixf(at(0, 1), at(1, 1), tx), ty);
      }
      // These must be the same coordinates as in the rough pass, or the interpolated warp would
      // belong to another place in the noise.
      float x = sample_point(i, coarse) * 1.5f + off.x, y = sample_point(j, coarse) * 1.5f + off.y;
      // Repacked as cloud mass, colour mix, warped detail and dust ridge, the order in which the
      // colour pass reads them.
      float* f = &fields[(static_cast<size_t>(j) * coarse + i) * 4];
      f[0] = b[2];
      f[1] = b[3];
      f[2] = noise.fbm(x * 1.8f + 1.6f * b[0], y * 1.8f + 1.6f * b[1], 4, 0.55f);
      f[3] = b[4];
    }
  }
  // Colour on the coarse grid too (every field is smooth at that scale),
  // then a bilinear upsample to the backdrop.
  std::vector<Color> colours(static_cast<size_t>(coarse) * coarse);
  for (int j = 0; j < coarse; ++j) {
    for (int i = 0; i < coarse; ++i) {
      const float* g = &fields[(static_cast<size_t>(j) * coarse + i) * 4];
      // Plain -1 to 1 coordinates without the noise offset, because focus is chosen in that space.
      float u = (static_cast<float>(i) / (coarse - 1)) * 2 - 1,
            v = (static_cast<float>(j) / (coarse - 1)) * 2 - 1;
      float fdx = u - focus.x, fdy = v - focus.y;
      // The pull of the focus is 1 at its centre and about 0.2 at distance 1. It raises mass, the
      // background tint and the core together, so the cloud gathers around one spot.
      float focal = std::exp(-(fdx * fdx + fdy * fdy) * 1.6f);
      float mass = smoothstep(-0.3f, 0.7f, g[0] + 0.35f * focal);
      float detail = 0.5f + 0.5f * g[2];
      float bright = mass * (0.45f + 0.55f * detail);
      Color cloud = mix(look.cloud, look.bright, smoothstep(-0.35f, 0.45f, g[1]));
      Color col = mix(look.deep, look.edge, smoothstep(0.0f, 0.5f, mass + 0.2f * focal));
      // Even a brightness of 1 mixes in just 72% of the cloud colour, so the background still
      // shows through.
      col = mix(col, cloud, clamp01(bright * 0.72f));
      float core = clamp01(bright * (0.7f + 0.5f * focal));
      // The cube confines the core colour to the densest parts: a core of 0.5 adds 0.07 of it, a
      // core of 1 adds 0.55.
      col = col + scaled(look.core, 0.55f * core * core * core);
      // Multiplied by mass so that dust darkens cloud, by up to 30%, and leaves empty background
      // alone.
      float dust = smoothstep(0.6f, 0.98f, g[3]) * mass;
      colours[static_cast<size_t>(j) * coarse + i] = scaled(col, (1 - 0.3f * dust) * look.exposure);
    }
  }
  Canvas canvas(side, side, kBackdropUnits / side);
  for (int y = 0; y < side; ++y) {
    float fy = static_cast<float>(y) * (coarse - 1) / (side - 1);
    // The same guard as in the rough grid: the last pixel lands on the last coarse point, and j
    // and i are held one short so that a + coarse + 1 stays inside colours.
    int j = std::min(static_cast<int>(fy), coarse - 2);
    float ty = fy - j;
    for (int x = 0; x < side; ++x) {
      float fx = static_cast<float>(x) * (coarse - 1) / (side - 1);
      int i = std::min(static_cast<int>(fx), coarse - 2);
      float tx = fx - i;
      size_t a = static_cast<size_t>(j) * coarse + i;
      Color col = mix(mix(colours[a], colours[a + 1], tx),
                      mix(colours[a + coarse], colours[a + coarse + 1], tx), ty);
      // Set outright, so the backdrop is opaque whatever the mixing above did to alpha.
      col.a = 1;
      canvas.over(x, y, col);
    }
  }
  // Faint stars baked in: the star layers carry the bright ones.
  for (int k = 0; k < 260; ++k) {
    float sx = rng.range(0, side), sy = rng.range(0, side);
    splat_star(canvas, sx, sy, rng.range(0.5f, 1.0f), star_tint(rng), rng.range(0.25f, 0.7f),
               false);
  }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Core light and added stars can push a channel above 1, so this runs after the last star.
      float* d = canvas.pixel(x, y);
      d[0] = std::min(d[0], 1.0f);
      d[1] = std::min(d[1], 1.0f);
      d[2] = std::min(d[2], 1.0f);
    }
  return single_frame(canvas, seed, side / kBackdropUnits, false);
}

Sprite make_stars(bool near, uint64_t seed) {
  Rng rng(seed);
  const int side = kBackdropSide;
  Canvas canvas(side, side, kBackdropUnits / side);
  // The near layer has few, larger and brighter stars, some with glints; the far layer is a dense
  // field of small ones.
  const int count = near ? 110 : 900;
  for (int k = 0; k < count; ++k) {
    float sx = rng.range(0, side), sy = rng.range(0, side);
    float size = near ? rng.range(0.9f, 2.0f) : rng.range(0.6f, 1.15f);
    float alpha = near ? rng.range(0.6f, 1.0f) : rng.range(0.35f, 0.9f);
    // The short circuit means the far layer makes no draw here. Changing that would shift every
    // later star for a given seed.
    bool glint = near && rng.uniform() < 0.22f;
    splat_star(canvas, sx, sy, glint ? size * 1.2f : size, star_tint(rng), alpha, glint);
  }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float* d = canvas.pixel(x, y);
      // Overlapping stars add up, so colour is held to the pixel's own alpha in d[3].
      for (int k = 0; k < 3; ++k) d[k] = std::min(d[k], d[3]);
    }
  return single_frame(canvas, seed, side / kBackdropUnits, false);
}

Sprite make_asteroid(uint64_t seed) {
  Rng rng(seed);
  Noise noise(rng.next());
  const float ppu = 48, extent = 1.3f;
  // 2 * 1.3 * 48 is 124.8, rounded up to 125 pixels so the whole extent fits.
  const int side = static_cast<int>(std::ceil(2 * extent * ppu));
  Canvas canvas(side, side, 1 / ppu);
  const float px = canvas.px();
  const V3 light = normalize({-0.5f, 0.55f, 0.65f});
  const Color rock[4] = {hex(0x2A2330), hex(0x51464F), hex(0x85756F), hex(0xBBA890)};
  const float lumpiness = rng.range(0.12f, 0.2f), ox = rng.range(0, 30), oy = rng.range(0, 30);
  struct Pit {
    V2 c;
    float r;
  };
  Pit pits[5];
  for (Pit& pt : pits)
    pt = {{rng.range(-0.6f, 0.6f), rng.range(-0.6f, 0.6f)}, rng.range(0.1f, 0.24f)};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      V2 p = canvas.at(x, y);
      float d = length(p);
      if (d > extent) continue;
      // The centre has no direction, and dividing by its zero length would spoil the pixel. Any
      // unit vector will do there, as the outline is far away.
      V2 dir = d > 1e-5f ? p * (1 / d) : V2{1, 0};
      // The outline depends on direction alone and is sampled around a circle, so it closes
      // without a seam. With lumpiness 0.2, a noise value of 0 gives a radius of 0.92 and a value
      // of 1 gives 1.12.
      float edge =
          1 + lumpiness * noise.fbm(dir.x * 1.3f + ox, dir.y * 1.3f + oy, 3) - lumpiness * 0.4f;
      float sd = d - edge;
      float cover = coverage(sd, px);
      // Ink reaches 0.06 further than the rock and goes down first; the rock then covers all but
      // that border. It has to come before the skip below, since the border lies outside the body.
      canvas.over(x, y, palette::kInk, coverage(sd - 0.06f, px) * 0.85f);
      if (cover <= 0) continue;
      // Dividing by the local edge turns the lumpy shape into a unit disc, so z and the pits
      // follow the outline. Blended edge pixels can fall just outside it, hence the max before the
      // root.
      V2 q = p * (1 / edge);
      float z = std::sqrt(std::max(0.0f, 1 - dot(q, q)));
      float h = noise.fbm(q.x * 2.5f + ox, q.y * 2.5f + oy, z * 2.5f, 4);
      V3 n = normalize({q.x + 0.25f * h, q.y - 0.25f * h, z + 0.2f});
      float tone = 1;
      for (const Pit& pt : pits) {
        float u = length(q - pt.c) / pt.r;
        // A pit is 22% darker at its centre and back to full tone at u = 1, where the next line
        // adds an 18% bright rim.
        if (u < 1) tone *= 0.78f + 0.22f * u * u;
        tone *= 1 + 0.18f * std::exp(-(u - 1) * (u - 1) / 0.02f);
      }
      // The 0.25 lifts the shadow side, and the 0.35 below is the floor: a surface edge-on to the
      // light gets 0.35 + 0.8 * 0.25 = 0.55, one facing away gets 0.35.
      float lambert = clamp01(dot(n, light) * 0.85f + 0.25f);
      Color col = scaled(ramp(rock, 4, 0.45f + 0.4f * h), tone * (0.35f + 0.8f * lambert));
      col = mix(col, hex(0x8C7AA8), 0.25f * (1 - z) * (1 - z));
      col.r = clamp01(col.r);
      col.g = clamp01(col.g);
      col.b = clamp01(col.b);
      canvas.over(x, y, col, cover);
    }
  }
  return single_frame(canvas, seed, ppu, true);
}

Sprite make_black_hole(uint64_t seed) {
  Rng rng(seed);
  Noise noise(rng.next());
  const float ppu = 52, extent = 2.3f;
  const int side = static_cast<int>(std::ceil(2 * extent * ppu));
  Canvas canvas(side, side, 1 / ppu);
  const float px = canvas.px();
  const Color disc[5] = {hex(0xFFF3D6), hex(0xFFB55A), hex(0xE8466A), hex(0x7B3FE0), hex(0x24124F)};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      V2 p = canvas.at(x, y);
      float r = length(p);
      if (r > extent) continue;
      float a = std::atan2(p.y, p.x);
      // Spiral coordinate: arms wind inwards; sampled on a circle in 3D
      // noise so the swirl has no seam at the angle wrap.
      float s = a + 2.2f * std::log(std::max(r, 0.05f));
      // Lines of equal s are logarithmic spirals. Feeding noise with the cosine and sine instead
      // of s itself hides the jump of atan2 from pi to -pi.
      float cs = std::cos(s), sn = std::sin(s);
      float n1 = noise.fbm(cs * 1.6f, sn * 1.6f, r * 1.8f, 3);
      // The double-angle formulas give the cosine and sine of 2s without further trig calls, so
      // this finer layer also closes on itself.
      float n2 = noise.at((cs * cs - sn * sn) * 2.5f + 9, 2 * cs * sn * 2.5f, r * 4.0f);
      // The disc runs from t = 0 at the hole's edge, r = 1, to t = 1 at r = 2.2, just inside the
      // 2.3 extent. The falloff reaches zero there, so the image edge does not cut it.
      float t = clamp01((r - 1.0f) / 1.2f);
      float fall = (1 - t) * std::sqrt(1 - t) * smoothstep(0.98f, 1.08f, r);
      float arms = smoothstep(-0.35f, 0.55f, n1 + 0.35f * n2);
      float density = (0.25f + 0.75f * arms) * fall;
      // Gaps between arms are pushed up to 0.2 further along the ramp, so they look cooler than
      // the arms beside them. The sum cannot pass 1.
      Color col = ramp(disc, 5, t * 0.8f + 0.2f * (1 - arms));
      canvas.over(x, y, col, clamp01(density * 1.1f));
      // Outer haze, photon ring, the core.
      float haze = 1 - clamp01((r - 1) / 1.3f), ring_d = (r - 1.06f) / 0.035f;
      // The haze ends at r = 2.3, exactly the extent.
      canvas.over(x, y, hex(0x6B4FE0), 0.22f * haze * haze * smoothstep(0.95f, 1.1f, r));
      float ring = std::exp(-ring_d * ring_d);
      canvas.add(x, y, hex(0xFFE9C4), 0.9f * ring);
      // Drawn last so that the black core hides any disc, haze or ring light that falls inside r =
      // 1.
      canvas.over(x, y, hex(0x020105), coverage(r - 1, px));
    }
  }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float* d = canvas.pixel(x, y);
      for (int k = 0; k < 3; ++k) d[k] = std::min(d[k], d[3]);
    }
  return single_frame(canvas, seed, ppu, true);
}

Sprite make_explosion(uint64_t seed) {
  Rng rng(seed);
  Noise noise(rng.next());
  const int frames = 10, side = 160;
  // Here the frame size is fixed and the scale follows from it: 160 pixels over 5.2 units is about
  // 30.8 per unit.
  const float extent = 2.6f, ppu = side / (2 * extent);
  const Color heat[5] = {hex(0x2C2230), hex(0x9C2A1E), hex(0xFF6A1F), hex(0xFFD36B), hex(0xFFFBEA)};
  struct Spark {
    float angle, speed, size;
  };
  // One set of sparks serves all frames, so each keeps its direction throughout. Braced values are
  // evaluated left to right, which fixes the order of the draws.
  std::vector<Spark> sparks;
  for (int i = 0; i < 14; ++i)
    sparks.push_back({rng.range(0, 6.2831853f), rng.range(1.6f, 2.5f), rng.range(0.05f, 0.09f)});
  // The fireball's noise lives in its own scale (the pattern grows with it,
  // so the frames read as one cloud expanding, not as flicker), drifting a
  // little: one table in that space serves every frame.
  const float u0 = -2.2f, v0 = -2.2f, step = 0.03f;
  // The halo ends at 1.7 radii, which is 1.7 * 1.3 = 2.21 in noise space, about the span of v. The
  // extra columns in u make room for the sideways drift.
  const int tw = 170, th = 148;
  std::vector<float> table(static_cast<size_t>(tw) * th);
  for (int j = 0; j < th; ++j)
    for (int i = 0; i < tw; ++i)
      table[static_cast<size_t>(j) * tw + i] = noise.fbm(u0 + i * step, v0 + j * step, 3);
  auto cloud = [&](float u, float v) {
    // Points outside the table take its edge value. The limit of tw - 1.001 keeps i at 168 or
    // less, so the neighbour at i + 1 exists; the same holds for rows.
    float fx = std::clamp((u - u0) / step, 0.0f, tw - 1.001f);
    float fy = std::clamp((v - v0) / step, 0.0f, th - 1.001f);
    int i = static_cast<int>(fx), j = static_cast<int>(fy);
    float tx = fx - i, ty = fy - j;
    const float* r0 = &table[static_cast<size_t>(j) * tw + i];
    const float* r1 = r0 + tw;
    return mixf(mixf(r0[0], r0[1], tx), mixf(r1[0], r1[1], tx), ty);
  };
  Sprite sprite;
  sprite.pixels_per_unit = ppu;
  sprite.round = true;
  for (int f = 0; f < frames; ++f) {
    // Runs from exactly 0 in the first frame to exactly 1 in the last.
    const float t = static_cast<float>(f) / (frames - 1);
    // Fast at first, then slowing: a third of the way through, grow is already 0.70 and the radius
    // 1.7 of its final 2.2.
    const float grow = 1 - std::pow(1 - t, 3.0f);
    const float radius = 0.5f + 1.7f * grow;
    const float hot = std::pow(1 - t, 1.3f);
    const float fade = 1 - smoothstep(0.45f, 1.0f, t) * 0.9f;
    // The shock reaches its full 2.5 at t = 0.625, the moment shock_a reaches zero, so it is never
    // seen standing still.
    const float shock_r = 0.4f + 2.1f * std::min(1.0f, t * 1.6f);
    const float shock_a = 1 - clamp01(t * 1.6f);
    Canvas canvas(side, side, 1 / ppu);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        V2 p = canvas.at(x, y);
        float d = length(p);
        // Nothing of this frame reaches past the fireball's halo or the shock.
        if (d > std::min(extent, std::max(radius * 1.7f, shock_a > 0 ? shock_r + 0.25f : 0.0f)))
          continue;
        float n = cloud(p.x * 1.3f / radius + t * 0.8f, p.y * 1.3f / radius);
        // The edges are given in falling order: with no noise, density is full inside 0.45 radius
        // and zero at radius. A noise value of 0.5 pulls the outer edge in to 0.84 radius, and
        // -0.5 pushes it out to 1.16.
        float dens = smoothstep(radius, radius * 0.45f, d + 0.32f * radius * n);
        // The factor 1.25 keeps the dense centre at the hot end of the ramp for the first frames;
        // as hot falls to zero, everything slides to the smoke colour.
        float h = clamp01(dens * hot * 1.25f + 0.15f * n * hot);
        Color col = ramp(heat, 5, h);
        float halo = 1 - clamp01(d / std::min(extent, radius * 1.7f));
        canvas.over(x, y, hex(0xFF5A2A), 0.3f * hot * halo * halo);
        canvas.over(x, y, col, dens * fade * (0.55f + 0.45f * (1 - t)));
        float sd = (d - shock_r) / 0.07f;
        float shock = std::exp(-sd * sd) * shock_a;
        // The last 0.2 before the extent fades out, so a wide shock is not cut by the frame.
        canvas.add(x, y, hex(0xFFE9C4), 0.7f * shock * smoothstep(extent, extent - 0.2f, d));
      }
    }
    for (const Spark& s : sparks) {
      // t is the same for every spark, so this ends them all from frame 7 (t = 0.78) on. It also
      // keeps size above zero for the division below.
      if (t > 0.75f) break;
      V2 c{std::cos(s.angle) * s.speed * grow, std::sin(s.angle) * s.speed * grow};
      float size = s.size * (1 - t);
      // At three sizes from its centre a spark is down to exp(-9), so the box loses nothing
      // visible and saves scanning the whole frame.
      PixelBox b = pixel_box(canvas, c, size * 3, size * 3);
      for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
          float dd = length(canvas.at(x, y) - c) / size;
          canvas.add(x, y, hex(0xFFE08A), std::exp(-dd * dd) * (1 - t));
        }
    }
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        float* d = canvas.pixel(x, y);
        // Must come before to_image, which takes the finished frame.
        for (int k = 0; k < 3; ++k) d[k] = std::min(d[k], d[3]);
      }
    sprite.frames.push_back(canvas.to_image(seed));
  }
  return sprite;
}

Sprite make_particle(bool spark, uint64_t seed) {
  const int side = 32;
  // 32 pixels over 2 units, so the shape fills -1 to 1. The seed has no part in drawing it and is
  // just passed on.
  Canvas canvas(side, side, 2.0f / side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      V2 p = canvas.at(x, y);
      float d = length(p);
      float v;
      if (spark) {
        // A round core plus two thin arms: each arm decays slowly along its axis (5) and very
        // sharply across it (260).
        float ax = std::fabs(p.x), ay = std::fabs(p.y);
        v = std::exp(-d * d * 40) + 0.9f * std::exp(-ax * 5 - ay * ay * 260) +
            0.9f * std::exp(-ay * 5 - ax * ax * 260);
      } else {
        v = std::exp(-d * d * 5.5f);
      }
      // The glow and the arms still have a trace of light at d = 1, so they are faded to zero
      // there to avoid a visible square or cut tip.
      v *= 1 - smoothstep(0.8f, 1.0f, d);
      canvas.over(x, y, palette::kWhite, clamp01(v));
    }
  return single_frame(canvas, seed, side, true);
}

Sprite make_alarm_light(uint64_t seed) {
  const float ppu = 48, extent = 2.5f;
  const int side = static_cast<int>(2 * extent * ppu);
  Canvas canvas(side, side, 1 / ppu);
  const float px = canvas.px();
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      V2 p = canvas.at(x, y);
      float d = length(p);
      // The glow starts to fall at 0.6, under the lamp, and is zero at the extent, so it meets the
      // image edge without a step.
      float g = 1 - clamp01((d - 0.6f) / (extent - 0.6f));
      canvas.over(x, y, hex(0xFF2436), 0.75f * g * g * g);
      float lamp = d - 1;
      canvas.over(x, y, hex(0x5A0A14), coverage(lamp, px));
      // The lens is 0.14 smaller than the dark disc beneath it, which leaves that disc showing as
      // a rim.
      float inner = d - 0.86f;
      // Height of a dome over the lens, 1 in the middle and 0 at its edge, used to blend from
      // bright to dark red.
      float z = std::sqrt(std::max(0.0f, 1 - (d / 0.86f) * (d / 0.86f)));
      canvas.over(x, y, mix(hex(0xC8102A), hex(0xFF6A6A), z), coverage(inner, px));
      float spot = sd_circle(p - V2{-0.28f, 0.3f}, 0.22f);
      canvas.over(x, y, with_alpha(palette::kWhite, 0.75f), smoothstep(0.12f, -0.1f, spot));
    }
  return single_frame(canvas, seed, ppu, true);
}

Sprite make_rocket(uint64_t seed) {
  const float ppu = 64;
  const int w = 96, h = 224;
  Sprite sprite;
  sprite.pixels_per_unit = ppu;
  for (int frame = 0; frame < 2; ++frame) {
    Canvas canvas(w, h, 1 / ppu);
    const float px = canvas.px();
    // The flame length is the one difference between the two frames; alternating them makes it
    // flicker.
    const float flame_len = frame == 0 ? 0.42f : 0.52f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        V2 p = canvas.at(x, y);
        // Flame first, behind the nozzle.
        V2 fq = p - V2{0, -1.1f - flame_len * 0.55f};
        // An ellipse distance scaled by the half-width: right at the sides, too small towards the
        // tips. The fuselage below uses the same form, so its 0.05 ink border grows to about 0.15
        // at the nose, ending near y = 1.72 on a canvas that stops at 1.75.
        float flame = (length({fq.x / 0.22f, fq.y / flame_len}) - 1) * 0.22f;
        // Rises from 0 at the canvas bottom, y = -1.75, to 1 at y = -0.85, so the flame is gold at
        // the nozzle and crimson at its tail.
        float heat = clamp01((p.y + 1.75f) / (0.9f));
        canvas.over(x, y, with_alpha(palette::kOrange, 0.4f), smoothstep(0.2f, -0.05f, flame));
        canvas.over(x, y, mix(palette::kCrimson, palette::kGold, heat), coverage(flame, px));
        canvas.over(x, y, palette::kCream, coverage(flame + 0.1f, px) * heat);
        // Fins, nozzle, fuselage, nose, window; each with the ink outline.
        const V2 fin_l[4] = {{-0.3f, -0.2f}, {-0.7f, -0.8f}, {-0.68f, -1.02f}, {-0.28f, -0.78f}};
        // The left fin mirrored, with its points listed in reverse so that both outlines run the
        // same way round.
        const V2 fin_r[4] = {{0.3f, -0.2f}, {0.28f, -0.78f}, {0.68f, -1.02f}, {0.7f, -0.8f}};
        // Subtracting 0.03 grows the fins by that much and rounds their corners.
        float fins = std::min(sd_polygon(p, fin_l, 4), sd_polygon(p, fin_r, 4)) - 0.03f;
        float nozzle = sd_round_box(p - V2{0, -0.98f}, {0.2f, 0.1f}, 0.04f);
        V2 bq = p - V2{0, 0.25f};
        float body = (length({bq.x / 0.43f, bq.y / 1.32f}) - 1) * 0.43f;
        // The minimum joins the parts into one silhouette, so ink surrounds the whole rocket and
        // does not draw lines where the parts meet.
        float all = std::min({fins, nozzle, body});
        canvas.over(x, y, palette::kInk, coverage(all - 0.05f, px));
        canvas.over(x, y, palette::kCrimson, coverage(fins, px));
        canvas.over(x, y, hex(0x8C86A8), coverage(nozzle, px));
        // Light from the left: the shade is capped at 1 on the left side, 0.75 in the middle and
        // 0.47 at the right.
        float shade = clamp01(0.75f + 0.35f * (-bq.x / 0.43f) * 0.8f);
        canvas.over(x, y, scaled(palette::kCream, shade), coverage(body, px));
        // The maximum keeps what lies both in the fuselage and above a curved line, which sits at
        // y = 1.0 in the middle and drops to 0.95 at x = 0.26. The band below is cut from the
        // fuselage in the same way.
        float nose = std::max(body, 0.95f - p.y + 0.05f * std::cos(p.x * 6));
        canvas.over(x, y, palette::kCrimson, coverage(nose, px));
        float band = std::max(body, std::fabs(p.y + 0.45f) - 0.06f);
        canvas.over(x, y, palette::kOrange, coverage(band, px));
        float window = sd_circle(p - V2{0, 0.38f}, 0.2f);
        // The frame is a disc 0.05 wider than the glass, which is painted over it next.
        canvas.over(x, y, hex(0x8C86A8), coverage(window - 0.05f, px));
        canvas.over(x, y, mix(hex(0x1B4F8A), palette::kCyan, clamp01(p.y - 0.25f) * 2),
                    coverage(window, px));
        float glint = sd_circle(p - V2{-0.07f, 0.45f}, 0.05f);
        canvas.over(x, y, palette::kWhite, coverage(glint, px) * 0.85f);
      }
    sprite.frames.push_back(canvas.to_image(seed));
  }
  return sprite;
}

}  // namespace orbit::art
