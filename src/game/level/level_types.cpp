// Registers the component types of this folder.
#include "level/level_types.h"

#include "engine/reflection.h"
#include "level/gameplay_script.h"
#include "level/level_ghost.h"

namespace orbit {

void register_level_types(TypeRegistry& types) {
  types.add<gameplay_script>();
  types.add<level_ghost>();
}

}  // namespace orbit
