// Registers the component types of this folder.
#include "app/game_types.h"
#include "level/gameplay_script.h"
#include "platform/reflection.h"

namespace orbit {

void register_level_types(TypeRegistry& types) {
  types.add<gameplay_script>();
}

}  // namespace orbit
