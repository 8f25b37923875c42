// House interstitial drawing and its close control; see ad_overlay.h.
#include "backends/render/ad_overlay.h"

#include <cmath>
#include <string>

#include "backends/render/scene_renderer.h"
#include "engine/ads/house_ad_provider.h"

namespace orbit::render {

namespace {

// Draws the house interstitial over the frame and passes presses on its close control to the ad
// provider. Drawing and pressing both take the control's rectangle from ad_close_area, so the
// visible button and the area that reacts stay together at any viewport size.
constexpr float kCloseSize = 132;   // canvas pixels
constexpr float kCloseMargin = 36;  // from the top-right corner
const Vec3 kCream{1.0f, 0.96f, 0.88f};

}  // namespace

Rect ad_close_area(const Viewport& viewport) {
  // Canvas y grows upwards, so this corner is the lower left one, 36 + 132 = 168 canvas pixels in
  // from the right and top edges.
  return viewport.from_canvas(kCanvasWidth - kCloseMargin - kCloseSize,
                              kCanvasHeight - kCloseMargin - kCloseSize, kCloseSize, kCloseSize);
}

void draw_ad_overlay(SceneRenderer& renderer, const Viewport& viewport,
                     const HouseAdProvider& ads) {
  if (!ads.overlay_visible()) return;
  const Rect& area = viewport.area();
  const float s = viewport.canvas_scale();
  renderer.fill(area, {0.01f, 0.01f, 0.03f}, 0.85f);
  // The picture fades in over its first fifth of a second.
  const float shown = ads.seconds_shown();
  // At 0.1 s the picture is half opaque; from 0.2 s on fmin holds it at 1.
  const float fade = std::fmin(1.0f, shown / 0.2f);
  renderer.draw_image("house_ad", 0, area, {1, 1, 1}, fade, s);

  const Rect close = ad_close_area(viewport);
  if (ads.close_available()) {
    renderer.draw_image("ui_panel", 0, close, {1, 1, 1}, 0.95f, s * 0.6f);
    renderer.draw_text("\u2715", static_cast<int>(std::lround(64 * s)), true, close, "center",
                       kCream, 1.0f, 0.4f);
  } else {
    // Rounding up shows 3 while 2.1 s remain. The floor of 1 below keeps a 0 from appearing if the
    // time has run out but closing is not yet available.
    const int left = static_cast<int>(std::ceil(HouseAdProvider::kCloseAfterSeconds - shown));
    renderer.draw_image("ui_panel", 0, close, {1, 1, 1}, 0.6f, s * 0.6f);
    renderer.draw_text(std::to_string(std::max(left, 1)), static_cast<int>(std::lround(56 * s)),
                       true, close, "center", kCream, 0.8f, 0.4f);
  }
}

bool press_ad_overlay(AdProvider& ads, const Viewport& viewport, Vec2 position) {
  // A press outside the control returns false without reaching the provider.
  if (!ads.showing() || !ad_close_area(viewport).contains(position)) return false;
  return ads.close();
}

}  // namespace orbit::render
