// Interface art: the panel, buttons and text field (nine-sliced by the UI
// canvas) and the icons, all in reference-canvas pixels.
//
// Everything that must not stretch (rounded corners, the drop shadow, the
// border) lies inside the slice insets; what lies between them changes only
// along one axis, so stretching keeps it intact.
#include <cmath>

#include "content/art/palette.h"
#include "content/art/recipes.h"

namespace orbit::art {
namespace {

// Draws the stretchable panels, buttons and field, and the fixed-size icons, by computing signed
// distances for each pixel and painting layers from back to front. Distances are negative inside a
// shape, so min joins two shapes, max with a negated distance cuts one out, and subtracting a
// constant grows a shape and rounds its corners. Positions are measured from the image centre with
// +y up. The nine-sliced sprites go through sliced, which adds the insets to a single frame;
// make_icon fills its own sprite because the star needs two frames.
Sprite sliced(const Canvas& canvas, uint64_t seed, SliceInsets insets) {
  Sprite s = single_frame(canvas, seed, 1, false);
  s.slice = insets;
  return s;
}

// Shapes in pixel units: a rounded rectangle of the image inset by `margin`.
float sd_card(V2 p, int w, int h, float margin, float radius) {
  return sd_round_box(p, {w * 0.5f - margin, h * 0.5f - margin}, radius);
}

}  // namespace

// The card's corner arcs end 12 + 40 = 52 px from the image edge, inside the 56 px slice. A larger
// margin or radius needs a larger slice too.
Sprite make_panel(uint64_t seed) {
  const int side = 192;
  Canvas c(side, side, 1);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      V2 p = c.at(x, y);
      float card = sd_card(p, side, side, 12, 40);
      float shadow = sd_card(p - V2{0, -5}, side, side, 12, 40);
      // The edges are given in falling order, so the shadow is full from 6 px inside its shape and
      // gone 10 px outside it.
      c.over(x, y, with_alpha(palette::kSpaceDeep, 0.5f), smoothstep(10, -6, shadow));
      // Runs from 0 at the card's bottom edge (p.y = -84) to 1 at its top edge (p.y = 84).
      float t = clamp01((p.y + side * 0.5f - 12) / (side - 24.0f));
      Color fill = mix(with_alpha(hex(0x15103A), 0.9f), with_alpha(hex(0x2A2272), 0.86f), t);
      c.over(x, y, fill, coverage(card, 1));
      // Border: light at the top edge, fading along the sides.
      float border = std::fabs(card + 1.5f) - 1.5f;
      c.over(x, y, with_alpha(palette::kLavender, 0.35f + 0.4f * t), coverage(border, 1));
      float inner = std::fabs(card + 6) - 0.75f;
      c.over(x, y, with_alpha(palette::kWhite, 0.07f), coverage(inner, 1));
    }
  return sliced(c, seed, {56, 56, 56, 56});
}

// All looks share the size and slice, so a button can change its look without moving its layout.
// The lower edge of the raised face lies 16 px above the image bottom, and its 40 px corners end
// at 56, exactly the slice; moving the face or base further would push the arcs into the stretched
// middle.
Sprite make_button(ButtonLook look, uint64_t seed) {
  const int w = 224, h = 128;
  const float radius = 40, sink = look == ButtonLook::pressed ? 6.0f : 0.0f;
  Color top = hex(0x6CF2FF), bottom = hex(0x159FC4), rim = hex(0x0B5A78);
  if (look == ButtonLook::pressed) {
    top = hex(0x3BCBE6);
    bottom = hex(0x0F7E9E);
  } else if (look == ButtonLook::disabled) {
    top = hex(0x9A9DB4);
    bottom = hex(0x62667E);
    rim = hex(0x3A3C50);
  }
  Canvas c(w, h, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      V2 p = c.at(x, y);
      // The base (the button's side) stays put; the face sinks when pressed.
      float base = sd_round_box(p - V2{0, -3}, {w * 0.5f - 10, h * 0.5f - 13}, radius);
      // Raised, the face spans y from -48 to 54 over a base from -54 to 48, which leaves a 6 px
      // strip of base showing below. Pressed, it drops by 6 and covers the base exactly.
      float face = sd_round_box(p - V2{0, 3 - sink}, {w * 0.5f - 10, h * 0.5f - 13}, radius);
      c.over(x, y, with_alpha(palette::kSpaceDeep, 0.45f), smoothstep(8, -4, base + 2));
      c.over(x, y, rim, coverage(base, 1));
      // Adding sink makes the gradient travel with the face, so the pressed face still runs from
      // bottom to top colour.
      float t = clamp01((p.y + sink - 3 + h * 0.5f - 13) / (h - 26.0f));
      float alpha = look == ButtonLook::disabled ? 0.9f : 1.0f;
      c.over(x, y, with_alpha(mix(bottom, top, t), alpha), coverage(face, 1));
      c.over(x, y, with_alpha(rim, 0.8f), coverage(std::fabs(face + 1.5f) - 1.5f, 1));
      if (look != ButtonLook::disabled) {
        // Gloss on the upper half of the face.
        float gloss = std::max(face + 7, -(p.y - (3 - sink)) + 2);
        c.over(x, y, with_alpha(palette::kWhite, look == ButtonLook::pressed ? 0.1f : 0.22f),
               coverage(gloss, 1));
      }
    }
  return sliced(c, seed, {56, 56, 56, 56});
}

// The corners end 8 + 22 = 30 px from the image edge, within the 40 px slice.
Sprite make_field(uint64_t seed) {
  const int w = 160, h = 112;
  Canvas c(w, h, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      V2 p = c.at(x, y);
      float card = sd_card(p, w, h, 8, 22);
      c.over(x, y, with_alpha(hex(0x0A0822), 0.88f), coverage(card, 1));
      // Inner shadow from the top edge gives the field its sunk look.
      float depth = clamp01(-card / 14);
      float from_top = smoothstep(-10, 30, p.y);
      c.over(x, y, with_alpha(palette::kSpaceDeep, 0.55f * (1 - depth) * from_top),
             coverage(card, 1));
      c.over(x, y, with_alpha(palette::kViolet, 0.85f), coverage(std::fabs(card + 1.5f) - 1.5f, 1));
      // A 2 px line lying 1 to 3 px outside the card, kept only below y = -20. That cut falls
      // within the bottom slice, which starts at y = -16, so stretching does not move it along the
      // sides.
      float lip = std::max(std::fabs(card - 2) - 1, p.y + 20);
      c.over(x, y, with_alpha(palette::kLavender, 0.3f), coverage(lip, 1));
    }
  return sliced(c, seed, {40, 40, 40, 40});
}

namespace {

// Glyph distance in icon units: the icon spans [-1, 1] on both axes.
float sd_glyph(Icon icon, V2 p) {
  constexpr float pi = 3.14159265f;
  switch (icon) {
    case Icon::lock: {
      float body = sd_round_box(p - V2{0, -0.3f}, {0.62f, 0.48f}, 0.14f);
      static const Arc top(0.36f, 0, pi);
      // A half circle joined to two straight legs, widened to a stroke 0.24 across. The legs reach
      // down to -0.1, below the body's top at 0.18, so no gap shows.
      float shackle = std::min(sd_arc(p - V2{0, 0.22f}, top),
                               std::min(sd_segment(p, {-0.36f, 0.22f}, {-0.36f, -0.1f}),
                                        sd_segment(p, {0.36f, 0.22f}, {0.36f, -0.1f}))) -
                      0.12f;
      float hole = std::min(sd_circle(p - V2{0, -0.2f}, 0.12f),
                            sd_round_box(p - V2{0, -0.4f}, {0.05f, 0.18f}, 0.04f));
      return std::max(std::min(body, shackle), -hole);
    }
    case Icon::home: {
      const V2 roof[3] = {{-0.92f, 0.02f}, {0, 0.84f}, {0.92f, 0.02f}};
      float r = sd_polygon(p, roof, 3) - 0.05f;
      float walls = sd_round_box(p - V2{0, -0.4f}, {0.6f, 0.46f}, 0.06f);
      float chimney = sd_round_box(p - V2{0.5f, 0.55f}, {0.11f, 0.25f}, 0.03f);
      float door = sd_round_box(p - V2{0, -0.58f}, {0.17f, 0.3f}, 0.08f);
      // The door is cut last, after the parts are joined. It reaches down to -0.88, past the
      // walls' bottom at -0.86, so no sill is left under it.
      return std::max(std::min({r, walls, chimney}), -door);
    }
    case Icon::retry: {
      // The end angle is 375 and not 15 degrees so that it lies after the start: the loop sweeps
      // 300 degrees and leaves a gap from 15 to 75.
      const float r = 0.6f, a0 = 75 * pi / 180, a1 = 375 * pi / 180;
      static const Arc loop(r, a0, a1);
      float arc = sd_arc(p, loop) - 0.13f;
      V2 end{r * std::cos(a1), r * std::sin(a1)}, radial{std::cos(a1), std::sin(a1)};
      V2 tangent{-radial.y, radial.x};
      // The tip points along the loop's direction into the gap; the base sits 0.04 back on the
      // stroke so the two overlap.
      const V2 head[3] = {end + tangent * 0.36f, end - tangent * 0.04f + radial * 0.3f,
                          end - tangent * 0.04f - radial * 0.3f};
      return std::min(arc, sd_polygon(p, head, 3) - 0.03f);
    }
    case Icon::next: {
      float shaft = sd_round_box(p - V2{-0.25f, 0}, {0.5f, 0.15f}, 0.08f);
      const V2 head[3] = {{0.05f, 0.62f}, {0.8f, 0}, {0.05f, -0.62f}};
      return std::min(shaft, sd_polygon(p, head, 3) - 0.06f);
    }
    case Icon::play: {
      const V2 tri[3] = {{-0.4f, 0.62f}, {0.68f, 0}, {-0.4f, -0.62f}};
      return sd_polygon(p, tri, 3) - 0.12f;
    }
    case Icon::menu: {
      float d = 1e9f;
      for (float y : {0.5f, 0.0f, -0.5f})
        d = std::min(d, sd_round_box(p - V2{0, y}, {0.72f, 0.12f}, 0.12f));
      return d;
    }
    case Icon::sound_on:
    case Icon::sound_off: {
      // The muted speaker moves further left to make room for the cross, which is placed from p
      // and so does not shift with it.
      const float shift = icon == Icon::sound_off ? -0.2f : -0.1f;
      V2 q = p - V2{shift, 0};
      float box = sd_round_box(q - V2{-0.5f, 0}, {0.2f, 0.24f}, 0.05f);
      const V2 cone[4] = {{-0.42f, 0.24f}, {0.05f, 0.62f}, {0.05f, -0.62f}, {-0.42f, -0.24f}};
      float speaker = std::min(box, sd_polygon(q, cone, 4) - 0.04f);
      if (icon == Icon::sound_on) {
        static const Arc inner(0.36f, -pi / 4, pi / 4), outer(0.66f, -pi / 4, pi / 4);
        float w1 = sd_arc(q - V2{0.05f, 0}, inner) - 0.085f;
        float w2 = sd_arc(q - V2{0.05f, 0}, outer) - 0.085f;
        return std::min({speaker, w1, w2});
      }
      V2 x0{0.62f, 0};
      float cross = std::min(sd_segment(p, x0 + V2{-0.24f, 0.24f}, x0 + V2{0.24f, -0.24f}),
                             sd_segment(p, x0 + V2{-0.24f, -0.24f}, x0 + V2{0.24f, 0.24f})) -
                    0.1f;
      return std::min(speaker, cross);
    }
    case Icon::star: {
      V2 v[10];
      // Ten corners 36 degrees apart, starting straight up, alternate between radius 0.9 for the
      // points and 0.4 for the notches.
      for (int i = 0; i < 10; ++i) {
        float a = pi / 2 + static_cast<float>(i) * pi / 5;
        float r = (i % 2 == 0) ? 0.9f : 0.4f;
        v[i] = {r * std::cos(a), r * std::sin(a) - 0.04f};
      }
      return sd_polygon(p, v, 10) - 0.05f;
    }
  }
  // A value outside the listed icons gets a distance far from any shape, so nothing is drawn.
  return 1e9f;
}

}  // namespace

Sprite make_icon(Icon icon, uint64_t seed) {
  const int side = 128;
  const float units = 1.0f / 56;  // [-1, 1] spans 112 px, leaving room for the shadow
  Sprite sprite;
  sprite.pixels_per_unit = 1;
  const int frames = icon == Icon::star ? 2 : 1;
  for (int f = 0; f < frames; ++f) {
    Canvas c(side, side, units);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        V2 p = c.at(x, y);
        float d = sd_glyph(icon, p);
        // The same glyph moved down by 0.06 units, about 3.4 px, so holes such as the lock's
        // keyhole appear in the shadow too.
        float shadow = sd_glyph(icon, p - V2{0, -0.06f});
        c.over(x, y, with_alpha(palette::kSpaceDeep, 0.4f), smoothstep(0.1f, -0.04f, shadow));
        if (icon != Icon::star) {
          c.over(x, y, palette::kWhite, coverage(d, units));
          continue;
        }
        if (f == 0) {
          // Subtracting 0.06 grows the star by about 3.4 px, leaving a dark rim around the gold
          // painted over it.
          c.over(x, y, hex(0xA85A00), coverage(d - 0.06f, units));
          Color gold = mix(hex(0xFFA31A), hex(0xFFE58A), clamp01(p.y * 0.6f + 0.55f));
          c.over(x, y, gold, coverage(d, units));
          float shine = std::max(d + 0.12f, -(p.y - 0.1f));
          c.over(x, y, with_alpha(palette::kWhite, 0.3f), coverage(shine, units));
        } else {
          // The empty star is a faint fill with an outline 0.08 units (about 4.5 px) wide, lying
          // just inside the same edge as the gold one, so the two frames line up.
          c.over(x, y, with_alpha(palette::kInk, 0.55f), coverage(d, units));
          c.over(x, y, with_alpha(palette::kLavender, 0.8f),
                 coverage(std::fabs(d + 0.04f) - 0.04f, units));
        }
      }
    sprite.frames.push_back(c.to_image(seed));
  }
  return sprite;
}

}  // namespace orbit::art
