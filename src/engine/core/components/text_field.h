// A one-line text entry. The window feeds it SDL text input (UTF-8) while it
// has focus; scenario scripts set its text directly. It is drawn inside its
// object's UiRect: the text (or the dimmed placeholder) left-aligned at
// `font_size` canvas pixels, scrolled so the caret stays in view, and a
// blinking caret while focused.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class TextField final : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "TextField";
  static void describe(Reflector<TextField>& r);

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  // Appends typed text (UTF-8) at the end.
  void type(const std::string& utf8) { text_ += utf8; }
  // Removes the last character (a whole UTF-8 sequence).
  void backspace();
  // Typed text as it arrives from the keyboard or a paste: line breaks and
  // other control characters are dropped (the field is one line), and so
  // is every byte that is not UTF-8, so the field only ever holds text that
  // can be stored and sent as typed.
  void type_input(const std::string& utf8);
  const std::string& placeholder() const { return placeholder_; }
  float font_size() const { return font_size_; }
  Vec3 color() const { return color_; }
  bool focused() const { return focused_; }
  void set_focused(bool f) { focused_ = f; }
  // Someone pressed the field: runs its optional press binding.
  void press();

 private:
  std::string text_;
  std::string placeholder_;
  bool focused_ = false;
  Ref<SceneObject> on_press_target_;
  std::string on_press_component_;
  std::string on_press_operation_;
  float font_size_ = 56;
  Vec3 color_{1.0f, 0.96f, 0.88f};
};

}  // namespace orbit
