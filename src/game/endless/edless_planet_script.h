// A generated planet of endless mode: pulls the bodies in its gravity area,
// catches and holds the hero, counts down while holding it and explodes,
// ending the run four seconds later. It serves once: a body leaving its area
// or the hero's take-off switches it off, and it removes itself a second
// after a body left, or at once when no run is in progress.
//
// The gravity area (a trigger) and the surface (a solid collider) sit on the
// planet's own object next to its kinematic body, so both kinds of event
// reach this class; the area's events are told apart by the receiving
// collider being the trigger.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class Animator;
class RigidBody2D;
class edless_gameplay_script;

class edless_planet_script : public Behaviour {
 public:
  static constexpr const char* type_name = "edless_planet_script";
  static void describe(Reflector<edless_planet_script>& r);

  static constexpr float kBlastDelay = 4.0f;
  static constexpr float kRemovalDelay = 1.0f;

  RefSet<RigidBody2D> affectedBodies;
  Ref<RigidBody2D> componentRigidbody;
  bool is_possible = false;
  bool is_orbite = false;
  Ref<SceneObject> player;
  float rotate_speed = 0;
  Ref<Animator> anim;
  float explosive_time = 0;
  float anim_speed = 0;
  bool once_3 = false;

  void replay();
  void Destroy();

  std::string validate() const override;
  void start() override;
  void physics_step() override;
  void on_trigger_enter(const Collision& other) override;
  void on_trigger_exit(const Collision& other) override;
  void on_contact_begin(const Collision& other) override;

 private:
  edless_gameplay_script* controller() const;
  void pull();
  void explode();
};

}  // namespace orbit
