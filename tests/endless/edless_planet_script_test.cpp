// The endless planet: explosion delay from the handed-over animation speed,
// the pull, catching and holding the hero, the countdown and explosion,
// `replay`, and the three ways a planet removes itself.
#include "endless/edless_planet_script.h"

#include <gtest/gtest.h>

#include <cmath>

#include "endless_fixture.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"

namespace orbit {
namespace {

using testing::EndlessFixture;

// Places planets far from the rest of the scene and follows them through their life: pulling a
// body, catching the hero, counting down, exploding or being left, and removing themselves. SetUp
// marks a run as in progress but with nothing to generate, because a planet goes at its first step
// without a run. Most timing is counted in frames of one fixed step, 0.02 seconds. Since planets
// delete themselves, the tests watch them through Ref, which turns false once the object is gone,
// and must not use plain references after that.
void set_mass(RigidBody2D& body, float mass) {
  // The mass is written through the type's field table, where an empty message means success. The
  // assertion only leaves this helper, so a failed write marks the test as failed but does not
  // stop it.
  ASSERT_EQ(body.type().field("mass")->set(body, Value(mass)), "");
}

class EndlessPlanet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.loaded()) << f.error_text();
    // A run in progress that generates nothing and never drifts: the hero
    // counts as sitting on the start planet until it lands elsewhere.
    edless_gameplay_script& run = f.controller();
    run.is_play = true;
    // At step 3 the controller has no generation pending, so the only planets added are the ones a
    // test makes.
    run.step = 3;
    f.hero().planet = Ref<SceneObject>(f.start_object());
  }
  AudioSource& countdown() { return *f.object("explotion_1_sound").get<AudioSource>(); }
  AudioSource& blast() { return *f.object("explotion_2_sound").get<AudioSource>(); }
  // A small planet (surface radius 1) far from everything, holding the hero.
  edless_planet_script& holding(float anim_speed = 1.1f) {
    // Returns with the hero already caught: the planet gets one frame, the hero is put on its
    // surface at radius 1, and the next frame registers the contact. The countdown has therefore
    // just begun when a test takes over.
    SceneObject& p = f.make_planet("small_planet", {0, -100, 10}, anim_speed, 7.1f);
    f.frame();
    f.touch(p, 1.0f);
    f.frame();
    return *p.get<edless_planet_script>();
  }

  EndlessFixture f;
};

// An animation speed handed to the planet and the seconds it should then hold the hero before
// exploding.
struct DelayCase {
  const char* name;
  float anim_speed;
  float delay;
};

class EndlessPlanetDelay : public EndlessPlanet, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(EndlessPlanetDelay, ComesFromTheAnimationSpeedAndRunsOnlyWhileHolding) {
  edless_planet_script& planet = holding(GetParam().anim_speed);
  ASSERT_TRUE(planet.is_orbite);
  // A delay of 3 seconds is 150 steps of 0.02. The loop below stops at 1000 steps, twice the 500
  // of the longest delay, so a planet that never explodes fails instead of hanging.
  const int expected_steps = int(std::lround(GetParam().delay / kFixedStep));
  int steps = 0;
  while (!planet.once_3 && steps < 1000) {
    f.frame();
    ++steps;
  }
  EXPECT_NEAR(steps, expected_steps, 1) << "held for " << steps * kFixedStep << " s";
}

// The speeds are matched exactly and not by range: 1.0 lies between two known speeds, and
// 1.1000001 is the very next float after 1.1, yet both get the default of 10 seconds.
INSTANTIATE_TEST_SUITE_P(Endless, EndlessPlanetDelay,
                         ::testing::Values(DelayCase{"speed_1_1", 1.1f, 3},
                                           DelayCase{"speed_0_9", 0.9f, 4},
                                           DelayCase{"speed_0_7", 0.7f, 6},
                                           DelayCase{"speed_1_0", 1.0f, 10},
                                           DelayCase{"speed_0", 0.0f, 10},
                                           DelayCase{"next_float_above_1_1", 1.1000001f, 10}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(EndlessPlanet, PullsWithNewtonsLawTowardsItsCentre) {
  SceneObject& p = f.make_planet("small_planet", {0, -100, 10});
  set_mass(*p.get<RigidBody2D>(), 4);
  SceneObject& probe = f.object("probe");
  // Both offsets are 2 units long, the second because 1.2 squared plus 1.6 squared is 4, so the
  // pull is equally strong and only its direction differs. One step changes the velocity by
  // (-0.02, 0) in the first case and by (0.012, -0.016) in the second.
  for (Vec2 offset : {Vec2{2, 0}, Vec2{-1.2f, 1.6f}}) {
    probe.transform().set_position({offset.x, -100 + offset.y, 10});
    probe.get<RigidBody2D>()->set_velocity({0, 0});
    f.frame();  // admitted at the end of this step
    probe.get<RigidBody2D>()->set_velocity({0, 0});
    f.frame();  // pulled through this one
    // |F| = 4 * 1 / 2^2 = 1 towards the centre; over 0.02 s on mass 1.
    const Vec2 v = probe.get<RigidBody2D>()->velocity();
    EXPECT_NEAR(v.x, -offset.x / 2 * 0.02f, 1e-5f);
    EXPECT_NEAR(v.y, -offset.y / 2 * 0.02f, 1e-5f);
  }
}

TEST_F(EndlessPlanet, CatchesTheHeroThenPinsItToThePlaneAndCountsDown) {
  SceneObject& p = f.make_planet("small_planet", {0, -100, 10}, 0.9f);
  f.frame();
  f.touch(p, 1.0f);
  // Moves the hero off the plane at z 10 so that the later check of its depth can tell pinning
  // from a value that was right all along.
  f.hero_object().transform().set_position(f.hero_object().transform().position() + Vec3{0, 0, -3});
  f.frame();
  edless_planet_script& planet = *p.get<edless_planet_script>();
  EXPECT_EQ(f.hero_object().parent(), &p) << "the hero turns with the planet";
  EXPECT_TRUE(planet.player.same_target(&f.hero_object()));
  EXPECT_TRUE(planet.is_orbite);
  EXPECT_EQ(planet.anim->state(), "explosive_1");
  EXPECT_EQ(planet.anim->speed(), 0.9f);
  EXPECT_TRUE(countdown().playing());

  const float before = planet.explosive_time;
  // Without the hold this speed of about 7 units a second would carry the hero off; it has to be
  // nearly gone after a single step.
  f.hero_body().set_velocity({5, 5});
  f.frame();
  EXPECT_EQ(f.hero_object().transform().position().z, 10.0f);
  EXPECT_NEAR(planet.explosive_time, before - 0.02f, 1e-6f);
  EXPECT_LT(f.hero_body().velocity().length(), 0.1f) << "the hold stops the hero each step";
}

TEST_F(EndlessPlanet, ExplodesInOrderThenReplayEndsTheRunFourSecondsLater) {
  SceneObject& other = f.make_planet("big_planet", {40, -100, 10});
  SceneObject& trail = f.object("FreeSpace/hero/trail");
  // Switched on by hand so that finding it off after the explosion means something.
  trail.set_active(true);
  edless_planet_script& planet = holding(1.1f);
  SceneObject& p = planet.object();
  while (!planet.once_3) f.frame();

  EXPECT_EQ(planet.anim->state(), "explotion_2");
  EXPECT_EQ(planet.anim->speed(), 0.7f);
  EXPECT_EQ(f.hero_object().get<Animator>()->state(), "player_opacity");
  EXPECT_FALSE(planet.is_possible);
  EXPECT_FALSE(trail.active_self());
  EXPECT_TRUE(blast().playing());
  EXPECT_FALSE(countdown().playing());

  const float angle = p.transform().rotation().z_degrees();
  // 195 frames are 3.9 seconds, just short of the replay, and the 8 that follow bring the total to
  // 4.06. The replay has to fall between the two groups.
  f.frames(195);
  EXPECT_EQ(p.transform().rotation().z_degrees(), angle) << "an exploded planet stops turning";
  EXPECT_EQ(f.hero_object().parent(), &p) << "the hero stays pinned until replay";
  EXPECT_TRUE(f.controller().is_play);

  // Taken while the objects still exist. After the replay, p and planet refer to a deleted object,
  // and only these references can tell which ones survived.
  Ref<SceneObject> planet_ref(p), other_ref(other), hero_ref(f.hero_object());
  f.frames(8);
  EXPECT_FALSE(planet_ref) << "replay removed the planet";
  ASSERT_TRUE(hero_ref) << "the hero left the planet before its removal";
  EXPECT_EQ(f.hero_object().parent(), &f.object("FreeSpace"));
  EXPECT_EQ(f.hero_object().transform().position(), (Vec3{0, -999, 0}));
  EXPECT_FALSE(f.controller().is_play);
  EXPECT_EQ(f.controller().step, 0);
  f.frame();
  EXPECT_FALSE(other_ref) << "every other planet removes itself once no run is in progress";
}

TEST_F(EndlessPlanet, RemovesItselfOneSecondAfterABodyLeavesItsArea) {
  SceneObject& p = f.make_planet("small_planet", {0, -100, 10});
  edless_planet_script& planet = *p.get<edless_planet_script>();
  SceneObject& probe = f.object("probe");
  probe.transform().set_position({2.5f, -100, 10});
  f.frame();
  ASSERT_EQ(planet.affectedBodies.size(), 1u);
  // The player and the countdown sound are set by hand, since the probe is not the hero and would
  // not be caught. They give the departure something to clear.
  planet.player = Ref<SceneObject>(probe);
  countdown().play();

  probe.transform().set_position({30, -100, 10});
  f.frame();
  EXPECT_FALSE(planet.player);
  EXPECT_FALSE(planet.is_possible);
  EXPECT_TRUE(planet.affectedBodies.empty());
  EXPECT_FALSE(countdown().playing());

  Ref<SceneObject> planet_ref(p);
  // 48 frames make 0.96 seconds and 3 more make 1.02, so the removal is held to within a few steps
  // of one second.
  f.frames(48);
  EXPECT_TRUE(planet_ref) << "still there just before the second is up";
  f.frames(3);
  EXPECT_FALSE(planet_ref);
}

TEST_F(EndlessPlanet, RemovesItselfAtTheFirstStepWithoutARun) {
  Ref<SceneObject> a(f.make_planet("small_planet", {0, -100, 10}));
  Ref<SceneObject> b(f.make_planet("medium_planet", {20, -100, 10}));
  f.frame();
  ASSERT_TRUE(a && b);
  f.controller().is_play = false;
  f.frame();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

TEST_F(EndlessPlanet, ASpentPlanetNeitherPullsNorCatches) {
  SceneObject& p = f.make_planet("small_planet", {0, -100, 10}, 0.7f);
  edless_planet_script& planet = *p.get<edless_planet_script>();
  planet.is_possible = false;
  SceneObject& probe = f.object("probe");
  probe.transform().set_position({2.5f, -100, 10});
  // Two frames, as in the test of the pull: a working planet would admit the probe in the first
  // and move it in the second.
  f.frame();
  f.frame();
  EXPECT_TRUE(planet.affectedBodies.empty());
  EXPECT_EQ(probe.get<RigidBody2D>()->velocity(), (Vec2{0, 0}));

  f.touch(p, 1.0f);
  f.frame();
  EXPECT_FALSE(planet.is_orbite);
  EXPECT_NE(f.hero_object().parent(), &p);
  EXPECT_EQ(planet.anim->speed(), 0.7f) << "a contact still sets the animation speed";
}

TEST_F(EndlessPlanet, ALaunchFreezesTheCountdownAndTheLeftPlanetGoesASecondAfterTheHero) {
  edless_planet_script& planet = holding(1.1f);
  // The tap frame below is the hundredth, which makes 2 seconds of holding and leaves about 1 of
  // the 3. The tolerance allows for a step more or less at either end.
  f.frames(99);  // held for 2 s of a 3 s countdown
  f.frame(true);
  EXPECT_NEAR(planet.explosive_time, 1.0f, 0.03f);
  EXPECT_FALSE(planet.is_orbite);
  EXPECT_FALSE(planet.is_possible);
  EXPECT_EQ(f.hero_object().parent(), &f.object("FreeSpace")) << "no longer turned by the planet";
  const float left = planet.explosive_time;

  Ref<SceneObject> planet_ref(planet.object());
  int frames = 0;
  // The flight out of the area takes about 0.49 seconds and the wait after it 1 more, together
  // some 74 frames. The limit of 200 only stops the loop if the planet never goes.
  while (planet_ref && frames < 200) {
    f.hero().dead = 0;  // this flight is about the planet, not about drifting
    f.frame();
    ++frames;
    // The planet may have been removed during the frame just run, so its countdown is read only
    // while the reference still holds.
    if (planet_ref) {
      EXPECT_EQ(planet.explosive_time, left);
    }
  }
  EXPECT_FALSE(planet_ref);
  // 6.2 units a second from the surface to the edge of the area (4 + 0.5).
  EXPECT_NEAR(frames * kFixedStep, (4.5f - 1.49f) / 6.2f + 1.0f, 0.1f);
}

}  // namespace
}  // namespace orbit
