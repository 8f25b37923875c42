// Component base and the conveniences behaviours reach their scene through.
#include "engine/component.h"

#include <string>

#include "engine/log.h"
#include "engine/request_routine.h"
#include "engine/scene.h"

namespace orbit {

// Ends the process through abort, so control does not come back to the caller; `what` only names
// the reference in the message.
void fail_empty_ref(const char* what) {
  std::fprintf(stderr, "orbit: an empty reference (%s) was used; set it in the scene\n", what);
  std::abort();
}

Component::~Component() {
  // The anchor is shared and can outlive the component; clearing its pointer lets remaining
  // holders read null instead of a dangling address.
  anchor_->component = nullptr;
}

Transform& Component::transform() const {
  return owner_->transform();
}
Scene& Component::scene() const {
  return owner_->scene();
}

void Component::set_enabled(bool enabled) {
  // Only a switch from off to on, with an owner set, is reported, and before the flag changes;
  // disabling or enabling again reports nothing.
  if (enabled && !enabled_ && owner_) owner_->scene().activation_changed(true);
  enabled_ = enabled;
}

bool Component::active_and_enabled() const {
  // Without an owner the answer is false, not a null dereference.
  return enabled_ && owner_ && owner_->active_in_scene();
}

Services& Behaviour::services() const {
  return scene().services();
}
Log& Behaviour::log() const {
  return *services().log;
}
SettingsStore& Behaviour::settings() const {
  return *services().settings;
}
Random& Behaviour::random() const {
  return scene().random();
}
Device& Behaviour::device() const {
  return *services().device;
}
HttpClient& Behaviour::http() const {
  return *services().http;
}
void Behaviour::pulse_haptics(HapticPulse kind) const {
  // A null haptics service drops the pulse, whereas log, settings, device and http must be set.
  if (Haptics* haptics = services().haptics) haptics->pulse(kind);
}
bool Behaviour::tapped() const {
  return scene().input().pressed;
}
float Behaviour::delta_time() const {
  return scene().delta_time();
}
float Behaviour::fixed_delta_time() const {
  return kFixedStep;
}

void Behaviour::invoke(std::string_view operation, float seconds) {
  scene().invoke(*this, operation, seconds);
}

void Behaviour::start_routine(std::unique_ptr<RequestRoutine> routine) {
  // Ownership of the routine moves to the scene.
  scene().start_routine(*this, std::move(routine));
}

SceneObject* Behaviour::find(std::string_view name) const {
  return scene().find(name);
}

}  // namespace orbit
