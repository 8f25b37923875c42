// Registers the component types of this folder.
#include "level/level_types.h"

#include "engine/reflection.h"
#include "level/gameplay_script.h"

namespace orbit {

void register_level_types(TypeRegistry& types) {
  types.add<gameplay_script>();
}

}  // namespace orbit
