// Canvas placement fields.
#include "engine/components/ui_rect.h"

namespace orbit {

// Lists the placement and drawing fields for the reflector. The strings are the names it is given,
// so a member can be renamed without changing them.
void UiRect::describe(Reflector<UiRect>& r) {
  r.field("anchor", &UiRect::anchor_)
      .field("pivot", &UiRect::pivot_)
      .field("offset", &UiRect::offset_)
      .field("size", &UiRect::size_)
      .field("background", &UiRect::background_)
      .field("color", &UiRect::color_)
      .field("alpha", &UiRect::alpha_)
      .field("sorting_order", &UiRect::sorting_order_)
      .field("fill", &UiRect::fill_)
      .field("blocks_presses", &UiRect::blocks_presses_);
}

}  // namespace orbit
