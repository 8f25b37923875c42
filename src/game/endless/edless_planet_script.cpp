// Endless planet: pull, hold and countdown, explosion, self-removal.
// See edless_planet_script.h.
#include "endless/edless_planet_script.h"

#include "endless/edless_gameplay_script.h"
#include "endless/eless_player_script.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "rules/gravity_field.h"

namespace orbit {

namespace {

AudioSource* sound_named(const Behaviour& self, const char* name) {
  SceneObject* holder = self.find(name);
  return holder ? holder->get<AudioSource>() : nullptr;
}

}  // namespace

void edless_planet_script::describe(Reflector<edless_planet_script>& r) {
  r.field("affectedBodies", &edless_planet_script::affectedBodies)
      .field("componentRigidbody", &edless_planet_script::componentRigidbody)
      .field("is_possible", &edless_planet_script::is_possible)
      .field("is_orbite", &edless_planet_script::is_orbite)
      .field("player", &edless_planet_script::player)
      .field("rotate_speed", &edless_planet_script::rotate_speed)
      .field("anim", &edless_planet_script::anim)
      .field("explosive_time", &edless_planet_script::explosive_time)
      .field("anim_speed", &edless_planet_script::anim_speed)
      .private_field("once_3", &edless_planet_script::once_3)
      .operation("replay", &edless_planet_script::replay)
      .operation("Destroy", &edless_planet_script::Destroy);
}

std::string edless_planet_script::validate() const {
  // start() fills componentRigidbody and anim from these two, and both are read from the planet's
  // own object, so neither may sit on a child.
  if (!object().get<RigidBody2D>() || !object().get<Animator>())
    return "the planet's object needs its own RigidBody2D and Animator";
  return "";
}

// The hold time follows from anim_speed, which must therefore be set before this runs: 1.1 gives 3
// seconds, 0.9 gives 4, 0.7 gives 6, and any other value keeps the default of 10.
void edless_planet_script::start() {
  explosive_time = 10.0f;
  componentRigidbody = Ref<RigidBody2D>(object().get<RigidBody2D>());
  anim = Ref<Animator>(object().get<Animator>());
  // Exact comparisons: generation hands over exactly these values.
  if (anim_speed == 1.1f) explosive_time = 3.0f;
  if (anim_speed == 0.9f) explosive_time = 4.0f;
  if (anim_speed == 0.7f) explosive_time = 6.0f;
}

edless_gameplay_script* edless_planet_script::controller() const {
  SceneObject* script = find("script");
  return script ? script->get<edless_gameplay_script>() : nullptr;
}

// One step runs in a fixed order: pull, hold and count down, explode, spin. The countdown comes
// before the explosion test, so the step that uses up the time is also the one that explodes. A
// missing controller is treated like a run that has ended.
void edless_planet_script::physics_step() {
  // End of run: removal waits for the end of the frame, so the rest of this
  // step still runs.
  const edless_gameplay_script* run = controller();
  if (!run || !run->is_play) scene().destroy(object());

  if (is_possible) pull();

  // Time runs down only while the hero is held; an unvisited planet keeps its full explosive_time.
  // The hero keeps its x and y but is put on the planets' plane, and its velocity is zeroed every
  // step so that the pull cannot build up speed while it is held.
  if (is_orbite) {
    if (SceneObject* held = player.get()) {
      const Vec3 at = held->transform().position();
      held->transform().set_position({at.x, at.y, edless_gameplay_script::kPlanetZ});
      if (RigidBody2D* body = held->get<RigidBody2D>()) body->set_velocity({0, 0});
    }
    explosive_time -= fixed_delta_time();
  }

  // explosive_time stays at or below zero afterwards, so once_3 is what keeps the explosion from
  // starting again on every later step.
  if (explosive_time <= 0 && !once_3) explode();

  // The turn is a fixed amount per physics step, not scaled by time, and ends when the countdown
  // does.
  if (explosive_time > 0) transform().rotate_z(rotate_speed);
}

// A body that no longer exists leaves an empty reference in the set, which is skipped. Without its
// own body the planet counts as having mass 0.
void edless_planet_script::pull() {
  const Vec2 centre = transform().position().xy();
  const float own_mass = componentRigidbody ? componentRigidbody->mass() : 0.0f;
  for (const Ref<RigidBody2D>& body : affectedBodies) {
    RigidBody2D* b = body.get();
    if (!b) continue;
    b->add_force(inverse_square_pull(centre, own_mass, b->position(), b->mass()));
  }
}

// Starts the blast but removes nothing yet: the planet and the hero stay until replay() runs after
// kBlastDelay. Clearing is_possible ends the pull and prevents another catch meanwhile. The parts
// that concern the hero are skipped when nothing is held.
void edless_planet_script::explode() {
  if (anim) {
    anim->set_speed(0.7f);
    anim->play("explotion_2");
  }
  eless_player_script* hero = player ? player->get<eless_player_script>() : nullptr;
  if (hero && hero->anim) hero->anim->play("player_opacity");
  if (hero) pulse_haptics(HapticPulse::death);
  is_possible = false;
  if (hero && hero->partical_system) hero->partical_system->set_active(false);
  invoke("replay", kBlastDelay);
  once_3 = true;
  if (AudioSource* blast = sound_named(*this, "explotion_2_sound")) blast->play();
  if (AudioSource* countdown = sound_named(*this, "explotion_1_sound")) countdown->stop();
}

// Only bodies that enter while is_possible is set are collected, and pull() acts on nothing but
// this set.
void edless_planet_script::on_trigger_enter(const Collision& other) {
  if (!other.own || !other.own->is_trigger()) return;
  if (is_possible && other.body) affectedBodies.insert(Ref<RigidBody2D>(other.body));
}

void edless_planet_script::on_trigger_exit(const Collision& other) {
  if (!other.own || !other.own->is_trigger()) return;
  if (other.body) {
    player.reset();
    is_possible = false;
    affectedBodies.erase(Ref<RigidBody2D>(other.body));
  }
  invoke("Destroy", kRemovalDelay);
  if (AudioSource* countdown = sound_named(*this, "explotion_1_sound")) countdown->stop();
}

// Catching makes the hero a child of the planet, so it turns with it, and setting is_orbite starts
// the hold and the countdown in physics_step(). A planet already switched off by a launch, an exit
// or its explosion catches nothing.
void edless_planet_script::on_contact_begin(const Collision& other) {
  if (is_possible && other.object) {
    other.object->set_parent(&object());
    player = Ref<SceneObject>(other.object);
    is_orbite = true;
    if (anim) anim->play("explosive_1");
    if (AudioSource* countdown = sound_named(*this, "explotion_1_sound")) {
      countdown->stop();
      countdown->play();
    }
  }
  // Set on every contact, whether or not it led to a catch; explode() later replaces it with its
  // own speed.
  if (anim) anim->set_speed(anim_speed);
}

// Ends the run after the blast. Clearing is_play also makes the other generated planets remove
// themselves at their next physics step.
void edless_planet_script::replay() {
  if (SceneObject* held = player.get()) {
    // Before the removal: removing the planet removes its children with it.
    held->set_parent(find("FreeSpace"));
    held->transform().set_position({0, -999, 0});
  }
  scene().destroy(object());
  if (edless_gameplay_script* run = controller()) {
    run->is_play = false;
    run->step = 0;
  }
}

// Unlike replay(), this leaves the hero and the run's state alone, so a planet left behind can go
// while the run continues.
void edless_planet_script::Destroy() {
  scene().destroy(object());
}

}  // namespace orbit
