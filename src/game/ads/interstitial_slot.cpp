// Request and show steps shared by the classes that show advertisements.
#include "ads/interstitial_slot.h"

#include "engine/services.h"

namespace orbit::ads {

void InterstitialSlot::request(orbit::Services& services, const std::string& unit_id) {
  ++requests_;
  if (!services.ads) return;
  ad_ = services.ads->create_interstitial(unit_id);
  const orbit::AdRequest request{};
  if (ad_) ad_->load(request);
}

bool InterstitialSlot::show_if_loaded() {
  if (!ad_ || !ad_->is_loaded()) return false;
  ad_->show();
  return true;
}

}  // namespace orbit::ads
