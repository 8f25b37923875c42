// The built-in provider: when an interstitial counts as loaded in each mode,
// what a show does, the house overlay's close control, and interstitials
// that outlive their provider.
#include "engine/ads/house_ad_provider.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/log.h"

namespace orbit {
namespace {

// Drives the provider by hand, with advance as its clock, so load delays and the close control are
// checked without real waiting. An interstitial is created, asked to load, given time until it is
// loaded, and then spent by show. In house mode show also raises an overlay that stays until close
// succeeds. The counters and the overlay belong to the provider, so its interstitials share them.
TEST(HouseAdProvider, ParsesTheThreeModesAndNothingElse) {
  for (AdMode m : {AdMode::instant, AdMode::house, AdMode::never})
    EXPECT_EQ(parse_ad_mode(ad_mode_name(m)), m);
  // Matching is case-sensitive: a capital letter gives nullopt, not a fallback mode.
  EXPECT_EQ(parse_ad_mode("House"), std::nullopt);
  EXPECT_EQ(parse_ad_mode(""), std::nullopt);
}

TEST(HouseAdProvider, LoadTimeDependsOnTheMode) {
  struct Case {
    AdMode mode;
    bool loaded_at_once, loaded_after_1s, loaded_after_2s;
  };
  // House mode is still loading at 1 s and done by 2 s, while never stays unloaded however the
  // clock moves in this test.
  for (const Case c :
       {Case{AdMode::instant, true, true, true}, Case{AdMode::house, false, false, true},
        Case{AdMode::never, false, false, false}}) {
    SCOPED_TRACE(ad_mode_name(c.mode));
    HouseAdProvider ads(c.mode);
    auto ad = ads.create_interstitial("unit-a");
    EXPECT_FALSE(ad->is_loaded()) << "nothing loads before it is asked to";
    ad->load(AdRequest{});
    EXPECT_EQ(ad->is_loaded(), c.loaded_at_once);
    ads.advance(1.0f);
    EXPECT_EQ(ad->is_loaded(), c.loaded_after_1s);
    ads.advance(1.0f);
    EXPECT_EQ(ad->is_loaded(), c.loaded_after_2s);
    EXPECT_EQ(ads.created(), 1);
    // Waiting issues no further requests, and one that never loads is counted too.
    EXPECT_EQ(ads.requests(), 1);
  }
}

TEST(HouseAdProvider, InstantShowIsCountedAndOverAtOnceAndSpendsTheAd) {
  Log log(false);
  HouseAdProvider ads(AdMode::instant, &log);
  auto ad = ads.create_interstitial("unit-a");
  ad->load(AdRequest{});
  ad->show();
  EXPECT_EQ(ads.shows(), 1);
  EXPECT_FALSE(ads.showing());
  EXPECT_FALSE(ad->is_loaded()) << "an advertisement is shown once";
  // The ad is spent and was not loaded again, so this call adds neither a show nor a log line.
  ad->show();
  EXPECT_EQ(ads.shows(), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"ad shown: unit-a"});
}

TEST(HouseAdProvider, AnUnloadedAdShowsNothing) {
  HouseAdProvider ads(AdMode::house);
  auto ad = ads.create_interstitial("unit-a");
  ad->load(AdRequest{});
  // No time has passed since the request, so the house ad is still loading here.
  ad->show();
  EXPECT_EQ(ads.shows(), 0);
  EXPECT_FALSE(ads.overlay_visible());
}

TEST(HouseAdProvider, HouseOverlayStaysUpUntilClosedAndOffersCloseAfterTwoSeconds) {
  HouseAdProvider ads(AdMode::house);
  auto ad = ads.create_interstitial("unit-b");
  ad->load(AdRequest{});
  for (int i = 0; i < 90; ++i) ads.advance(1.0f / 60);  // 1.5 s
  ASSERT_TRUE(ad->is_loaded());
  ad->show();
  EXPECT_TRUE(ads.showing());
  EXPECT_TRUE(ads.overlay_visible());
  EXPECT_EQ(ads.overlay_unit(), "unit-b");
  EXPECT_FALSE(ads.close_available());
  EXPECT_FALSE(ads.close()) << "no close control yet";
  // 119 steps make 119/60, about 1.98 s, just short of the limit; the next step makes 120/60 = 2
  // s. Repeated float additions need not give exactly 2, hence the tolerance below.
  for (int i = 0; i < 119; ++i) ads.advance(1.0f / 60);
  EXPECT_FALSE(ads.close_available());
  ads.advance(1.0f / 60);
  EXPECT_NEAR(ads.seconds_shown(), 2.0f, 1e-4f);
  EXPECT_TRUE(ads.close_available());
  ads.advance(30);
  EXPECT_TRUE(ads.showing()) << "it waits for the player";
  EXPECT_TRUE(ads.close());
  EXPECT_FALSE(ads.showing());
  EXPECT_EQ(ads.seconds_shown(), 0);
  EXPECT_EQ(ads.overlay_unit(), "");
  // With no overlay up there is nothing to close, so the result is false again.
  EXPECT_FALSE(ads.close());
}

TEST(HouseAdProvider, AnotherShowWhileTheOverlayIsUpIsIgnored) {
  HouseAdProvider ads(AdMode::house);
  auto first = ads.create_interstitial("a");
  auto second = ads.create_interstitial("b");
  first->load(AdRequest{});
  second->load(AdRequest{});
  // Both ads load during the same 2 s, so the second show is refused because of the overlay and
  // not because its ad is missing.
  ads.advance(2);
  first->show();
  second->show();
  EXPECT_EQ(ads.shows(), 1);
  EXPECT_EQ(ads.overlay_unit(), "a");
  EXPECT_TRUE(second->is_loaded()) << "still there for later";
}

TEST(HouseAdProvider, AnInterstitialMayOutliveItsProvider) {
  // Declared outside the block so that it is still alive after the log and the provider are
  // destroyed.
  std::unique_ptr<Interstitial> ad;
  {
    Log log(false);
    HouseAdProvider ads(AdMode::instant, &log);
    ad = ads.create_interstitial("unit-a");
    ad->load(AdRequest{});
    ASSERT_TRUE(ad->is_loaded());
  }
  // It was loaded inside the block, so the answer changes with the provider's end; the later load
  // cannot bring it back.
  EXPECT_FALSE(ad->is_loaded());
  ad->load(AdRequest{});
  ad->show();  // must not touch the log that went with the provider
  EXPECT_FALSE(ad->is_loaded());
}

}  // namespace
}  // namespace orbit
