// Press routing; see control_router.h.
#include "backends/render/control_router.h"

#include "backends/render/component_kind.h"
#include "backends/render/ui_layout.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/scene.h"

namespace orbit::render {

namespace {

// Finds the control under a press by searching a freshly built UI layout, and moves the text focus
// on every outcome. set_focus only takes focus away; the field it keeps is left to its own
// press().
void set_focus(Scene& scene, TextField* keep) {
  auto order = scene.walk_order();
  for (Component* c : *order)
    if (auto* f = component_as<TextField>(c); f && f != keep) f->set_focused(false);
}

}  // namespace

bool route_press(Scene& scene, const Viewport& viewport, Vec2 position) {
  const UiLayout layout = layout_ui(scene, viewport);
  // Walks backwards so that a later node wins where rectangles overlap.
  for (auto it = layout.nodes.rbegin(); it != layout.nodes.rend(); ++it) {
    const UiNode& node = *it;
    if (!node.area.contains(position)) continue;
    if (node.field) {
      set_focus(scene, node.field);
      node.field->press();
      return true;
    }
    // A button that is not interactable falls through to the blocks test, so without blocking the
    // press can still reach a node beneath.
    if (node.button && node.button->interactable()) {
      // Even a binding that does not resolve (logged) keeps the press: the
      // player pressed a button, not the space behind it.
      set_focus(scene, nullptr);
      node.button->press();
      return true;
    }
    if (node.blocks) break;
  }
  set_focus(scene, nullptr);
  return false;
}

Game::ControlRouter make_control_router(const Viewport& viewport) {
  // The reference capture makes each press use the viewport's current values.
  return
      [&viewport](Scene& scene, Vec2 position) { return route_press(scene, viewport, position); };
}

TextField* focused_field(Scene& scene) {
  auto order = scene.walk_order();
  for (Component* c : *order)
    if (auto* f = component_as<TextField>(c); f && f->focused() && f->active_and_enabled())
      return f;
  return nullptr;
}

}  // namespace orbit::render
