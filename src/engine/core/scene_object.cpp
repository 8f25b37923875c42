// Scene objects, their hierarchy and their derived world poses.
#include "engine/scene_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "maths/portable_trig.h"

namespace orbit {

// --- Transform

void Transform::touch() {
  // Only this object is stamped. Descendants notice because pose_stamp() takes the largest stamp
  // up the chain, so any direct write to a local field must be followed by touch().
  stamp_ = owner_->scene().next_pose_stamp();
}

void Transform::set_local_position(Vec3 p) {
  local_position_ = p;
  touch();
}

void Transform::set_local_rotation(Quat q) {
  // Products of unit quaternions stay unit up to rounding; renormalise only
  // once the drift shows, which keeps a spin per step cheap.
  const float norm = q.dot(q);
  local_rotation_ = std::fabs(norm - 1.0f) > 1e-6f ? q.normalized() : q;
  // For a pure z turn the quaternion holds sin and cos of the half angle, hence the doubling: at
  // 90 degrees z = w = 0.707, atan2 gives pi/4 and the angle is pi/2.
  local_angle_ = 2.0f * portable_atan2(local_rotation_.z, local_rotation_.w);
  touch();
}

void Transform::set_local_scale(Vec3 s) {
  local_scale_ = s;
  touch();
}

uint64_t Transform::pose_stamp() const {
  uint64_t stamp = stamp_;
  for (const SceneObject* p = owner_->parent(); p; p = p->parent())
    stamp = std::max(stamp, p->transform().stamp_);
  return stamp;
}

// Recomputes the cached world pose only when the chain's largest stamp differs from the cached
// one. cached_stamp_ starts at 0 and stamp_ at 1, so the first read always computes.
void Transform::refresh_world() const {
  const uint64_t stamp = pose_stamp();
  if (stamp == cached_stamp_) return;
  if (const SceneObject* p = owner_->parent()) {
    const Transform& pt = p->transform();
    pt.refresh_world();
    // Parent scale first, then rotation, then position. With a parent at (10, 0, 0), scale 2,
    // turned 90 degrees about z, local (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (10, 2,
    // 0).
    world_position_ =
        pt.world_position_ + pt.world_rotation_.rotate(scale(pt.world_scale_, local_position_));
    world_rotation_ = (pt.world_rotation_ * local_rotation_).normalized();
    // Plain sum, not wrapped to one turn; it matches the quaternion as long as the chain turns
    // about z only.
    world_angle_ = pt.world_angle_ + local_angle_;
    world_scale_ = scale(pt.world_scale_, local_scale_);
  } else {
    world_position_ = local_position_;
    world_rotation_ = local_rotation_;
    world_angle_ = local_angle_;
    world_scale_ = local_scale_;
  }
  cached_stamp_ = stamp;
}

Vec3 Transform::position() const {
  refresh_world();
  return world_position_;
}

Quat Transform::rotation() const {
  refresh_world();
  return world_rotation_;
}

Vec3 Transform::lossy_scale() const {
  refresh_world();
  return world_scale_;
}

// An axis with zero scale yields 0 instead of infinity or NaN: (6, 4, 1) over (2, 0, 1) gives (3,
// 0, 1).
static Vec3 divide(Vec3 a, Vec3 b) {
  auto safe = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
  refresh_world();
  // Undoes transform_point() in reverse order: position, rotation, scale. The conjugate is the
  // inverse only because world rotations are kept unit length.
  return divide(world_rotation_.conjugate().rotate(world - world_position_), world_scale_);
}

Vec3 Transform::transform_point(Vec3 local) const {
  refresh_world();
  return world_position_ + world_rotation_.rotate(scale(world_scale_, local));
}

// Converts the pose into the parent's frame; the local scale stays as it is.
void Transform::set_world_pose(Vec3 position, Quat rotation) {
  if (const SceneObject* p = owner_->parent()) {
    const Transform& pt = p->transform();
    local_position_ = pt.inverse_transform_point(position);
    local_rotation_ = (pt.rotation().conjugate() * rotation).normalized();
  } else {
    local_position_ = position;
    local_rotation_ = rotation.normalized();
  }
  local_angle_ = 2.0f * portable_atan2(local_rotation_.z, local_rotation_.w);
  touch();
}

void Transform::set_position(Vec3 world) {
  set_world_pose(world, rotation());
}
void Transform::set_rotation(Quat world) {
  set_world_pose(position(), world);
}

void Transform::rotate_z(float degrees) {
  // Spins repeat the same turn every step: keep its quaternion.
  if (degrees != last_turn_degrees_) {
    last_turn_degrees_ = degrees;
    last_turn_ = Quat::from_z_degrees(degrees);
  }
  // Multiplying on the right turns about the object's own axis rather than the parent's.
  const Quat q = local_rotation_ * last_turn_;
  local_rotation_ = std::fabs(q.dot(q) - 1.0f) > 1e-6f ? q.normalized() : q;
  local_angle_ += degrees / kDegreesPerRadian;
  // Kept within one turn so that a long spin loses no precision.
  constexpr float kTurn = 6.28318531f;
  // The remainder lies within half a turn of zero and names the same orientation: 6.30 becomes
  // about 0.017.
  if (local_angle_ > kTurn || local_angle_ < -kTurn)
    local_angle_ = std::remainder(local_angle_, kTurn);
  touch();
}

float Transform::angle_z() const {
  refresh_world();
  return world_angle_;
}

// --- SceneObject

size_t SceneObject::next_lookup_slot() {
  // One counter serves every T on all objects; being atomic, it gives distinct slots even when
  // threads look up new types at once.
  static std::atomic<size_t> next{0};
  return next++;
}

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  transform_.owner_ = this;
  anchor_->object = this;
  scene.object_created();
}

SceneObject::~SceneObject() {
  anchor_->object = nullptr;
  // mark_removed() has already reported a removed object, so each object is counted out once.
  if (!removed_) scene_->object_gone();
}

void SceneObject::set_name(std::string name) {
  // Must run while name_ still holds the old name.
  scene_->unindex_name(*this);
  name_ = std::move(name);
  scene_->index_name(*this);
}

SceneObject* SceneObject::find_child(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Matches the exact registered name and searches each time, whereas get<T>() also accepts derived
// types and caches its answer.
Component* SceneObject::get(std::string_view type_name) const {
  for (const auto& c : components_)
    if (c->type().name == type_name) return c.get();
  return nullptr;
}

Component& SceneObject::add_component(const TypeInfo& type) {
  auto c = type.create();
  c->owner_ = this;
  c->type_ = &type;
  c->anchor_->component = c.get();
  components_.push_back(std::move(c));
  // A remembered "not found" would otherwise hide the new component.
  lookups_.clear();
  scene_->structure_changed();
  return *components_.back();
}

bool SceneObject::is_ancestor_of(const SceneObject& other) const {
  for (const SceneObject* p = other.parent_; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

std::string SceneObject::path() const {
  std::string out = name_;
  for (const SceneObject* p = parent_; p; p = p->parent_) out = p->name_ + "/" + out;
  return out;
}

void SceneObject::set_active(bool active) {
  if (removed_ || active_self_ == active) return;
  // Runs before any flag changes, and only if the object will really become active, not when an
  // inactive parent still holds it off.
  if (active && !active_in_scene_ && (!parent_ || parent_->active_in_scene_))
    scene_->physics().before_activation(*this);
  active_self_ = active;
  refresh_active(parent_ ? parent_->active_in_scene_ : true);
}

void SceneObject::refresh_active(bool parent_active) {
  const bool now = parent_active && active_self_;
  // An unchanged state ends the descent, since descendants depend on this object only through it.
  if (now == active_in_scene_) return;
  active_in_scene_ = now;
  scene_->activation_changed(now);
  // Bodies before colliders: a collider's fixture needs its body's state.
  for (auto& c : components_) c->on_activation_changed(now);
  for (auto& child : children_) child->refresh_active(now);
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world) {
  if (removed_ || new_parent == parent_) return;
  if (new_parent == this || (new_parent && is_ancestor_of(*new_parent))) {
    if (scene_->services().log)
      scene_->services().log->write("set_parent: " + path() + " cannot go under its own subtree");
    return;
  }
  if (new_parent && new_parent->removed_) return;
  // Read before detaching, because the world pose derives from the old parent chain.
  const Vec3 world_position = transform_.position();
  const Quat world_rotation = transform_.rotation();
  const Vec3 world_scale = transform_.lossy_scale();
  // SIZE_MAX tells subtree_moved() that the stored index is not current.
  const size_t old_index = scene_->order_current() ? hierarchy_index_ : SIZE_MAX;

  std::unique_ptr<SceneObject> self;
  if (parent_) {
    auto it = std::find_if(parent_->children_.begin(), parent_->children_.end(),
                           [this](const auto& c) { return c.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy this object.
    self = std::move(*it);
    parent_->children_.erase(it);
  } else {
    self = scene_->release_root(*this);
  }
  parent_ = new_parent;
  if (new_parent) {
    new_parent->children_.push_back(std::move(self));
  } else {
    scene_->adopt_root(std::move(self));
  }
  if (keep_world) {
    transform_.set_world_pose(world_position, world_rotation);
    const Vec3 parent_scale = parent_ ? parent_->transform_.lossy_scale() : Vec3{1, 1, 1};
    // World scale 6 under a parent of scale 2 gives local scale 3.
    transform_.local_scale_ = divide(world_scale, parent_scale);
  }
  // Needed even when keep_world is false: the new chain's largest stamp could equal the cached one
  // and leave the old world pose in use.
  transform_.touch();
  scene_->subtree_moved(*this, old_index);
  refresh_active(parent_ ? parent_->active_in_scene_ : true);
  // Colliders below may now belong to another body.
  struct Walk {
    static void run(SceneObject& o) {
      for (auto& c : o.components_) c->on_parent_changed();
      for (auto& child : o.children_) run(*child);
    }
  };
  Walk::run(*this);
}

// Works from the leaves up. on_removed() runs while the anchors still point here; they are cleared
// last, though the memory lives until the owner lets go.
void SceneObject::mark_removed() {
  if (removed_) return;
  for (auto& child : children_) child->mark_removed();
  for (auto& c : components_) c->on_removed();
  removed_ = true;
  scene_->object_gone();
  scene_->unindex_name(*this);
  anchor_->object = nullptr;
  for (auto& c : components_) c->anchor_->component = nullptr;
}

}  // namespace orbit
