// The level hero: facing its planet, blinking, the take-off (force, parent,
// the re-landing pause), the drift loss with its advertisement cadence, the
// stage advance at the first contact after each launch, and the deaths by
// asteroid and black hole, which count only during a run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "level/level_scene.h"

namespace orbit {
namespace {

using testing::LevelScene;

// The tests land on p0 as soon as a run starts, but p1 has to be active first: they switch it on
// by hand, or expect the first contact of a flight to show it.
constexpr const char* kP0 = "Levels/Level_1/p0";
constexpr const char* kP1 = "Levels/Level_1/p1";

// The component is dereferenced without a check, so the name must be a child of the hero that
// carries an AudioSource.
bool sounding(LevelScene& s, const std::string& name) {
  return s.object("FreeSpace/hero/" + name).get<AudioSource>()->playing();
}

TEST(HeroFacing, TurnsATenthOfTheWayToFaceThePlanetsCentreEachFrameRunOrNot) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  // To the right of p0: facing its centre means a turn of 90 degrees.
  s.place_hero({1.3f, 0, 0});
  s.hero().planet = s.object(kP0);
  s.frame();
  // The first step is 8.333 degrees and not 9, which is what a normalised linear blend of
  // quaternions gives: a tenth of the way from (1, 0) to (0.7071, 0.7071) is (0.9707, 0.0707), a
  // half angle of 4.166 degrees.
  EXPECT_NEAR(s.hero_object().transform().rotation().z_degrees(), 8.333f, 1e-3f);
  // The remaining angle shrinks by about a tenth each frame, so after 100 more frames roughly 90 *
  // 0.9^100 = 0.002 degrees are left, inside the tolerance of 0.01.
  s.frames(100);
  EXPECT_NEAR(s.hero_object().transform().rotation().z_degrees(), 90.0f, 1e-2f);
}

TEST(HeroBlink, RollsOnceASecondButNotWhileOnAnExplosivePlanet) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  ASSERT_TRUE(s.land_hero_on(kP0));
  player_script& hero = s.hero();
  hero.is_explotion_planet = true;
  // At 0.02 s a frame this is 3 s, long enough for several rolls if the flag did not hold them
  // back. The timer is not reset meanwhile, which is why the roll comes at once when the flag is
  // cleared.
  s.frames(150);
  EXPECT_GT(hero.time_for_blink, 2.9f) << "the timer keeps growing";
  EXPECT_NE(s.hero_object().get<Animator>()->state(), "blink_anim");

  hero.is_explotion_planet = false;
  s.frame();
  EXPECT_FLOAT_EQ(hero.time_for_blink, 0) << "the roll comes in the first frame after";
  int blinks = 0;
  for (int i = 0; i < 1000; ++i) {
    s.frame();
    // The timer may pass one second by at most the step that carries it over, because the roll in
    // that frame sets it back to 0.
    ASSERT_LE(hero.time_for_blink, 1.0f + kFixedStep);
    Animator& look = *s.hero_object().get<Animator>();
    // A state time of 0 marks the frame in which the animation was entered, so a blink lasting
    // many frames is counted once.
    blinks += look.state() == "blink_anim" && look.state_time() == 0;
  }
  // 1000 frames are 20 s and so about twenty rolls. The rolls are random, so 4 to 16 blinks pass;
  // the bounds catch a roll that blinks nearly every time or hardly at all.
  EXPECT_GT(blinks, 3) << "about half of twenty rolls blink";
  EXPECT_LT(blinks, 17);
}

struct TakeOffCase {
  Vec3 standing_at;  // relative to p0's centre
  Vec2 velocity;     // after the step the push acts over: 620 * 0.02 / mass 1
};

void PrintTo(const TakeOffCase& c, std::ostream* os) {
  *os << "at (" << c.standing_at.x << ", " << c.standing_at.y << ")";
}

class HeroTakeOff : public ::testing::TestWithParam<TakeOffCase> {};

TEST_P(HeroTakeOff, PushesAwayFromThePlanetsCentreAndFliesUnderFreeSpace) {
  const TakeOffCase c = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.frames_until([&] { return bool(s.hero().planet); }, 120);
  // The hero has been caught by p0 already and keeps it as its planet, so moving it changes just
  // the side it leaps from. The push follows the line from the centre to the hero: standing at
  // (1.3, 0) gives a velocity of (12.4, 0).
  s.place_hero(c.standing_at);
  player_script& hero = s.hero();
  // Set by hand so that the check after the tap can tell that the take-off clears it.
  hero.black_hole_dead = true;
  s.frame(/*tap=*/true);
  EXPECT_FALSE(hero.planet);
  EXPECT_EQ(s.hero_object().parent()->name(), "FreeSpace");
  EXPECT_FALSE(s.planet(kP0).is_orbite);
  EXPECT_FALSE(hero._once);
  EXPECT_FALSE(hero.black_hole_dead);
  EXPECT_TRUE(s.active("FreeSpace/hero/flight_effect"));
  EXPECT_EQ(s.hero_object().get<Animator>()->state(), "flight_anim");
  EXPECT_TRUE(sounding(s, "jump_sound"));
  // The push shows in the velocity after the next physics step, so the speed is read one frame
  // after the tap.
  s.frame();
  EXPECT_NEAR(s.hero_body().velocity().x, c.velocity.x, 1e-3f);
  EXPECT_NEAR(s.hero_body().velocity().y, c.velocity.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Sides, HeroTakeOff,
                         ::testing::Values(TakeOffCase{{0, 1.3f, 0}, {0, 12.4f}},
                                           TakeOffCase{{1.3f, 0, 0}, {12.4f, 0}},
                                           TakeOffCase{{0, -1.3f, 0}, {0, -12.4f}}));

TEST(HeroTakeOff, ATapInFlightOrOutsideARunDoesNothing) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.place_hero({0, 40, 0});
  s.frame(/*tap=*/true);
  // Without this second frame the zero velocity would prove nothing, since even a real push would
  // not show yet.
  s.frame();
  EXPECT_EQ(s.hero_body().velocity(), (Vec2{0, 0}));
  EXPECT_FALSE(sounding(s, "jump_sound"));

  ASSERT_TRUE(s.land_hero_on(kP0));
  // The hero still stands on p0, so the ended run is the one thing that can hold the leap back.
  s.game().is_play = false;
  s.frame(/*tap=*/true);
  EXPECT_EQ(s.hero().planet.get(), &s.object(kP0));
}

struct PauseCase {
  const char* planet;
  float pause;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
  *os << c.planet;
}

class HeroRelanding : public ::testing::TestWithParam<PauseCase> {};

TEST_P(HeroRelanding, AllowsMovingPlanetsAgainAfterThePauseOfThePlanetLeft) {
  const PauseCase c = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.object(c.planet).set_active(true);
  ASSERT_TRUE(s.land_hero_on(c.planet));
  // It has to be false before the leap, or the wait below would not measure the pause.
  EXPECT_FALSE(s.hero().once_3);
  s.frame(/*tap=*/true);
  const float allowed = s.seconds_until([&] { return s.hero().once_3; }, 1);
  // The condition is polled once a frame, so the tolerance is one step of 0.02 s and a little for
  // rounding.
  EXPECT_NEAR(allowed, c.pause, 0.021f);
}

INSTANTIATE_TEST_SUITE_P(StillOrMoving, HeroRelanding,
                         ::testing::Values(PauseCase{kP0, 0.2f}, PauseCase{kP1, 0.3f}));

TEST(HeroRelanding, AMovingPlanetTouchedDuringThePauseDoesNotTakeTheHero) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.object(kP1).set_active(true);
  ASSERT_TRUE(s.land_hero_on(kP1));
  // Read after the landing, which is itself a contact and may advance the stage, so that the
  // difference below belongs to the second contact alone.
  const int32_t stage = s.game().inside_level_index;
  s.frame(/*tap=*/true);
  // With the frame of the tap this is about 0.08 s, well inside the 0.3 s pause after leaving p1.
  s.frames(3);
  // The result is dropped on purpose: the hero touches the planet but is not expected to be held
  // by it.
  s.land_hero_on(kP1);
  EXPECT_FALSE(s.hero().planet);
  EXPECT_EQ(s.hero_object().get<Animator>()->state(), "return");
  EXPECT_EQ(s.game().inside_level_index, stage + 1) << "the contact still advances the stage";
  EXPECT_FALSE(s.planet(kP1).is_orbite);
}

TEST(HeroDrift, LosesTheRunAfterMoreThanTwoPointFourSecondsInFlight) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.place_hero({0, 40, 0});
  const float lost = s.seconds_until([&] { return !s.game().is_play; }, 3);
  // The tolerance allows two steps of 0.02 s around the limit.
  EXPECT_NEAR(lost, 2.4f, 0.041f);
  EXPECT_TRUE(s.active("LoseCamera"));
  EXPECT_FALSE(s.active("FreeSpace/hero/partical_system"));
  EXPECT_TRUE(sounding(s, "lose_sound"));
  EXPECT_EQ(s.hero().advertise_possible, 1);
}

class HeroDriftWhileDead : public ::testing::TestWithParam<bool> {};

TEST_P(HeroDriftWhileDead, IsNoLossAfterAnotherDeath) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.place_hero({0, 40, 0});
  (GetParam() ? s.hero().asteroid_dead : s.hero().planet_explotion_dead) = true;
  // 150 frames are 3 s, past the 2.4 s at which a living hero would have lost the run.
  s.frames(150);
  EXPECT_TRUE(s.game().is_play);
  EXPECT_EQ(s.hero().advertise_possible, 0);
}

INSTANTIATE_TEST_SUITE_P(AsteroidOrExplosion, HeroDriftWhileDead, ::testing::Bool());

TEST(HeroDrift, EveryThirdDriftLossAttemptsAnAdvertisementAndTheCountCarriesOver) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.ads.requests(), 1) << "one request on start";
  for (int loss = 1; loss <= 4; ++loss) {
    s.game().press_to_play();
    s.place_hero({0, 40, 0});
    ASSERT_GT(s.frames_until([&] { return !s.game().is_play; }, 200), 0);
    EXPECT_EQ(s.ads.shows(), loss >= 3 ? 1 : 0) << "after loss " << loss;
    // The counter runs 1, 2, 0, 1 over the four losses: the third one shows the advertisement and
    // starts the count again.
    EXPECT_EQ(s.hero().advertise_possible, loss == 3 ? 0 : loss % 3) << "after loss " << loss;
    // The replay must be over before the next run starts. The counter is expected to survive it,
    // or no third loss would ever be reached.
    s.frames(80);  // the replay
  }
  EXPECT_EQ(s.ads.requests(), 2) << "a fresh request after the show";
}

TEST(HeroStage, TheFirstContactAfterALaunchAdvancesTheStageWhateverItTouches) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  s.bump_into("Stray/rock");
  EXPECT_EQ(g.inside_level_index, 0);
  EXPECT_EQ(g.planet_count, 2);
  EXPECT_TRUE(s.hero()._once);
  EXPECT_TRUE(s.active(kP1)) << "ShowPlanets ran";
  // Moving away for a frame ends the first contact, so the next bump is a new one. There was no
  // take-off in between, so _once is still true and the stage stays at 0.
  s.place_hero({-30, 30, 0});
  s.frame();
  s.bump_into("Stray/rock");
  EXPECT_EQ(g.inside_level_index, 0) << "one advance per flight";
}

struct DeathCase {
  const char* with;
  bool in_run;
};

void PrintTo(const DeathCase& c, std::ostream* os) {
  *os << c.with << (c.in_run ? " in a run" : " outside a run");
}

class HeroDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(HeroDeath, ByAsteroidOrBlackHoleOnlyDuringARun) {
  const DeathCase c = GetParam();
  const bool asteroid = std::string(c.with) == "Stray/asteroid";
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  if (!c.in_run) g.is_play = false;
  // The handle is taken before the collision because it turns false once its object is destroyed,
  // which is how both outcomes are told apart later.
  Ref<SceneObject> touched(s.object(c.with));
  s.bump_into(c.with);
  player_script& hero = s.hero();

  if (!c.in_run) {
    EXPECT_FALSE(hero.asteroid_dead);
    EXPECT_FALSE(s.logged("explotion_animation"));
    s.frame();
    EXPECT_TRUE(touched) << "harmless outside a run, and not destroyed";
    return;
  }
  EXPECT_TRUE(s.logged("explotion_animation"));
  EXPECT_FALSE(g.is_play);
  // The contact first raises the index from -1 to 0 as for any other object, and the loss then
  // puts it back to -1.
  EXPECT_EQ(g.inside_level_index, -1) << "the flight's advance, then the loss";
  EXPECT_FALSE(s.active("LoseCamera"));
  // This flag is set for either hazard, so it means a death by collision in general;
  // black_hole_dead is what tells the two apart.
  EXPECT_TRUE(hero.asteroid_dead);
  EXPECT_EQ(hero.black_hole_dead, !asteroid);
  EXPECT_TRUE(hero.once_3);
  EXPECT_EQ(s.hero_body().velocity(), (Vec2{0, 0}));
  EXPECT_FALSE(s.active("FreeSpace/hero/flight_effect"));
  EXPECT_FALSE(s.active("FreeSpace/hero/partical_system"));
  EXPECT_EQ(s.hero_object().get<Animator>()->state(), "asteroid_dead");
  EXPECT_TRUE(sounding(s, "scream_sound"));
  EXPECT_EQ(hero.advertise_possible, 0) << "not a drift loss";
  s.frame();
  EXPECT_EQ(bool(touched), !asteroid) << "an asteroid is destroyed, a black hole stays";

  // The dead hero is not destroyed but moved far below the scene, after a delay that leaves time
  // for the death animation. The comparison is exact because the position is assigned, not reached
  // by moving.
  const float gone = s.seconds_until(
      [&] {
        return s.hero_object().transform().position() == Vec3{0, -999, 0};
      },
      2);
  EXPECT_NEAR(gone, 1.5f, 0.041f);
}

INSTANTIATE_TEST_SUITE_P(Hazards, HeroDeath,
                         ::testing::Values(DeathCase{"Stray/asteroid", true},
                                           DeathCase{"Stray/asteroid", false},
                                           DeathCase{"Stray/hole", true},
                                           DeathCase{"Stray/hole", false}));

}  // namespace
}  // namespace orbit
