// The portable trigonometry of portable_trig.h: reduction by pi/2 in two
// parts (Cody and Waite), Taylor polynomials in double evaluated by Horner's
// rule, one rounding to float.
#include "maths/portable_trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace orbit {
namespace {

constexpr double kPi = 3.14159265358979311600;
constexpr double kHalfPi = 1.57079632679489655800;
constexpr double kQuarterPi = 0.78539816339744827900;
constexpr double kTwoPi = 6.28318530717958623200;
constexpr double kTwoOverPi = 0.63661977236758138243;
constexpr double kReduceLimit = 1048576.0;
// pi/2 as a head of 33 significant bits (so that n * head is exact for any
// n below 2^20) and the rest.
constexpr double kHalfPiHead = 1.57079632673412561417;
constexpr double kHalfPiTail = 6.07710050650619224932e-11;
// tan(pi/8): above it, atan(r) = pi/4 + atan((r - 1) / (r + 1)).
constexpr double kTanEighthPi = 0.41421356237309503;

// sin(r) for |r| <= pi/4: terms up to r^15 / 15! (the next is below 5e-17).
double sin_poly(double r) {
  const double z = r * r;
  double p = -1.0 / 1307674368000.0;
  p = p * z + 1.0 / 6227020800.0;
  p = p * z - 1.0 / 39916800.0;
  p = p * z + 1.0 / 362880.0;
  p = p * z - 1.0 / 5040.0;
  p = p * z + 1.0 / 120.0;
  p = p * z - 1.0 / 6.0;
  return r + r * z * p;
}

// cos(r) for |r| <= pi/4: terms up to r^16 / 16! (the next is below 3e-18).
double cos_poly(double r) {
  const double z = r * r;
  double p = 1.0 / 20922789888000.0;
  p = p * z - 1.0 / 87178291200.0;
  p = p * z + 1.0 / 479001600.0;
  p = p * z - 1.0 / 3628800.0;
  p = p * z + 1.0 / 40320.0;
  p = p * z - 1.0 / 720.0;
  p = p * z + 1.0 / 24.0;
  p = p * z - 0.5;
  return 1.0 + z * p;
}

// atan(t) for |t| <= tan(pi/8): terms up to t^29 / 29 (the next is below
// 3e-14 of the result's size).
double atan_poly(double t) {
  const double z = t * t;
  double p = 1.0 / 29.0;
  for (int k = 13; k >= 1; --k) p = p * z + ((k % 2) ? -1.0 : 1.0) / (2 * k + 1);
  return t + t * z * p;
}

// x = n * pi/2 + r with |r| <= pi/4; quadrant is n mod 4. Beyond 2^20
// radians x is first taken modulo 2 pi (fmod is exact everywhere), which
// keeps r small: the float's own spacing there is already above a
// thousandth of a turn, so no answer is accurate, but this one stays a sine
// and stays the same everywhere.
double reduce(double x, int& quadrant) {
  if (std::fabs(x) > kReduceLimit) x = std::fmod(x, kTwoPi);
  const double n = std::floor(x * kTwoOverPi + 0.5);
  quadrant = static_cast<int>(n - 4.0 * std::floor(n * 0.25));
  return (x - n * kHalfPiHead) - n * kHalfPiTail;
}

double sin_quadrant(double r, int quadrant) {
  switch (quadrant) {
    case 0:
      return sin_poly(r);
    case 1:
      return cos_poly(r);
    case 2:
      return -sin_poly(r);
    default:
      return -cos_poly(r);
  }
}

}  // namespace

float portable_sin(float radians) {
  if (!std::isfinite(radians)) return radians - radians;
  // Keeps the sign of a zero, which the polynomial would lose.
  if (radians == 0) return radians;
  int quadrant = 0;
  const double r = reduce(radians, quadrant);
  return static_cast<float>(sin_quadrant(r, quadrant));
}

float portable_cos(float radians) {
  if (!std::isfinite(radians)) return radians - radians;
  int quadrant = 0;
  const double r = reduce(radians, quadrant);
  return static_cast<float>(sin_quadrant(r, (quadrant + 1) & 3));
}

void portable_sin_cos(float radians, float& sine, float& cosine) {
  struct Kept {
    uint32_t bits = 0;  // +0, whose sine is +0 and cosine 1
    float sine = 0, cosine = 1;
  };
  static thread_local Kept kept[8];
  uint32_t bits;
  std::memcpy(&bits, &radians, sizeof bits);
  Kept& slot = kept[(bits ^ (bits >> 11) ^ (bits >> 23)) & 7];
  if (slot.bits != bits) {
    slot.bits = bits;
    if (!std::isfinite(radians)) {
      slot.sine = slot.cosine = radians - radians;
    } else {
      int quadrant = 0;
      const double r = reduce(radians, quadrant);
      // A zero keeps its sign in the sine, as portable_sin keeps it.
      slot.sine = radians == 0 ? radians : static_cast<float>(sin_quadrant(r, quadrant));
      slot.cosine = static_cast<float>(sin_quadrant(r, (quadrant + 1) & 3));
    }
  }
  sine = slot.sine;
  cosine = slot.cosine;
}

float portable_atan2(float y, float x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
  double a = 0;
  if (ax == 0 && ay == 0) {
    a = std::signbit(x) ? kPi : 0.0;
  } else if (std::isinf(ax) && std::isinf(ay)) {
    a = std::signbit(x) ? 3 * kQuarterPi : kQuarterPi;
  } else if (std::isinf(ay) || ax == 0) {
    a = kHalfPi;
  } else if (std::isinf(ax)) {
    a = std::signbit(x) ? kPi : 0.0;
  } else {
    // The first octant's angle, then folded out to the quadrant.
    const bool steep = ay > ax;
    const double r = steep ? ax / ay : ay / ax;
    a = r > kTanEighthPi ? kQuarterPi + atan_poly((r - 1.0) / (r + 1.0)) : atan_poly(r);
    if (steep) a = kHalfPi - a;
    if (x < 0) a = kPi - a;
  }
  return static_cast<float>(std::signbit(y) ? -a : a);
}

}  // namespace orbit
