// The title logo, drawn as shapes (rounded stroke letters; the O of HOP is a
// ringed planet), and the house advertisement composed from other sprites.
//
// Letters are strokes (segments and arcs) at a fixed half-width, so they get
// an even outline and extrusion from one distance; each letter keeps a
// bounding box, so a pixel only measures the letters near it.
#include <cmath>
#include <vector>

#include "content/art/palette.h"
#include "content/art/recipes.h"

namespace orbit::art {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStroke = 0.13f;  // half-width, in cap heights

struct Stroke {
  bool is_arc;
  V2 a, b;  // segment ends, or the arc's centre in a
  Arc arc;
};

struct Letter {
  std::vector<Stroke> strokes;
  float width;
  bool ring = false;  // the O: a stadium ring instead of strokes
};

Stroke seg(V2 a, V2 b) {
  return {false, a, b, Arc(1, 0, 1)};
}
Stroke arc(V2 c, float r, float a0, float a1) {
  return {true, c, {}, Arc(r, a0, a1)};
}

Letter letter(char ch) {
  switch (ch) {
    case 'O':
      return {{}, 0.76f, true};
    case 'R':
      return {{seg({0, 0}, {0, 1}), seg({0, 1}, {0.28f, 1}),
               arc({0.28f, 0.75f}, 0.25f, -kPi / 2, kPi / 2), seg({0.28f, 0.5f}, {0, 0.5f}),
               seg({0.24f, 0.5f}, {0.58f, 0})},
              0.58f};
    case 'B':
      return {{seg({0, 0}, {0, 1}), seg({0, 1}, {0.26f, 1}),
               arc({0.26f, 0.765f}, 0.235f, -kPi / 2, kPi / 2), seg({0, 0.53f}, {0.3f, 0.53f}),
               arc({0.3f, 0.265f}, 0.265f, -kPi / 2, kPi / 2), seg({0, 0}, {0.3f, 0})},
              0.57f};
    case 'I':
      return {{seg({0, 0}, {0, 1})}, 0};
    case 'T':
      return {{seg({0, 1}, {0.64f, 1}), seg({0.32f, 0}, {0.32f, 1})}, 0.64f};
    case 'H':
      return {{seg({0, 0}, {0, 1}), seg({0.58f, 0}, {0.58f, 1}), seg({0, 0.5f}, {0.58f, 0.5f})},
              0.58f};
    case 'P':
      return {{seg({0, 0}, {0, 1}), seg({0, 1}, {0.28f, 1}),
               arc({0.28f, 0.74f}, 0.26f, -kPi / 2, kPi / 2), seg({0.28f, 0.48f}, {0, 0.48f})},
              0.54f};
    default:
      return {{}, 0.5f};
  }
}

float sd_letter(const Letter& l, V2 p) {
  if (l.ring) return std::fabs(sd_round_box(p - V2{0.38f, 0.5f}, {0.38f, 0.5f}, 0.38f));
  float d = 1e9f;
  for (const Stroke& s : l.strokes)
    d = std::min(d, s.is_arc ? sd_arc(p - s.a, s.arc) : sd_segment(p, s.a, s.b));
  return d;
}

struct Placed {
  Letter l;
  V2 origin;  // baseline-left, in cap heights
};

// Whether the box that holds the letter's stroke centrelines lies within
// `limit` of q: if not, no stroke of the letter can be nearer than that.
inline bool box_within(const Placed& pl, V2 q, float limit) {
  float dx = q.x < 0 ? -q.x : (q.x > pl.l.width ? q.x - pl.l.width : 0);
  if (dx >= limit) return false;
  float dy = q.y < 0 ? -q.y : (q.y > 1 ? q.y - 1 : 0);
  return dx * dx + dy * dy < limit * limit;
}

// Past this distance from a stroke's centreline the glow has faded out.
constexpr float kReach = kStroke + 0.37f;

// The ringed planet that stands in for the O of HOP.
struct Emblem {
  V2 centre;
  float radius;
};

}  // namespace

Sprite make_logo(uint64_t seed) {
  const int w = 768, h = 448;
  const float cap = 124;  // pixels per cap height
  Canvas c(w, h, 1 / cap);
  const float px = c.px();
  std::vector<Placed> placed;
  auto row = [&](const char* text, float baseline) {
    float width = 0;
    for (const char* t = text; *t; ++t) width += (*t == '_' ? 1.0f : letter(*t).width) + 0.42f;
    width -= 0.42f;
    float x = -width / 2;
    for (const char* t = text; *t; ++t) {
      float lw = *t == '_' ? 1.0f : letter(*t).width;
      if (*t != '_') placed.push_back({letter(*t), {x, baseline}});
      x += lw + 0.42f;
    }
    return -width / 2;
  };
  row("ORBIT", 0.22f);
  float hop_left = row("H_P", -1.22f);
  const Emblem planet{{hop_left + 0.58f + 0.42f + 0.5f, -0.72f}, 0.5f};
  const V3 light = normalize({-0.5f, 0.6f, 0.62f});
  const float tilt = -0.35f, tilt_cos = std::cos(tilt), tilt_sin = std::sin(tilt);

  const Color face_top = hex(0xFFF2B8), face_bottom = hex(0xFF9A3D), extrude = hex(0x9E2A4A);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      V2 p = c.at(x, y);
      const V2 drop{0, 0.085f};
      float d = 1e9f, ds = 1e9f, local_y = 0;
      for (const Placed& pl : placed) {
        V2 q = p - pl.origin;
        if (!box_within(pl, q, std::min(d, kReach))) continue;
        float dl = sd_letter(pl.l, q);
        if (dl < d) {
          d = dl;
          local_y = q.y;
        }
      }
      V2 e = p - planet.centre;
      // Past the glow of every letter and of the emblem nothing is drawn.
      bool near_emblem = dot(e, e) < 1.3f * 1.3f;
      if (d >= kReach && !near_emblem) continue;
      // The drop shadow is the letters moved down; it lies within `drop`
      // of them, so only letters near the pixel can cast it.
      for (const Placed& pl : placed) {
        V2 q = p - pl.origin + drop;
        if (!box_within(pl, q, std::min(ds, kReach))) continue;
        ds = std::min(ds, sd_letter(pl.l, q));
      }
      // The emblem planet with its ring joins the same outline and glow.
      V2 rq{tilt_cos * e.x + tilt_sin * e.y, -tilt_sin * e.x + tilt_cos * e.y};
      float ring = near_emblem
                       ? std::fabs((length({rq.x / 0.86f, rq.y / 0.24f}) - 1) * 0.24f) - 0.04f
                       : 1e9f;
      float body = near_emblem ? sd_circle(e, planet.radius) : 1e9f;
      float emblem = std::min(body, ring);
      float letters = d - kStroke, shadow = ds - kStroke;
      float all = std::min({letters, shadow, emblem});
      float glow = 1 - clamp01((all - 0.06f) / 0.3f);
      c.over(x, y, with_alpha(palette::kViolet, 0.55f), glow * glow);
      // Outside the outline only the glow shows.
      if (all - 0.065f > px) continue;
      c.over(x, y, palette::kInk, coverage(all - 0.065f, px));
      c.over(x, y, extrude, coverage(shadow, px));
      float t = clamp01(local_y);
      Color face = mix(face_bottom, face_top, smoothstep(0.05f, 0.95f, t));
      c.over(x, y, face, coverage(letters, px));
      float shine = std::max(letters + 0.05f, 0.62f - local_y);
      c.over(x, y, with_alpha(palette::kWhite, 0.35f), coverage(shine, px) * coverage(letters, px));
      // Ring behind the planet, the planet, the ring in front.
      Color ring_col = mix(hex(0xFFB347), hex(0xFFF0B8), clamp01(0.5f - rq.x * 0.4f));
      if (rq.y > 0) c.over(x, y, ring_col, coverage(ring, px));
      float cover = coverage(body, px);
      if (cover > 0) {
        V2 n2 = e * (1 / planet.radius);
        float z = std::sqrt(std::max(0.0f, 1 - dot(n2, n2)));
        float lambert = clamp01(dot(V3{n2.x, n2.y, z}, light) * 0.9f + 0.15f);
        float bands = 0.5f + 0.5f * std::sin(n2.y * 9 + n2.x * 2);
        Color col = mix(hex(0x2A7BD8), palette::kCyan, bands * 0.5f);
        col = mix(scaled(hex(0x1B1646), 1), col, lambert);
        col = mix(col, palette::kLavender, 0.5f * std::pow(1 - z, 3.0f));
        c.over(x, y, col, cover);
      }
      if (rq.y <= 0) c.over(x, y, ring_col, coverage(ring, px));
    }
  }
  // Three glints around the title.
  const V2 glints[3] = {{-2.55f, 1.1f}, {2.5f, 0.3f}, {1.85f, -1.1f}};
  const float sizes[3] = {0.2f, 0.14f, 0.17f};
  for (int i = 0; i < 3; ++i) {
    PixelBox b = pixel_box(c, glints[i], sizes[i] * 1.2f, sizes[i] * 1.2f);
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        V2 q = (c.at(x, y) - glints[i]) * (1 / sizes[i]);
        float ax = std::fabs(q.x), ay = std::fabs(q.y);
        float v = std::exp(-(q.x * q.x + q.y * q.y) * 18) + std::exp(-ax * 4 - ay * ay * 120) +
                  std::exp(-ay * 4 - ax * ax * 120);
        v *= 1 - smoothstep(0.8f, 1.15f, std::sqrt(q.x * q.x + q.y * q.y));
        c.over(x, y, palette::kCream, clamp01(v));
      }
  }
  return single_frame(c, seed, 1, false);
}

Sprite make_house_ad(const SpriteLibrary& library, uint64_t seed) {
  const int w = 540, h = 960;
  Canvas c(w, h, 1);
  // The backdrop turned a little; 1150 px is what a 540x960 view needs to
  // stay covered at that angle.
  if (const Image* neb = library.image("nebula_4")) c.draw_image(*neb, {0, 0}, 1150, 0.4f);
  // Round sprites are placed by the radius of their body, in ad pixels.
  if (const Image* p = library.image("planet_big_moving"))
    c.draw_image(*p, {-110, -175}, library.body_size("planet_big_moving", 120));
  if (const Image* p = library.image("planet_medium_explosive"))
    c.draw_image(*p, {170, 60}, library.body_size("planet_medium_explosive", 72));
  if (const Image* p = library.image("planet_small_plain"))
    c.draw_image(*p, {-180, 120}, library.body_size("planet_small_plain", 40));
  // The hop: a dotted arc from the big planet to the hero in mid-flight.
  const V2 from{-70, -40}, ctrl{-45, 55}, to{40, 25};
  for (int i = 0; i < 9; ++i) {
    float t = static_cast<float>(i) / 9;
    V2 q = from * ((1 - t) * (1 - t)) + ctrl * (2 * t * (1 - t)) + to * (t * t);
    PixelBox b = pixel_box(c, q, 9, 9);
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x)
        c.over(x, y, with_alpha(palette::kCream, 0.35f + 0.5f * t),
               coverage(sd_circle(c.at(x, y) - q, 3 + 3 * t), 1));
  }
  if (const Image* hero = library.image("hero_flight"))
    c.draw_image(*hero, {68, 45}, library.body_size("hero_flight", 36), -0.6f);
  if (const Image* logo = library.image("logo")) c.draw_image(*logo, {0, 330}, 500);
  if (const Image* button = library.image("ui_button")) c.draw_image(*button, {0, -400}, 240);
  if (const Image* play = library.image("icon_play")) c.draw_image(*play, {0, -397}, 80);
  // A gentle vignette keeps the eye in the middle.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      V2 p = c.at(x, y);
      float v = length({p.x / (w * 0.62f), p.y / (h * 0.62f)});
      c.over(x, y, palette::kSpaceDeep, 0.55f * smoothstep(0.7f, 1.25f, v));
    }
  return single_frame(c, seed, 0.5f, false);
}

}  // namespace orbit::art
