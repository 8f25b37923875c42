// AdvertiseScript: one interstitial when its object starts, except on the
// very first start ever, which only marks "first_login" so that a new
// player's first session opens without an advertisement. It uses the menu's
// ad unit (identifier A) and does nothing per frame.
#pragma once

#include "ads/interstitial_slot.h"
#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class AdvertiseScript : public Behaviour {
 public:
  static constexpr const char* type_name = "AdvertiseScript";
  static void describe(Reflector<AdvertiseScript>& r);

  static constexpr int kFirstLoginDone = 2;

  // Not reflected: an advertisement is no value a scene or script can hold.
  ads::InterstitialSlot interstitial;

  void RequestInterstitial();
  void ShowInterstetial();

  void start() override;
};

}  // namespace orbit
