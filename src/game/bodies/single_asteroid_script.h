// One asteroid: starts at its spawner's point `a`, flies straight to `b` at
// `speed` world units per frame (not scaled by the frame time) and removes
// itself on arrival. The hero's contact handler destroys it on impact.
#pragma once

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class single_asteroid_script : public Behaviour {
 public:
  static constexpr const char* type_name = "single_asteroid_script";
  static void describe(Reflector<single_asteroid_script>& r);

  Ref<SceneObject> a;
  Ref<SceneObject> b;
  float speed = 0;

  void start() override;
  void frame() override;

 private:
  // Set by the spawner after the copy is made, so there is nothing to
  // check at load; an asteroid missing them goes away with one log line.
  bool ends_known();
  bool abandoned_ = false;
};

}  // namespace orbit
