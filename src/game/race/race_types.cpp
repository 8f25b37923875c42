// Registers the component types of this folder.
#include "race/race_types.h"

#include "engine/reflection.h"
#include "race/daily_race.h"
#include "race/level_race.h"

namespace orbit {

void register_race_types(TypeRegistry& types) {
  types.add<level_race>();
  types.add<daily_race>();
}

}  // namespace orbit
