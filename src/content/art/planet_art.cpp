// Planets: spheres textured with 3D noise sampled on the visible hemisphere
// (no seams, no stretching at the limb), craters with a bump-shaded bowl and
// rim, a rim of atmosphere and a glow.
//
// Planets spin about the view axis in play, so the body shading is symmetric
// about the centre (limb darkening, a fresnel rim) instead of a fixed light
// that would visibly turn with the planet; planet_shade gives a fixed light
// as a separate, non-spinning overlay.
#include <cmath>
#include <vector>

#include "content/art/palette.h"
#include "content/art/recipes.h"
#include "engine/art/noise.h"

namespace orbit::art {
namespace {

struct Crater {
  V3 centre;
  float radius;  // chord length on the unit sphere
  float depth;
};

struct Look {
  Color ground[4];    // terrain ramp, low to high
  Color atmosphere;   // rim and glow
  float glow = 0.5f;  // glow alpha at the surface
  float glow_width = 0.24f;
  float detail = 2.4f;  // noise frequency
  int craters = 6;
  bool bands = false;
};

const Look kPlainLooks[] = {
    {{hex(0x2E1D4A), hex(0x5E3A78), hex(0xA9679A), hex(0xF0B9CC)}, hex(0xC79BFF)},
    {{hex(0x4A2F26), hex(0x8E5E3A), hex(0xD49A5E), hex(0xF6DCA6)}, hex(0xFFC98A)},
    {{hex(0x17324A), hex(0x246A6A), hex(0x4FB08C), hex(0xC4EDB4)}, hex(0x7FFFD4)},
    {{hex(0x242C4A), hex(0x46527A), hex(0x8790B8), hex(0xD9DDF2)}, hex(0xA6B8FF)},
    {{hex(0x421A36), hex(0x873651), hex(0xDB6F69), hex(0xFFD1A6)}, hex(0xFF9E8A)},
};
const Look kExplosiveLook = {{hex(0x140A0E), hex(0x261215), hex(0x3E1D1C), hex(0x5E2E24)},
                             hex(0xFF5A2A),
                             0.75f,
                             0.34f,
                             2.0f,
                             4,
                             false};
const Look kMovingLook = {{hex(0x163563), hex(0x3372B0), hex(0x86C6EE), hex(0xEAF9FF)},
                          hex(0x7FE7FF),
                          0.6f,
                          0.24f,
                          1.8f,
                          3,
                          false};

const Color kLava[] = {hex(0xB3200F), hex(0xFF6A1F), hex(0xFFB347), hex(0xFFF0A8)};

float body_radius_px(PlanetSize size) {
  switch (size) {
    case PlanetSize::small:
      return 60;
    case PlanetSize::medium:
      return 88;
    default:
      return 122;
  }
}

std::vector<Crater> place_craters(Rng& rng, int count, float scale) {
  std::vector<Crater> out;
  for (int i = 0; i < count; ++i) {
    // Uniform on the sphere, kept on the visible side and away from the limb.
    float z = rng.range(0.25f, 1.0f), a = rng.range(0, 6.2831853f);
    float r = std::sqrt(1 - z * z);
    float size = scale * (i < 2 ? rng.range(0.22f, 0.34f) : rng.range(0.08f, 0.2f));
    out.push_back({{r * std::cos(a), r * std::sin(a), z}, size, rng.range(0.5f, 1.0f)});
  }
  return out;
}

}  // namespace

Sprite make_planet(PlanetSize size, PlanetKind kind, uint64_t seed) {
  Rng rng(seed);
  Noise noise(rng.next());
  Look look = kind == PlanetKind::explosive ? kExplosiveLook
              : kind == PlanetKind::moving  ? kMovingLook
                                            : kPlainLooks[rng.below(5)];
  if (kind == PlanetKind::plain) {
    if (size == PlanetSize::small) {
      look.craters = 9;
      look.detail = 3.0f;
    } else if (size == PlanetSize::big) {
      look.craters = 0;
      look.bands = true;
    }
  }
  const float radius_px = body_radius_px(size);
  const float ring_radius = 1.3f;
  const float extent =
      kind == PlanetKind::moving ? ring_radius + 0.14f : 1 + look.glow_width + 0.04f;
  const int side = static_cast<int>(std::ceil(2 * extent * radius_px));
  Canvas canvas(side, side, 1.0f / radius_px);
  const float px = canvas.px();

  std::vector<Crater> craters =
      place_craters(rng, look.craters, size == PlanetSize::small ? 1.2f : 1.0f);
  const V3 offset{rng.range(0, 50), rng.range(0, 50), rng.range(0, 50)};
  const V3 crater_light = normalize({-0.45f, 0.55f, 0.7f});
  // Octaves finer than about two pixels would only add aliasing (and cost).
  const int octaves = size == PlanetSize::small ? 3 : 4;
  const bool speckle = size != PlanetSize::small;
  const float band_phase = rng.range(0, 6.28f);

  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      V2 p = canvas.at(x, y);
      float d = length(p);
      // Glow behind the body, fading to nothing before the image edge.
      if (d > 1 - px) {
        float g = 1 - clamp01((d - 1) / look.glow_width);
        canvas.over(x, y, look.atmosphere, look.glow * g * g * g);
      }
      float cover = coverage(d - 1, px);
      if (cover <= 0) continue;
      float z = std::sqrt(std::max(0.0f, 1 - d * d));
      V3 n{p.x, p.y, z};
      V3 s = n * look.detail + offset;
      float h = noise.fbm(s.x, s.y, s.z, octaves);
      float t;
      if (look.bands) {
        float warp = noise.fbm(n.x * 1.3f + 7, n.y * 1.3f, n.z * 1.3f, 2);
        // Bands of two widths, bent by the warp, over the terrain noise.
        t = 0.5f + 0.24f * std::sin(n.y * 7.0f + warp * 2.6f + band_phase) +
            0.14f * std::sin(n.y * 19.0f + warp * 4.0f) + 0.2f * h;
      } else {
        t = 0.5f + 0.62f * h;
      }
      Color base = ramp(look.ground, 4, t);
      // Fine speckle so flat areas do not look airbrushed.
      if (speckle) base = scaled(base, 0.94f + 0.08f * noise.at(s.x * 9, s.y * 9, s.z * 9));

      // Craters: darker floor, bright rim, bowl walls bump-shaded.
      V3 normal = n;
      float crater_tone = 1;
      for (const Crater& c : craters) {
        V3 dv = n - c.centre;
        float dist = std::sqrt(dot(dv, dv));
        float u = dist / c.radius;
        if (u > 1.5f) continue;
        float slope;
        if (u < 1) {
          crater_tone *= 1 - 0.18f * c.depth * (1 - u * u);
          slope = 2 * u * c.depth * 0.5f;
        } else {
          float k = (u - 1) / 0.25f;
          slope = -c.depth * k * std::exp(-k * k) * 0.9f;
        }
        crater_tone *= 1 + 0.22f * c.depth * std::exp(-((u - 1) * (u - 1)) / 0.012f);
        if (dist > 1e-5f) normal = normal - dv * (0.35f * slope / dist);
      }
      normal = normalize(normal);
      float bump = dot(normal, crater_light) - dot(n, crater_light);
      Color col = scaled(base, crater_tone * (1 + 0.55f * bump));

      // Symmetric shading: limb darkening and an atmospheric rim.
      float limb = 0.42f + 0.58f * std::sqrt(z);
      col = scaled(col, limb);
      float w = 1 - z, fresnel = w * w * w;
      col = mix(col, look.atmosphere, 0.6f * fresnel);

      if (kind == PlanetKind::explosive) {
        // Lava: thin ridges of noise glowing through the crust, plus a
        // wider dull-red halo around them.
        float r1 = 1 - std::fabs(noise.at(s.x * 1.6f + 3, s.y * 1.6f, s.z * 1.6f));
        float r2 = 1 - std::fabs(noise.at(s.x * 3.4f, s.y * 3.4f + 5, s.z * 3.4f));
        float crack = std::max(smoothstep(0.9f, 0.985f, r1), 0.7f * smoothstep(0.92f, 0.99f, r2));
        float halo = smoothstep(0.72f, 0.97f, r1);
        Color lava = ramp(kLava, 4, 0.35f + 0.65f * crack);
        col = col + scaled(hex(0xFF3A12), 0.22f * halo);
        col = mix(col, lava, crack);
        col = col + scaled(hex(0xFF4A1A), 0.35f * fresnel);
      } else if (kind == PlanetKind::moving) {
        // Ice: a sheen of facets from quantised noise, a cold highlight.
        float facet = std::floor((h * 0.5f + 0.5f) * 6) / 6;
        col = col + scaled(hex(0xBFEFFF), 0.12f * facet);
      }
      col.r = clamp01(col.r);
      col.g = clamp01(col.g);
      col.b = clamp01(col.b);
      canvas.over(x, y, col, cover);
    }
  }

  if (kind == PlanetKind::moving) {
    // A face-on orbit ring of chevrons, so the planet reads as "going
    // somewhere" at any spin angle.
    const int chevrons = 8;
    const Color ring = hex(0xBFF4FF);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        V2 p = canvas.at(x, y);
        float d = length(p);
        if (d < ring_radius - 0.12f || d > ring_radius + 0.12f) continue;
        float line = coverage(std::fabs(d - ring_radius) - 0.012f, px) * 0.45f;
        float best = 1e9f;
        for (int i = 0; i < chevrons; ++i) {
          float a = 6.2831853f * static_cast<float>(i) / chevrons;
          V2 radial{std::cos(a), std::sin(a)}, tangent{-radial.y, radial.x};
          V2 q = p - radial * ring_radius;
          V2 local{dot(q, tangent), dot(q, radial)};
          float dd = std::min(sd_segment(local, {-0.06f, 0.075f}, {0.02f, 0}),
                              sd_segment(local, {-0.06f, -0.075f}, {0.02f, 0}));
          best = std::min(best, dd - 0.022f);
        }
        float chev = coverage(best, px);
        canvas.over(x, y, with_alpha(look.atmosphere, 0.5f),
                    smoothstep(0.12f, 0.0f, std::fabs(d - ring_radius)) * 0.35f);
        canvas.over(x, y, ring, std::max(line, chev * 0.95f));
      }
    }
  }
  return single_frame(canvas, seed, radius_px, true);
}

Sprite make_planet_shade(uint64_t seed) {
  const float radius_px = 128;
  const int side = 2 * static_cast<int>(radius_px) + 4;
  Canvas canvas(side, side, 1.0f / radius_px);
  const V3 light = normalize({-0.55f, 0.6f, 0.58f});
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      V2 p = canvas.at(x, y);
      float d = length(p);
      float cover = coverage(d - 1, canvas.px());
      if (cover <= 0) continue;
      V3 n{p.x, p.y, std::sqrt(std::max(0.0f, 1 - d * d))};
      float lambert = dot(n, light);
      float shadow = smoothstep(0.35f, -0.45f, lambert);
      float light_spot = smoothstep(0.75f, 1.0f, lambert);
      canvas.over(x, y, with_alpha(palette::kSpaceDeep, 0.78f * shadow), cover);
      canvas.add(x, y, with_alpha(palette::kWhite, 1), 0.16f * light_spot * cover);
    }
  }
  return single_frame(canvas, seed, radius_px, true);
}

}  // namespace orbit::art
