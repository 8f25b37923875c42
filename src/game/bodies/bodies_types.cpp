// Registers the component types of this folder.
#include "bodies/bodies_types.h"

#include "bodies/asteroid_script.h"
#include "bodies/black_hole_script.h"
#include "bodies/planet_script.h"
#include "bodies/player_script.h"
#include "bodies/single_asteroid_script.h"
#include "engine/reflection.h"

namespace orbit {

// Makes five component types known to the registry with one add each; a further behaviour needs
// its own include and line here before scene files can name it.
void register_bodies_types(TypeRegistry& types) {
  types.add<planet_script>();
  types.add<player_script>();
  types.add<black_hole_script>();
  types.add<asteroid_script>();
  types.add<single_asteroid_script>();
}

}  // namespace orbit
