// The endless run controller: scene start, taps outside and inside a run,
// run start, leaving the scene, camera and backdrop, and planet generation
// (placement, camera targets, rolls, lock flags, bands, spins, hand-over).
#include "endless/edless_gameplay_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "endless_fixture.h"
#include "engine/components/animator.h"
#include "engine/components/text_label.h"
#include "engine/device.h"

namespace orbit {
namespace {

using testing::EndlessFixture;

// Steps the endless scene one frame at a time through EndlessFixture, where frame(true) is a frame
// with a tap, and reads the controller, hero, camera and planets afterwards. The early tests go
// through the real start: a frame, press_start, then frames that let the controller call
// generation itself. The generation tests instead set is_play, the locks and step by hand and call
// PlanetGeneration directly, so that many random draws can be counted. The two approaches share
// the step field: 0 to 2 name a phase still to be done, and 3 means the planet is finished.
class EndlessController : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a scene that did not load is
  // reported once, with its error text.
  void SetUp() override { ASSERT_TRUE(f.loaded()) << f.error_text(); }
  EndlessFixture f;
};

TEST_F(EndlessController, StartSetsTheGaugeAndAimsTheCameraWhereItStands) {
  f.frame();
  EXPECT_EQ(f.controller().rotate_speed, 1.0f);
  EXPECT_EQ(f.controller().Camera_dir, (Vec3{1, 6, -3}));
  EXPECT_TRUE(f.object("canvas_intro").active_self()) << "the start screen shows without a run";
}

TEST_F(EndlessController, TapsBeforeARunDoNothing) {
  for (int i = 0; i < 5; ++i) f.frame(true);
  EXPECT_TRUE(f.generated_planets().empty());
  EXPECT_EQ(f.controller().rotate_speed, 1.0f);
  EXPECT_EQ(f.controller().step, 0) << "no tap of an idle scene reaches generation";
  EXPECT_TRUE(f.object("canvas_intro").active_self());
}

// The hero, its body and the camera are first put into a state no fresh run has, so that every
// value checked after press_start must have been written by the reset and not left over from
// loading.
TEST_F(EndlessController, PressToStartResetsTheRunAndTheNextFrameMakesOnePlanet) {
  f.frame();
  eless_player_script& hero = f.hero();
  hero.dead = 0.7f;
  hero.planet_count = 5;
  f.hero_object().transform().set_position({30, 30, 10});
  f.hero_body().set_velocity({3, -4});
  f.object("MainCamera").transform().set_position({9, 9, -3});

  f.press_start();
  edless_gameplay_script& run = f.controller();
  EXPECT_TRUE(f.object("planet_indicator").active_self());
  EXPECT_FALSE(f.object("canvas_intro").active_self());
  EXPECT_TRUE(run.is_play);
  EXPECT_EQ(run.rotate_speed, 7.1f);
  // The press only leaves step at 0. The planet itself is made by the next frame, which finds the
  // run in progress with a generation pending.
  EXPECT_EQ(run.step, 0);
  EXPECT_TRUE(f.start_planet().is_possible);
  EXPECT_EQ(hero.dead, 0.0f);
  EXPECT_EQ(hero.planet_count, 0);
  EXPECT_EQ(hero.planet_count_txt->text(), "0");
  EXPECT_EQ(f.hero_object().get<Animator>()->state(), "return");
  EXPECT_TRUE(run.old_planet.same_target(&f.start_object()));
  EXPECT_EQ(f.hero_object().transform().position(), (Vec3{0, 2, 10}));
  EXPECT_EQ(f.object("MainCamera").transform().position(), (Vec3{0, 5.81f, -3}));
  EXPECT_EQ(f.hero_body().velocity(), (Vec2{0, 0}));

  f.frame();
  ASSERT_EQ(f.generated_planets().size(), 1u);
  SceneObject& first = *f.generated_planets().front();
  const Vec3 p = first.transform().position();
  // The start planet stands at x 0, y 0, so one step of 11.5 up, left or right gives these three
  // places. The direction is drawn at random, hence any of them passes.
  const bool up = p == Vec3{0, 11.5f, 10};
  const bool left = p == Vec3{-11.5f, 0, 10};
  const bool right = p == Vec3{11.5f, 0, 10};
  EXPECT_TRUE(up || left || right) << "placed from the start planet, got " << p.x << ", " << p.y;
  // A finished generation leaves step at 3, so later frames make nothing until a tap. Both
  // references now name the new planet, which makes it the starting point of the next one.
  EXPECT_EQ(run.step, 3);
  EXPECT_TRUE(run.old_planet.same_target(&first));
  EXPECT_TRUE(run.planet.same_target(&first));
}

TEST_F(EndlessController, FirstTapOfARunLiftsTheGaugeToExactlyTheLimit) {
  f.frame();
  f.press_start();
  f.frame();
  f.frame(true);
  EXPECT_EQ(f.controller().rotate_speed, 7.2f) << "7.1 + 0.1 is 7.2 in single precision";
  f.frame(true);
  f.frame(true);
  EXPECT_EQ(f.controller().rotate_speed, 7.2f);
}

// The frame after press_start already made one planet, so after tap n there are 1 + n. Positions
// build on each other here and the directions vary, so the distance is compared with a small
// tolerance instead of against exact places.
TEST_F(EndlessController, EveryTapOfARunMakesOnePlanetInTheSameFramePlacedFromTheLast) {
  f.frame();
  f.press_start();
  f.frame();
  for (int tap = 1; tap <= 4; ++tap) {
    SceneObject* before = f.controller().planet.get();
    const Vec3 from = before->transform().position();
    f.frame(true);
    ASSERT_EQ(f.generated_planets().size(), size_t(1 + tap));
    SceneObject* made = f.controller().planet.get();
    ASSERT_NE(made, before);
    const Vec3 d = made->transform().position() - from;
    EXPECT_NEAR(std::sqrt(d.length_squared()), 11.5f, 1e-4f) << "tap " << tap;
  }
}

TEST_F(EndlessController, UnreachableNetworkRaisesThePanelAndPlayGoesOn) {
  f.frame();
  f.press_start();
  f.frame();
  f.runtime().device().set_network_reachable(false);
  f.frame(true);
  EXPECT_TRUE(f.object("internet_lose_window").active_self());
  EXPECT_EQ(f.generated_planets().size(), 2u) << "the tap still made a planet";
  f.runtime().device().set_network_reachable(true);
  f.frame();
  EXPECT_TRUE(f.object("internet_lose_window").active_self()) << "nothing hides it again";
}

// The press shows the loading object at once, while the scene change takes effect in the following
// frame. The scene's name is therefore read only after that frame.
TEST_F(EndlessController, HomeShowsLoadingAndLoadsTheMenu) {
  f.frame();
  ASSERT_TRUE(f.object("home").get<Button>()->press());
  EXPECT_TRUE(f.object("loading").active_self());
  f.frame();
  EXPECT_EQ(f.scene().name(), "MenuScen");
}

TEST_F(EndlessController, BackdropTurnsAndCreepsAfterTheCameraEveryStep) {
  f.frame();
  Transform& backdrop = f.object("univers").transform();
  const float turn = backdrop.rotation().z_degrees();
  const Vec3 before = backdrop.position();
  const Vec3 camera = f.object("MainCamera").transform().position();
  f.frame();
  EXPECT_NEAR(backdrop.rotation().z_degrees() - turn, 0.5f, 1e-4f);
  // The target takes x and y from the camera but z from the backdrop itself, so the creep never
  // changes its depth. Each step covers a ten-thousandth of the gap: a camera 10 units away moves
  // it by 0.001.
  const Vec3 expected = before + (Vec3{camera.x, camera.y, before.z} - before) * 0.0001f;
  EXPECT_NEAR(backdrop.position().x, expected.x, 1e-5f);
  EXPECT_NEAR(backdrop.position().y, expected.y, 1e-5f);
  EXPECT_EQ(backdrop.position().z, 20.0f);
}

// One combination of run and hero state, with whether the camera should follow in it. The name
// becomes the suffix of the test's name.
struct CameraCase {
  const char* name;
  bool is_play;
  bool reached;
  bool moves;
};

class EndlessCamera : public ::testing::TestWithParam<CameraCase> {};

TEST_P(EndlessCamera, FollowsOnlyWhileTheHeroSitsDuringARun) {
  EndlessFixture f;
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.frame();
  edless_gameplay_script& run = f.controller();
  run.is_play = GetParam().is_play;
  // Step 3 keeps the controller from generating a planet during the frame, which would overwrite
  // the Camera_dir and the rotation target set here.
  run.step = 3;
  run.Camera_dir = {5, 10, -3};
  f.object("camera_rotation").transform().set_rotation(Quat::from_z_degrees(80));
  f.hero().reached = GetParam().reached;
  f.hero().planet = Ref<SceneObject>(f.start_object());  // not adrift: no loss meanwhile
  Transform& camera = f.object("MainCamera").transform();
  camera.set_position({1, 6, -3});
  camera.set_rotation(Quat{});
  f.frame();
  if (GetParam().moves) {
    // A quarter of the remaining way is covered in one step: x goes from 1 to 2 on the way to 5,
    // and y from 6 to 7 on the way to 10.
    EXPECT_NEAR(camera.position().x, 1 + (5 - 1) * 0.25f, 1e-5f);
    EXPECT_NEAR(camera.position().y, 6 + (10 - 6) * 0.25f, 1e-5f);
    EXPECT_NEAR(camera.rotation().z_degrees(),
                rotation_step(Quat{}, Quat::from_z_degrees(80), 0.5f).z_degrees(), 1e-3f);
  } else {
    EXPECT_EQ(camera.position(), (Vec3{1, 6, -3}));
    EXPECT_EQ(camera.rotation(), Quat{});
  }
}

// The first case meets both conditions, and the other two each take one away, so a camera that
// ignored either of them would fail.
INSTANTIATE_TEST_SUITE_P(Endless, EndlessCamera,
                         ::testing::Values(CameraCase{"sitting_in_a_run", true, true, true},
                                           CameraCase{"in_flight", true, false, false},
                                           CameraCase{"no_run", false, true, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// --- generation

enum class Move { Up, Left, Right };

// Generates planets repeatedly from one fixed origin, which makes each result one of three exact
// positions and lets the draws be counted. The run is marked as playing by hand, since planets
// remove themselves without one.
class EndlessGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.loaded()) << f.error_text();
    f.frame();
    f.controller().is_play = true;
    origin.transform().set_position({3, -2, 10});
  }
  // One generation from `origin` with the given locks; the new planet.
  SceneObject& generate(bool is_left, bool is_right) {
    // Keeps the scene small over thousands of draws. A planet reference returned earlier may be
    // dead after this, so callers must finish with one planet before asking for many more.
    if (made.size() >= 200) clear();
    edless_gameplay_script& run = f.controller();
    run.old_planet = Ref<SceneObject>(origin);
    run.is_left = is_left;
    run.is_right = is_right;
    // Starting at 0 runs the whole pass: make, place, spin. Without this reset the 3 left by the
    // previous call would turn this one into a no-op.
    run.step = 0;
    run.PlanetGeneration();
    made.push_back(Ref<SceneObject>(run.planet));
    return *run.planet;
  }
  // Tells the direction from the position alone. From the origin at (3, -2), a step of 11.5 gives
  // y 9.5 upwards, x -8.5 to the left and x 14.5 to the right; these values are exact in a float,
  // so equality is enough. A position that matches none of them fails the test and is still
  // returned as Right.
  Move move_of(const SceneObject& planet) {
    const Vec3 p = planet.transform().position();
    EXPECT_EQ(p.z, 10.0f);
    if (p == Vec3{3, 9.5f, 10}) return Move::Up;
    if (p == Vec3{-8.5f, -2, 10}) return Move::Left;
    EXPECT_EQ(p, (Vec3{14.5f, -2, 10})) << "not one step from the old planet";
    return Move::Right;
  }
  // Planets made so far remove themselves when no run is in progress.
  void clear() {
    // The frame without a run is what removes the planets; is_play must be back on before the next
    // generation, or the new planet would go the same way.
    f.controller().is_play = false;
    f.frame();
    f.controller().is_play = true;
    made.clear();
  }

  EndlessFixture f;
  // Must stay declared after f: members are initialised in the order of declaration, and this one
  // is created in f's scene.
  SceneObject& origin = f.scene().create_object("origin");
  std::vector<Ref<SceneObject>> made;
};

TEST_F(EndlessGeneration, StepsUpLeftOrRightWithTheCameraTargetAndRollOfEach) {
  std::map<Move, int> seen;
  std::map<Move, std::pair<float, float>> rolls;
  const int draws = 3000;
  for (int i = 0; i < draws; ++i) {
    SceneObject& planet = generate(false, false);
    const Move m = move_of(planet);
    const Vec3 p = planet.transform().position();
    const edless_gameplay_script& run = f.controller();
    EXPECT_EQ(run.planet_pos_x, p.x);
    // The camera aims 7.2 back from the new planet towards the old one. A planet above the origin
    // at (3, 9.5) gives a target of (3, 2.3), and one to the left at (-8.5, -2) gives (-1.3, -2).
    const Vec3 camera_at = m == Move::Up     ? Vec3{p.x, p.y - 7.2f, -3}
                           : m == Move::Left ? Vec3{p.x + 7.2f, p.y, -3}
                                             : Vec3{p.x - 7.2f, p.y, -3};
    EXPECT_EQ(run.Camera_dir, camera_at);
    const float roll = run.camera_rand_rotation;
    EXPECT_EQ(roll, std::floor(roll)) << "a whole number of degrees";
    EXPECT_NEAR(f.object("camera_rotation").transform().rotation().z_degrees(), roll, 1e-3f);
    // The first roll of a direction becomes both its lowest and its highest value. For later ones
    // try_emplace leaves the stored pair alone, and the next line widens it.
    auto [it, fresh] = rolls.try_emplace(m, roll, roll);
    it->second = {std::min(it->second.first, roll), std::max(it->second.second, roll)};
    ++seen[m];
  }
  // With 3000 draws, the expected 0.7 strays by about 0.008 as a standard deviation, so 0.04
  // leaves ample room for chance while still telling 0.7 from 0.6 or 0.8.
  EXPECT_NEAR(seen[Move::Up] / double(draws), 0.7, 0.04);
  const int sideways = seen[Move::Left] + seen[Move::Right];
  EXPECT_NEAR(seen[Move::Left] / double(sideways), 0.6, 0.05) << "left for a draw of 0-5";
  // The exact ends of each range are expected to turn up. The rarest direction, right, comes about
  // 360 times for its 40 possible degrees, so missing an end is very unlikely.
  EXPECT_EQ(rolls[Move::Up], (std::pair<float, float>{-15, 14}));
  EXPECT_EQ(rolls[Move::Left], (std::pair<float, float>{70, 109}));
  EXPECT_EQ(rolls[Move::Right], (std::pair<float, float>{-109, -70}));
}

// The locks set before a generation and the sides then open to it. A lock holds the path to its
// own side: after a step to the left, the next sideways step may not go back to the right.
struct LockCase {
  const char* name;
  bool is_left, is_right;
  // The sides a sideways step may take.
  bool left_possible, right_possible;
};

class EndlessLocks : public EndlessGeneration, public ::testing::WithParamInterface<LockCase> {};

TEST_P(EndlessLocks, DecideTheSideOfASidewaysStepAndAnUpwardStepClearsOnlyTheRightLock) {
  const LockCase& c = GetParam();
  std::map<Move, int> seen;
  for (int i = 0; i < 400; ++i) {
    const Move m = move_of(generate(c.is_left, c.is_right));
    ++seen[m];
    const edless_gameplay_script& run = f.controller();
    if (m == Move::Up) {
      EXPECT_FALSE(run.is_right);
      EXPECT_EQ(run.is_left, c.is_left) << "nothing clears the left lock";
    } else {
      // A step sets its own lock and leaves the other as it was.
      EXPECT_EQ(run.is_left, c.is_left || m == Move::Left);
      EXPECT_EQ(run.is_right, c.is_right || m == Move::Right);
    }
  }
  // Works both ways: a possible side must turn up at least once in the 400 draws, about 120 of
  // which go sideways, and an impossible one must not turn up at all.
  EXPECT_EQ(seen[Move::Left] > 0, c.left_possible);
  EXPECT_EQ(seen[Move::Right] > 0, c.right_possible);
}

// With both locks set the right one wins, so the step goes right as if the left lock were not
// there.
INSTANTIATE_TEST_SUITE_P(Endless, EndlessLocks,
                         ::testing::Values(LockCase{"neither", false, false, true, true},
                                           LockCase{"right", false, true, false, true},
                                           LockCase{"left", true, false, true, false},
                                           LockCase{"both", true, true, false, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(EndlessGeneration, TheLeftLockOutlivesTheRunThatSetIt) {
  edless_gameplay_script& run = f.controller();
  // Each try clears both locks first and has about an 18% chance of going left (0.3 sideways times
  // 0.6), so 200 tries are plenty. The loop stops on a step to the left, which leaves the right
  // lock off.
  for (int i = 0; i < 200 && !run.is_left; ++i) generate(false, false);
  ASSERT_TRUE(run.is_left);
  run.is_play = false;
  f.frame();
  f.press_start();
  f.frame();
  EXPECT_TRUE(run.is_left);
  // Passing the controller's own flags back in undoes the overwriting that generate normally does,
  // so the locks carry over from one planet to the next as they do in play.
  for (int i = 0; i < 50; ++i) EXPECT_NE(move_of(generate(run.is_left, run.is_right)), Move::Right);
}

struct BandCase {
  float rotate_speed;
  float anim_speed;  // 0.25: left as it was
};

class EndlessBands : public EndlessGeneration, public ::testing::WithParamInterface<BandCase> {};

TEST_P(EndlessBands, PickTheAnimationSpeedAndHandItWithTheSpinToTheNewPlanet) {
  edless_gameplay_script& run = f.controller();
  // No band assigns 0.25, so finding it afterwards shows that the speed matched no band and the
  // old value was kept.
  run.anim_speed = 0.25f;
  run.rotate_speed = GetParam().rotate_speed;
  SceneObject& planet = generate(false, false);
  EXPECT_EQ(run.anim_speed, GetParam().anim_speed);
  const edless_planet_script& generated = *planet.get<edless_planet_script>();
  EXPECT_EQ(generated.anim_speed, GetParam().anim_speed);
  // The sign is left out because the direction of the spin is drawn separately for each planet.
  EXPECT_EQ(std::fabs(generated.rotate_speed), GetParam().rotate_speed);
}

INSTANTIATE_TEST_SUITE_P(Endless, EndlessBands,
                         ::testing::Values(BandCase{1.0f, 0.25f}, BandCase{5.0f, 0.25f},
                                           BandCase{5.5f, 0.7f}, BandCase{6.0f, 0.7f},
                                           BandCase{6.5f, 0.9f}, BandCase{7.0f, 0.9f},
                                           BandCase{7.1f, 1.1f}, BandCase{7.2f, 1.1f},
                                           BandCase{8.0f, 1.1f}, BandCase{8.5f, 0.25f}),
                         [](const auto& tested) {
                           std::string n = "spin_" + std::to_string(tested.param.rotate_speed);
                           // Test names may hold only letters, digits and underscores, so 5.5,
                           // printed as 5.500000, becomes spin_5_500000.
                           for (char& c : n) c = c == '.' ? '_' : c;
                           return n;
                         });

TEST_F(EndlessGeneration, SixPlanetsInTenSpinBackwards) {
  f.controller().rotate_speed = 7.2f;
  int backwards = 0;
  const int draws = 2000;
  for (int i = 0; i < draws; ++i) {
    const float spin = generate(false, false).get<edless_planet_script>()->rotate_speed;
    ASSERT_TRUE(spin == 7.2f || spin == -7.2f);
    backwards += spin < 0;
  }
  EXPECT_NEAR(backwards / double(draws), 0.6, 0.04);
}

TEST_F(EndlessGeneration, ACallOutsideStepsZeroToTwoChangesNothing) {
  edless_gameplay_script& run = f.controller();
  // 3 is the resting value after a finished planet, while 4 and -1 lie just outside the valid
  // phases on either side.
  for (int32_t step : {3, 4, -1}) {
    run.step = step;
    run.Camera_dir = {1, 2, 3};
    run.PlanetGeneration();
    EXPECT_TRUE(f.generated_planets().empty());
    EXPECT_EQ(run.step, step);
    EXPECT_EQ(run.Camera_dir, (Vec3{1, 2, 3}));
  }
}

// The phases run on from the one that step names to the end. Entering at 2 skips making and
// placing, and entering at 1 skips only making, so both work on the planet already in run.planet.
TEST_F(EndlessGeneration, ACallRunsFromThePhaseItsStepNames) {
  edless_gameplay_script& run = f.controller();
  SceneObject& existing = f.make_planet("medium_planet", {50, 50, 10}, 0.9f, 0);
  run.planet = Ref<SceneObject>(existing);
  run.old_planet = Ref<SceneObject>(origin);
  run.rotate_speed = 7.1f;
  run.step = 2;
  run.PlanetGeneration();
  EXPECT_EQ(existing.transform().position(), (Vec3{50, 50, 10})) << "step 2 only spins";
  EXPECT_EQ(std::fabs(existing.get<edless_planet_script>()->rotate_speed), 7.1f);
  EXPECT_TRUE(run.old_planet.same_target(&existing));
  // The previous pass made the existing planet its own starting point. The origin has to be put
  // back, or the planet would be placed one step from itself and move_of would not recognise the
  // spot.
  run.old_planet = Ref<SceneObject>(origin);
  run.step = 1;
  run.PlanetGeneration();
  EXPECT_EQ(f.generated_planets().size(), 1u) << "step 1 places the planet it has";
  move_of(existing);
  EXPECT_EQ(run.step, 3);
}

TEST_F(EndlessGeneration, APlanetGoneBeforeTheNextGenerationStillPlacesFromItsSpot) {
  edless_gameplay_script& run = f.controller();
  SceneObject& first = generate(false, false);
  // Copied before the planet is destroyed, because the reference first must not be used after the
  // next frame.
  const Vec3 spot = first.transform().position();
  f.scene().destroy(first);
  f.frame();
  ASSERT_FALSE(run.old_planet) << "the planet removed itself";
  run.step = 0;
  run.PlanetGeneration();
  // The old planet's reference is empty by now, so a distance of 11.5 from the saved spot shows
  // that the controller keeps the last position apart from the object.
  const Vec3 d = run.planet->transform().position() - spot;
  EXPECT_NEAR(std::sqrt(d.length_squared()), 11.5f, 1e-4f) << "not back at the origin";
}

}  // namespace
}  // namespace orbit
