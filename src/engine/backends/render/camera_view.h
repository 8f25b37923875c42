// The camera that draws a scene's world and the view it gives of an output.
// Drawing and everything that asks where a world position appears on the
// screen (the framing checks of the endless course) share this one mapping.
#pragma once

#include <optional>
#include <vector>

#include "backends/render/ui_layout.h"
#include "backends/render/viewport.h"

namespace orbit {
class Camera;
class Component;
class Scene;
}  // namespace orbit

namespace orbit::render {

// The active camera with the highest depth among `walk_order`, or none.
Camera* drawing_camera(const std::vector<Component*>& walk_order);

WorldView camera_view(const Camera& camera, const Viewport& viewport);

// The drawing camera's view of `scene`, or none when no camera draws.
std::optional<WorldView> scene_view(Scene& scene, const Viewport& viewport);

// A world disc as `view` draws it: wholly inside the game's picture, and
// clear of every UI rectangle of `layout` that draws (panels, buttons).
bool disc_in_picture(const Viewport& viewport, const WorldView& view, Vec2 centre, float radius);
bool disc_under_ui(const UiLayout& layout, const WorldView& view, Vec2 centre, float radius);

}  // namespace orbit::render
