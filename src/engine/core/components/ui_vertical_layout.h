// Stacks the UI children of its object from the top down, in hierarchy
// order, so rows added at run time (rating boards) fall into place one under
// the other. Each child keeps its own size and horizontal placement; its
// vertical anchor, pivot and offset give way to the stack. While it stacks
// nothing, it shows `empty_text` (a board with no rows says so rather than
// staying blank).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class UiVerticalLayout : public Component {
 public:
  static constexpr const char* type_name = "UiVerticalLayout";
  static void describe(Reflector<UiVerticalLayout>& r);
  unsigned step_hooks() const override { return kNoSteps; }

  // Canvas pixels above the first child and between two children.
  float padding() const { return padding_; }
  float spacing() const { return spacing_; }
  const std::string& empty_text() const { return empty_text_; }
  float empty_text_size() const { return empty_text_size_; }
  Vec3 empty_text_color() const { return empty_text_color_; }

 private:
  float padding_ = 0;
  float spacing_ = 0;
  std::string empty_text_;
  float empty_text_size_ = 40;
  Vec3 empty_text_color_{0.78f, 0.76f, 0.95f};
};

}  // namespace orbit
