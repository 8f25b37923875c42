// Shows another label's text on its own object's label, between a prefix
// and a suffix: a panel can repeat what a counter elsewhere on the screen
// says (the run's time and the best on the panel after a won level) without
// the code that writes the counter knowing the panel.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/reflection.h"

namespace orbit {

class TextLabel;

class TextMirror : public Component {
 public:
  static constexpr const char* type_name = "TextMirror";
  static void describe(Reflector<TextMirror>& r);
  unsigned step_hooks() const override { return kFrame; }

  void start() override { frame(); }
  void frame() override;
  // A panel shown in the middle of a frame draws that frame: catch up now.
  void on_activation_changed(bool active) override {
    if (active) frame();
  }
  std::string validate() const override;

 private:
  Ref<TextLabel> source_;
  std::string prefix_;
  std::string suffix_;
};

}  // namespace orbit
