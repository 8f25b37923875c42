// An orthographic camera: the active camera with the highest depth draws the
// world, centred on its position and turned by its roll. A view offset
// shifts the picture's centre away from the camera's position, in the
// camera's own turned frame, so a scene can frame what lies ahead of the
// point the camera follows (room under a HUD at the top of the screen).
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class Camera final : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "Camera";
  static void describe(Reflector<Camera>& r);

  float half_height() const { return half_height_; }
  int32_t depth() const { return depth_; }
  Vec3 background() const { return background_; }
  // World units along the camera's right and up; z is unused.
  Vec3 view_offset() const { return view_offset_; }

 private:
  float half_height_ = 8;
  int32_t depth_ = 0;
  Vec3 background_{0.02f, 0.02f, 0.06f};
  Vec3 view_offset_{0, 0, 0};
};

}  // namespace orbit
