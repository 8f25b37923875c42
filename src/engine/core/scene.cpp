// The scene and the per-scene phases of the frame (see frame order in game.h).
#include "engine/scene.h"

#include <algorithm>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/request_routine.h"
#include "engine/scene_loader.h"

namespace orbit {

// Owns a tree of scene objects and runs the phases of a frame over their components. Walks use
// immutable snapshots of the hierarchy order, shared by pointer: changes mark the order dirty or
// replace it, and a walk in progress keeps the one it began with. Name lookups are cached and
// checked against find_epoch_, which moves on when their answers may change. Destruction, delayed
// calls and request routines are queued and handled in phases of their own; removed objects then
// stay in the graveyard until a physics step has delivered its events.
Scene::Scene(std::string name, Services& services, uint64_t seed)
    : name_(std::move(name)),
      services_(services),
      random_(seed),
      seed_(seed),
      physics_(std::make_unique<PhysicsWorld>(*this)),
      order_(std::make_shared<WalkOrder>()) {}

bool Scene::reseed(uint64_t seed) {
  // Works only while the generator still equals a freshly seeded one. Once a number has been drawn
  // the seed is fixed and the call returns false.
  if (!(random_ == Random(seed_))) return false;
  random_ = Random(seed);
  seed_ = seed;
  return true;
}

void Scene::add_content_file(uint64_t file_hash) {
  // Feeds the hash one byte at a time, lowest first: 0x0102 gives 0x02, then 0x01, then six zeros.
  // Multiplying after each byte makes the result depend on the order of files.
  for (int i = 0; i < 8; ++i) {
    content_hash_ ^= (file_hash >> (8 * i)) & 0xff;
    content_hash_ *= 0x100000001b3ull;
  }
}

Scene::~Scene() {
  // Routines of an unloaded scene are abandoned, never resumed.
  for (auto& r : routines_) r.routine->abandon();
  routines_.clear();
  calls_.clear();
  // Objects go before the physics world that holds their bodies.
  for (auto& root : roots_) root->mark_removed();
  // By now all roots have been marked as removed, so none is freed before the others know.
  roots_.clear();
  graveyard_.clear();
}

// --- objects

SceneObject& Scene::create_object(std::string name, SceneObject* parent) {
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  // Taken before the move below, which leaves the unique_ptr empty.
  SceneObject& ref = *object;
  if (parent) {
    object->parent_ = parent;
    object->active_in_scene_ = parent->active_in_scene_;
    parent->children_.push_back(std::move(object));
  } else {
    roots_.push_back(std::move(object));
  }
  index_name(ref);
  structure_changed();
  return ref;
}

// Only takes ownership, at the end of the roots. The name index and the walk order are left to the
// caller.
void Scene::adopt_root(std::unique_ptr<SceneObject> object) {
  roots_.push_back(std::move(object));
}

std::unique_ptr<SceneObject> Scene::release_root(SceneObject& object) {
  // The object must be a root of this scene; the result of the search is used without a check.
  auto it =
      std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &object; });
  std::unique_ptr<SceneObject> out = std::move(*it);
  roots_.erase(it);
  return out;
}

void Scene::index_name(SceneObject& object) {
  // Advancing the epoch outdates the cached answers of find(), including remembered misses.
  ++find_epoch_;
  by_name_[object.name()].push_back(&object);
}

void Scene::unindex_name(SceneObject& object) {
  ++find_epoch_;
  // Looks under the object's current name, so a rename must unindex before the name changes.
  auto it = by_name_.find(object.name());
  if (it == by_name_.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), &object), list.end());
  if (list.empty()) by_name_.erase(it);
}

SceneObject* Scene::find(std::string_view name) {
  // Behaviours look up the same few names every step.
  constexpr size_t kRemembered = 64;
  auto known = found_.find(name);
  // An entry counts only if it was stored in the current epoch. One stored at epoch 7 is looked up
  // afresh once index_name() has moved the epoch to 8. Misses are remembered as null in the same
  // way.
  if (known != found_.end() && known->second.epoch == find_epoch_) return known->second.object;
  SceneObject* found = find_uncached(name);
  if (known != found_.end()) {
    known->second = {found, find_epoch_};
  } else {
    // The 65th distinct name empties the cache, which bounds its size without tracking use.
    if (found_.size() >= kRemembered) found_.clear();
    found_.emplace(std::string(name), Found{found, find_epoch_});
  }
  return found;
}

SceneObject* Scene::find_uncached(std::string_view name) {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return nullptr;
  SceneObject* best = nullptr;
  const auto& list = it->second;
  // Called for its effect of renumbering the objects. A single candidate needs no comparison, so
  // the walk is spared.
  if (list.size() > 1) walk_order();  // hierarchy indices must be current
  for (SceneObject* o : list) {
    if (!o->active_in_scene()) continue;
    // Among active objects of the same name the first in hierarchy order wins: of indices 12 and
    // 5, the one at 5.
    if (!best || o->hierarchy_index() < best->hierarchy_index()) best = o;
  }
  return best;
}

SceneObject* Scene::find_path(std::string_view path) const {
  SceneObject* current = nullptr;
  size_t start = 0;
  // For "ship/engine" the first pass takes "ship" and the second starts at 5 and takes "engine".
  // With <= a trailing slash still gives one more pass, which looks for a child with an empty
  // name.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    SceneObject* next = nullptr;
    if (!current) {
      // Follows the first root of that name only; if the rest of the path fails there, later roots
      // with the same name are not tried.
      for (const auto& r : roots_)
        if (r->name() == part) {
          next = r.get();
          break;
        }
    } else {
      next = current->find_child(part);
    }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return current;
}

SceneObject* Scene::find_with_component(std::string_view type_name) {
  auto order = walk_order();
  // Compares the exact type name, so a component of a derived type does not match.
  for (Component* c : *order)
    if (c->type().name == type_name && c->object().active_in_scene()) return &c->object();
  return nullptr;
}

void Scene::add_template(std::shared_ptr<Template> t) {
  // Copied first, because t is moved from in the next statement.
  std::string name = t->name;
  templates_[name] = std::move(t);
}

TemplateRef Scene::template_ref(std::string_view name) const {
  auto it = templates_.find(std::string(name));
  if (it == templates_.end()) return {};
  return TemplateRef{it->second};
}

SceneObject* Scene::instantiate(const TemplateRef& t) {
  if (!t) {
    services_.log->write("instantiate: the template reference is empty");
    return nullptr;
  }
  std::vector<SceneError> errors;
  SceneObject* copy = build_template(*this, *t.target, errors);
  // Build errors are logged but do not cancel the copy; the caller gets whatever build_template()
  // returned.
  for (const auto& e : errors) services_.log->write(e.to_string());
  return copy;
}

void Scene::destroy(SceneObject& object) {
  // Only queues a weak reference. The object stays in the tree until apply_removals(), so a
  // component may destroy objects in the middle of a walk.
  if (!object.removed()) removals_.push_back(Ref<SceneObject>(object));
}

void Scene::discard_unwoken(SceneObject& root) {
  root.mark_removed();
  // The returned owner is dropped at once, which frees the object here without passing through the
  // graveyard. The root reference is dead from this point.
  release_root(root);
  structure_changed();
}

void Scene::keep_until_events_delivered(std::unique_ptr<SceneObject> object) {
  graveyard_.push_back(std::move(object));
}

// --- scheduling

void Scene::invoke(Component& target, std::string_view operation, float seconds) {
  // Resolved now, so a wrong name is logged when the call is scheduled. The queue keeps the
  // pointer, so the type's description must outlive the call.
  const OperationInfo* op = target.type().operation(operation);
  if (!op) {
    services_.log->write("invoke: " + target.type().name + " has no public operation '" +
                         std::string(operation) + "'");
    return;
  }
  calls_.push_back({Ref<Component>(target), op, time_ + seconds, call_sequence_++});
}

void Scene::start_routine(Component& owner, std::unique_ptr<RequestRoutine> routine) {
  if (!routine) return;
  // The first step runs right here. A routine that finishes in it is never stored.
  if (routine->advance()) routines_.push_back({Ref<Component>(owner), std::move(routine)});
}

void Scene::request_load(std::string scene_name, std::optional<uint64_t> scene_seed) {
  if (services_.director) services_.director->request_load(std::move(scene_name), scene_seed);
}

// --- walks

std::shared_ptr<const Scene::WalkOrder> Scene::walks() {
  // Rebuilds depth first, parents before children: a root with one child and then a second root
  // get indices 0, 1 and 2.
  if (order_dirty_) {
    // A fresh order: a walk in progress keeps iterating its own snapshot.
    auto order = std::make_shared<WalkOrder>();
    order->all.reserve(order_ ? order_->all.size() : 0);
    size_t index = 0;
    order->objects.reserve(order_ ? order_->objects.size() : 0);
    order->component_counts.reserve(order_ ? order_->objects.size() : 0);
    struct Walk {
      static void run(SceneObject& o, WalkOrder& out, size_t& index) {
        // Written only when changed: a store to every object would copy
        // every page of them in each of the solver's forked candidates.
        if (o.hierarchy_index_ != index) o.hierarchy_index_ = index;
        ++index;
        out.objects.push_back(&o);
        // Runs parallel to objects, so that subtree_moved() can work out where an object's
        // components begin.
        out.component_counts.push_back(o.components().size());
        for (auto& c : o.components()) {
          if (c->walk_index_ != out.all.size()) c->walk_index_ = out.all.size();
          out.all.push_back(c.get());
        }
        for (size_t i = 0; i < o.child_count(); ++i) run(o.child(i), out, index);
      }
    };
    for (auto& root : roots_) Walk::run(*root, *order, index);
    order_ = std::move(order);
    order_dirty_ = false;
  }
  return order_;
}

void Scene::subtree_moved(SceneObject& moved, size_t old_index) {
  // Expects moved to sit already at the end of its new siblings, with old_index its place before
  // the move. If the order is out of date or disagrees, the full rebuild takes over.
  if (!order_current() || old_index >= order_->objects.size() ||
      order_->objects[old_index] != &moved) {
    structure_changed();
    return;
  }
  const WalkOrder& old = *order_;
  // The moved block: its objects and their components.
  size_t objects = 0;
  struct Count {
    static void run(const SceneObject& o, size_t& n) {
      ++n;
      for (size_t i = 0; i < o.child_count(); ++i) run(o.child(i), n);
    }
  };
  Count::run(moved, objects);
  // Running totals: component counts 2, 0, 3 give 0, 2, 2, 5, so entry i is where object i's
  // components start and entry i + 1 where they end.
  std::vector<size_t> first_component(old.objects.size() + 1, 0);
  for (size_t i = 0; i < old.objects.size(); ++i)
    first_component[i + 1] = first_component[i] + old.component_counts[i];
  const size_t from = old_index;
  const size_t from_c = first_component[from];
  const size_t components = first_component[from + objects] - from_c;

  // In hierarchy order it now follows the last object before it: the
  // deepest last descendant of its previous sibling, else its parent.
  const SceneObject* parent = moved.parent();
  const size_t siblings = parent ? parent->child_count() : roots_.size();
  const SceneObject* before = parent;
  // The moved object is the last sibling, so the one before it is at siblings - 2. An only child
  // follows its parent, and an only root follows nothing and goes to place 0.
  if (siblings >= 2) {
    before = parent ? &parent->child(siblings - 2) : roots_[siblings - 2].get();
    while (before->child_count() > 0) before = &before->child(before->child_count() - 1);
  }
  // Places counted in the order without the block.
  size_t to = 0, to_c = 0;
  if (before) {
    const size_t b = before->hierarchy_index_;
    // Taking out a block that lay before b shifts b down by its length. Moving B behind D in A B C
    // D has from 1 and b 3, so to is 3 - 1 + 1 = 3 and the result is A C D B.
    to = (b > from ? b - objects : b) + 1;
    to_c = first_component[b + 1] - (b > from ? components : 0);
  }

  auto order = std::make_shared<WalkOrder>();
  // Copies the list without the n entries at the given place, then inserts them at dest, which
  // counts in the shortened list. The source stays intact for walks that still hold it.
  const auto moved_block = [](const auto& all, size_t at, size_t n, size_t dest, auto& out) {
    out.reserve(all.size());
    out.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), all.begin() + static_cast<std::ptrdiff_t>(at + n), all.end());
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(dest),
               all.begin() + static_cast<std::ptrdiff_t>(at),
               all.begin() + static_cast<std::ptrdiff_t>(at + n));
  };
  moved_block(old.objects, from, objects, to, order->objects);
  moved_block(old.component_counts, from, objects, to, order->component_counts);
  moved_block(old.all, from_c, components, to_c, order->all);
  // Only the span between the two places is renumbered (and written only
  // where it changed, as in walks()).
  for (size_t i = std::min(from, to); i < std::max(from, to) + objects; ++i)
    if (order->objects[i]->hierarchy_index_ != i) order->objects[i]->hierarchy_index_ = i;
  for (size_t i = std::min(from_c, to_c); i < std::max(from_c, to_c) + components; ++i)
    if (order->all[i]->walk_index_ != i) order->all[i]->walk_index_ = i;
  // From here on old may refer to a freed order, so it must not be used below.
  order_ = std::move(order);
  // Hierarchy order decides between equal names, so cached lookups are outdated. The new place may
  // also change what is active, hence new step lists and another look for components to start.
  ++find_epoch_;
  live_dirty_ = true;
  starts_pending_ = true;
}

std::shared_ptr<const Scene::StepLists> Scene::step_lists() {
  auto order = walks();
  // Rebuilt on the first use, after a change of activity, or when the lists belong to another
  // order.
  if (live_dirty_ || !live_ || live_->order != order) {
    auto lists = std::make_shared<StepLists>();
    lists->order = order;
    struct Walk {
      static void run(const SceneObject& o, StepLists& out) {
        // An inactive object cuts off its whole subtree. Disabled components on active objects are
        // still listed, so walk_steps() has to test each one.
        if (!o.active_in_scene()) return;
        for (auto& c : o.components()) {
          out.any.push_back(c.get());
          // The place in the full order, kept beside each entry so that walk_steps() can carry on
          // from there.
          out.any_at.push_back(c->walk_index_);
          const unsigned hooks = c->step_hooks();
          if (hooks & Component::kPhysicsStep) {
            out.physics.push_back(c.get());
            out.physics_at.push_back(c->walk_index_);
          }
          if (hooks & Component::kFrame) {
            out.frame.push_back(c.get());
            out.frame_at.push_back(c->walk_index_);
          }
        }
        for (size_t i = 0; i < o.child_count(); ++i) run(o.child(i), out);
      }
    };
    for (auto& root : roots_) Walk::run(*root, *lists);
    live_ = std::move(lists);
    live_dirty_ = false;
  }
  return live_;
}

std::shared_ptr<const std::vector<Component*>> Scene::walk_order() {
  auto order = walks();
  // Points at the component list but shares ownership of the whole WalkOrder, so the list lives as
  // long as the caller holds it.
  return std::shared_ptr<const std::vector<Component*>>(order, &order->all);
}

void Scene::ensure_started(Component& c) {
  if (c.started_ || !c.active_and_enabled()) return;
  // Set before start() runs, so that a nested call for the same component does not start it twice.
  c.started_ = true;
  c.start();
}

// --- the frame's phases

void Scene::begin_frame(float dt, const FrameInput& input) {
  delta_time_ = dt;
  time_ += dt;
  input_ = input;
  const bool touched = input.pressed || input.press_position || input.held;
  idle_time_ = touched ? 0 : idle_time_ + dt;
  ++frame_count_;
}

void Scene::start_pending() {
  if (!starts_pending_) return;
  // Cleared before the walk, so that a request raised by a start() survives until the next call.
  starts_pending_ = false;
  // The empty step makes this walk do nothing but ensure_started().
  walk_steps(Component::kNoSteps, [](Component&) {});
}

void Scene::fixed_steps() {
  // Time beyond the cap is dropped, so a long frame cannot build up a backlog. Below the cap the
  // remainder carries over: 2.5 steps of time run two steps and leave half a step.
  accumulator_ = std::min(accumulator_ + delta_time_, double(kFixedStep) * kMaxStepsPerFrame);
  // A small tolerance keeps a frame time of exactly one step from missing
  // its step to rounding.
  while (accumulator_ + 1e-9 >= kFixedStep) {
    accumulator_ -= kFixedStep;
    physics_step_once();
  }
}

template <class Run>
void Scene::walk_steps(unsigned hook, Run run) {
  // Holding the pointer keeps the lists alive if a step causes new ones to be built.
  auto lists = step_lists();
  const auto& list = hook == Component::kPhysicsStep ? lists->physics
                     : hook == Component::kFrame     ? lists->frame
                                                     : lists->any;
  const auto& at = hook == Component::kPhysicsStep ? lists->physics_at
                   : hook == Component::kFrame     ? lists->frame_at
                                                   : lists->any_at;
  for (size_t i = 0; i < list.size(); ++i) {
    // Tested at the moment of its turn, since an earlier component in this walk may have disabled
    // this one.
    if (list[i]->active_and_enabled()) {
      ensure_started(*list[i]);
      run(*list[i]);
    }
    if (!live_dirty_) continue;
    // Something was activated or deactivated: finish over the whole order.
    const auto& all = lists->order->all;
    // Goes on just after the current component: from place 4 it scans 5 onwards, so nothing runs
    // twice. A component activated at place 2 waits for the next walk, as do objects created
    // meanwhile.
    for (size_t j = at[i] + 1; j < all.size(); ++j) {
      Component* c = all[j];
      // The full order is not filtered, so the hook and the activity are checked here.
      if ((hook && !(c->step_hooks() & hook)) || !c->active_and_enabled()) continue;
      ensure_started(*c);
      run(*c);
    }
    return;
  }
}

void Scene::physics_step_once() {
  ++step_count_;
  // Components act first, then the world moves, then its events go out, so the events describe the
  // state after this step.
  walk_steps(Component::kPhysicsStep, [](Component& c) { c.physics_step(); });
  physics_->step(kFixedStep);
  physics_->deliver_events();
  // Objects removed before this step have had their exit events now.
  graveyard_.clear();
}

void Scene::frame_steps() {
  walk_steps(Component::kFrame, [](Component& c) { c.frame(); });
}

void Scene::run_due_calls_and_routines() {
  if (!calls_.empty()) run_due_calls();
  if (!routines_.empty()) resume_routines();
}

void Scene::run_due_calls() {
  // Calls scheduled while this runs wait for the next frame.
  std::vector<DelayedCall> due;
  // Calls not yet due stay in front, in order. At time 2.0, calls due at 1.5, 3.0 and 2.0 leave
  // 3.0 in the queue and the other two are taken out.
  auto not_due = std::stable_partition(calls_.begin(), calls_.end(),
                                       [&](const DelayedCall& c) { return c.due > time_ + 1e-9; });
  due.assign(std::make_move_iterator(not_due), std::make_move_iterator(calls_.end()));
  calls_.erase(not_due, calls_.end());
  std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
    // Calls due at the same time run in the order they were scheduled.
    return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
  });
  // A call whose target is gone is dropped silently. An operation that takes a number receives 0.
  for (auto& call : due)
    if (Component* target = call.target.get()) call.operation->call(*target, 0);
}

void Scene::resume_routines() {
  // Pumped first, so that transfers it completes are seen in the loop below.
  if (services_.http) services_.http->pump();
  // Collected before they are advanced, because advancing may start routines and so change
  // routines_ during the loop.
  std::vector<RunningRoutine> ready;
  for (auto it = routines_.begin(); it != routines_.end();) {
    if (!it->owner) {
      // The owner went away: its state is never touched again.
      it->routine->abandon();
      it = routines_.erase(it);
    } else if (const WebRequest* r = it->routine->current(); !r || r->done()) {
      ready.push_back(std::move(*it));
      it = routines_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(ready.begin(), ready.end(),
                   [](const RunningRoutine& a, const RunningRoutine& b) {
                     const WebRequest* ra = a.routine->current();
                     const WebRequest* rb = b.routine->current();
                     // Resumes in the order the transfers completed. A routine without a request
                     // sorts as 0.
                     return (ra ? ra->completion_order() : 0) < (rb ? rb->completion_order() : 0);
                   });
  // A routine that waits again goes back into the queue; a finished one is freed with the local
  // list.
  for (auto& r : ready)
    if (r.routine->advance()) routines_.push_back(std::move(r));
}

void Scene::end_frame() {
  apply_removals();
}

void Scene::apply_removals() {
  if (removals_.empty()) return;
  // Works on its own copy, so that a destroy() called during removal joins the emptied queue and
  // waits for the next round.
  auto removals = std::move(removals_);
  removals_.clear();
  for (auto& ref : removals) {
    SceneObject* object = ref.get();
    // An object queued twice is handled once.
    if (!object || object->removed()) continue;
    object->mark_removed();
    std::unique_ptr<SceneObject> owned;
    if (SceneObject* parent = object->parent()) {
      auto& siblings = parent->children_;
      auto it = std::find_if(siblings.begin(), siblings.end(),
                             [&](const auto& c) { return c.get() == object; });
      owned = std::move(*it);
      siblings.erase(it);
      // The object outlives its place in the tree, so the link to the former parent is cut.
      owned->parent_ = nullptr;
    } else {
      owned = release_root(*object);
    }
    keep_until_events_delivered(std::move(owned));
  }
  // One mark after the loop is enough for the whole batch.
  structure_changed();
}

}  // namespace orbit
