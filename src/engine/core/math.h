// Vectors, unit quaternions and the two easing steps the game uses.
//
// The game lives in the x-y plane with z as the view axis, but rotations are
// kept as quaternions so that easing between two orientations is the
// normalised linear interpolation along the shorter arc, exactly as the game
// expects, rather than an angle lerp that would take the long way round.
// Their trigonometry is the portable kind (maths/portable_trig.h): these
// helpers are on the simulation's path, which must give the same bits on
// every machine.
#pragma once

#include <cmath>

namespace orbit {

inline constexpr float kDegreesPerRadian = 57.29578f;

struct Vec2 {
  float x = 0, y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
  float length_squared() const { return x * x + y * y; }
  float length() const { return std::sqrt(length_squared()); }
  Vec2 normalized() const;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  bool operator==(const Vec3&) const = default;
  float length_squared() const { return x * x + y * y + z * z; }
  Vec2 xy() const { return {x, y}; }
};

inline Vec3 scale(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat from_z_degrees(float degrees);
  // Angle about z in degrees, in (-180, 180].
  float z_degrees() const;
  Quat operator*(Quat o) const;
  Quat conjugate() const { return {-x, -y, -z, w}; }
  Vec3 rotate(Vec3 v) const;
  float dot(Quat o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  Quat normalized() const;
  bool operator==(const Quat&) const = default;
};

// The direction of d in the x-y plane, in degrees from the x axis, in
// (-180, 180].
float direction_degrees(Vec3 d);

// new = old + (target - old) * t on every coordinate, t clamped to 0..1.
Vec3 position_step(Vec3 from, Vec3 to, float t);
// Normalised linear interpolation along the shorter arc, t clamped to 0..1.
Quat rotation_step(Quat from, Quat to, float t);
// Two positions are the same place when their squared distance is below 1e-10.
bool same_position(Vec3 a, Vec3 b);
// Moves at most max_step towards target, landing on it exactly when nearer.
Vec3 move_towards(Vec3 from, Vec3 target, float max_step);

}  // namespace orbit
