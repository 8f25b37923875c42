// Vertical stack fields.
#include "engine/components/ui_vertical_layout.h"

namespace orbit {

void UiVerticalLayout::describe(Reflector<UiVerticalLayout>& r) {
  r.field("padding", &UiVerticalLayout::padding_)
      .field("spacing", &UiVerticalLayout::spacing_)
      .field("empty_text", &UiVerticalLayout::empty_text_)
      .field("loading_text", &UiVerticalLayout::loading_text_)
      .field("offline_text", &UiVerticalLayout::offline_text_)
      .field("empty_text_size", &UiVerticalLayout::empty_text_size_)
      .field("empty_text_color", &UiVerticalLayout::empty_text_color_);
}

// Picks the text by row state, then falls back if that text is empty: offline rows with no
// offline_text give empty_text, which may itself be empty. The result refers to a member, so it
// must not outlive the component and changes with that field.
const std::string& UiVerticalLayout::shown_empty_text() const {
  const std::string& special = rows_ == Rows::loading   ? loading_text_
                               : rows_ == Rows::offline ? offline_text_
                                                        : empty_text_;
  return special.empty() ? empty_text_ : special;
}

}  // namespace orbit
