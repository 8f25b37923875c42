// Registers the component types of this folder.
#include "app/game_types.h"
#include "platform/reflection.h"

namespace orbit {

void register_frontend_types(TypeRegistry& types) { (void)types; }

}  // namespace orbit
