// UI layout; see ui_layout.h.
#include "backends/render/ui_layout.h"

#include <algorithm>
#include <unordered_map>

#include "backends/render/component_kind.h"
#include "engine/components/animator.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/components/text_label.h"
#include "engine/components/ui_rect.h"
#include "engine/components/ui_vertical_layout.h"
#include "engine/scene.h"

namespace orbit::render {

namespace {

// A rectangle in canvas units (y up), before it is placed in the output.
struct CanvasRect {
  // The defaults span the whole canvas, so CanvasRect{} serves as the parent of the top
  // rectangles.
  float left = 0, bottom = 0, width = kCanvasWidth, height = kCanvasHeight;
};

// One active UiRect found by collect(). Parent and children are indexes into entries_, which stay
// valid when the vector grows; parent -1 means the canvas.
struct Entry {
  UiRect* rect;
  int parent;
  size_t order;  // hierarchy order
  std::vector<int> children;
};

template <class T>
T* active_on(SceneObject& o) {
  T* c = o.get<T>();
  return c && c->active_and_enabled() ? c : nullptr;
}

class Builder {
 public:
  Builder(const Viewport& viewport, std::optional<Vec2> held) : viewport_(viewport), held_(held) {}

  // Links each rectangle to its nearest ancestor already in index_of. This relies on walk_order()
  // giving ancestors before their descendants: a parent met later would be missed and the child
  // hung higher up.
  void collect(Scene& scene) {
    std::unordered_map<const SceneObject*, int> index_of;
    auto order = scene.walk_order();
    size_t n = 0;
    for (Component* c : *order) {
      // Counts every component, not just rectangles; the numbers have gaps and serve only for
      // comparing.
      ++n;
      auto* rect = component_as<UiRect>(c);
      if (!rect || !rect->active_and_enabled()) continue;
      const SceneObject& o = rect->object();
      if (index_of.count(&o)) continue;  // one rectangle an object
      int parent = -1;
      for (const SceneObject* p = o.parent(); p; p = p->parent()) {
        if (auto it = index_of.find(p); it != index_of.end()) {
          parent = it->second;
          break;
        }
      }
      const int me = static_cast<int>(entries_.size());
      index_of[&o] = me;
      // Appended before the parent's child list is touched, because growing entries_ can move the
      // entries and leave an earlier reference dangling.
      entries_.push_back({rect, parent, n, {}});
      (parent < 0 ? roots_ : entries_[static_cast<size_t>(parent)].children).push_back(me);
    }
  }

  UiLayout build() {
    UiLayout layout;
    place_all(roots_, -1, CanvasRect{}, Parent{}, layout);
    return layout;
  }

 private:
  // What a rectangle hands down to its children. The sink starts again at 0 on each level:
  // grandchildren already move with their parent's rectangle and would otherwise sink twice.
  struct Parent {
    float scale = 1;
    float alpha = 1;
    Vec3 tint{1, 1, 1};
    float sink = 0;  // canvas units the content is pushed down
  };

  void place_all(std::vector<int>& list, int parent_node, const CanvasRect& parent_rect,
                 const Parent& inherited, UiLayout& layout) {
    // Only siblings are compared, so a high sorting_order cannot lift a rectangle above a later
    // sibling of its parent.
    std::stable_sort(list.begin(), list.end(), [this](int a, int b) {
      const Entry& ea = entries_[static_cast<size_t>(a)];
      const Entry& eb = entries_[static_cast<size_t>(b)];
      if (ea.rect->sorting_order() != eb.rect->sorting_order())
        return ea.rect->sorting_order() < eb.rect->sorting_order();
      return ea.order < eb.order;
    });
    for (int i : list)
      place(entries_[static_cast<size_t>(i)], parent_node, parent_rect, inherited, layout);
  }

  // Children of a vertical layout: top down in hierarchy order.
  void place_stacked(std::vector<int>& list, int parent_node, const CanvasRect& parent_rect,
                     const Parent& inherited, const UiVerticalLayout& stack, UiLayout& layout) {
    std::stable_sort(list.begin(), list.end(), [this](int a, int b) {
      return entries_[static_cast<size_t>(a)].order < entries_[static_cast<size_t>(b)].order;
    });
    // With bottom 100, height 400, padding 20 and scale 1 the first child's top is 480; if it is
    // 50 high and spacing is 10, the next starts at 420.
    float top = parent_rect.bottom + parent_rect.height - stack.padding() * inherited.scale;
    for (int i : list) {
      const float height =
          place(entries_[static_cast<size_t>(i)], parent_node, parent_rect, inherited, layout, top);
      top -= height + stack.spacing() * inherited.scale;
    }
  }

  // Places one rectangle and its children; returns its height. `stacked_top`
  // puts its top edge there instead of where its anchor would.
  float place(Entry& e, int parent_node, const CanvasRect& p, const Parent& inherited,
              UiLayout& layout, std::optional<float> stacked_top = std::nullopt) {
    UiRect& r = *e.rect;
    SceneObject& o = r.object();
    AnimationPose pose;
    if (auto* anim = active_on<Animator>(o)) pose = anim->pose();

    const float k = inherited.scale;
    const Vec3 anchor = r.anchor(), pivot = r.pivot(), offset = r.offset(), size = r.size();
    const float w = size.x * k * pose.scale_x;
    const float h = size.y * k * pose.scale_y;
    // The offset scales with the parent's scale but not with this object's own pose, so its
    // animation grows it about a fixed pivot. Width 200 with anchor and pivot 0.5 and no offset on
    // the 1080 canvas gives px 540 and left 440.
    const float px = p.left + anchor.x * p.width + offset.x * k;
    const float py = p.bottom + anchor.y * p.height + offset.y * k - inherited.sink;
    // A stacked rectangle takes only its vertical place from the stack; anchor, offset and pivot
    // still set its left edge.
    CanvasRect mine{px - pivot.x * w, stacked_top ? *stacked_top - h : py - pivot.y * h, w, h};

    UiNode node;
    node.object = &o;
    node.rect = &r;
    node.button = active_on<Button>(o);
    node.field = active_on<TextField>(o);
    node.label = active_on<TextLabel>(o);
    node.parent = parent_node;
    node.area = viewport_.from_canvas(mine.left, mine.bottom, mine.width, mine.height);
    // Under an uneven stretch the smaller factor is passed on, so text and children's sizes keep
    // their proportions.
    node.scale = k * std::min(pose.scale_x, pose.scale_y);
    node.tint = scale(inherited.tint, pose.tint);
    node.rotation = pose.rotation;
    node.frame = pose.frame;
    node.draws = !r.background().name.empty() || r.fill();
    node.blocks = r.blocks_presses();
    Parent next{node.scale, inherited.alpha * pose.alpha, node.tint, 0};
    if (node.button) {
      node.disabled = !node.button->interactable();
      // A disabled button does not look pressed, even with the pointer held on it.
      node.pressed = !node.disabled &&
                     (node.button->showing_pressed() || (held_ && node.area.contains(*held_)));
      if (node.pressed) next.sink = kPressedSink * node.scale;
      if (node.disabled) next.alpha *= 0.55f;
    }
    // The 0.55 dimming above goes into next only: a disabled button at alpha 1 keeps 1 itself
    // while its children get 0.55.
    node.alpha = inherited.alpha * pose.alpha;
    const int me = static_cast<int>(layout.nodes.size());
    // Pushed before the children, so they draw above it and can name it as parent. Their nodes may
    // reallocate the vector, so later access goes through the index me.
    layout.nodes.push_back(node);
    if (auto* stack = active_on<UiVerticalLayout>(o)) {
      // An unchanged count after stacking means no active child was placed, whatever the hierarchy
      // holds.
      const size_t before = layout.nodes.size();
      place_stacked(e.children, me, mine, next, *stack, layout);
      if (layout.nodes.size() == before && !stack->shown_empty_text().empty())
        layout.nodes[static_cast<size_t>(me)].empty_stack = stack;
    } else {
      place_all(e.children, me, mine, next, layout);
    }
    return h;
  }

  const Viewport& viewport_;
  std::optional<Vec2> held_;
  std::vector<Entry> entries_;
  std::vector<int> roots_;
};

}  // namespace

// The nodes hold raw pointers to the scene's objects and components, so a layout must not be used
// after those are destroyed.
UiLayout layout_ui(Scene& scene, const Viewport& viewport, std::optional<Vec2> held_pointer) {
  Builder b(viewport, held_pointer);
  b.collect(scene);
  return b.build();
}

}  // namespace orbit::render
