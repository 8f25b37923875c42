// Camera fields.
#include "engine/components/camera.h"

namespace orbit {

// Hands the reflector a scene name and member pointer for each camera setting; nothing is computed
// here.
void Camera::describe(Reflector<Camera>& r) {
  r.field("half_height", &Camera::half_height_)
      .field("depth", &Camera::depth_)
      .field("background", &Camera::background_)
      .field("view_offset", &Camera::view_offset_);
}

}  // namespace orbit
