// The game's component types, folder by folder.
#include "app/game_types.h"

namespace orbit {

void register_game_types(TypeRegistry& types) {
  register_level_types(types);
  register_bodies_types(types);
  register_endless_types(types);
  register_frontend_types(types);
  register_ads_types(types);
}

}  // namespace orbit
