// Vertical stack fields.
#include "engine/components/ui_vertical_layout.h"

namespace orbit {

void UiVerticalLayout::describe(Reflector<UiVerticalLayout>& r) {
  r.field("padding", &UiVerticalLayout::padding_).field("spacing", &UiVerticalLayout::spacing_);
}

}  // namespace orbit
