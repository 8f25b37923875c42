// Places an object on the screen-space canvas (reference 1080x1920, scaled
// to fit and letterboxed). The anchor is a point of the parent rectangle
// (0,0 bottom-left, 1,1 top-right); the rectangle's pivot sits there, moved
// by offset, with the given size, all in canvas pixels. Children are drawn
// above their parent; siblings (and the canvas's top rectangles) in order of
// `sorting_order`, then hierarchy order.
//
// What it draws: the `background` sprite stretched over the rectangle (nine-
// sliced when the sprite has slice insets), tinted by `color` and `alpha`.
// Without a background it draws nothing unless `fill` is set, which paints
// the rectangle in `color` and `alpha` (dimmers, flat bars).
//
// Presses go to the topmost control under them, through any drawing above
// it (a button's own icon, a decorative frame), unless a rectangle above
// the control has `blocks_presses` set: a modal window, a full-screen dimmer
// or the loading screen, which keep the controls they cover out of reach.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class UiRect final : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "UiRect";
  static void describe(Reflector<UiRect>& r);

  Vec3 anchor() const { return anchor_; }
  Vec3 pivot() const { return pivot_; }
  Vec3 offset() const { return offset_; }
  Vec3 size() const { return size_; }
  SpriteName background() const { return background_; }
  Vec3 color() const { return color_; }
  float alpha() const { return alpha_; }
  int32_t sorting_order() const { return sorting_order_; }
  bool fill() const { return fill_; }
  bool blocks_presses() const { return blocks_presses_; }

 private:
  Vec3 anchor_{0.5f, 0.5f, 0};
  Vec3 pivot_{0.5f, 0.5f, 0};
  Vec3 offset_;
  Vec3 size_{100, 100, 0};
  SpriteName background_;
  Vec3 color_{1, 1, 1};
  float alpha_ = 1;
  int32_t sorting_order_ = 0;
  bool fill_ = false;
  bool blocks_presses_ = false;
};

}  // namespace orbit
