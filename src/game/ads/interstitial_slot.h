// The interstitial a class holds, with the request and show steps shared by
// every class that shows advertisements. A request replaces the previous
// advertisement, never reuses it. With advertising off (no provider) both
// steps do nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/ad_provider.h"

namespace orbit {
struct Services;
}

namespace orbit::ads {

class InterstitialSlot {
 public:
  // Creates a new interstitial for the unit, builds a request with no
  // options and asks the new interstitial to load it.
  void request(orbit::Services& services, const std::string& unit_id);
  // Shows the advertisement if the provider reports it loaded; true if shown.
  bool show_if_loaded();
  bool holds_ad() const { return ad_ != nullptr; }
  bool loaded() const { return ad_ && ad_->is_loaded(); }
  // How many requests this slot has made (tests and logs read it).
  int requests() const { return requests_; }

 private:
  std::unique_ptr<orbit::Interstitial> ad_;
  int requests_ = 0;
};

}  // namespace orbit::ads
