// Asteroid flight; see single_asteroid_script.h.
#include "bodies/single_asteroid_script.h"

#include "engine/log.h"
#include "engine/scene.h"

namespace orbit {

// Puts the object at a, then moves it by speed towards b in each frame and destroys it on arrival.
// b is read anew each time, so a moving target is followed. Both start and frame pass through
// ends_known before using either end.
void single_asteroid_script::describe(Reflector<single_asteroid_script>& r) {
  r.field("a", &single_asteroid_script::a)
      .field("b", &single_asteroid_script::b)
      .field("speed", &single_asteroid_script::speed);
}

bool single_asteroid_script::ends_known() {
  if (a && b) return true;
  // start and frame can both get here before the object is gone; the flag keeps it to one log line
  // and one destroy.
  if (!abandoned_) {
    abandoned_ = true;
    log().write("single_asteroid_script on " + object().path() +
                ": a and b must be set (by its spawner); removed");
    scene().destroy(object());
  }
  return false;
}

void single_asteroid_script::start() {
  if (!ends_known()) return;
  transform().set_position(a->transform().position());
}

void single_asteroid_script::frame() {
  if (!ends_known()) return;
  const Vec3 target = b->transform().position();
  transform().set_position(move_towards(transform().position(), target, speed));
  if (same_position(transform().position(), target)) scene().destroy(object());
}

}  // namespace orbit
