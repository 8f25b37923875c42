// Registers the component types of this folder.
#include "endless/endless_types.h"

#include "endless/edless_gameplay_script.h"
#include "endless/edless_planet_script.h"
#include "endless/eless_player_script.h"
#include "endless/first_planet.h"
#include "engine/reflection.h"

namespace orbit {

// Hands the endless components to the registry by class; a new component of this mode needs its
// own line here.
void register_endless_types(TypeRegistry& types) {
  types.add<edless_gameplay_script>();
  types.add<edless_planet_script>();
  types.add<eless_player_script>();
  types.add<first_planet>();
}

}  // namespace orbit
