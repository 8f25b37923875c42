// The portable sine, cosine and arc tangent: as accurate as the C library's
// float functions (within one unit in the last place of the exact value,
// taken here from double precision), with the C library's answers for
// zeros, infinities and NaN.
#include "maths/portable_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace orbit {
namespace {

// Distance in representable floats (both finite, same sign or zero).
int64_t ulps_apart(float a, float b) {
  auto ordered = [](float f) {
    int32_t i = 0;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? int64_t{INT32_MIN} - i : int64_t{i};
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

TEST(PortableTrig, SineAndCosineAreWithinOneUlpOverTheAnglesTheGameUses) {
  // Past a thousand turns either way, in steps that hit no pattern.
  for (float x = -6400.0f; x < 6400.0f; x += 0.00731f) {
    ASSERT_LE(ulps_apart(portable_sin(x), static_cast<float>(std::sin(double{x}))), 1) << x;
    ASSERT_LE(ulps_apart(portable_cos(x), static_cast<float>(std::cos(double{x}))), 1) << x;
  }
}

TEST(PortableTrig, ArcTangentIsWithinOneUlpInEveryQuadrant) {
  for (float y = -3.0f; y < 3.0f; y += 0.0137f)
    for (float x = -3.0f; x < 3.0f; x += 0.0531f)
      ASSERT_LE(
          ulps_apart(portable_atan2(y, x), static_cast<float>(std::atan2(double{y}, double{x}))), 1)
          << y << ", " << x;
  // Far apart magnitudes.
  EXPECT_EQ(portable_atan2(1e-30f, 1e30f), std::atan2(1e-30f, 1e30f));
  EXPECT_LE(ulps_apart(portable_atan2(1e30f, 1e-30f), std::atan2(1e30f, 1e-30f)), 1);
}

TEST(PortableTrig, ZerosInfinitiesAndNaNAreAnsweredAsTheCLibraryDoes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {0.0f, -0.0f, inf, -inf, nan, 1.0f, -1.0f};
  for (const float y : specials)
    for (const float x : specials) {
      const float got = portable_atan2(y, x), want = std::atan2(y, x);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << y << ", " << x;
      } else {
        EXPECT_LE(ulps_apart(got, want), 1) << y << ", " << x;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << y << ", " << x;
      }
    }
  // Angles far beyond any float's accuracy still give a sine and a cosine.
  for (const float x : {3e6f, -1e12f, 1.7e38f, -1.7e38f}) {
    EXPECT_LE(std::fabs(portable_sin(x)), 1.0f) << x;
    EXPECT_LE(std::fabs(portable_cos(x)), 1.0f) << x;
  }
  EXPECT_TRUE(std::signbit(portable_sin(-0.0f)));
  EXPECT_EQ(portable_cos(-0.0f), 1.0f);
  for (const float x : {inf, -inf, nan}) {
    EXPECT_TRUE(std::isnan(portable_sin(x))) << x;
    EXPECT_TRUE(std::isnan(portable_cos(x))) << x;
  }
}

// Box2D's rotations take both at once, remembered for angles that come
// back: the pair must be the two functions' bits whatever was asked before,
// so the angles are asked in runs that share remembered slots, then again.
TEST(PortableTrig, SineAndCosineTogetherAreTheSameBitsAsApart) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> angles = {0.0f, -0.0f,    inf,   -inf, std::numeric_limits<float>::quiet_NaN(),
                               3e6f, -1.7e38f, 1e-40f};
  for (float x = -40.0f; x < 40.0f; x += 0.0173f) angles.push_back(x);
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = 0; i < angles.size(); ++i) {
      // The second pass goes backwards, the third asks each angle twice.
      const float x = angles[pass == 1 ? angles.size() - 1 - i : i];
      for (int again = 0; again < (pass == 2 ? 2 : 1); ++again) {
        float s = 2, c = 2;
        portable_sin_cos(x, s, c);
        const float want_s = portable_sin(x), want_c = portable_cos(x);
        ASSERT_EQ(std::memcmp(&s, &want_s, sizeof s), 0) << x;
        ASSERT_EQ(std::memcmp(&c, &want_c, sizeof c), 0) << x;
      }
    }
}

}  // namespace
}  // namespace orbit
