// Scene objects and their transforms.
//
// An object owns its components and its children; the scene owns the roots.
// World poses are derived from the chain of local poses and cached. A
// transform change stamps the object with the scene's pose clock; a cached
// world pose (and a physics body's last sync) is valid while the largest
// stamp along the ancestor chain is unchanged, so moving a parent
// invalidates every descendant without walking them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace orbit {

class Scene;
struct TypeInfo;

class Transform {
 public:
  Vec3 local_position() const { return local_position_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat q);
  void set_local_scale(Vec3 s);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(Vec3 world);
  void set_rotation(Quat world);
  void set_world_pose(Vec3 position, Quat rotation);
  // Turns about the object's own z axis, relative to its current orientation.
  void rotate_z(float degrees);
  // World angle about z in radians, kept beside the quaternion so that the
  // physics sync of a spinning body needs no trigonometry.
  float angle_z() const;

  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;

  // Largest pose stamp along the ancestor chain: changes whenever the world
  // pose may have changed.
  uint64_t pose_stamp() const;

  SceneObject& object() const { return *owner_; }

 private:
  friend class SceneObject;
  void touch();
  void refresh_world() const;

  SceneObject* owner_ = nullptr;
  Vec3 local_position_;
  Quat local_rotation_;
  float local_angle_ = 0;  // radians about z, the same turn as local_rotation_
  Vec3 local_scale_{1, 1, 1};
  uint64_t stamp_ = 1;
  float last_turn_degrees_ = 0;
  Quat last_turn_;

  mutable uint64_t cached_stamp_ = 0;
  mutable Vec3 world_position_;
  mutable Quat world_rotation_;
  mutable float world_angle_ = 0;
  mutable Vec3 world_scale_{1, 1, 1};
};

class SceneObject {
 public:
  SceneObject(Scene& scene, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& name() const { return name_; }
  void set_name(std::string name);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }

  // Own flag; "active in the scene" also needs every ancestor active.
  bool active_self() const { return active_self_; }
  bool active_in_scene() const { return active_in_scene_ && !removed_; }
  void set_active(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  SceneObject* parent() const { return parent_; }
  size_t child_count() const { return children_.size(); }
  SceneObject& child(size_t index) const { return *children_[index]; }
  SceneObject* find_child(std::string_view name) const;
  // Re-attaches under new_parent (nullptr: a root), by default keeping the
  // world pose. Refused (logged) when new_parent is this object or below it.
  void set_parent(SceneObject* new_parent, bool keep_world = true);
  bool is_ancestor_of(const SceneObject& other) const;

  // Components in the order they were added.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component& add_component(const TypeInfo& type);
  // The first component that is a T. Each T looked up on an object is
  // answered from a slot of its own after the first search.
  template <class T>
  T* get() const {
    const size_t slot = lookup_slot<T>();
    if (slot < lookups_.size() && lookups_[slot].known)
      return static_cast<T*>(lookups_[slot].found);
    T* found = nullptr;
    for (const auto& c : components_)
      if ((found = dynamic_cast<T*>(c.get()))) break;
    if (slot >= lookups_.size()) lookups_.resize(slot + 1);
    lookups_[slot] = {found, true};
    return found;
  }
  Component* get(std::string_view type_name) const;

  Scene& scene() const { return *scene_; }
  bool removed() const { return removed_; }
  // Names from the root down, joined by "/".
  std::string path() const;
  const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
  // Position in the hierarchy order of the last walk built (see Scene).
  size_t hierarchy_index() const { return hierarchy_index_; }

 private:
  friend class Scene;
  friend class Transform;
  void refresh_active(bool parent_active);
  void mark_removed();

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool active_self_ = true;
  bool active_in_scene_ = true;
  bool removed_ = false;
  Transform transform_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<Anchor> anchor_ = std::make_shared<Anchor>();
  size_t hierarchy_index_ = 0;
  // Answers of get<T>(), by the slot of T; cleared when a component is added.
  struct Lookup {
    void* found = nullptr;
    bool known = false;
  };
  mutable std::vector<Lookup> lookups_;
  static size_t next_lookup_slot();
  template <class T>
  static size_t lookup_slot() {
    static const size_t slot = next_lookup_slot();
    return slot;
  }
};

}  // namespace orbit
