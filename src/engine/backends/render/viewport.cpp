// Letterboxing and the world and canvas mappings; see viewport.h.
#include "backends/render/viewport.h"

#include <algorithm>
#include <cmath>

namespace orbit::render {

Viewport::Viewport(int width, int height) : width_(width), height_(height) {
  const float w = static_cast<float>(std::max(width, 1));
  const float h = static_cast<float>(std::max(height, 1));
  scale_ = std::min(w / kCanvasWidth, h / kCanvasHeight);
  area_.w = kCanvasWidth * scale_;
  area_.h = kCanvasHeight * scale_;
  // Whole pixels for the bars, so the area's edges are crisp.
  area_.x = std::floor((w - area_.w) * 0.5f);
  area_.y = std::floor((h - area_.h) * 0.5f);
}

Rect Viewport::from_canvas(float left, float bottom, float width, float height) const {
  return {area_.x + left * scale_, area_.y + (kCanvasHeight - bottom - height) * scale_,
          width * scale_, height * scale_};
}

WorldView::WorldView(const Viewport& viewport, Vec2 camera_position, float roll_degrees,
                     float half_height, Vec2 view_offset)
    : centre_(viewport.area().centre()), roll_(roll_degrees) {
  const float r = roll_degrees / kDegreesPerRadian;
  cos_ = std::cos(r);
  sin_ = std::sin(r);
  ppu_ = viewport.area().h / (2.0f * std::max(half_height, 1e-3f));
  // The world point drawn at the centre of the picture.
  camera_ = camera_position + Vec2{view_offset.x * cos_ - view_offset.y * sin_,
                                   view_offset.x * sin_ + view_offset.y * cos_};
}

Vec2 WorldView::to_output(Vec2 world) const {
  // Into the camera's frame: undo its roll.
  const Vec2 d = world - camera_;
  const float x = d.x * cos_ + d.y * sin_;
  const float y = -d.x * sin_ + d.y * cos_;
  return {centre_.x + x * ppu_, centre_.y - y * ppu_};
}

Vec2 WorldView::to_world(Vec2 output) const {
  const float x = (output.x - centre_.x) / ppu_;
  const float y = (centre_.y - output.y) / ppu_;
  return camera_ + Vec2{x * cos_ - y * sin_, x * sin_ + y * cos_};
}

}  // namespace orbit::render
