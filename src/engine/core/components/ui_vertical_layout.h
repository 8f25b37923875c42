// Stacks the UI children of its object from the top down, in hierarchy
// order, so rows added at run time (rating boards) fall into place one under
// the other. Each child keeps its own size and horizontal placement; its
// vertical anchor, pivot and offset give way to the stack.
#pragma once

#include "engine/component.h"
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

 private:
  float padding_ = 0;
  float spacing_ = 0;
};

}  // namespace orbit
