// Draws a sprite of the generated library at its object's pose. A tiled
// sprite repeats edge to edge over the whole view (star layers that a
// backdrop carries across an endless course), anchored at the object's pose
// and turned with it.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class SpriteRenderer final : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "SpriteRenderer";
  static void describe(Reflector<SpriteRenderer>& r);

  const SpriteName& sprite() const { return sprite_; }
  void set_sprite(SpriteName s) { sprite_ = std::move(s); }
  int32_t sorting_order() const { return sorting_order_; }
  Vec3 tint() const { return tint_; }
  float alpha() const { return alpha_; }
  void set_alpha(float a) { alpha_ = a; }
  void set_tint(Vec3 t) { tint_ = t; }
  // Width and height in world units before the object's scale.
  Vec3 size() const { return size_; }
  // The sprite frame shown when no animator sets one.
  int32_t frame_index() const { return frame_; }
  bool tiled() const { return tiled_; }

 private:
  SpriteName sprite_;
  int32_t sorting_order_ = 0;
  Vec3 tint_{1, 1, 1};
  float alpha_ = 1;
  Vec3 size_{1, 1, 0};
  int32_t frame_ = 0;
  bool tiled_ = false;
};

}  // namespace orbit
