// Stacks the UI children of its object from the top down, in hierarchy
// order, so rows added at run time (rating boards) fall into place one under
// the other. Each child keeps its own size and horizontal placement; its
// vertical anchor, pivot and offset give way to the stack. While it stacks
// nothing, it says why rather than staying blank: `loading_text` while its
// rows are on their way, `offline_text` when they could not be had, and
// `empty_text` when there are none (a board nobody has a time on). Whoever
// fills the stack tells it which (set_rows); a text the scene leaves empty
// falls back to `empty_text`.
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
  enum class Rows { loaded, loading, offline };
  void set_rows(Rows rows) { rows_ = rows; }
  // What an empty stack says now.
  const std::string& shown_empty_text() const;
  const std::string& empty_text() const { return empty_text_; }
  float empty_text_size() const { return empty_text_size_; }
  Vec3 empty_text_color() const { return empty_text_color_; }

 private:
  float padding_ = 0;
  float spacing_ = 0;
  std::string empty_text_;
  std::string loading_text_;
  std::string offline_text_;
  Rows rows_ = Rows::loaded;
  float empty_text_size_ = 40;
  Vec3 empty_text_color_{0.78f, 0.76f, 0.95f};
};

}  // namespace orbit
