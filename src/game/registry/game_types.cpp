// The game's component types, module by module.
#include "registry/game_types.h"

#include "ads/ads_types.h"
#include "bodies/bodies_types.h"
#include "endless/endless_types.h"
#include "frontend/frontend_types.h"
#include "level/level_types.h"
#include "race/race_types.h"

namespace orbit {

// Passes one registry through the modules' register functions in turn; a new module's types reach
// it here only once its own call is added.
void register_game_types(TypeRegistry& types) {
  register_level_types(types);
  register_race_types(types);
  register_bodies_types(types);
  register_endless_types(types);
  register_frontend_types(types);
  register_ads_types(types);
}

}  // namespace orbit
