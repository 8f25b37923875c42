// Finding the level controller; see level_controller.h.
#include "bodies/level_controller.h"

#include "engine/component.h"
#include "engine/scene_object.h"

namespace orbit {

LevelController* level_controller(const Behaviour& from) {
  SceneObject* holder = from.find("GamePlayscript");
  return holder ? holder->get<LevelController>() : nullptr;
}

}  // namespace orbit
