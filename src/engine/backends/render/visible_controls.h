// The controls a player can see and press in a scene as it stands: active
// and interactable buttons and active text fields, not faded out, centred
// inside the picture, with no press-blocking rectangle (a modal window, a
// dimmer) drawn above their centre. What a test presses, one by one, to
// prove every control works where it is drawn.
#pragma once

#include <string>
#include <vector>

#include "backends/render/viewport.h"
#include "engine/math.h"

namespace orbit {
class Scene;
}

namespace orbit::render {

struct UiLayout;

struct VisibleControl {
  std::string path;  // the control's object path in the scene
  Vec2 centre;       // output pixels of the viewport
};

std::vector<VisibleControl> visible_controls(Scene& scene, const Viewport& viewport);

// The control of `before` (the scene's layout as it stood when a press was
// routed: the binding may hide the control at once) that shows it took the
// press (a button's pressed look, a field's focus); empty when none does.
// Read within the frame of the press.
std::string pressed_control(const UiLayout& before);

}  // namespace orbit::render
