// An asteroid spawner of level mode: every `difficultly` seconds (the first
// after 1 s) it copies the asteroid template and sends the copy from `a` to
// `b`. It spawns whether or not a run is on and keeps no reference to what
// it made: each asteroid ends on its own (single_asteroid_script).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"
#include "rules/scene_faults.h"

namespace orbit {

class asteroid_script : public Behaviour {
 public:
  static constexpr const char* type_name = "asteroid_script";
  static void describe(Reflector<asteroid_script>& r);

  TemplateRef asteroid_prefab;
  Ref<SceneObject> a;
  Ref<SceneObject> b;
  float difficultly = 3.0f;
  float asteroid_speed = 0;
  float t = 1.0f;

  std::string validate() const override;
  void frame() override;

 private:
  SceneFaults faults_;
};

}  // namespace orbit
