// A text label: in the UI canvas when its object has a UiRect (aligned in
// that rectangle, vertically centred, wrapped at its width), otherwise placed
// in the world at its object's position, turned with it and drawn among the
// sprites by `sorting_order`. A soft drop shadow keeps light text readable
// over bright backdrops; `shadow` is its opacity (0: none).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class TextLabel final : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "TextLabel";
  static void describe(Reflector<TextLabel>& r);

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  float size() const { return size_; }
  Vec3 color() const { return color_; }
  void set_color(Vec3 color) { color_ = color; }
  float alpha() const { return alpha_; }
  const std::string& align() const { return align_; }
  bool bold() const { return bold_; }
  int32_t sorting_order() const { return sorting_order_; }
  float shadow() const { return shadow_; }

  std::string validate() const override;

 private:
  std::string text_;
  float size_ = 48;  // pixels of the 1080x1920 canvas, or world units x100 in the world
  Vec3 color_{1, 1, 1};
  float alpha_ = 1;
  std::string align_ = "center";
  bool bold_ = false;
  int32_t sorting_order_ = 0;
  float shadow_ = 0.35f;
};

}  // namespace orbit
