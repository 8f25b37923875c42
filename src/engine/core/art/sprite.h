// A generated sprite as the drawing layer sees it, and the source it asks
// for sprites by name. The game's own library (its recipes and their names)
// lives above the engine and hands itself to the drawing as a SpriteSource.
//
// Conventions
// - Pixels: orbit::Image (straight alpha, SDL_PIXELFORMAT_ABGR8888), see image.h.
// - Pivot: the image centre, always. Sprite space is +y up.
// - Size: `pixels_per_unit` image pixels make one world unit at object scale
//   1, so a sprite covers width / pixels_per_unit units.
// - Round sprites (`round`): the body is a disc of radius 1 unit centred in
//   the image, so an object of radius R is drawn at scale R.
// - Nine-sliced sprites (`slice`): the insets are the corners that keep their
//   size; the edges stretch one way, the middle both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/art/image.h"

namespace orbit {

struct SliceInsets {
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels
  bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct Sprite {
  std::vector<Image> frames;  // at least one; all the same size
  float pixels_per_unit = 1;
  SliceInsets slice;   // nine-slice insets; empty for sprites drawn whole
  bool round = false;  // body is a disc of radius 1 unit at the centre

  int width() const { return frames.empty() ? 0 : frames[0].width; }
  int height() const { return frames.empty() ? 0 : frames[0].height; }
  float world_width() const { return static_cast<float>(width()) / pixels_per_unit; }
};

class SpriteSource {
 public:
  virtual ~SpriteSource() = default;
  // The sprite of that name, made on first use; nullptr for a name the
  // source does not know. It lives as long as the source.
  virtual const Sprite* find(std::string_view name) const = 0;
  // Whether find() would give a sprite for that name, without making it.
  virtual bool knows(std::string_view name) const = 0;
  // Makes those sprites now, side by side where the source can, so that the
  // frame about to draw them does not make them one after another.
  virtual void prepare(const std::vector<std::string>& names) const { (void)names; }
};

}  // namespace orbit
