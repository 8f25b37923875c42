// Text field editing.
#include "engine/components/text_field.h"

#include "engine/scene.h"
#include "engine/utf8.h"

namespace orbit {

void TextField::describe(Reflector<TextField>& r) {
  r.field("text", &TextField::text_)
      .field("placeholder", &TextField::placeholder_)
      .field("on_press_target", &TextField::on_press_target_)
      .field("on_press_component", &TextField::on_press_component_)
      .field("on_press_operation", &TextField::on_press_operation_)
      .field("font_size", &TextField::font_size_)
      .field("color", &TextField::color_);
}

void TextField::type_input(const std::string& utf8) {
  std::string clean;
  clean.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const size_t n = utf8_sequence_length(utf8, at);
    // A zero length marks a byte that starts no valid sequence: skip that one byte and try again
    // at the next, so the good text after it survives.
    if (n == 0) {
      ++at;
      continue;
    }
    const auto u = static_cast<unsigned char>(utf8[at]);
    if (n > 1 || (u >= 0x20 && u != 0x7F)) clean.append(utf8, at, n);
    at += n;
  }
  type(clean);
}

void TextField::backspace() {
  if (text_.empty()) return;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte. For C3 A9 the cut moves from
  // A9 to C3 and both go.
  size_t cut = text_.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  text_.erase(cut);
}

// Focus comes first, so a field without a binding still takes it. An operation that wants a number
// is not run, and an unresolved binding is passed over silently.
void TextField::press() {
  focused_ = true;
  if (!on_press_target_) return;
  Component* c = on_press_target_->get(on_press_component_);
  const OperationInfo* op = c ? c->type().operation(on_press_operation_) : nullptr;
  if (op && !op->takes_int) op->call(*c, 0);
}

}  // namespace orbit
