// Vertical stack fields.
#include "engine/components/ui_vertical_layout.h"

namespace orbit {

// Gives the reflector the stack's distances and the look of its empty text; the stacking itself is
// not done here.
void UiVerticalLayout::describe(Reflector<UiVerticalLayout>& r) {
  r.field("padding", &UiVerticalLayout::padding_)
      .field("spacing", &UiVerticalLayout::spacing_)
      .field("empty_text", &UiVerticalLayout::empty_text_)
      .field("empty_text_size", &UiVerticalLayout::empty_text_size_)
      .field("empty_text_color", &UiVerticalLayout::empty_text_color_);
}

}  // namespace orbit
