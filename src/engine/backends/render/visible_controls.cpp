// The controls in sight; see visible_controls.h.
#include "backends/render/visible_controls.h"

#include "backends/render/ui_layout.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/scene.h"

namespace orbit::render {

// Scans the laid-out UI for controls that a press can reach, and finds afterwards which control
// took a press.
std::vector<VisibleControl> visible_controls(Scene& scene, const Viewport& viewport) {
  const UiLayout layout = layout_ui(scene, viewport);
  std::vector<VisibleControl> found;
  for (size_t i = 0; i < layout.nodes.size(); ++i) {
    const UiNode& node = layout.nodes[i];
    const bool control = node.field || (node.button && node.button->interactable());
    if (!control || node.alpha <= 0.05f) continue;
    const Vec2 centre = node.area.centre();
    if (!viewport.area().contains(centre)) continue;
    bool covered = false;
    // Later nodes are drawn on top, so only they can cover this one; its own children count too
    // when they block presses.
    for (size_t j = i + 1; j < layout.nodes.size() && !covered; ++j)
      covered = layout.nodes[j].blocks && layout.nodes[j].area.contains(centre);
    if (!covered) found.push_back({node.object->path(), centre});
  }
  return found;
}

std::string pressed_control(const UiLayout& before) {
  // Asks the live components, because the node's pressed flag was set when the layout was made,
  // before the press.
  for (const UiNode& node : before.nodes)
    if ((node.button && node.button->showing_pressed()) || (node.field && node.field->focused()))
      return node.object->path();
  return {};
}

}  // namespace orbit::render
