// Components: the parts an object is made of. Engine components (bodies,
// colliders, sprites, labels, sounds...) and the game's behaviours share one
// base and one set of hooks, called by the frame in a fixed order (frame.h).
//
// A component belongs to exactly one object for its whole life; it is created
// through the type registry (so it carries its reflected description) and is
// removed only with its object.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/haptics.h"
#include "engine/ref.h"

namespace orbit {

class SceneObject;
class Scene;
class Transform;
struct TypeInfo;
class Collider2D;
class RigidBody2D;
class RequestRoutine;
class Log;
class SettingsStore;
class Random;
class Device;
class HttpClient;
struct Services;
struct FrameInput;

// What a physics event tells the receiving side about the other side.
// The pointers are valid for the duration of the call only; keep a Ref.
struct Collision {
  Collider2D* collider = nullptr;  // the other collider
  RigidBody2D* body = nullptr;     // its rigid body, nullptr when it has none
  SceneObject* object = nullptr;   // the object the other collider is on
  std::string_view tag;            // that object's tag
  Collider2D* own = nullptr;       // the receiving side's collider
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject& object() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  const TypeInfo& type() const { return *type_; }
  const std::shared_ptr<Anchor>& anchor() const { return anchor_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, on an object that is active in the scene and not removed.
  bool active_and_enabled() const;
  bool started() const { return started_; }

  // Which of the per-step hooks a type uses; the walks skip the others.
  // Behaviours use both; engine components declare what they need.
  enum Hooks : unsigned { kNoSteps = 0, kPhysicsStep = 1, kFrame = 2, kAllSteps = 3 };
  virtual unsigned step_hooks() const { return kAllSteps; }

  // Hooks, in the order the frame calls them. All optional.
  // After the component was created and its scene fields were set.
  virtual void awake() {}
  // After the scene fields were set: what is wrong with them, or "".
  virtual std::string validate() const { return ""; }
  virtual void start() {}
  virtual void physics_step() {}
  virtual void frame() {}
  virtual void on_trigger_enter(const Collision&) {}
  virtual void on_trigger_exit(const Collision&) {}
  virtual void on_contact_begin(const Collision&) {}
  virtual void on_contact_end(const Collision&) {}
  // The object became active or inactive in the scene (also on removal).
  virtual void on_activation_changed(bool /*active*/) {}
  // The object or one of its ancestors was re-attached elsewhere.
  virtual void on_parent_changed() {}
  // The object is about to leave the scene for good.
  virtual void on_removed() {}

 private:
  friend class SceneObject;
  friend class Scene;
  SceneObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::shared_ptr<Anchor> anchor_ = std::make_shared<Anchor>();
  bool enabled_ = true;
  bool started_ = false;
  // Position in the scene's last hierarchy order (see Scene::walks).
  size_t walk_index_ = 0;
};

// Base of the game's behaviour classes, with the services they use at hand.
class Behaviour : public Component {
 public:
  Services& services() const;
  Log& log() const;
  SettingsStore& settings() const;
  Random& random() const;
  Device& device() const;
  HttpClient& http() const;
  // A buzz of the device, where it has haptics switched on.
  void pulse_haptics(HapticPulse kind) const;
  // Whether the primary pointer was pressed this frame (not on a control).
  bool tapped() const;
  float delta_time() const;
  float fixed_delta_time() const;

  // Schedules a public operation of this component by its reflected name.
  void invoke(std::string_view operation, float seconds);
  // Hands a request routine to the scene's runner; its first step runs now.
  void start_routine(std::unique_ptr<RequestRoutine> routine);
  // The first object with that name that is active in the scene.
  SceneObject* find(std::string_view name) const;
};

}  // namespace orbit
