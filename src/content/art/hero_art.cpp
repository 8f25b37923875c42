// The hero: a round little astronaut built from distance shapes with an ink
// outline, a dark visor holding two big eyes, an antenna on top so its
// facing reads at any angle, and boots at the bottom (-y), where the planet
// is.
//
// Both frames of a pose share one drawing of everything but the eyes, and
// the same dither seed; the eyes are the last layer, so the blink frame
// changes no pixel outside the eyes.
#include <cmath>

#include "content/art/palette.h"
#include "content/art/recipes.h"
#include "engine/art/noise.h"

namespace orbit::art {
namespace {

constexpr float kPixelsPerUnit = 64;
constexpr float kExtent = 1.68f;  // half the image side, in units

struct Pose {
  V2 arm_from[2], arm_to[2];
  bool flame;
};

const Pose kStanding = {
    {{-0.78f, -0.12f}, {0.78f, -0.12f}}, {{-1.02f, -0.42f}, {1.02f, -0.42f}}, false};
const Pose kFlying = {{{-0.74f, 0.18f}, {0.74f, 0.18f}}, {{-1.0f, 0.62f}, {1.0f, 0.62f}}, true};

const V2 kBody{0, -0.04f};
constexpr float kBodyR = 0.9f;
const V2 kVisor{0, 0.14f};
const V2 kVisorHalf{0.64f, 0.42f};
const V2 kEye[2] = {{-0.26f, 0.16f}, {0.26f, 0.16f}};
const V2 kAntennaBase{0.0f, 0.84f}, kAntennaTip{0.16f, 1.3f};
constexpr float kAntennaBall = 0.13f;

float sd_boots(V2 p) {
  float a = sd_round_box(p - V2{-0.36f, -0.93f}, {0.22f, 0.13f}, 0.12f);
  float b = sd_round_box(p - V2{0.36f, -0.93f}, {0.22f, 0.13f}, 0.12f);
  return std::min(a, b);
}
float sd_arms(V2 p, const Pose& pose) {
  float a = sd_segment(p, pose.arm_from[0], pose.arm_to[0]) - 0.15f;
  float b = sd_segment(p, pose.arm_from[1], pose.arm_to[1]) - 0.15f;
  return std::min(a, b);
}
float sd_eye(V2 p, int i) {
  V2 q = p - kEye[i];
  return (length({q.x / 0.15f, q.y / 0.2f}) - 1) * 0.15f;
}

// Everything but the eyes. Pixels far from every part are skipped.
void draw_body(Canvas& c, const Pose& pose) {
  const float px = c.px();
  const V3 light = normalize({-0.5f, 0.6f, 0.62f});
  const Arc gloss_arc(0.5f, 1.9f, 2.7f);
  const Color ink = palette::kInk, suit = palette::kCream, suit_shadow = hex(0xC9B8E6);
  const Color accent = palette::kOrange, visor_top = hex(0x3A2F8F), visor_bottom = hex(0x120E33);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      V2 p = c.at(x, y);
      if (pose.flame) {
        // Jet flame under the boots: a teardrop, hot at the nozzle.
        V2 q = p - V2{0, -1.3f};
        float flame = (length({q.x / 0.2f, q.y / 0.36f}) - 1) * 0.2f;
        if (flame < 0.25f) {
          float heat = clamp01((p.y + 1.68f) / 0.62f);
          c.over(x, y, with_alpha(palette::kOrange, 0.35f), smoothstep(0.25f, -0.05f, flame));
          c.over(x, y, mix(palette::kCrimson, palette::kGold, heat), coverage(flame, px));
          c.over(x, y, palette::kCream, coverage(flame + 0.1f, px) * heat);
        }
      }
      float body = sd_circle(p - kBody, kBodyR);
      float boots = sd_boots(p), arms = sd_arms(p, pose);
      float antenna = sd_segment(p, kAntennaBase, kAntennaTip) - 0.045f;
      float ball = sd_circle(p - kAntennaTip, kAntennaBall);
      float silhouette = std::min({body, boots, arms, antenna, ball});
      // Glow of the antenna tip, then the ink outline under everything.
      float glow = 1 - clamp01((ball - 0.0f) / 0.35f);
      c.over(x, y, palette::kGold, 0.55f * glow * glow);
      if (silhouette > 0.07f + px) continue;
      c.over(x, y, ink, coverage(silhouette - 0.065f, px));

      c.over(x, y, accent, coverage(boots, px));
      c.over(x, y, hex(0xFFB07A), coverage(boots, px) * smoothstep(-0.02f, -0.16f, p.y + 0.86f));
      c.over(x, y, mix(suit_shadow, suit, 0.6f), coverage(arms, px));
      c.over(x, y, hex(0x8C86A8), coverage(antenna, px));
      c.over(x, y, palette::kGold, coverage(ball, px));
      c.over(x, y, palette::kCream,
             coverage(sd_circle(p - kAntennaTip - V2{-0.04f, 0.04f}, 0.05f), px));

      float body_cover = coverage(body, px);
      if (body_cover <= 0) continue;
      V2 q = (p - kBody) * (1 / kBodyR);
      float z = std::sqrt(std::max(0.0f, 1 - dot(q, q)));
      float lambert = clamp01(dot(V3{q.x, q.y, z}, light) * 0.8f + 0.3f);
      c.over(x, y, mix(suit_shadow, suit, lambert), body_cover);
      // Chest badge.
      float badge = sd_circle(p - V2{0, -0.55f}, 0.11f);
      c.over(x, y, accent, coverage(badge, px));
      c.over(x, y, palette::kGold, coverage(badge + 0.05f, px));
      // Visor: ink rim, glass gradient, a gloss arc, cheeks.
      float visor = sd_round_box(p - kVisor, kVisorHalf, 0.4f);
      c.over(x, y, ink, coverage(visor - 0.05f, px));
      float vt = clamp01((p.y - kVisor.y + kVisorHalf.y) / (2 * kVisorHalf.y));
      c.over(x, y, mix(visor_bottom, visor_top, vt), coverage(visor, px));
      float gloss = sd_arc(p - kVisor - V2{0.02f, -0.06f}, gloss_arc) - 0.05f;
      c.over(x, y, with_alpha(palette::kWhite, 0.45f), coverage(gloss, px) * coverage(visor, px));
      for (int i = 0; i < 2; ++i) {
        float cheek = sd_circle(p - kEye[i] - V2{i == 0 ? -0.12f : 0.12f, -0.24f}, 0.09f);
        c.over(x, y, with_alpha(hex(0xFF7AA8), 0.5f), smoothstep(0.04f, -0.04f, cheek));
      }
    }
  }
}

// The eyes, the last layer: open with pupils and a shine, or closed as a
// happy upward curve. Only pixels around the eyes are touched.
void draw_eyes(Canvas& c, bool blink) {
  const float px = c.px();
  const Arc lid_arc(0.15f, 3.6f, 5.8f);
  for (int i = 0; i < 2; ++i) {
    PixelBox b = pixel_box(c, kEye[i], 0.22f, 0.26f);
    for (int y = b.y0; y < b.y1; ++y) {
      for (int x = b.x0; x < b.x1; ++x) {
        V2 p = c.at(x, y);
        if (blink) {
          float lid = sd_arc(p - kEye[i] - V2{0, 0.1f}, lid_arc) - 0.035f;
          c.over(x, y, hex(0xBFEFFF), coverage(lid, px));
          continue;
        }
        c.over(x, y, palette::kWhite, coverage(sd_eye(p, i), px));
        float pupil = sd_circle(p - kEye[i] - V2{0.02f, 0.0f}, 0.09f);
        c.over(x, y, palette::kInk, coverage(pupil, px));
        float shine = sd_circle(p - kEye[i] - V2{-0.01f, 0.06f}, 0.035f);
        c.over(x, y, palette::kWhite, coverage(shine, px));
      }
    }
  }
}

}  // namespace

Sprite make_hero(uint64_t seed, bool flight) {
  const int side = static_cast<int>(std::ceil(2 * kExtent * kPixelsPerUnit));
  Sprite sprite;
  sprite.pixels_per_unit = kPixelsPerUnit;
  sprite.round = true;
  Canvas base(side, side, 1 / kPixelsPerUnit);
  draw_body(base, flight ? kFlying : kStanding);
  for (bool blink : {false, true}) {
    Canvas canvas = base;
    draw_eyes(canvas, blink);
    sprite.frames.push_back(canvas.to_image(seed));
  }
  return sprite;
}

}  // namespace orbit::art
