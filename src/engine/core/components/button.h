// A button bound to a public operation: object / component type / operation,
// with an optional whole-number argument. A press on an active, interactable
// button runs the binding at once and is not the frame's tap.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class Button : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "Button";
  static void describe(Reflector<Button>& r);

  // Runs the binding; false (and nothing runs) when the button is inactive,
  // not interactable or its binding does not resolve.
  bool press();
  void press_operation();
  bool interactable() const { return interactable_; }
  void set_interactable(bool on) { interactable_ = on; }
  // Pressed look, for a short moment after a press (drawing reads it).
  bool showing_pressed() const;

  std::string validate() const override;

 private:
  Ref<SceneObject> target_;
  std::string component_;
  std::string operation_;
  int32_t argument_ = 0;
  bool pass_argument_ = false;
  bool interactable_ = true;
  double pressed_at_ = -1;
};

}  // namespace orbit
