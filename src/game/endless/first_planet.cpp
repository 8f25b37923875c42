// Start planet: pull, spin, hold, contact. See first_planet.h.
#include "endless/first_planet.h"

#include "endless/edless_gameplay_script.h"
#include "engine/physics.h"
#include "rules/gravity_field.h"

namespace orbit {

// Runs the start planet's part in the physics step: while is_possible is set it pulls the gathered
// bodies, then it turns the planet, then pins `player` if is_orbite asks for that. The trigger
// events fill and empty affectedBodies, and a contact hands the touching object over to the
// planet. All of them meet only through the two flags, the set and `player`.
void first_planet::describe(Reflector<first_planet>& r) {
  r.field("affectedBodies", &first_planet::affectedBodies)
      .field("componentRigidbody", &first_planet::componentRigidbody)
      .field("rotate_speed", &first_planet::rotate_speed)
      .field("is_possible", &first_planet::is_possible)
      .field("is_orbite", &first_planet::is_orbite)
      .field("player", &first_planet::player);
}

std::string first_planet::validate() const {
  if (!object().get<RigidBody2D>()) return "the start planet's object needs its own RigidBody2D";
  if (is_orbite && !player) return "is_orbite is set, so set player too: the hold moves it";
  return "";
}

void first_planet::start() {
  // Replaces whatever the scene put in this field with the body on the planet's own object. If
  // there is none, physics_step uses a mass of 0.
  componentRigidbody = Ref<RigidBody2D>(object().get<RigidBody2D>());
}

void first_planet::physics_step() {
  if (is_possible) {
    const Vec2 centre = transform().position().xy();
    const float own_mass = componentRigidbody ? componentRigidbody->mass() : 0.0f;
    for (const Ref<RigidBody2D>& body : affectedBodies)
      if (RigidBody2D* b = body.get())
        b->add_force(inverse_square_pull(centre, own_mass, b->position(), b->mass()));
  }

  // The angle is per physics step and not scaled by time: 0.5 degrees at 50 steps a second would
  // make 25 degrees a second.
  transform().rotate_z(rotate_speed);

  if (is_orbite) {
    if (SceneObject* held = player.get()) {
      const Vec3 at = held->transform().position();
      // Only z is forced; x and y stay where they are. Zeroing the velocity as well stops the held
      // body from drifting on with speed it has gathered.
      held->transform().set_position({at.x, at.y, edless_gameplay_script::kPlanetZ});
      if (RigidBody2D* body = held->get<RigidBody2D>()) body->set_velocity({0, 0});
    }
  }
}

void first_planet::on_trigger_enter(const Collision& other) {
  if (!other.own || !other.own->is_trigger()) return;
  // A body that enters while is_possible is false is not remembered, so switching the flag on
  // later does not admit it by itself.
  if (is_possible && other.body) affectedBodies.insert(Ref<RigidBody2D>(other.body));
}

void first_planet::on_trigger_exit(const Collision& other) {
  // Leaving the field keeps a body in the set; only its destruction ends it.
  if (other.object && other.object->removed() && other.body)
    affectedBodies.erase(Ref<RigidBody2D>(other.body));
}

void first_planet::on_contact_begin(const Collision& other) {
  if (!is_possible || !other.object) return;
  // As a child of the planet the object follows its turning. Clearing is_orbite below ends the
  // hold, which would otherwise go on resetting the velocity of the new `player`.
  other.object->set_parent(&object());
  player = Ref<SceneObject>(other.object);
  is_orbite = false;
}

void first_planet::on_contact_end(const Collision&) {
  player.reset();
  is_possible = false;
}

}  // namespace orbit
