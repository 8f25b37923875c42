// A planet of level mode: pulls the bodies in its gravity area towards its
// centre while it is receptive, accepts the hero's landing on its surface
// and holds it, spins, may shuttle between two points, may count down from
// a landing and explode under the hero, and switches itself off once the
// level has moved past its stage.
//
// The gravity area (a trigger) and the surface (a solid collider) sit on the
// planet's own object beside its rigid body; area events are told apart by
// the receiving collider being the trigger. Only the hero lands: any other
// body touching the surface is ignored, since the countdown addresses the
// lander as a hero. A body that leaves the area in any way (flying out,
// removal, or the planet itself going inactive) is no longer pulled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/reflection.h"
#include "rules/scene_faults.h"

namespace orbit {

class Animator;
class AudioSource;
class RigidBody2D;

class planet_script : public Behaviour {
 public:
  static constexpr const char* type_name = "planet_script";
  static void describe(Reflector<planet_script>& r);

  static constexpr float kBlastAnimSpeed = 0.7f;

  RefSet<RigidBody2D> affectedBodies;
  Ref<RigidBody2D> componentRigidbody;
  float speed = 0;
  bool is_possible = false;
  bool is_orbite = false;
  Ref<SceneObject> player;
  int32_t number = 0;
  bool explosive_planet = false;
  float explosive_time = 0;
  float save_explosion_time = 0;
  bool moving_planet = false;
  Ref<SceneObject> a;
  Ref<SceneObject> b;
  int32_t motion = 0;
  float motion_speed = 0;
  bool planet_is_explotion = false;
  Ref<AudioSource> explotion_1_effect;
  Ref<AudioSource> explotion_2_effect;
  Ref<Animator> anim;
  bool once_explotion = false;

  std::string validate() const override;
  void start() override;
  void frame() override;
  void physics_step() override;
  void on_trigger_enter(const Collision& other) override;
  void on_trigger_exit(const Collision& other) override;
  void on_contact_begin(const Collision& other) override;
  void on_activation_changed(bool active) override;

 private:
  void pull_and_hold();
  void count_down(bool run_on);
  void explode();
  void retire(int32_t stage);
  void spin();
  void start_countdown_show();

  SceneFaults faults_;
  // The countdown this planet last wrote into the label (see tenths_bucket).
  std::optional<int64_t> shown_tenths_;
  std::string shown_text_;
};

}  // namespace orbit
