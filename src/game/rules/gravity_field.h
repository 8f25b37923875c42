// The pull of a level-mode gravity field (planets and black holes alike):
// Newton's law with a constant of 1 in the physics engine's units,
// F = u * (m_field * m_body / r^2), u the unit vector from the body towards
// the field's centre, added to each body as a force over the next step.
#pragma once

#include "engine/math.h"
#include "engine/physics.h"
#include "engine/reflection.h"

namespace orbit {

// Zero for a body exactly on the centre, where the direction is undefined
// and the force unbounded; anything else would put NaNs into the world.
inline Vec2 inverse_square_pull(Vec2 centre, float field_mass, Vec2 body_at, float body_mass) {
  const Vec2 d = centre - body_at;
  const float r_squared = d.length_squared();
  if (r_squared <= 0) return {};
  return d.normalized() * (field_mass * body_mass / r_squared);
}

// Pulls every body of the set that still exists towards the centre.
inline void pull_bodies(const RefSet<RigidBody2D>& bodies, Vec2 centre, float field_mass) {
  for (const Ref<RigidBody2D>& body : bodies)
    if (RigidBody2D* b = body.get())
      b->add_force(inverse_square_pull(centre, field_mass, b->position(), b->mass()));
}

}  // namespace orbit
