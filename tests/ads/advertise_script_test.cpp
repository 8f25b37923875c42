// AdvertiseScript: the very first start only marks "first_login"; every
// later start requests with the menu's unit and shows at once if the
// provider already has the advertisement, then requests again.
#include "ads/advertise_script.h"

#include <gtest/gtest.h>

#include "engine/ads/house_ad_provider.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

// Starts the script in a one-object scene and judges it by the request and show counts, the stored
// flag and the log. The first two tests go through start_once, which builds a new fixture and
// provider for each case; the last installs no provider and reads the script's own interstitial.
const char* const kScene =
    R"({"objects": [{"name": "Advertise", "components": [{"type": "AdvertiseScript"}]}]})";

struct StartOutcome {
  int requests, shows;
  int32_t first_login_after;
  // A copy, since the runtime holding the log is gone once start_once returns.
  std::vector<std::string> log;
};

// One start of the script with `first_login` stored beforehand (0: absent).
StartOutcome start_once(AdMode mode, int32_t first_login) {
  testing::SceneFixture f(kScene, register_game_types);
  EXPECT_TRUE(f.loaded()) << f.error_text();
  HouseAdProvider ads(mode, &f.runtime().log());
  f.runtime().services().ads = &ads;
  // Two distinct units, so the logged name tells which one was requested.
  f.runtime().services().build.ad_unit_menu = "unit-A";
  f.runtime().services().build.ad_unit_gameplay = "unit-B";
  if (first_login) f.runtime().settings().set_int(keys::first_login, first_login);
  f.frames(3);
  StartOutcome r{ads.requests(), ads.shows(), f.runtime().settings().get_int(keys::first_login),
                 f.runtime().log().lines()};
  // `ads` is declared after `f` and destroyed before it, so the fixture must not keep a pointer to
  // it.
  f.runtime().services().ads = nullptr;
  return r;
}

TEST(AdvertiseScript, FirstStartEverStoresTwoAndRequestsNothing) {
  // Only 2 counts as already started: an absent key, 1, 3 and -2 all end as 2.
  for (int32_t stored : {0, 1, 3, -2}) {
    SCOPED_TRACE(stored);
    const StartOutcome r = start_once(AdMode::instant, stored);
    EXPECT_EQ(r.first_login_after, 2);
    EXPECT_EQ(r.requests, 0);
    EXPECT_EQ(r.shows, 0);
  }
}

TEST(AdvertiseScript, LaterStartsRequestShowIfLoadedAndRequestAgain) {
  struct Case {
    AdMode mode;
    int shows;
  };
  // House advertisements load as the provider is advanced, which start_once never does itself, so
  // none is ready to show.
  for (const Case c : {Case{AdMode::instant, 1}, Case{AdMode::house, 0}, Case{AdMode::never, 0}}) {
    SCOPED_TRACE(ad_mode_name(c.mode));
    const StartOutcome r = start_once(c.mode, 2);
    EXPECT_EQ(r.requests, 2) << "a further request follows the show attempt in every case";
    EXPECT_EQ(r.shows, c.shows);
    EXPECT_EQ(r.first_login_after, 2);
    if (c.shows) {
      // Compares the whole log, so a second show or any other line fails too.
      EXPECT_EQ(r.log, std::vector<std::string>{"ad shown: unit-A"});
    }
  }
}

TEST(AdvertiseScript, WithAdvertisingOffAStartDoesNothingVisible) {
  testing::SceneFixture f(kScene, register_game_types);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.runtime().settings().set_int(keys::first_login, 2);
  f.frames(2);
  // Without a provider both requests are still counted, yet neither yields an advertisement.
  EXPECT_EQ(f.get<AdvertiseScript>("Advertise").interstitial.requests(), 2);
  EXPECT_FALSE(f.get<AdvertiseScript>("Advertise").interstitial.holds_ad());
}

}  // namespace
}  // namespace orbit
