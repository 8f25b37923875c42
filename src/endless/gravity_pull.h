// The pull of an endless-mode gravity field (generated planets and the start
// planet alike): Newton's law with a constant of 1 in world units,
// F = u * (m_field * m_body / r^2), u the unit vector from the body towards
// the field's centre.
#pragma once

#include "platform/math.h"

namespace orbit {

// Zero when the body sits exactly on the centre: there the direction is
// undefined and the force would be infinite, which would poison the physics
// world with NaNs.
inline Vec2 gravity_pull(Vec2 centre, float field_mass, Vec2 body_at, float body_mass) {
  const Vec2 d = centre - body_at;
  const float r_squared = d.length_squared();
  if (r_squared <= 0) return {};
  return d.normalized() * (field_mass * body_mass / r_squared);
}

}  // namespace orbit
