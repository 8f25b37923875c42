// Drawing the storage fault notice; see storage_notice_overlay.h.
#include "backends/render/storage_notice_overlay.h"

#include <cmath>

#include "backends/render/scene_renderer.h"
#include "engine/storage_notice.h"

namespace orbit::render {

namespace {

// Canvas pixels: below the row of controls along the top edge (menu,
// sound), which stay in sight and pressable; wide enough for two lines.
constexpr float kMargin = 40;
constexpr float kTop = 270;
constexpr float kHeight = 190;
constexpr float kPadding = 36;
constexpr int kTextPixels = 42;
const Vec3 kCream{1.0f, 0.96f, 0.88f};

}  // namespace

Rect storage_notice_area(const Viewport& viewport) {
  return viewport.from_canvas(kMargin, kCanvasHeight - kTop - kHeight, kCanvasWidth - 2 * kMargin,
                              kHeight);
}

void draw_storage_notice(SceneRenderer& renderer, const Viewport& viewport,
                         const StorageNotice& notice) {
  if (!notice.visible()) return;
  const float alpha = notice.alpha();
  const float s = viewport.canvas_scale();
  const Rect band = storage_notice_area(viewport);
  renderer.fill(band, {0.35f, 0.06f, 0.06f}, 0.92f * alpha);
  const Rect inside{band.x + kPadding * s, band.y, band.w - 2 * kPadding * s, band.h};
  renderer.draw_text(notice.text(), static_cast<int>(std::lround(kTextPixels * s)), true, inside,
                     "center", kCream, alpha, 0.4f);
}

}  // namespace orbit::render
