// A backdrop whose layers are all magnified four times or more, composited
// at half the game area's size and then scaled up twice.
//
// At phone sizes the backdrops are 512-pixel images drawn five times their
// size: every output pixel of every layer took its own bilinear sample, a
// quarter of them enough to show all there is in the sources. At half size
// there are still two pixels to a source pixel, so the picture scaled up
// again (bilinear, 2x) loses nothing a source pixel held; it costs a quarter
// of the samples and one pass over the screen. Never used below four times:
// there the half-size picture would blur what the sources hold.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "backends/render/backdrop.h"
#include "backends/render/composite.h"
#include "engine/math.h"

namespace orbit::render {

// Whether every copy of every layer is drawn at least four times its
// source's size, each way.
bool half_size_holds(const std::vector<Layer>& layers);

// The layers as they land on a picture of half the size whose top left
// corner is `corner` (output coordinates) at full size.
std::vector<Layer> halved(const std::vector<Layer>& layers, Vec2 corner);

// The size of the half picture of `area`: its sides halved, rounded up.
inline int half_of(int side) {
  return (side + 1) / 2;
}

// Scales `half` (half_of(area.w) x half_of(area.h)) up twice into `area` of
// `out`, bilinear at the half picture's pixel centres, its edges clamped.
// Both hold the same layout; each channel is scaled on its own.
void scale_up_twice(const Pixels& half, const Pixels& out, const SDL_Rect& area);

}  // namespace orbit::render
