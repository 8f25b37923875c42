// The drawing camera and its view; see camera_view.h.
#include "backends/render/camera_view.h"

#include <algorithm>

#include "backends/render/component_kind.h"
#include "engine/components/camera.h"
#include "engine/scene.h"

namespace orbit::render {

// Picks the camera that draws a scene, turns its transform into a view, and tests world discs
// against that view. scene_view chains the first two steps over one walk of the scene. Both disc
// tests convert the centre and radius to output pixels first, so they compare like with like.
Camera* drawing_camera(const std::vector<Component*>& walk_order) {
  Camera* best = nullptr;
  for (Component* c : walk_order) {
    auto* cam = component_as<Camera>(c);
    // The strict comparison keeps the earlier camera on a tie: depths 0, 2, 2 in walk order pick
    // the second.
    if (cam && cam->active_and_enabled() && (!best || cam->depth() > best->depth())) best = cam;
  }
  return best;
}

WorldView camera_view(const Camera& camera, const Viewport& viewport) {
  const Transform& t = camera.transform();
  const Vec3 offset = camera.view_offset();
  return WorldView(viewport, t.position().xy(), t.rotation().z_degrees(), camera.half_height(),
                   {offset.x, offset.y});
}

std::optional<WorldView> scene_view(Scene& scene, const Viewport& viewport) {
  const auto order = scene.walk_order();
  if (const Camera* camera = drawing_camera(*order)) return camera_view(*camera, viewport);
  return std::nullopt;
}

bool disc_in_picture(const Viewport& viewport, const WorldView& view, Vec2 centre, float radius) {
  const Vec2 c = view.to_output(centre);
  const float r = radius * view.pixels_per_unit();
  const Rect& a = viewport.area();
  return c.x - r >= a.x && c.x + r <= a.x + a.w && c.y - r >= a.y && c.y + r <= a.y + a.h;
}

bool disc_under_ui(const UiLayout& layout, const WorldView& view, Vec2 centre, float radius) {
  const Vec2 c = view.to_output(centre);
  const float r = radius * view.pixels_per_unit();
  for (const UiNode& node : layout.nodes) {
    if (!node.draws || node.alpha <= 0) continue;
    const Rect& a = node.area;
    // Clamping gives the rectangle's nearest point to the centre, so dx and dy are both 0 when the
    // centre lies inside. At offsets 3 and 4 with radius 5, 25 < 25 fails: touching is not
    // overlap.
    const float dx = c.x - std::clamp(c.x, a.x, a.x + a.w);
    const float dy = c.y - std::clamp(c.y, a.y, a.y + a.h);
    if (dx * dx + dy * dy < r * r) return true;
  }
  return false;
}

}  // namespace orbit::render
