// The UI canvas of a scene laid out for one viewport: every active UiRect
// with its rectangle in output pixels, in drawing order (bottom first).
//
// Drawing and the hit-testing of presses both read this one layout, so a
// control is pressed exactly where it is seen. A rectangle's parent is the
// nearest ancestor object with a UiRect, or the canvas. Children come after
// their parent; siblings, and the canvas's top rectangles, are ordered by
// sorting_order and then hierarchy order. An animator on a UI object scales
// its rectangle about its pivot (children follow), fades and tints the
// whole subtree, and turns the object's own background.
#pragma once

#include <optional>
#include <vector>

#include "backends/render/viewport.h"
#include "engine/math.h"

namespace orbit {
class Scene;
class SceneObject;
class UiRect;
class Button;
class TextField;
class TextLabel;
class UiVerticalLayout;
}  // namespace orbit

namespace orbit::render {

struct UiNode {
  SceneObject* object = nullptr;
  UiRect* rect = nullptr;
  Button* button = nullptr;    // on the same object, when active
  TextField* field = nullptr;  // on the same object, when active
  TextLabel* label = nullptr;  // on the same object, when active
  // A vertical layout that stacks nothing and has a text to say so.
  const UiVerticalLayout* empty_stack = nullptr;
  int parent = -1;        // index in the layout, -1: the canvas
  Rect area;              // output pixels
  float scale = 1;        // accumulated animator scale (text sizes follow it)
  float alpha = 1;        // accumulated: animators, a disabled button's dimming
  Vec3 tint{1, 1, 1};     // accumulated animator tint
  float rotation = 0;     // the object's own animator turn, degrees
  int frame = -1;         // the object's own animator frame, -1: none
  bool pressed = false;   // a button showing its pressed look
  bool disabled = false;  // a button that is not interactable
  bool draws = false;     // has a background or a fill
  bool blocks = false;    // keeps presses from the controls beneath it
};

struct UiLayout {
  std::vector<UiNode> nodes;  // drawing order
};

// `held_pointer` (output pixels) is where a pointer is held down: a button
// under it shows its pressed look.
UiLayout layout_ui(Scene& scene, const Viewport& viewport,
                   std::optional<Vec2> held_pointer = std::nullopt);

// How far a pressed button's content sinks, in canvas pixels (the pressed
// button art is drawn sunk by as much).
inline constexpr float kPressedSink = 6;

}  // namespace orbit::render
