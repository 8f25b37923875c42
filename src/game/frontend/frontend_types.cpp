// Registers the component types of this folder.
#include "frontend/frontend_types.h"

#include "engine/reflection.h"
#include "frontend/ghost_settings_script.h"
#include "frontend/intro_script.h"
#include "frontend/menu_script.h"
#include "frontend/registration_script.h"
#include "frontend/sound_settings_script.h"

namespace orbit {

// Hands the five frontend components to the type registry in one call; a new component of this
// folder needs its own add line here to be registered.
void register_frontend_types(TypeRegistry& types) {
  types.add<registration_script>();
  types.add<intro_script>();
  types.add<menu_script>();
  types.add<sound_settings_script>();
  types.add<ghost_settings_script>();
}

}  // namespace orbit
