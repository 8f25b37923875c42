// The start planet of endless mode ("StartPlanet"): every run begins on it.
// It pulls and takes the hero only while receptive, which the run controller
// switches on at each run start; the end of any contact with its surface
// switches it off again for the rest of the run. It has no countdown.
//
// Bodies are not removed from the field when they leave it (a body admitted
// in an earlier run is pulled again once the planet is receptive), except a
// body that is destroyed: that leaves the set through its exit event.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class RigidBody2D;

class first_planet : public Behaviour {
 public:
  static constexpr const char* type_name = "first_planet";
  static void describe(Reflector<first_planet>& r);

  RefSet<RigidBody2D> affectedBodies;
  Ref<RigidBody2D> componentRigidbody;
  float rotate_speed = 0;
  bool is_possible = false;
  bool is_orbite = false;
  Ref<SceneObject> player;

  std::string validate() const override;
  void start() override;
  void physics_step() override;
  void on_trigger_enter(const Collision& other) override;
  void on_trigger_exit(const Collision& other) override;
  void on_contact_begin(const Collision& other) override;
  void on_contact_end(const Collision& other) override;
};

}  // namespace orbit
