// Planet gravity, landing, countdown and explosion, retirement, spin and
// shuttling; see planet_script.h.
#include "bodies/planet_script.h"

#include "bodies/level_controller.h"
#include "bodies/player_script.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "records/number_format.h"
#include "rules/gravity_field.h"

namespace orbit {

void planet_script::describe(Reflector<planet_script>& r) {
  r.private_field("affectedBodies", &planet_script::affectedBodies)
      .private_field("componentRigidbody", &planet_script::componentRigidbody)
      .field("speed", &planet_script::speed)
      .range(-kWorldLimit, kWorldLimit)
      .field("is_possible", &planet_script::is_possible)
      .field("is_orbite", &planet_script::is_orbite)
      .field("player", &planet_script::player)
      .field("number", &planet_script::number)
      .field("explosive_planet", &planet_script::explosive_planet)
      .field("explosive_time", &planet_script::explosive_time)
      .field("save_explosion_time", &planet_script::save_explosion_time)
      .field("moving_planet", &planet_script::moving_planet)
      .field("a", &planet_script::a)
      .field("b", &planet_script::b)
      .private_field("motion", &planet_script::motion)
      .field("motion_speed", &planet_script::motion_speed)
      .range(-kWorldLimit, kWorldLimit)
      .field("planet_is_explotion", &planet_script::planet_is_explotion)
      .field("explotion_1_effect", &planet_script::explotion_1_effect)
      .field("explotion_2_effect", &planet_script::explotion_2_effect)
      .field("anim", &planet_script::anim)
      .field("once_explotion", &planet_script::once_explotion);
}

// Gathers all that is missing into one text instead of stopping at the first gap. A moving planet
// lacking both ends gives "set in the scene: a (moving planet), b (moving planet)". The
// conditional checks cover references that frame and explode use without a test.
std::string planet_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(object().get<RigidBody2D>() != nullptr, "a RigidBody2D on the planet");
  if (explosive_planet) {
    need(bool(explotion_1_effect), "explotion_1_effect (explosive planet)");
    need(bool(explotion_2_effect), "explotion_2_effect (explosive planet)");
    need(bool(anim), "anim (explosive planet)");
  }
  if (moving_planet) {
    need(bool(a), "a (moving planet)");
    need(bool(b), "b (moving planet)");
  }
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void planet_script::start() {
  componentRigidbody = object().get<RigidBody2D>();
  is_possible = true;
  motion = 1;
}

void planet_script::frame() {
  if (!moving_planet) return;
  Transform& self = transform();
  if (motion == 1) {
    self.set_position(move_towards(self.position(), b->transform().position(), motion_speed));
  } else if (motion == -1) {
    self.set_position(move_towards(self.position(), a->transform().position(), motion_speed));
  }
  // The tests follow the move, so the frame that arrives at b already flips motion and the next
  // one heads for a. motion_speed is a step per frame, not scaled by the frame time.
  if (same_position(self.position(), b->transform().position())) motion = -1;
  if (same_position(self.position(), a->transform().position())) motion = 1;
}

void planet_script::physics_step() {
  pull_and_hold();
  LevelController* controller = level_controller(*this);
  if (!controller)
    faults_.report(log(), "planet_script on " + object().path() +
                              ": no active \"GamePlayscript\" with a gameplay_script");
  // Without a controller the countdown stands still, while pull and spin go on. It runs before
  // retire because explode clears player, which lets a moving planet past its stage go in the same
  // step.
  count_down(controller && controller->is_playing());
  if (controller) retire(controller->reached_stage());
  spin();
}

void planet_script::pull_and_hold() {
  // This gates the hold as well as the pull, so a landed hero is held here only until its own
  // stand() clears the flag.
  if (!is_possible) return;
  const Vec3 centre = transform().position();
  pull_bodies(affectedBodies, centre.xy(), componentRigidbody->mass());
  if (is_orbite && player)
    if (RigidBody2D* held = player->get<RigidBody2D>()) held->set_velocity({0, 0});
}

void planet_script::count_down(bool run_on) {
  if (!player || !run_on || !explosive_planet) return;
  explosive_time -= fixed_delta_time();
  if (is_orbite)
    if (SceneObject* shown = find("explosive_time"))
      if (TextLabel* label = shown->get<TextLabel>()) {
        // The text changes every fifth step or so: format only then, or
        // when the label no longer shows what this planet put there.
        const std::optional<int64_t> tenths = tenths_bucket(explosive_time);
        if (!tenths || tenths != shown_tenths_ || label->text() != shown_text_) {
          shown_text_ = format_tenths(explosive_time);
          label->set_text(shown_text_);
        }
        shown_tenths_ = tenths;
      }
  if (explosive_time >= 0) return;
  // A hero already dead by an asteroid or a black hole is not blown up
  // again; the countdown runs on below zero until both flags clear.
  const player_script* hero = player->get<player_script>();
  if (!hero || hero->asteroid_dead || hero->black_hole_dead) return;
  explode();
}

void planet_script::explode() {
  player_script& hero = *player->get<player_script>();
  anim->set_speed(kBlastAnimSpeed);
  log().write("planet_explotion");
  planet_is_explotion = true;
  anim->play("explotion_2");
  explotion_1_effect->stop();
  explotion_2_effect->play();
  if (Animator* look = hero.object().get<Animator>()) look->play("player_opacity");
  hero.explosion_planet_lose();
  pulse_haptics(HapticPulse::death);
  is_possible = true;
  hero.planet = nullptr;
  hero.planet_explotion_dead = true;
  player = nullptr;
  explosive_time = save_explosion_time;
}

void planet_script::retire(int32_t stage) {
  if (stage < number) return;
  // A moving planet carrying the hero waits until the hero is gone, so the
  // hero is not switched off with it.
  if (!moving_planet || !player) object().set_active(false);
}

void planet_script::spin() {
  transform().rotate_z(explosive_planet && planet_is_explotion ? 0.0f : speed);
}

void planet_script::on_contact_begin(const Collision& other) {
  if (!other.object || !other.object->get<player_script>()) return;
  if (!is_possible || explosive_time < 0) return;
  is_orbite = true;
  // Every accepted landing restarts the countdown from its full length.
  explosive_time = save_explosion_time;
  player = other.object;
  if (explosive_planet && once_explotion) {
    explotion_1_effect->play();
    once_explotion = false;
    planet_is_explotion = false;
    start_countdown_show();
  }
}

void planet_script::start_countdown_show() {
  // The ticking animation runs faster the shorter the countdown; lengths
  // outside the three bands count down without it.
  const float t = explosive_time;
  float tick_speed = 0;
  // The lower bound of a band is excluded and the upper one included: 10 gives 0.35, 5 gives 1.2,
  // while 8 and 3 lie outside and show no ticking.
  if (t > 9 && t <= 11)
    tick_speed = 0.35f;
  else if (t > 5 && t <= 7)
    tick_speed = 0.7f;
  else if (t > 3 && t <= 5)
    tick_speed = 1.2f;
  else
    return;
  anim->play("explosive_1");
  anim->set_speed(tick_speed);
}

void planet_script::on_trigger_enter(const Collision& other) {
  if (!other.own || !other.own->is_trigger()) return;
  // A body that enters while the planet is unreceptive is not recorded, and turning receptive
  // later does not add it; that takes another enter event.
  if (is_possible && other.body) affectedBodies.insert(Ref<RigidBody2D>(other.body));
}

void planet_script::on_trigger_exit(const Collision& other) {
  if (!other.own || !other.own->is_trigger()) return;
  player = nullptr;
  explosive_time = save_explosion_time;
  if (!other.body) return;
  affectedBodies.erase(Ref<RigidBody2D>(other.body));
  is_possible = true;
  if (explosive_planet) explotion_1_effect->stop();
}

void planet_script::on_activation_changed(bool active) {
  // The engine tells only the side still active when a contact ends by
  // deactivation, so the bodies this field held would otherwise stay pulled
  // from afar once it is shown again; those really inside enter afresh.
  if (!active) affectedBodies.clear();
}

}  // namespace orbit
