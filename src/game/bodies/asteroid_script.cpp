// Asteroid spawning; see asteroid_script.h.
#include "bodies/asteroid_script.h"

#include "bodies/single_asteroid_script.h"
#include "engine/scene.h"

namespace orbit {

void asteroid_script::describe(Reflector<asteroid_script>& r) {
  r.field("asteroid_prefab", &asteroid_script::asteroid_prefab)
      .field("a", &asteroid_script::a)
      .field("b", &asteroid_script::b)
      .field("difficultly", &asteroid_script::difficultly)
      .field("asteroid_speed", &asteroid_script::asteroid_speed)
      .private_field("t", &asteroid_script::t);
}

// Names each unset reference in one line: with the template and `b` missing it returns "set in the
// scene: asteroid_prefab, b". An empty string means nothing is missing.
std::string asteroid_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(bool(asteroid_prefab), "asteroid_prefab");
  need(bool(a), "a");
  need(bool(b), "b");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void asteroid_script::frame() {
  t -= delta_time();
  // A countdown of exactly 0 still waits one more frame.
  if (t >= 0) return;
  // The time overshot below zero is dropped: asteroids come `difficultly`
  // seconds apart plus up to one frame.
  t = difficultly;
  SceneObject* copy = scene().instantiate(asteroid_prefab);
  // The countdown has already restarted, so a failed copy is tried again after a full interval,
  // not on the next frame.
  if (!copy) return;
  single_asteroid_script* flight = copy->get<single_asteroid_script>();
  if (!flight) {
    faults_.report(log(), "asteroid_script on " + object().path() + ": the template '" +
                              asteroid_prefab.name() + "' has no single_asteroid_script");
    // Without the flight script the copy would get no route or speed, so it is removed instead of
    // being left in the scene.
    scene().destroy(*copy);
    return;
  }
  flight->a = a;
  flight->b = b;
  flight->speed = asteroid_speed;
}

}  // namespace orbit
