// An orthographic camera: the active camera with the highest depth draws the
// world, centred on its position and turned by its roll.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class Camera : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "Camera";
  static void describe(Reflector<Camera>& r);

  float half_height() const { return half_height_; }
  int32_t depth() const { return depth_; }
  Vec3 background() const { return background_; }

 private:
  float half_height_ = 8;
  int32_t depth_ = 0;
  Vec3 background_{0.02f, 0.02f, 0.06f};
};

}  // namespace orbit
