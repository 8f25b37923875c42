// The mirrored label; see text_mirror.h.
#include "engine/components/text_mirror.h"

#include "engine/components/text_label.h"
#include "engine/scene_object.h"

namespace orbit {

void TextMirror::describe(Reflector<TextMirror>& r) {
  r.field("source", &TextMirror::source_)
      .field("prefix", &TextMirror::prefix_)
      .field("suffix", &TextMirror::suffix_);
}

std::string TextMirror::validate() const {
  if (!source_) return "source is not set";
  if (!object().get<TextLabel>()) return "needs a TextLabel on its own object";
  return "";
}

void TextMirror::frame() {
  TextLabel* own = object().get<TextLabel>();
  if (!own || !source_) return;
  // Compared before writing so that the label's text cache keeps its entry.
  const std::string& shown = source_->text();
  if (own->text().size() == prefix_.size() + shown.size() + suffix_.size() &&
      own->text().compare(0, prefix_.size(), prefix_) == 0 &&
      own->text().compare(prefix_.size(), shown.size(), shown) == 0)
    return;
  own->set_text(prefix_ + shown + suffix_);
}

}  // namespace orbit
