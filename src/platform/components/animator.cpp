// Animation player state; see animator.h.
#include "platform/components/animator.h"

#include "platform/log.h"
#include "platform/scene.h"

namespace orbit {

// Setting "state" goes through play(), so it restarts the clock, and a name not among the states
// is logged and changes nothing.
void Animator::describe(Reflector<Animator>& r) {
  r.field("states", &Animator::states_)
      .field("initial_state", &Animator::initial_state_)
      .field("speed", &Animator::speed_)
      .property<std::string>(
          "state", [](const Animator& a) { return a.state(); },
          [](Animator& a, const std::string& s) { a.play(s); });
}

bool Animator::has_state(const std::string& name) const {
  return states_.is_object() && states_.contains(name);
}

std::string Animator::validate() const {
  if (!states_.is_object()) return "states must map state names to definitions";
  // An empty initial state passes: start() then plays nothing, and state() stays empty until a
  // play() succeeds.
  if (!initial_state_.empty() && !has_state(initial_state_))
    return "initial_state '" + initial_state_ + "' is not one of its states";
  return "";
}

void Animator::play(const std::string& state) {
  if (!has_state(state)) {
    // A missing state is a scene fault; the player keeps what it shows.
    scene().services().log->write("Animator on " + object().path() + ": no state '" + state + "'");
    return;
  }
  state_ = state;
  time_ = 0;
}

void Animator::start() {
  // A state already playing before start() is kept, not replaced by the initial one.
  if (state_.empty() && !initial_state_.empty()) play(initial_state_);
}

void Animator::frame() {
  // The clock is neither wrapped nor stopped at a state's "length"; at speed 2 a frame of 0.5 s
  // adds 1 s.
  time_ += scene().delta_time() * speed_;
}

}  // namespace orbit
