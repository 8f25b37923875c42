// A black hole of level mode: pulls every body in its field at all times
// (no receptive switch), and when the hero touches its solid collider holds
// the hero still for one second while the hero's own death plays out. Its
// drawn child spins.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class RigidBody2D;

class black_hole_script : public Behaviour {
 public:
  static constexpr const char* type_name = "black_hole_script";
  static void describe(Reflector<black_hole_script>& r);

  static constexpr float kHoldSeconds = 1.0f;

  RefSet<RigidBody2D> affectedBodies;
  Ref<RigidBody2D> componentRigidbody;
  float rotate_speed = 0;
  Ref<SceneObject> black_hole_sprite;
  bool possible = false;
  float x = 0;
  Ref<SceneObject> player;

  void again();

  std::string validate() const override;
  void start() override;
  void physics_step() override;
  void on_trigger_enter(const Collision& other) override;
  void on_trigger_exit(const Collision& other) override;
  void on_contact_begin(const Collision& other) override;
  void on_activation_changed(bool active) override;
};

}  // namespace orbit
