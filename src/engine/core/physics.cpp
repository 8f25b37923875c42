// Box2D bodies and colliders kept in step with the scene; see physics.h.
// The only file of the engine that includes Box2D: what crosses into the
// rest of the code is converted to the engine's types here.
#include "engine/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/log.h"
#include "engine/scene.h"

namespace orbit {

namespace {
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kColliderDensity = 1;

Collider2D* collider_of(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}
float radians(Quat q) {
  return q.z_degrees() / kDegreesPerRadian;
}
b2Vec2 to_b2(Vec2 v) {
  return b2Vec2(v.x, v.y);
}
Vec2 from_b2(b2Vec2 v) {
  return {v.x, v.y};
}

bool within_world(float x) {
  return std::fabs(x) <= kWorldLimit;  // false for NaN too
}

// Every field of a scene file is within the world's limits on its own, but
// nested objects add positions and multiply scales: the pose the physics
// world would get is checked as a whole.
std::string world_position_fault(const Transform& t) {
  const Vec3 p = t.position();
  if (within_world(p.x) && within_world(p.y)) return "";
  char text[96];
  std::snprintf(text, sizeof text, "world position (%g, %g) is outside -%g to %g",
                static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(kWorldLimit), static_cast<double>(kWorldLimit));
  return text;
}
}  // namespace

// The Box2D world and its listener, which only queues what Box2D reports:
// delivery waits for the scene's delivery point.
struct PhysicsWorld::Backend {
  class Listener : public b2ContactListener {
   public:
    explicit Listener(PhysicsWorld& world) : world_(world) {}
    void BeginContact(b2Contact* c) override {
      world_.queue(collider_of(c->GetFixtureA()), collider_of(c->GetFixtureB()), true);
    }
    void EndContact(b2Contact* c) override {
      world_.queue(collider_of(c->GetFixtureA()), collider_of(c->GetFixtureB()), false);
    }

   private:
    PhysicsWorld& world_;
  };

  explicit Backend(PhysicsWorld& owner) : world(b2Vec2(0, 0)), listener(owner) {
    world.SetContactListener(&listener);
  }
  ~Backend() { world.SetContactListener(nullptr); }
  b2World world;
  Listener listener;
};

PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene), backend_(std::make_unique<Backend>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

b2World& PhysicsWorld::box2d_world() {
  return backend_->world;
}

void PhysicsWorld::add_body(RigidBody2D& body) {
  if (std::find(bodies_.begin(), bodies_.end(), &body) == bodies_.end()) bodies_.push_back(&body);
  bodies_changed_ = true;
}
void PhysicsWorld::remove_body(RigidBody2D& body) {
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &body), bodies_.end());
  bodies_changed_ = true;
}

const std::vector<RigidBody2D*>& PhysicsWorld::enabled_bodies() {
  if (bodies_changed_) {
    enabled_bodies_.clear();
    for (RigidBody2D* body : bodies_)
      if (body->simulated()) enabled_bodies_.push_back(body);
    bodies_changed_ = false;
  }
  return enabled_bodies_;
}
void PhysicsWorld::add_loose_collider(Collider2D& c) {
  if (std::find(loose_colliders_.begin(), loose_colliders_.end(), &c) == loose_colliders_.end())
    loose_colliders_.push_back(&c);
}
void PhysicsWorld::remove_loose_collider(Collider2D& c) {
  loose_colliders_.erase(std::remove(loose_colliders_.begin(), loose_colliders_.end(), &c),
                         loose_colliders_.end());
}

void PhysicsWorld::queue(Collider2D* a, Collider2D* b, bool begin) {
  if (!a || !b) return;
  events_.push_back(
      {Ref<Component>(a), Ref<Component>(b), a, b, a->attached_body(), b->attached_body(), begin});
}

void PhysicsWorld::step(float dt) {
  // Sync transforms into bodies.
  const std::vector<RigidBody2D*>& enabled = enabled_bodies();
  for (RigidBody2D* body : enabled) {
    body->sync_from_transform();
    body->rest_if_still();
  }
  for (Collider2D* c : loose_colliders_) c->sync_loose_body();
  // Solve.
  backend_->world.Step(dt, kVelocityIterations, kPositionIterations);
  // Write dynamic bodies back.
  for (RigidBody2D* body : enabled) body->write_back_to_transform();
}

void PhysicsWorld::before_activation(SceneObject& root) {
  if (root.removed()) return;
  for (const auto& c : root.components())
    if (auto* body = dynamic_cast<RigidBody2D*>(c.get()); body && body->waiting_)
      body->ensure_body();
  for (size_t i = 0; i < root.child_count(); ++i) before_activation(root.child(i));
}

static void deliver_to(Collider2D* self, Collider2D* other, RigidBody2D* other_body, bool begin) {
  SceneObject& receiver = self->object();
  if (receiver.removed() || !receiver.active_in_scene()) return;
  Collision e;
  e.collider = other;
  e.body = other_body;
  e.object = &other->object();
  e.tag = other->object().tag();
  e.own = self;
  const bool trigger = self->is_trigger() || other->is_trigger();
  // Handlers may add components; walk the ones present now.
  std::vector<Component*> receivers;
  for (const auto& c : receiver.components()) receivers.push_back(c.get());
  for (Component* c : receivers) {
    if (!c->active_and_enabled()) continue;
    receiver.scene().ensure_started(*c);
    if (trigger) {
      begin ? c->on_trigger_enter(e) : c->on_trigger_exit(e);
    } else {
      begin ? c->on_contact_begin(e) : c->on_contact_end(e);
    }
  }
}

void PhysicsWorld::deliver_events() {
  // Events raised while delivering (a handler deactivating an object) wait
  // for the next delivery point.
  std::vector<Event> events;
  events.swap(events_);
  for (const Event& ev : events) {
    deliver_to(ev.a, ev.b, ev.b_body, ev.begin);
    deliver_to(ev.b, ev.a, ev.a_body, ev.begin);
  }
}

// --- RigidBody2D

void RigidBody2D::describe(Reflector<RigidBody2D>& r) {
  r.field("body_type", &RigidBody2D::type_name_field_)
      .field("mass", &RigidBody2D::mass_)
      .range(kMinMass, kMaxMass)
      .field("fixed_rotation", &RigidBody2D::fixed_rotation_)
      .field("bullet", &RigidBody2D::bullet_)
      .property<Vec3>(
          "velocity",
          [](const RigidBody2D& b) {
            const Vec2 v = b.velocity();
            return Vec3{v.x, v.y, 0};
          },
          [](RigidBody2D& b, const Vec3& v) { b.set_velocity(v.xy()); });
}

std::string RigidBody2D::validate() const {
  if (type_name_field_ != "dynamic" && type_name_field_ != "kinematic" &&
      type_name_field_ != "static")
    return "body_type '" + type_name_field_ + "' is not dynamic, kinematic or static";
  return world_position_fault(transform());
}

RigidBody2D::~RigidBody2D() {
  on_removed();
}

b2Body* RigidBody2D::ensure_body() {
  if (body_) return body_;
  waiting_ = false;
  type_ = type_name_field_ == "kinematic" ? BodyType::Kinematic
          : type_name_field_ == "static"  ? BodyType::Static
                                          : BodyType::Dynamic;
  b2BodyDef def;
  def.type = type_ == BodyType::Dynamic     ? b2_dynamicBody
             : type_ == BodyType::Kinematic ? b2_kinematicBody
                                            : b2_staticBody;
  const Vec3 p = transform().position();
  def.position.Set(p.x, p.y);
  def.angle = radians(transform().rotation());
  def.enabled = object().active_in_scene();
  def.fixedRotation = fixed_rotation_;
  def.bullet = bullet_;
  def.allowSleep = false;
  def.linearVelocity.Set(pending_velocity_.x, pending_velocity_.y);
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  PhysicsWorld& world = scene().physics();
  body_ = world.box2d_world().CreateBody(&def);
  synced_stamp_ = transform().pose_stamp();
  note_synced_position();
  world.add_body(*this);
  refresh_mass();
  return body_;
}

void RigidBody2D::awake() {
  if (object().active_in_scene())
    ensure_body();
  else
    waiting_ = true;
}

void RigidBody2D::on_activation_changed(bool active) {
  if (active && waiting_) ensure_body();
  if (body_ && body_->IsEnabled() != active) {
    body_->SetEnabled(active);
    scene().physics().bodies_changed_ = true;
  }
}

void RigidBody2D::on_removed() {
  waiting_ = false;
  if (!body_) return;
  // Colliders keep a pointer to their fixture; tell them it goes with us,
  // once the contacts it ends have been queued still naming this body.
  std::vector<Collider2D*> colliders;
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
    if (Collider2D* c = collider_of(f)) colliders.push_back(c);
  PhysicsWorld& world = scene().physics();
  world.remove_body(*this);
  world.box2d_world().DestroyBody(body_);
  body_ = nullptr;
  for (Collider2D* c : colliders) c->forget_fixture();
}

Vec2 RigidBody2D::velocity() const {
  if (!body_) return pending_velocity_;
  return from_b2(body_->GetLinearVelocity());
}

void RigidBody2D::set_velocity(Vec2 v) {
  pending_velocity_ = v;
  if (body_) body_->SetLinearVelocity(to_b2(v));
}

Vec2 RigidBody2D::position() const {
  if (!body_) return transform().position().xy();
  return from_b2(body_->GetPosition());
}

void RigidBody2D::add_force(Vec2 force) {
  if (body_) body_->ApplyForceToCenter(to_b2(force), true);
}

RigidBody2D::MassProperties RigidBody2D::mass_properties() const {
  if (!body_) return {mass_, {0, 0}, 0};
  return {body_->GetMass(), from_b2(body_->GetLocalCenter()), body_->GetInertia()};
}

bool RigidBody2D::simulated() const {
  return body_ && body_->IsEnabled();
}

namespace {

// Whether turning the body about its origin changes nothing Box2D computes:
// a body that is not dynamic (its centre of mass is its origin), does not
// turn by itself, and whose every shape is a circle round its origin. Its
// shapes' bounds, contacts and swept positions are then the same at any
// angle, to the bit: each is the origin plus a turned zero vector.
bool turns_unseen(const b2Body& body) {
  if (body.GetType() == b2_dynamicBody || body.GetAngularVelocity() != 0) return false;
  for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
    if (f->GetType() != b2Shape::e_circle) return false;
    const b2Vec2 c = static_cast<const b2CircleShape*>(f->GetShape())->m_p;
    if (c.x != 0 || c.y != 0) return false;
  }
  return true;
}

}  // namespace

void RigidBody2D::note_synced_position() {
  synced_parent_ = object().parent();
  synced_parent_stamp_ = synced_parent_ ? synced_parent_->transform().pose_stamp() : 0;
  synced_local_position_ = transform().local_position();
  synced_box2d_position_ = from_b2(body_->GetPosition());
}

// The world position is the parent's world pose applied to the local
// position: when neither changed, it is still the one Box2D was given (or
// found equal), and Box2D still holds that one unless it moved the body.
bool RigidBody2D::position_unchanged() const {
  const SceneObject* parent = object().parent();
  if (parent != synced_parent_) return false;
  if (parent && parent->transform().pose_stamp() != synced_parent_stamp_) return false;
  const Vec3 local = transform().local_position();
  const b2Vec2 at = body_->GetPosition();
  return std::memcmp(&local, &synced_local_position_, sizeof local) == 0 &&
         std::memcmp(&at.x, &synced_box2d_position_.x, sizeof at.x) == 0 &&
         std::memcmp(&at.y, &synced_box2d_position_.y, sizeof at.y) == 0;
}

void RigidBody2D::sync_from_transform() {
  if (!body_ || !body_->IsEnabled()) return;
  const uint64_t stamp = transform().pose_stamp();
  if (stamp == synced_stamp_) return;
  // A spinning planet only turns: moving it in Box2D would refit its shapes
  // in the broad phase every step for nothing, and working out its world
  // pose only to find the position unchanged costs the step too.
  if (turns_unseen(*body_) && position_unchanged()) {
    synced_stamp_ = stamp;
    return;
  }
  const Vec3 p = transform().position();
  const b2Vec2 at = body_->GetPosition();
  if (std::memcmp(&at.x, &p.x, sizeof p.x) == 0 && std::memcmp(&at.y, &p.y, sizeof p.y) == 0 &&
      turns_unseen(*body_)) {
    synced_stamp_ = stamp;
    note_synced_position();
    return;
  }
  body_->SetTransform(b2Vec2(p.x, p.y), transform().angle_z());
  synced_stamp_ = stamp;
  synced_position_ = from_b2(body_->GetPosition());
  synced_angle_ = body_->GetAngle();
  note_synced_position();
}

// A kinematic body without velocity moves only by its transform, which
// SetTransform carries over asleep or awake. Awake, Box2D would seed an island
// of its own for it every step (and time each with its profiling clock); asleep
// it still collides with awake bodies and joins their islands when touched,
// which wakes it until the next step puts it back to rest. The solved numbers
// are the same either way: the island integrates a zero velocity.
void RigidBody2D::rest_if_still() {
  if (type_ != BodyType::Kinematic || !body_ || !body_->IsAwake()) return;
  if (body_->GetAngularVelocity() != 0) return;
  const b2Vec2 v = body_->GetLinearVelocity();
  if (v.x == 0 && v.y == 0) body_->SetAwake(false);
}

void RigidBody2D::write_back_to_transform() {
  if (!body_ || type_ != BodyType::Dynamic || !body_->IsEnabled() || !body_->IsAwake()) return;
  const Vec2 p = from_b2(body_->GetPosition());
  const float angle = body_->GetAngle();
  if (p == synced_position_ && angle == synced_angle_) return;
  Transform& t = transform();
  const Quat rotation =
      angle == synced_angle_ ? t.rotation() : Quat::from_z_degrees(angle * kDegreesPerRadian);
  t.set_world_pose({p.x, p.y, t.position().z}, rotation);
  synced_stamp_ = t.pose_stamp();
  synced_position_ = p;
  synced_angle_ = angle;
}

// Box2D's ResetMassData asserts when a body's rotational inertia about its
// centre of mass rounds to zero or below, which a small collider far from
// its body's origin does (a radius of 0.001 at 1e5). So fixtures carry no
// density and Box2D never computes a body's mass itself (CreateFixture and
// DestroyFixture then skip or empty that step); refresh_mass computes it
// here instead, in Box2D's own order of operations over every collider at
// density 1, so that ordinary bodies move bit for bit as before. A body
// whose inertia about its centre is not positive turns as if its rotation
// were fixed.
void RigidBody2D::refresh_mass() {
  if (!body_ || type_ != BodyType::Dynamic) return;
  // As ResetMassData accumulates and centres it...
  b2MassData md{};
  b2Vec2 centre(0, 0);
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData part;
    f->GetShape()->ComputeMass(&part, kColliderDensity);
    md.mass += part.mass;
    centre += part.mass * part.center;
    md.I += part.I;
  }
  if (md.mass > 0.0f) centre *= 1.0f / md.mass;
  if (md.I > 0.0f && !body_->IsFixedRotation()) {
    md.I -= md.mass * b2Dot(centre, centre);
    if (!(md.I > 0.0f)) md.I = 0;
  } else {
    md.I = 0;
  }
  // ...and GetMassData hands it back, about the body's origin.
  md.I = md.I + md.mass * b2Dot(centre, centre);
  md.center = centre;

  if (md.mass > 0) {
    const float factor = mass_ / md.mass;
    md.I *= factor;
    md.mass = mass_;
  } else {
    md.mass = mass_;
    md.center.SetZero();
    md.I = mass_ * 0.125f;
  }
  // SetMassData asserts on the same condition.
  const float mass = md.mass <= 0.0f ? 1.0f : md.mass;
  if (md.I > 0.0f && !(md.I - mass * b2Dot(md.center, md.center) > 0.0f)) md.I = 0;
  body_->SetMassData(&md);
}

// --- Collider2D

Collider2D::~Collider2D() {
  on_removed();
}

RigidBody2D* Collider2D::find_body() const {
  for (SceneObject* o = &object(); o; o = o->parent())
    if (auto* body = o->get<RigidBody2D>(); body && !o->removed()) return body;
  return nullptr;
}

void Collider2D::awake() {
  refresh();
}

std::string Collider2D::validate() const {
  if (auto fault = world_position_fault(transform()); !fault.empty()) return fault;
  const Vec3 s = transform().lossy_scale();
  const Vec3 offset = scale(s, offset_);
  if (!within_world(offset.x) || !within_world(offset.y))
    return "offset at this object's scale is beyond the world's limits";
  if (const float e = extent(s); !within_world(e)) {
    char text[96];
    std::snprintf(text, sizeof text, "size at this object's scale (%g) is beyond %g",
                  static_cast<double>(e), static_cast<double>(kWorldLimit));
    return text;
  }
  return "";
}
void Collider2D::on_activation_changed(bool) {
  refresh();
}
void Collider2D::on_parent_changed() {
  refresh();
}

void Collider2D::forget_fixture() {
  fixture_ = nullptr;
  attached_ = nullptr;
}

void Collider2D::destroy_fixture() {
  if (fixture_) {
    b2Body* body = fixture_->GetBody();
    body->DestroyFixture(fixture_);
    fixture_ = nullptr;
    if (attached_) attached_->refresh_mass();
  }
  if (loose_body_) {
    scene().physics().remove_loose_collider(*this);
    scene().physics().box2d_world().DestroyBody(loose_body_);
    loose_body_ = nullptr;
  }
  attached_ = nullptr;
}

void Collider2D::refresh() {
  const bool wanted = !object().removed() && object().active_in_scene();
  RigidBody2D* body = wanted ? find_body() : nullptr;
  if ((fixture_ || loose_body_) && (!wanted || body != attached_)) destroy_fixture();
  if (!wanted || fixture_) return;

  PhysicsWorld& world = scene().physics();
  b2Body* target;
  if (body) {
    target = body->ensure_body();
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    const Vec3 p = transform().position();
    def.position.Set(p.x, p.y);
    def.angle = radians(transform().rotation());
    loose_body_ = world.box2d_world().CreateBody(&def);
    synced_stamp_ = transform().pose_stamp();
    world.add_loose_collider(*this);
    target = loose_body_;
  }
  // The shape sits where the collider's object is, in the body's frame.
  const Transform& own = transform();
  Vec3 offset_in_body = offset_;
  float angle = 0;
  if (body && &body->object() != &object()) {
    const Transform& bt = body->transform();
    const Vec3 at = own.transform_point(offset_);
    offset_in_body = bt.rotation().conjugate().rotate(at - bt.position());
    angle = radians(own.rotation()) - radians(bt.rotation());
  } else {
    offset_in_body = scale(own.lossy_scale(), offset_);
  }
  const Shape2D wanted_shape =
      shape({offset_in_body.x, offset_in_body.y}, angle, own.lossy_scale());
  b2CircleShape circle;
  b2PolygonShape box;
  b2FixtureDef def;
  if (wanted_shape.kind == Shape2D::Kind::Circle) {
    circle.m_p = to_b2(wanted_shape.offset);
    circle.m_radius = wanted_shape.radius;
    def.shape = &circle;
  } else {
    box.SetAsBox(wanted_shape.half_size.x, wanted_shape.half_size.y, to_b2(wanted_shape.offset),
                 wanted_shape.angle);
    def.shape = &box;
  }
  def.density = 0;  // see refresh_mass
  def.friction = 0.2f;
  def.isSensor = trigger_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  fixture_ = target->CreateFixture(&def);
  attached_ = body;
  if (body) body->refresh_mass();
}

void Collider2D::sync_loose_body() {
  if (!loose_body_) return;
  const uint64_t stamp = transform().pose_stamp();
  if (stamp == synced_stamp_) return;
  const Vec3 p = transform().position();
  loose_body_->SetTransform(b2Vec2(p.x, p.y), radians(transform().rotation()));
  synced_stamp_ = stamp;
}

void Collider2D::on_removed() {
  if (fixture_ || loose_body_) destroy_fixture();
}

void CircleCollider2D::describe(Reflector<CircleCollider2D>& r) {
  describe_common(r);
  r.field("radius", &CircleCollider2D::radius).range(0, kWorldLimit);
}

Shape2D CircleCollider2D::shape(Vec2 offset, float, Vec3 s) const {
  Shape2D made;
  made.kind = Shape2D::Kind::Circle;
  made.offset = offset;
  made.radius = radius * std::max(std::fabs(s.x), std::fabs(s.y));
  return made;
}

float CircleCollider2D::extent(Vec3 s) const {
  return radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

void BoxCollider2D::describe(Reflector<BoxCollider2D>& r) {
  describe_common(r);
  r.field("size", &BoxCollider2D::size).range(0, kWorldLimit);
}

Shape2D BoxCollider2D::shape(Vec2 offset, float angle, Vec3 s) const {
  Shape2D made;
  made.kind = Shape2D::Kind::Box;
  made.offset = offset;
  made.half_size = {std::max(0.005f, size.x * std::fabs(s.x) * 0.5f),
                    std::max(0.005f, size.y * std::fabs(s.y) * 0.5f)};
  made.angle = angle;
  return made;
}

float BoxCollider2D::extent(Vec3 s) const {
  return std::max(size.x * std::fabs(s.x), size.y * std::fabs(s.y));
}

}  // namespace orbit
