// The endless hero: facing, launching from both kinds of planet, the loss
// adrift and its advertisement cadence, the score rule across runs, blinks,
// the local endless best and the board drawn from a reply.
#include "endless/eless_player_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "endless_fixture.h"
#include "engine/ad_provider.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/settings_store.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using testing::EndlessFixture;

// The advertising SDK's side, as far as the game can see it.
class CountingAds : public AdProvider {
 public:
  // Each Ad keeps only a reference back to the provider and no state of its own, so a test can
  // change `loaded` after the game has created the ad and still steer what `is_loaded()` answers.
  // The provider has to outlive the ads it hands out.
  class Ad : public Interstitial {
   public:
    explicit Ad(CountingAds& ads) : ads_(ads) {}
    void load(const AdRequest&) override {}
    bool is_loaded() const override { return ads_.loaded; }
    void show() override { ++ads_.shows; }

   private:
    CountingAds& ads_;
  };
  std::unique_ptr<Interstitial> create_interstitial(const std::string& unit) override {
    // Records requests in the order they are made, so the length of `units` is the number of
    // advertisements ever created, whether shown or not.
    units.push_back(unit);
    return std::make_unique<Ad>(*this);
  }
  bool showing() const override { return false; }
  void advance(float) override {}
  bool close() override { return false; }

  bool loaded = false;
  int shows = 0;
  std::vector<std::string> units;
};

class EndlessHero : public ::testing::Test {
 protected:
  // Services are put in place after the scene loads but before the first frame, because the hero
  // asks for its advertisement when its start runs. The fatal assertion keeps the test body from
  // running on a scene that failed to load.
  void SetUp() override {
    ASSERT_TRUE(f.loaded()) << f.error_text();
    f.runtime().services().ads = &ads;
    f.runtime().services().build.ad_unit_gameplay = "unit-B";
  }
  // Lands the hero on a fresh small planet far from the course and lets it
  // settle there.
  SceneObject& land_on_new_planet(Vec3 at = {0, -100, 10}) {
    // The first frame lets the new planet's start run before any contact. `touch` then puts the
    // hero at 1.0 + 0.49 = 1.49 from the centre, just inside the surface, and the second frame's
    // physics step reports the contact.
    SceneObject& p = f.make_planet("small_planet", at);
    f.frame();
    f.touch(p, 1.0f);
    f.frame();
    EXPECT_TRUE(f.hero().reached);
    return p;
  }
  // Launches and sends the hero out of reach of every planet.
  void launch_into_space() {
    // The tap has to come first: it detaches the hero from its planet, and only then is the hero
    // moved away. The velocity from the launch is left alone.
    f.frame(true);
    f.hero_object().transform().set_position({300, 300, 10});
  }
  // Stops at `limit` even if the run is still going, so callers check `is_play` afterwards to
  // learn which of the two ended the loop.
  int frames_until_idle(int limit) {
    int n = 0;
    while (f.controller().is_play && n < limit) {
      f.frame();
      ++n;
    }
    return n;
  }

  // Declared before the fixture on purpose: members are destroyed in reverse order, so the
  // runtime, which holds a pointer to `ads`, goes first.
  CountingAds ads;
  EndlessFixture f;
};

struct FacingCase {
  const char* name;
  Vec2 planet_offset;
  // Degrees about z that turn the hero's y axis towards the planet: the angle of the offset less
  // 90. For "left", 180 - 90 = 90; for "below", -90 - 90 = -180; for "above_right", 45 - 90 = -45.
  float target;
};

class EndlessHeroFacing : public EndlessHero, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(EndlessHeroFacing, TurnsItsYAxisATenthOfTheWayToThePlanetEachFrame) {
  // A bare object is enough as a planet here, as only its position matters for the facing.
  SceneObject& marker = f.scene().create_object("marker");
  const Vec2 o = GetParam().planet_offset;
  f.hero_object().transform().set_position({50, 50, 10});
  marker.transform().set_position({50 + o.x, 50 + o.y, 10});
  f.hero().planet = Ref<SceneObject>(marker);
  f.frame();
  const Quat target = Quat::from_z_degrees(GetParam().target);
  EXPECT_NEAR(f.hero_object().transform().rotation().z_degrees(),
              rotation_step(Quat{}, target, 0.1f).z_degrees(), 1e-3f);
  // With nine tenths of the gap left after each frame, 200 frames leave 0.9^200 of it, less than a
  // billionth.
  f.frames(200);
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped. This matters most for "below", where a half turn can be reached either way round.
  EXPECT_NEAR(std::fabs(f.hero_object().transform().rotation().dot(target)), 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Endless, EndlessHeroFacing,
                         ::testing::Values(FacingCase{"right", {3, 0}, -90},
                                           FacingCase{"above", {0, 3}, 0},
                                           FacingCase{"left", {-3, 0}, 90},
                                           FacingCase{"below", {0, -3}, -180},
                                           FacingCase{"above_right", {2, 2}, -45}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(EndlessHero, ALaunchFromTheStartPlanetPushes620AwayFromItsCentre) {
  f.start_run_on_start_planet();
  f.frame(true);
  // The planet turned the hero once more in this frame's step, before the tap.
  const Vec3 c = f.start_object().transform().position();
  const Vec2 away = (f.hero_object().transform().position() - c).xy().normalized();
  EXPECT_EQ(f.hero_object().parent(), &f.object("FreeSpace"));
  EXPECT_FALSE(f.hero().reached);
  EXPECT_FALSE(f.hero().planet);
  EXPECT_FALSE(f.object("FreeSpace/hero/trail").active_self()) << "no flight effect from here";
  // The push acts in the physics step after the tap, so the velocity can only be read one frame
  // later.
  f.frame();
  // 620 over one 0.02 s step on mass 2, less the start planet's last pull.
  const Vec2 v = f.hero_body().velocity();
  EXPECT_NEAR(v.x, away.x * 6.2f, 0.05f);
  EXPECT_NEAR(v.y, away.y * 6.2f, 0.05f);
  f.frame();
  EXPECT_FALSE(f.start_planet().is_possible) << "the contact ended";
}

TEST_F(EndlessHero, ALaunchFromAGeneratedPlanetDisarmsItAndStartsTheFlightEffect) {
  // The run is switched on by hand instead of through the start control, so the hero's first
  // landing is on the generated planet.
  f.controller().is_play = true;
  f.controller().step = 3;
  SceneObject& p = land_on_new_planet();
  f.frames(3);
  f.frame(true);
  const Vec2 away =
      (f.hero_object().transform().position() - p.transform().position()).xy().normalized();
  edless_planet_script& planet = *p.get<edless_planet_script>();
  EXPECT_FALSE(planet.is_orbite);
  EXPECT_FALSE(planet.is_possible);
  EXPECT_TRUE(f.object("FreeSpace/hero/trail").active_self());
  EXPECT_EQ(f.hero_object().parent(), &f.object("FreeSpace"));
  f.frame();
  const Vec2 v = f.hero_body().velocity();
  // A much tighter tolerance than for the start planet: this planet was disarmed by the launch, so
  // no last pull is mixed into the 6.2.
  EXPECT_NEAR(v.x, away.x * 6.2f, 1e-3f);
  EXPECT_NEAR(v.y, away.y * 6.2f, 1e-3f);
}

TEST_F(EndlessHero, ATapOnAnExplodedPlanetOnlyClearsTheLandingMark) {
  f.controller().is_play = true;
  f.controller().step = 3;
  SceneObject& p = land_on_new_planet();
  // Marks the planet as exploded at once instead of waiting for it. The tap must then leave the
  // hero parented to the planet and clear only `once_1`, the mark that decides whether the next
  // landing counts.
  p.get<edless_planet_script>()->explosive_time = 0;
  ASSERT_TRUE(f.hero().once_1);
  f.frame(true);
  EXPECT_FALSE(f.hero().once_1);
  EXPECT_TRUE(f.hero().reached);
  EXPECT_EQ(f.hero_object().parent(), &p);
}

TEST_F(EndlessHero, AdriftForMoreThanOnePointOneSecondsLosesTheRun) {
  f.start_run_on_start_planet();
  SceneObject& trail = *f.hero_object().find_child("trail");
  // Switched on by hand because a launch from the start planet leaves the trail off; otherwise the
  // later check that a loss hides it would prove nothing.
  trail.set_active(true);
  launch_into_space();  // the launch frame counts already
  // The launch frame and these 53 make 54 steps of 0.02 s, or 1.08 s. The limit of 1.1 s falls
  // exactly on step 55, where float rounding could tip the comparison, so the loss is given up to
  // three more frames.
  f.frames(53);
  EXPECT_TRUE(f.controller().is_play) << "1.08 s adrift";
  EXPECT_LE(frames_until_idle(3), 3) << "lost by 1.14 s";
  EXPECT_FALSE(f.controller().is_play);

  EXPECT_TRUE(f.hero().lose_sound->playing());
  EXPECT_TRUE(f.object("canvas_intro").active_self());
  EXPECT_EQ(f.hero().planet_count, 0);
  EXPECT_EQ(f.hero().planet_count_txt->text(), "0");
  EXPECT_EQ(f.hero_object().transform().position(), (Vec3{0, -999, 0}));
  EXPECT_FALSE(trail.active_self());
  EXPECT_FALSE(f.object("planet_indicator").active_self());
  EXPECT_GT(f.hero().dead, 1.1f) << "reset only by a run start or a planet";
}

TEST_F(EndlessHero, ALandingJustInsideTheLimitKeepsTheRun) {
  f.start_run_on_start_planet();
  launch_into_space();
  f.frames(49);  // 1.0 s adrift
  // The two frames needed to start the planet and make contact bring the drift to 1.04 s, still
  // under the limit of 1.1 s.
  SceneObject& p = f.make_planet("small_planet", {300, 280, 10});
  f.frame();
  f.touch(p, 1.0f);
  f.frame();
  ASSERT_TRUE(f.hero().reached);
  // `dead` is cleared by a frame spent on the planet, so it is checked one frame after the landing
  // was seen.
  f.frame();
  EXPECT_EQ(f.hero().dead, 0.0f);
  EXPECT_TRUE(f.controller().is_play);
}

// A shown advertisement is replaced by a new request, giving two in all. One that was not loaded
// is neither shown nor replaced, so the request from the start stays the only one.
struct AdCase {
  const char* name;
  bool loaded;
  int shows;
  int requests;  // including the one made on start
};

class EndlessHeroAds : public EndlessHero, public ::testing::WithParamInterface<AdCase> {};

TEST_P(EndlessHeroAds, EveryThirdLossAdriftAttemptsAnAdvertisement) {
  ads.loaded = GetParam().loaded;
  f.frame();
  ASSERT_EQ(ads.units, (std::vector<std::string>{"unit-B"}));
  for (int loss = 1; loss <= 3; ++loss) {
    f.press_start();
    // Waits for the planet itself, since `reached` may still be set from the previous run.
    for (int i = 0; i < 200 && !f.hero().planet.same_target(&f.start_object()); ++i) f.frame();
    launch_into_space();
    frames_until_idle(100);
    ASSERT_FALSE(f.controller().is_play);
    // The counter goes 1, 2, 0: the third loss resets it even when no advertisement was ready to
    // show.
    EXPECT_EQ(f.hero().advertise_possible, loss % 3) << "loss " << loss;
    EXPECT_EQ(ads.shows, loss == 3 ? GetParam().shows : 0) << "loss " << loss;
  }
  EXPECT_EQ(int(ads.units.size()), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Endless, EndlessHeroAds,
                         ::testing::Values(AdCase{"loaded", true, 1, 2},
                                           AdCase{"not_loaded", false, 0, 1}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(EndlessHero, AnExplosionEndsTheRunWithoutTouchingTheLossBookkeeping) {
  f.start_run_on_start_planet();
  // A starting value that a loss adrift would raise to 2, so finding 1 at the end shows that the
  // explosion took another path.
  f.hero().advertise_possible = 1;
  f.frame(true);
  SceneObject& p = f.make_planet("small_planet", {0, -100, 10}, 1.1f);
  f.frame();
  f.touch(p, 1.0f);
  frames_until_idle(400);
  EXPECT_FALSE(f.controller().is_play);
  // One for the start planet and one for this planet. A loss adrift would have set the count back
  // to 0.
  EXPECT_EQ(f.hero().planet_count, 2) << "the last score stays on screen";
  EXPECT_EQ(f.hero().advertise_possible, 1);
  EXPECT_FALSE(f.hero().lose_sound->playing());
  EXPECT_TRUE(f.object("planet_indicator").active_self());
}

// Whether the start-planet landing of a run counts depends on how the run
// before it ended.
struct ScoreCase {
  const char* name;
  enum { FirstRun, LostAdrift, ExplodedUntouched, ExplodedAfterTap } before;
  // Zero only where the last landing's mark outlived the run: no tap cleared it, so the next
  // landing is taken for a repeat of the old one.
  int32_t count_after_start_landing;
};

class EndlessScore : public EndlessHero, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(EndlessScore, TheStartLandingCountsUnlessTheLastLandingWasNeverFollowedByATap) {
  const ScoreCase& c = GetParam();
  if (c.before != ScoreCase::FirstRun) {
    f.start_run_on_start_planet();
    if (c.before == ScoreCase::LostAdrift) {
      launch_into_space();
    } else {
      f.frame(true);
      SceneObject& p = f.make_planet("small_planet", {0, -100, 10}, 1.1f);
      f.frame();
      f.touch(p, 1.0f);
      while (!p.get<edless_planet_script>()->once_3) f.frame();
      // This late tap clears the landing mark, and that alone makes the difference between an
      // expected 1 and 0.
      if (c.before == ScoreCase::ExplodedAfterTap) f.frame(true);
    }
    frames_until_idle(400);
    ASSERT_FALSE(f.controller().is_play);
  }
  // Both explosion cases end with the old count of 2 still standing, so the expected 0 or 1 also
  // shows that a new run begins from zero.
  f.start_run_on_start_planet();
  EXPECT_EQ(f.hero().planet_count, c.count_after_start_landing);
  EXPECT_EQ(f.hero().planet_count_txt->text(), std::to_string(c.count_after_start_landing));
}

INSTANTIATE_TEST_SUITE_P(
    Endless, EndlessScore,
    ::testing::Values(ScoreCase{"first_run", ScoreCase::FirstRun, 1},
                      ScoreCase{"after_a_loss_adrift", ScoreCase::LostAdrift, 1},
                      ScoreCase{"after_an_explosion_without_a_tap", ScoreCase::ExplodedUntouched,
                                0},
                      ScoreCase{"after_an_explosion_and_a_tap", ScoreCase::ExplodedAfterTap, 1}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(EndlessHero, ContactsBeforeTheNextTapCountOnce) {
  f.start_run_on_start_planet();
  ASSERT_EQ(f.hero().planet_count, 1);
  f.frame(true);
  SceneObject& p = f.make_planet("small_planet", {0, -100, 10}, 0.7f);
  f.frame();
  for (int contact = 0; contact < 3; ++contact) {
    // Pulls the hero off by hand, without a tap, to 8 units from the planet's centre so that the
    // contact ends and `touch` makes a new one. Three contacts add just one to the start planet's
    // 1.
    f.hero_object().set_parent(&f.object("FreeSpace"));
    f.hero_object().transform().set_position({0, -92, 10});
    f.frame();
    f.touch(p, 1.0f);
    f.frame();
  }
  EXPECT_EQ(f.hero().planet_count, 2);
}

TEST_F(EndlessHero, BlinksOnlyWithoutAPlanetAtMostOncePerSecond) {
  auto blinks_in = [&](int frames) {
    std::vector<int> at;
    const Animator& anim = *f.hero_object().get<Animator>();
    for (int i = 0; i < frames; ++i) {
      f.frame();
      // A state time of zero marks the frame in which the animation was entered, so each blink is
      // noted once, by its frame index.
      if (anim.state() == "blink_anim" && anim.state_time() == 0) at.push_back(i);
    }
    return at;
  };
  const std::vector<int> adrift = blinks_in(1000);  // 20 s, no run, no planet
  // Only a range is expected. Gaps of at least 51 frames would allow up to 20 blinks in 1000
  // frames, so at most 15 means that the hero often waits longer than the minimum.
  EXPECT_GE(adrift.size(), 5u);
  EXPECT_LE(adrift.size(), 15u);
  for (size_t i = 1; i < adrift.size(); ++i) EXPECT_GT(adrift[i] - adrift[i - 1], 50);
  EXPECT_TRUE(f.hero().blink_sound->playing());

  // The reference is set without any landing: having a planet is enough to stop the blinks.
  f.hero().planet = Ref<SceneObject>(f.start_object());
  EXPECT_TRUE(blinks_in(1000).empty());
}

// --- the local endless best

struct BestCase {
  const char* name;
  int32_t stored;
  std::vector<int32_t> counts;
  // Pairs with `counts` index by index and needs as many entries, since it gives the stored best
  // after each count.
  std::vector<int32_t> stored_after;
};

class EndlessBest : public EndlessHero, public ::testing::WithParamInterface<BestCase> {};

TEST_P(EndlessBest, IsStoredWhenACountBeatsIt) {
  SettingsStore& settings = f.runtime().settings();
  // A `stored` of 0 leaves the key unwritten, which covers a player who has no best yet.
  if (GetParam().stored) settings.set_int(keys::edless_record, GetParam().stored);
  f.frame();
  for (size_t i = 0; i < GetParam().counts.size(); ++i) {
    f.hero().planet_count = GetParam().counts[i];
    f.hero().RecordManagment();
    EXPECT_EQ(settings.get_int(keys::edless_record), GetParam().stored_after[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Endless, EndlessBest,
                         ::testing::Values(BestCase{"beaten_twice", 5, {6, 7}, {6, 7}},
                                           BestCase{"equalled", 5, {5}, {5}},
                                           BestCase{"below", 5, {3}, {5}},
                                           BestCase{"none_stored", 0, {1}, {1}}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(EndlessHero, ACountedLandingComparesTheCountWithTheStoredBest) {
  // Here the key exists and holds 0. The landing's count of 1 beats it, which shows that a landing
  // itself leads to the comparison, with no direct call as in the cases above.
  f.runtime().settings().set_int(keys::edless_record, 0);
  f.start_run_on_start_planet();
  EXPECT_EQ(f.runtime().settings().get_int(keys::edless_record), 1);
}

// --- the board

struct BoardCase {
  const char* name;
  // A flat list of alternating names and scores. The rows expected from it add the rank in front,
  // counted from 1.
  std::vector<std::string> response;
  std::vector<std::vector<std::string>> rows;
};

// `numbered(2)` gives pilot0, 100, pilot1, 99: scores fall as the index rises, so the reply is
// already in rank order.
std::vector<std::string> numbered(int entries) {
  std::vector<std::string> out;
  for (int i = 0; i < entries; ++i) {
    out.push_back("pilot" + std::to_string(i));
    out.push_back(std::to_string(100 - i));
  }
  return out;
}

std::vector<std::vector<std::string>> numbered_rows(int rows) {
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < rows; ++i)
    out.push_back({std::to_string(i + 1), "pilot" + std::to_string(i), std::to_string(100 - i)});
  return out;
}

class EndlessBoard : public EndlessHero, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(EndlessBoard, IsRebuiltFromTheReply) {
  f.frame();
  eless_player_script& hero = f.hero();
  SceneObject& board = f.object("canvas_intro/board");
  // Draws one row first, so that the rebuild has something old to remove.
  hero.response = {"old", "1"};
  hero.DrawRaitings();
  f.frame();
  ASSERT_EQ(board.child_count(), 1u);

  hero.response = GetParam().response;
  hero.DrawRaitings();
  // Removal waits for the end of the frame. With two entries the board holds three children here
  // and two after the next frame.
  EXPECT_EQ(board.child_count(), 1u + GetParam().rows.size()) << "old rows go at the frame's end";
  f.frame();
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < board.child_count(); ++i) {
    SceneObject& row = board.child(i);
    EXPECT_EQ(row.transform().local_scale(), (Vec3{1.23f, 0.88f, 1}));
    std::vector<std::string> texts;
    // A row's first three children are its rank, name and score labels, in that order.
    for (size_t c = 0; c < 3; ++c) texts.push_back(row.child(c).get<TextLabel>()->text());
    rows.push_back(texts);
  }
  EXPECT_EQ(rows, GetParam().rows);
}

// Only complete pairs become rows: the trailing empty string after bob's 9 and the lone "bob"
// without a score are both dropped, and an empty reply clears the board.
INSTANTIATE_TEST_SUITE_P(
    Endless, EndlessBoard,
    ::testing::Values(BoardCase{"two_entries",
                                {"anna", "12", "bob", "9", ""},
                                {{"1", "anna", "12"}, {"2", "bob", "9"}}},
                      BoardCase{"fifteen_entries_show_ten", numbered(15), numbered_rows(10)},
                      BoardCase{"empty_reply", {""}, {}}, BoardCase{"no_reply", {}, {}},
                      BoardCase{
                          "a_name_without_a_score", {"anna", "12", "bob"}, {{"1", "anna", "12"}}}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace orbit
