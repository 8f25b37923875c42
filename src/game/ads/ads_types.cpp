// Registers the component types of this folder.
#include "ads/ads_types.h"

#include "ads/advertise_script.h"
#include "engine/reflection.h"

namespace orbit {

void register_ads_types(TypeRegistry& types) {
  types.add<AdvertiseScript>();
}

}  // namespace orbit
