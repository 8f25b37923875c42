// 2D physics: rigid bodies, circle and box colliders (solid or trigger) and
// the events they raise, all in the engine's own types (Vec2, Collision,
// Shape2D). Box2D 2.4 does the solving behind this header: only physics.cpp
// includes it, and its bodies and fixtures appear here as opaque pointers
// that no code outside the physics implementation can use.
//
// Transforms are authoritative for everything the code moves: before each
// world step every body whose transform (or an ancestor's) changed since its
// last sync is moved to the transform's world pose; after the step awake
// dynamic bodies write their pose back. Box2D reports contacts from inside
// its step (and from inside DestroyBody/SetEnabled/DestroyFixture outside
// it); the listener only queues them, and the scene delivers the queue after
// the step, so no game code ever runs inside a Box2D callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

// Box2D's classes, complete only inside physics.cpp.
class b2Body;
class b2Fixture;
class b2World;

namespace orbit {

class Scene;
class Collider2D;
class RigidBody2D;

// What scene files may give the physics world. Box2D itself asserts only on
// non-finite positions, angles and velocities, but float precision runs out
// long before: beyond a million units a step's motion is lost in rounding.
// Sizes may be zero (a point collider is harmless); masses must be positive,
// since Box2D turns a body of no mass into one of mass 1 behind our back.
inline constexpr float kWorldLimit = 1e6f;
inline constexpr float kMinMass = 1e-3f;
inline constexpr float kMaxMass = 1e6f;

enum class BodyType { Dynamic, Kinematic, Static };

// A collider's shape in the frame of the body that carries it.
struct Shape2D {
  enum class Kind { Circle, Box };
  Kind kind = Kind::Circle;
  Vec2 offset;       // the centre
  float radius = 0;  // circles
  Vec2 half_size;    // boxes
  float angle = 0;   // boxes, radians
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();

  // Moves bodies to their transforms, steps the world, writes dynamic bodies
  // back. Events raised by the step are queued.
  void step(float dt);
  // Delivers every queued event, in the order Box2D raised them.
  void deliver_events();
  // `root` is about to be switched on in the scene: the waiting bodies
  // under it enter the world first, all of them in the order of the
  // hierarchy, switched off, so that Box2D holds them in the order the
  // scene loaded them whichever of them is switched on first.
  void before_activation(SceneObject& root);

  Scene& scene() { return scene_; }

 private:
  // The bodies and colliders keep their registrations and Box2D objects here.
  friend class RigidBody2D;
  friend class Collider2D;
  struct Backend;
  struct Event {
    Ref<Component> a_ref, b_ref;
    Collider2D* a;
    Collider2D* b;
    // The colliders' bodies when the event was raised: a body being
    // destroyed is still named in its own exit events.
    RigidBody2D* a_body;
    RigidBody2D* b_body;
    bool begin;
  };

  b2World& box2d_world();
  void add_body(RigidBody2D& body);
  void remove_body(RigidBody2D& body);
  void add_loose_collider(Collider2D& collider);
  void remove_loose_collider(Collider2D& collider);
  void queue(Collider2D* a, Collider2D* b, bool begin);

  Scene& scene_;
  std::unique_ptr<Backend> backend_;
  std::vector<RigidBody2D*> bodies_;
  // The bodies switched on, in the order of bodies_ (the order they are
  // moved in matters to Box2D), rebuilt after a body comes, goes or is
  // switched: the inactive courses of a level cost the step nothing.
  const std::vector<RigidBody2D*>& enabled_bodies();
  std::vector<RigidBody2D*> enabled_bodies_;
  bool bodies_changed_ = true;
  std::vector<Collider2D*> loose_colliders_;
  std::vector<Event> events_;
};

class RigidBody2D : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "RigidBody2D";
  static void describe(Reflector<RigidBody2D>& r);
  ~RigidBody2D() override;

  BodyType body_type() const { return type_; }
  float mass() const { return mass_; }
  Vec2 velocity() const;
  void set_velocity(Vec2 v);
  // The body's position as the physics world has it.
  Vec2 position() const;
  // A continuous force on the centre, acting over the next physics step.
  void add_force(Vec2 force);
  // Whether the world simulates the body now: it exists and its object is
  // active. Bodies of inactive objects stay in the world, switched off.
  bool simulated() const;
  // What the world holds for the body: its mass, its centre of mass in the
  // body's frame and its rotational inertia about the body's origin (the
  // scene's mass alone while the body is not in the world).
  struct MassProperties {
    float mass = 0;
    Vec2 centre;
    float inertia = 0;
  };
  MassProperties mass_properties() const;
  // Gives the body the scene's mass again after its fixtures or the mass
  // field changed.
  void refresh_mass();

  // A body whose object is not active in the scene waits to enter the
  // world until its object or an ancestor is switched on (see
  // PhysicsWorld::before_activation): the parts of a scene never played
  // cost the world's step nothing.
  void awake() override;
  std::string validate() const override;
  void on_activation_changed(bool active) override;
  void on_removed() override;

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  // Creates the Box2D body if it does not exist yet.
  b2Body* ensure_body();
  // Moves the body to its transform if the transform changed since.
  void sync_from_transform();
  // Remembers what the world position Box2D now holds was made of.
  void note_synced_position();
  // Whether the world position is surely the one Box2D holds, known
  // without working the world pose out.
  bool position_unchanged() const;
  void write_back_to_transform();
  // Puts a kinematic body without velocity to sleep (see physics.cpp).
  void rest_if_still();

  std::string type_name_field_ = "dynamic";
  BodyType type_ = BodyType::Dynamic;
  float mass_ = 1;
  bool fixed_rotation_ = false;
  bool bullet_ = false;
  b2Body* body_ = nullptr;
  bool waiting_ = false;  // awake, not yet in the world
  uint64_t synced_stamp_ = 0;
  Vec2 synced_position_;
  float synced_angle_ = 0;
  // What the world position was made of when Box2D last had it (the
  // parent, the parent's pose stamp, the object's own local position), and
  // where Box2D had the body then.
  const SceneObject* synced_parent_ = nullptr;
  uint64_t synced_parent_stamp_ = 0;
  Vec3 synced_local_position_;
  Vec2 synced_box2d_position_;
  Vec2 pending_velocity_;
};

class Collider2D : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  bool is_trigger() const { return trigger_; }
  // The rigid body this collider is attached to (its own object's or the
  // nearest ancestor's); nullptr when it stands alone.
  RigidBody2D* attached_body() const { return attached_; }

  void awake() override;
  std::string validate() const override;
  void on_activation_changed(bool active) override;
  void on_parent_changed() override;
  void on_removed() override;
  ~Collider2D() override;

 protected:
  // The shape for a centre and angle in the body's frame, at the object's
  // world scale.
  virtual Shape2D shape(Vec2 offset, float angle, Vec3 scale) const = 0;
  // The shape's largest size in the world at this scale.
  virtual float extent(Vec3 scale) const = 0;
  template <class T>
  static void describe_common(Reflector<T>& r) {
    r.field("trigger", &T::trigger_).field("offset", &T::offset_).range(-kWorldLimit, kWorldLimit);
  }
  bool trigger_ = false;
  Vec3 offset_;

 private:
  friend class PhysicsWorld;
  friend class RigidBody2D;
  // Creates or removes the fixture to match the object's state.
  void refresh();
  // The body's fixtures are going away with the body.
  void forget_fixture();
  void sync_loose_body();
  void destroy_fixture();
  RigidBody2D* find_body() const;
  RigidBody2D* attached_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  // Colliders without a rigid body get a static body of their own.
  b2Body* loose_body_ = nullptr;
  uint64_t synced_stamp_ = 0;
};

class CircleCollider2D : public Collider2D {
 public:
  static constexpr const char* type_name = "CircleCollider2D";
  static void describe(Reflector<CircleCollider2D>& r);
  float radius = 0.5f;

 protected:
  Shape2D shape(Vec2 offset, float angle, Vec3 scale) const override;
  float extent(Vec3 scale) const override;
};

class BoxCollider2D : public Collider2D {
 public:
  static constexpr const char* type_name = "BoxCollider2D";
  static void describe(Reflector<BoxCollider2D>& r);
  Vec3 size{1, 1, 0};

 protected:
  Shape2D shape(Vec2 offset, float angle, Vec3 scale) const override;
  float extent(Vec3 scale) const override;
};

}  // namespace orbit
