// The house interstitial on screen: the house_ad picture over the whole
// game area (the game dimmed behind it), a countdown in the corner until the
// close control appears, then the close control. While it is up every press
// belongs to it: one on the close control takes it down, any other does
// nothing, and none reaches the game.
#pragma once

#include "backends/render/viewport.h"
#include "engine/math.h"

namespace orbit {
class AdProvider;
class HouseAdProvider;
}  // namespace orbit

namespace orbit::render {

class SceneRenderer;

// The close control's place, in output pixels.
Rect ad_close_area(const Viewport& viewport);

void draw_ad_overlay(SceneRenderer& renderer, const Viewport& viewport, const HouseAdProvider& ads);

// A press while the overlay is up; true when it closed the overlay.
bool press_ad_overlay(AdProvider& ads, const Viewport& viewport, Vec2 position);

}  // namespace orbit::render
