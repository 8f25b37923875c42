// Where the game appears in an output of any size, and how world and canvas
// coordinates map to its pixels.
//
// The game is portrait 9:16. Both passes draw into one letterboxed viewport:
// the 1080x1920 canvas scaled to fit the output and centred, with bars on
// the sides that do not fit. The world shares that viewport (its height is
// the camera's two half-heights) so that the backdrops, sized for a portrait
// view, always cover it and a screenshot shows what every player sees.
// Output pixels run right and down from the top-left; world and canvas
// coordinates run right and up.
#pragma once

#include "engine/math.h"

namespace orbit::render {

inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class Viewport {
 public:
  Viewport() = default;
  // An output of width x height pixels.
  Viewport(int width, int height);

  int output_width() const { return width_; }
  int output_height() const { return height_; }
  // The letterboxed game area, in output pixels.
  const Rect& area() const { return area_; }
  // Output pixels per canvas pixel.
  float canvas_scale() const { return scale_; }

  // A rectangle of the canvas (left, bottom, width, height; y up) in output pixels.
  Rect from_canvas(float left, float bottom, float width, float height) const;

 private:
  int width_ = 0, height_ = 0;
  Rect area_;
  float scale_ = 1;
};

// The camera's view of the world: position, roll, half-height, and the
// offset of the picture's centre in the camera's turned frame.
class WorldView {
 public:
  WorldView(const Viewport& viewport, Vec2 camera_position, float roll_degrees, float half_height,
            Vec2 view_offset = {0, 0});

  // Output pixels per world unit.
  float pixels_per_unit() const { return ppu_; }
  float roll_degrees() const { return roll_; }
  // A world position in output pixels.
  Vec2 to_output(Vec2 world) const;
  // An output pixel position in the world.
  Vec2 to_world(Vec2 output) const;

 private:
  Vec2 centre_;
  Vec2 camera_;
  float roll_ = 0;
  float cos_ = 1, sin_ = 0;
  float ppu_ = 1;
};

}  // namespace orbit::render
