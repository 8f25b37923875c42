// The easing steps: both clamp their fraction, the rotation step takes the
// shorter arc.
#include "engine/math.h"

#include <gtest/gtest.h>

namespace orbit {
namespace {

TEST(PositionStep, CoversTheFractionOfTheRemainingDistanceClamped) {
  struct Case {
    float t, expected_x;
  };
  // x and z both have 10 units to cover, so z is always x - 10: t = 0.1 gives x = 1 and z = -9.
  // Fractions of 2 and -1 behave as 1 and 0.
  for (const Case c : {Case{1, 10}, Case{0, 0}, Case{0.1f, 1}, Case{2, 10}, Case{-1, 0}}) {
    const Vec3 p = position_step({0, 0, -10}, {10, 0, 0}, c.t);
    EXPECT_FLOAT_EQ(p.x, c.expected_x) << "t = " << c.t;
    EXPECT_FLOAT_EQ(p.z, -10 + c.expected_x) << "the depth coordinate follows too";
  }
}

TEST(RotationStep, InterpolatesAlongTheShorterArcClamped) {
  struct Case {
    float from, to, t, expected;
  };
  // From 170 to -170 is 20 degrees by way of 180, not 340 through 0, so halfway is 180.
  for (const Case c : {Case{0, 90, 1, 90}, Case{0, 90, 0, 0}, Case{0, 90, 5, 90},
                       Case{0, 90, -1, 0}, Case{170, -170, 0.5f, 180},
                       // Quaternion nlerp: halfway between 0 and 90 is 45.
                       Case{0, 90, 0.5f, 45}}) {
    const Quat q = rotation_step(Quat::from_z_degrees(c.from), Quat::from_z_degrees(c.to), c.t);
    float got = q.z_degrees();
    // -180 and 180 are the same angle, and rounding decides which one comes back.
    if (c.expected == 180 && got < 0) got += 360;
    EXPECT_NEAR(got, c.expected, 1e-3) << c.from << " -> " << c.to << " by " << c.t;
  }
}

// The distance is 5, so a limit of 1 covers a fifth: (0.6, 0.8). With no distance left there is no
// direction to divide out, and the point must stay put.
TEST(MoveTowards, StepsAtMostTheLimitAndLandsExactly) {
  EXPECT_EQ(move_towards({0, 0, 0}, {3, 4, 0}, 1), (Vec3{0.6f, 0.8f, 0}));
  EXPECT_EQ(move_towards({0, 0, 0}, {3, 4, 0}, 5), (Vec3{3, 4, 0}));
  EXPECT_TRUE(same_position(move_towards({1, 1, 0}, {1, 1, 0}, 0.5f), {1, 1, 0}));
}

}  // namespace
}  // namespace orbit
