// The hero of level mode. Standing on a planet it faces the planet's centre
// and keeps the planet unreceptive; a tap during a run pushes it off, away
// from the centre, and re-attaches it under "FreeSpace"; more than 2.4 s of
// free flight loses the run. Its one contact handler decides landings, the
// stage advance and the deaths by asteroid and black hole.
//
// The stage advance is spent at the first contact after each launch,
// whatever was touched. It never raises the stage past the level's final
// stage: a launch between the final landing and the win check would
// otherwise send the next contact to a stage the level has no planet and no
// camera pose for.
#pragma once

#include <cstdint>
#include <string>

#include "ads/interstitial_slot.h"
#include "engine/component.h"
#include "engine/reflection.h"
#include "rules/scene_faults.h"

namespace orbit {

class Animator;
class AudioSource;
class RigidBody2D;
class LevelController;

class player_script : public Behaviour {
 public:
  static constexpr const char* type_name = "player_script";
  static void describe(Reflector<player_script>& r);

  static constexpr float kLaunchForce = 620.0f;
  static constexpr float kFacingStep = 0.1f;
  static constexpr float kDriftLimit = 2.4f;
  static constexpr float kBlinkPeriod = 1.0f;
  static constexpr float kStillPlanetRelanding = 0.2f;
  static constexpr float kMovingPlanetRelanding = 0.3f;
  static constexpr float kOutsideDelay = 1.5f;
  static constexpr int32_t kLossesPerAd = 3;
  static constexpr Vec3 kOutOfSight{0, -999, 0};

  int32_t advertise_possible = 0;
  Ref<AudioSource> lose_sound;
  Ref<AudioSource> aha_sound;
  Ref<AudioSource> blink_sound;
  Ref<AudioSource> scream_sound;
  Ref<AudioSource> jump_sound;
  Ref<RigidBody2D> player;
  Ref<Animator> anim;
  Ref<SceneObject> flight_effect;
  float lose_time = 0;
  bool planet_explotion_dead = false;
  Ref<SceneObject> planet;
  bool asteroid_dead = false;
  bool black_hole_dead = false;
  float rand_for_blink = 0;
  float time_for_blink = 0;
  bool is_explotion_planet = false;
  bool once = false;
  Ref<SceneObject> partical_system;
  // Not reflected: an advertisement is no value a scene or script can hold.
  ads::InterstitialSlot interstitial;
  bool _once = false;
  bool once_3 = false;

  void again_1();
  void outside();
  void explosion_planet_lose();
  void RequestInterstitial();
  void showInterstitial();

  std::string validate() const override;
  void start() override;
  void frame() override;
  void on_contact_begin(const Collision& other) override;

 private:
  void face_planet();
  void blink();
  void stand();
  void take_off(SceneObject& from);
  void drift(LevelController& controller);
  void touch_planet(SceneObject& touched);
  void advance_stage(LevelController& controller);
  void die_by_impact(LevelController& controller, SceneObject& touched, bool black_hole);

  SceneFaults faults_;
};

}  // namespace orbit
