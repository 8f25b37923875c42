// AdvertiseScript; see advertise_script.h.
#include "ads/advertise_script.h"

#include "engine/scene.h"
#include "engine/settings_store.h"
#include "storage/stored_keys.h"

namespace orbit {

void AdvertiseScript::describe(Reflector<AdvertiseScript>& r) {
  r.operation("RequestInterstitial", &AdvertiseScript::RequestInterstitial)
      .operation("ShowInterstetial", &AdvertiseScript::ShowInterstetial);
}

void AdvertiseScript::start() {
  if (settings().get_int(keys::first_login) != kFirstLoginDone) {
    settings().set_int(keys::first_login, kFirstLoginDone);
    return;
  }
  RequestInterstitial();
  ShowInterstetial();
}

void AdvertiseScript::RequestInterstitial() {
  interstitial.request(services(), services().build.ad_unit_menu);
}

// Unlike the other classes, this one asks for a fresh advertisement whether
// or not one was shown.
void AdvertiseScript::ShowInterstetial() {
  interstitial.show_if_loaded();
  RequestInterstitial();
}

}  // namespace orbit
