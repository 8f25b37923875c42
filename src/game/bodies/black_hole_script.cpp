// Black hole pull, hold and spin; see black_hole_script.h.
#include "bodies/black_hole_script.h"

#include "bodies/player_script.h"
#include "engine/physics.h"
#include "rules/gravity_field.h"

namespace orbit {

void black_hole_script::describe(Reflector<black_hole_script>& r) {
  r.private_field("affectedBodies", &black_hole_script::affectedBodies)
      .private_field("componentRigidbody", &black_hole_script::componentRigidbody)
      .field("rotate_speed", &black_hole_script::rotate_speed)
      .field("black_hole_sprite", &black_hole_script::black_hole_sprite)
      .private_field("possible", &black_hole_script::possible)
      .private_field("x", &black_hole_script::x)
      .field("player", &black_hole_script::player)
      .operation("again", &black_hole_script::again);
}

// physics_step() uses both the body and the sprite without a null check, so both are required
// here. `player` is not, since a contact fills it in during play.
std::string black_hole_script::validate() const {
  std::string missing;
  if (!object().get<RigidBody2D>()) missing = "a RigidBody2D on the black hole";
  if (!black_hole_sprite) missing += std::string(missing.empty() ? "" : ", ") + "black_hole_sprite";
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void black_hole_script::start() {
  componentRigidbody = object().get<RigidBody2D>();
}

void black_hole_script::physics_step() {
  // Uses the body cached by start(), which must have run before the first step.
  pull_bodies(affectedBodies, transform().position().xy(), componentRigidbody->mass());

  // `possible` and `player` are separate: the velocity is zeroed only while both are set, but the
  // clock below needs `player` alone.
  if (possible && player)
    if (RigidBody2D* held = player->get<RigidBody2D>()) held->set_velocity({0, 0});

  // The hold ends a second after the contact that began it, whatever
  // happens meanwhile; `again` ends it sooner but leaves the clock.
  if (player) {
    // A new contact does not reset x, so touching again during a hold does not lengthen it. If
    // again() ends a hold at 0.4 s, the next one starts from 0.4.
    x += fixed_delta_time();
    if (x > kHoldSeconds) {
      possible = false;
      x = 0;
      player = nullptr;
    }
  }

  // Not scaled by the step time, so rotate_speed is the turn per physics step, and changing the
  // step length changes the spin.
  black_hole_sprite->transform().rotate_z(rotate_speed);
}

void black_hole_script::on_trigger_enter(const Collision& other) {
  // Only events from a trigger collider of its own change the set of pulled bodies; holding starts
  // from on_contact_begin() instead.
  if (!other.own || !other.own->is_trigger()) return;
  if (other.body) affectedBodies.insert(Ref<RigidBody2D>(other.body));
}

void black_hole_script::on_trigger_exit(const Collision& other) {
  if (!other.own || !other.own->is_trigger()) return;
  // Stops the velocity reset but leaves `player` set, so the clock in physics_step() runs on to
  // its limit and then clears both.
  possible = false;
  if (other.body) affectedBodies.erase(Ref<RigidBody2D>(other.body));
}

void black_hole_script::on_contact_begin(const Collision& other) {
  if (!other.object || !other.object->get<player_script>()) return;
  possible = true;
  player = other.object;
}

void black_hole_script::on_activation_changed(bool active) {
  // As for planets: a field switched off holds nobody when it returns.
  if (!active) affectedBodies.clear();
}

void black_hole_script::again() {
  // Clearing `player` also stops the clock, because x advances only while a player is set.
  player = nullptr;
  possible = false;
}

}  // namespace orbit
