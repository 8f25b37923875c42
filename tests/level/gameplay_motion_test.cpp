// The level controller's physics step: the backdrop turns every step, the
// run timer counts fixed steps during a run only, and the camera eases
// toward the pose of the stage reached.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/components/text_label.h"
#include "level/level_scene.h"

namespace orbit {
namespace {

using testing::LevelScene;

// Steps the fixture level frame by frame and compares angles, run time and camera pose with values
// worked out from the number of physics steps. The bool parameter says whether a run is started
// first, since the backdrop must turn in both cases. The timer and camera tests start a run with
// press_to_play, then set the controller's public fields directly to reach the state they need.
// Camera poses are set after press_to_play because that call moves the camera itself.
class GameplayBackdrop : public ::testing::TestWithParam<bool> {};

TEST_P(GameplayBackdrop, TurnsBothLayersByTheirSpeedEveryPhysicsStep) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  if (GetParam()) s.game().press_to_play();
  Transform& stars = s.object("MainCamera/stars_1").transform();
  Transform& nebula = s.object("MainCamera/nebula_1").transform();
  const float stars_before = stars.rotation().z_degrees();
  const float nebula_before = nebula.rotation().z_degrees();
  // Each of these frames makes one physics step, so 50 frames give 50 * 0.5 = 25 degrees and 50 *
  // 0.2 = 10 degrees.
  s.frames(50);
  EXPECT_NEAR(stars.rotation().z_degrees() - stars_before, 25.0f, 1e-3f);    // 0.5 per step
  EXPECT_NEAR(nebula.rotation().z_degrees() - nebula_before, 10.0f, 1e-3f);  // 0.2 per step
}

INSTANTIATE_TEST_SUITE_P(RunOrNot, GameplayBackdrop, ::testing::Bool());

TEST(GameplayTimer, CountsTheFixedStepsOfARunNotTheFrameTime) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  // A frame is now shorter than the 0.02 s step, so some frames make no step: 61 frames last about
  // 1.02 s, which holds about 50 steps.
  s.fixture.runtime().frame_time = 1.0f / 60.0f;
  s.game().press_to_play();
  const uint64_t steps_before = s.scene().physics_step_count();
  s.frames(61);
  const uint64_t steps = s.scene().physics_step_count() - steps_before;
  ASSERT_NE(steps, 61u) << "frames and steps must differ for this test to mean anything";
  EXPECT_NEAR(s.game().level_time, static_cast<float>(steps) * kFixedStep, 1e-4f);
}

TEST(GameplayTimer, AHundredStepsOfARunShowTwoSeconds) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  s.frames(100);
  EXPECT_NEAR(s.game().level_time, 2.0f, 1e-4f);
  EXPECT_EQ(s.object("UI/level_time").get<TextLabel>()->text(), "2.0");
}

TEST(GameplayTimer, StandsStillOutsideARunAndTheLabelKeepsItsLastText) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.frames(20);
  EXPECT_FLOAT_EQ(s.game().level_time, 0);
  s.game().press_to_play();
  s.frames(12);
  // The loss sets the time to 0 but does not redraw the label, which keeps the value of the
  // twelfth step: 12 * 0.02 = 0.24, shown as "0.2". The 20 frames that follow are too few to reach
  // the replay.
  s.game().asteroid_lose();
  s.frames(20);
  EXPECT_FLOAT_EQ(s.game().level_time, 0);
  EXPECT_EQ(s.object("UI/level_time").get<TextLabel>()->text(), "0.2");
}

struct FollowCase {
  float t;
  float y;      // camera y after one step from 0 towards the pose at y 7
  float z;      // camera z, from -10 towards the pose's -12
  float angle;  // camera turn after one step from 0 towards the pose's 20 degrees
};

void PrintTo(const FollowCase& c, std::ostream* os) {
  *os << "t " << c.t;
}

class GameplayCameraFollow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(GameplayCameraFollow, CoversTheClampedShareOfTheWayToTheStagePoseEachStep) {
  const FollowCase c = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.press_to_play();
  g.camera_follow_speed = c.t;
  g.camera_rotation_speed = c.t;
  // The stage is set by hand, with no landing, so the pose is chosen from this index alone.
  g.inside_level_index = 1;  // pose cam_1_1: (0, 7, -12), 20 degrees
  Transform& camera = s.object("MainCamera").transform();
  camera.set_world_pose({0, 0, -10}, Quat{});
  s.frame();
  EXPECT_NEAR(camera.position().y, c.y, 1e-4f);
  EXPECT_NEAR(camera.position().z, c.z, 1e-4f);
  EXPECT_NEAR(camera.rotation().z_degrees(), c.angle, 1e-3f);
}

// With 0.1 the camera goes from y 0 to 0.7 and from z -10 to -10.2. The turn is 1.9928 and not 2
// degrees because the quaternions are blended linearly and normalised; an even share of the angle
// would miss the 1e-3 tolerance. Factors of 1.5 and -0.5 give the same result as 1 and 0, which is
// the clamp at work.
INSTANTIATE_TEST_SUITE_P(Factors, GameplayCameraFollow,
                         ::testing::Values(FollowCase{1.0f, 7.0f, -12.0f, 20.0f},
                                           FollowCase{0.0f, 0.0f, -10.0f, 0.0f},
                                           FollowCase{0.1f, 0.7f, -10.2f, 1.9928f},
                                           FollowCase{1.5f, 7.0f, -12.0f, 20.0f},
                                           FollowCase{-0.5f, 0.0f, -10.0f, 0.0f}));

TEST(GameplayCameraFollow, BeforeTheFirstLandingTheCameraStaysWhileTheTimerRuns) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.game().press_to_play();
  // At this speed a single step would carry the camera all the way to a pose, so a target chosen
  // too early could not go unnoticed.
  s.game().camera_follow_speed = 1;
  Transform& camera = s.object("MainCamera").transform();
  camera.set_world_pose({3, 3, -10}, Quat::from_z_degrees(5));
  s.frames(5);
  EXPECT_EQ(camera.position(), (Vec3{3, 3, -10}));
  EXPECT_NEAR(camera.rotation().z_degrees(), 5.0f, 1e-4f);
  EXPECT_NEAR(s.game().level_time, 0.1f, 1e-5f);
}

}  // namespace
}  // namespace orbit
