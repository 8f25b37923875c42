// A scene: its objects, templates, physics world, random generator, delayed
// calls and request routines, and the phases of the frame that run on it.
//
// The tree is never changed under a walk: walks run over a snapshot of the
// hierarchy order, removals wait for the end of the frame, and objects made
// or activated during a walk join the next one. Dropping a scene drops its
// pending delayed calls and abandons its routines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/random.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/services.h"

namespace orbit {

class PhysicsWorld;
class RequestRoutine;

// An object template: the JSON of one object (with its children) as the
// scene file wrote it, and the file it came from for error messages.
struct Template {
  std::string name;
  nlohmann::json source;
  std::string file;
};

inline constexpr float kFixedStep = 0.02f;
inline constexpr int kMaxStepsPerFrame = 8;

class Scene {
 public:
  Scene(std::string name, Services& services, uint64_t seed);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  const std::string& name() const { return name_; }
  Services& services() const { return services_; }
  const TypeRegistry& types() const { return *services_.types; }
  Random& random() { return random_; }
  // The seed the generator started from: with the scene file and the
  // frames' input it is all a run needs to be played again.
  uint64_t seed() const { return seed_; }
  // Starts the generator again from `seed`, as a load with that seed would
  // have, when nothing was drawn from it since the load; false (and nothing
  // changed) when something was.
  bool reseed(uint64_t seed);
  PhysicsWorld& physics() { return *physics_; }
  // FNV-1a 64 over the FNV-1a 64 of each file the scene was built from, in
  // the order they were read: names the content a run was played on.
  uint64_t content_hash() const { return content_hash_; }
  void add_content_file(uint64_t file_hash);

  // --- objects
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // The first object in hierarchy order with that name that is active.
  SceneObject* find(std::string_view name);
  // An object by its path of names from a root ("Levels/Level_3/planet_2"),
  // active or not.
  SceneObject* find_path(std::string_view path) const;
  // The first active object that carries a component of that type.
  SceneObject* find_with_component(std::string_view type_name);
  // Copies a template as a new root at the template's own pose. Field values
  // written right after are in place before the copy's start runs.
  SceneObject* instantiate(const TemplateRef& t);
  // Removes the object and its children after the current frame's work.
  void destroy(SceneObject& object);
  void add_template(std::shared_ptr<Template> t);
  TemplateRef template_ref(std::string_view name) const;
  size_t live_object_count() const { return live_objects_; }

  // --- timing and scheduling
  double time() const { return time_; }
  float delta_time() const { return delta_time_; }
  const FrameInput& input() const { return input_; }
  // Frame time since the player last pressed anywhere (a control too) or
  // held the pointer down; 0 in a frame with a press or a held pointer.
  float idle_time() const { return idle_time_; }
  // A control was pressed outside the frame's input (scripted presses).
  void note_press() { idle_time_ = 0; }
  uint64_t frame_count() const { return frame_count_; }
  uint64_t physics_step_count() const { return step_count_; }
  // Runs a public operation of target by name once `seconds` of frame time
  // have passed. Never cancelled; dropped with the scene.
  void invoke(Component& target, std::string_view operation, float seconds);
  // Runs the routine's first step now and the next one in the frame after
  // its transfer completes.
  void start_routine(Component& owner, std::unique_ptr<RequestRoutine> routine);
  size_t pending_routines() const { return routines_.size(); }
  size_t pending_calls() const { return calls_.size(); }
  // A seed given replaces the one the load would draw.
  void request_load(std::string scene_name, std::optional<uint64_t> scene_seed = std::nullopt);

  // --- the frame's phases on this scene, called by Game in this order
  void begin_frame(float dt, const FrameInput& input);
  void start_pending();
  void fixed_steps();
  void frame_steps();
  void run_due_calls_and_routines();
  void end_frame();

  // Starts a component now if it is due to start (active, not started).
  void ensure_started(Component& c);
  // Components of active-or-not objects in hierarchy order (parents before
  // children, siblings in order, components in order), as a snapshot.
  std::shared_ptr<const std::vector<Component*>> walk_order();
  void structure_changed() {
    ++find_epoch_;
    order_dirty_ = true;
    live_dirty_ = true;
    starts_pending_ = true;
  }
  // Whether the hierarchy order (and every object's hierarchy index) is
  // current: what a move reported to subtree_moved() must be taken from.
  bool order_current() const { return order_ && !order_dirty_; }
  // `moved` has just become the last child of its parent (or the last
  // root); before, with the order current, it stood at `old_index`. Its
  // block of the order moves, and the indices between the two places are
  // renumbered, instead of the whole tree being walked again: the hero
  // changes parent at every take-off and landing.
  void subtree_moved(SceneObject& moved, size_t old_index);
  // An object became active or inactive: the step lists change, and on
  // activation its components may be due to start.
  void activation_changed(bool active) {
    live_dirty_ = true;
    ++find_epoch_;
    if (active) starts_pending_ = true;
  }

  // Bookkeeping used by SceneObject.
  void index_name(SceneObject& object);
  void unindex_name(SceneObject& object);
  uint64_t next_pose_stamp() { return ++pose_clock_; }
  void object_created() { ++live_objects_; }
  void object_gone() { --live_objects_; }
  void adopt_root(std::unique_ptr<SceneObject> object);
  std::unique_ptr<SceneObject> release_root(SceneObject& object);
  void keep_until_events_delivered(std::unique_ptr<SceneObject> object);
  // Drops an object that was built but never woken (no bodies, no starts).
  void discard_unwoken(SceneObject& root);

 private:
  struct DelayedCall {
    Ref<Component> target;
    const OperationInfo* operation;
    double due;
    uint64_t sequence;
  };
  struct RunningRoutine {
    Ref<Component> owner;
    std::unique_ptr<RequestRoutine> routine;
  };

  void physics_step_once();
  void run_due_calls();
  void resume_routines();
  void apply_removals();

  std::string name_;
  Services& services_;
  Random random_;
  uint64_t seed_ = 0;
  uint64_t content_hash_ = 0xcbf29ce484222325ull;
  std::unique_ptr<PhysicsWorld> physics_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
  // Looked up by string_view without a copy: behaviours find their
  // controller by name every physics step.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  std::unordered_map<std::string, std::vector<SceneObject*>, NameHash, std::equal_to<>> by_name_;
  // What find answered, valid while no name, activation or the tree changed
  // since (the epoch counts those changes).
  struct Found {
    SceneObject* object;
    uint64_t epoch;
  };
  std::unordered_map<std::string, Found, NameHash, std::equal_to<>> found_;
  uint64_t find_epoch_ = 1;
  SceneObject* find_uncached(std::string_view name);

  // Hierarchy order of every component, rebuilt when the tree changes; and
  // of those with physics and frame steps on active objects, rebuilt when
  // the tree or an activation changes by walking only the active subtrees,
  // so that inactive parts of a scene cost the steps nothing.
  struct WalkOrder {
    std::vector<Component*> all;
    // Every object in hierarchy order, and how many components each has.
    std::vector<SceneObject*> objects;
    std::vector<size_t> component_counts;
  };
  struct StepLists {
    // The order the lists were built beside, and each entry's place in it.
    std::shared_ptr<const WalkOrder> order;
    std::vector<Component*> physics, frame, any;
    std::vector<size_t> physics_at, frame_at, any_at;
  };
  // Runs one step hook (kNoSteps: none, every component) over its live list. An activation during
  // the walk does what it did when the walk covered every object: objects activated further along
  // the hierarchy take their step in this same walk.
  template <class Run>
  void walk_steps(unsigned hook, Run run);
  std::shared_ptr<const WalkOrder> walks();
  std::shared_ptr<const StepLists> step_lists();
  std::shared_ptr<WalkOrder> order_;
  std::shared_ptr<const StepLists> live_;
  bool order_dirty_ = true;
  bool live_dirty_ = true;
  // Set when something may be waiting for its start.
  bool starts_pending_ = true;

  std::vector<Ref<SceneObject>> removals_;
  std::vector<std::unique_ptr<SceneObject>> graveyard_;

  std::vector<DelayedCall> calls_;
  uint64_t call_sequence_ = 0;
  std::vector<RunningRoutine> routines_;

  double time_ = 0;
  float delta_time_ = 0;
  double accumulator_ = 0;
  FrameInput input_;
  float idle_time_ = 0;
  uint64_t frame_count_ = 0;
  uint64_t step_count_ = 0;
  uint64_t pose_clock_ = 1;
  size_t live_objects_ = 0;
};

}  // namespace orbit
