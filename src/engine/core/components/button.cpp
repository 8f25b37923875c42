// Button bindings, resolved through reflection.
#include "engine/components/button.h"

#include "engine/log.h"
#include "engine/scene.h"

namespace orbit {

void Button::describe(Reflector<Button>& r) {
  r.field("target", &Button::target_)
      .field("component", &Button::component_)
      .field("operation", &Button::operation_)
      .field("argument", &Button::argument_)
      .field("pass_argument", &Button::pass_argument_)
      .field("interactable", &Button::interactable_)
      .operation("press", &Button::press_operation);
}

// Drops the result of press(), so a caller that goes through the reflected operation is not told
// when a press was refused.
void Button::press_operation() {
  press();
}

// Follows the same chain as press(): target, then component, then operation. The first broken link
// is reported; an empty string means the binding holds.
std::string Button::validate() const {
  if (!target_) return "target is not set";
  Component* c = target_->get(component_);
  if (!c) return "target " + target_->path() + " has no " + component_;
  const OperationInfo* op = c->type().operation(operation_);
  if (!op) return component_ + " has no public operation '" + operation_ + "'";
  if (op->takes_int != pass_argument_)
    return operation_ + (op->takes_int ? " takes a whole number: set pass_argument"
                                       : " takes no argument: clear pass_argument");
  return "";
}

// Looks the binding up again on each press and keeps no pointer between presses, so a component
// that has gone since validate() ends in a log line and false.
bool Button::press() {
  if (!active_and_enabled() || !interactable_) return false;
  SceneObject* target = target_.get();
  Component* c = target ? target->get(component_) : nullptr;
  const OperationInfo* op = c ? c->type().operation(operation_) : nullptr;
  if (!op) {
    scene().services().log->write("Button on " + object().path() + ": binding " + component_ + "." +
                                  operation_ + " does not resolve");
    return false;
  }
  // The press is recorded before the operation runs, so the bound code already finds it noted in
  // the scene.
  pressed_at_ = scene().time();
  scene().note_press();
  op->call(*c, argument_);
  return true;
}

bool Button::showing_pressed() const {
  // The negative start value means not pressed yet. A press at 3.00 shows until just before 3.12
  // on the scene clock.
  return pressed_at_ >= 0 && scene().time() - pressed_at_ < 0.12;
}

}  // namespace orbit
