// Registers the component types of this folder.
#include "ads/advertise_script.h"
#include "app/game_types.h"
#include "platform/reflection.h"

namespace orbit {

void register_ads_types(TypeRegistry& types) {
  types.add<AdvertiseScript>();
}

}  // namespace orbit
