// Text label fields.
#include "engine/components/text_label.h"

namespace orbit {

// Names the label's fields for the reflector and checks the two whose values can be unusable, the
// alignment word and the size.
void TextLabel::describe(Reflector<TextLabel>& r) {
  r.field("text", &TextLabel::text_)
      .field("size", &TextLabel::size_)
      .field("color", &TextLabel::color_)
      .field("alpha", &TextLabel::alpha_)
      .field("align", &TextLabel::align_)
      .field("bold", &TextLabel::bold_)
      .field("sorting_order", &TextLabel::sorting_order_)
      .field("shadow", &TextLabel::shadow_);
}

// An empty result means valid. The alignment is tested first, so a label with both faults reports
// only that one.
std::string TextLabel::validate() const {
  if (align_ != "left" && align_ != "center" && align_ != "right")
    return "align '" + align_ + "' is not left, center or right";
  if (size_ <= 0) return "size must be above 0";
  return "";
}

}  // namespace orbit
