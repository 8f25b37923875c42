// Vector and quaternion helpers; see math.h for why rotations are quaternions.
#include "engine/math.h"

#include <algorithm>

#include "maths/portable_trig.h"

namespace orbit {

// Stateless value arithmetic for poses: angles about z become quaternions and back, vectors are
// turned by them, and the step helpers ease or move between poses, with zero lengths caught before
// any division.
Vec2 Vec2::normalized() const {
  const float len = length();
  if (len <= 0) return {};
  return {x / len, y / len};
}

Quat Quat::from_z_degrees(float degrees) {
  // A quaternion stores half the angle: 90 degrees gives z and w of about 0.707.
  const float half = degrees / kDegreesPerRadian * 0.5f;
  return {0, 0, portable_sin(half), portable_cos(half)};
}

float Quat::z_degrees() const {
  // Rotation about z only: angle = 2 * atan2(z, w), folded into (-180, 180].
  float deg = 2.0f * portable_atan2(z, w) * kDegreesPerRadian;
  // q and -q are the same turn, so the doubled angle can leave the range: z = w = -0.707 gives
  // -270, folded to 90.
  if (deg > 180.0f) deg -= 360.0f;
  if (deg <= -180.0f) deg += 360.0f;
  return deg;
}

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(Vec3 v) const {
  const Quat p{v.x, v.y, v.z, 0};
  // The conjugate is the inverse only at unit length; otherwise the result is also scaled.
  const Quat r = (*this) * p * conjugate();
  return {r.x, r.y, r.z};
}

Quat Quat::normalized() const {
  const float len = std::sqrt(dot(*this));
  if (len <= 0) return {};
  return {x / len, y / len, z / len, w / len};
}

float direction_degrees(Vec3 d) {
  return portable_atan2(d.y, d.x) * kDegreesPerRadian;
}

Vec3 position_step(Vec3 from, Vec3 to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return from + (to - from) * t;
}

Quat rotation_step(Quat from, Quat to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Negating flips the sign, not the rotation, and picks the shorter arc.
  if (from.dot(to) < 0) to = {-to.x, -to.y, -to.z, -to.w};
  const Quat mixed{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                   from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t};
  return mixed.normalized();
}

bool same_position(Vec3 a, Vec3 b) {
  return (a - b).length_squared() < 1e-10f;
}

Vec3 move_towards(Vec3 from, Vec3 target, float max_step) {
  const Vec3 d = target - from;
  const float dist_sq = d.length_squared();
  // Squaring would hide a negative max_step, which moves away from target.
  if (dist_sq == 0 || (max_step >= 0 && dist_sq <= max_step * max_step)) return target;
  const float dist = std::sqrt(dist_sq);
  return from + d * (max_step / dist);
}

}  // namespace orbit
