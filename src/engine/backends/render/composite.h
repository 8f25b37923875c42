// Backdrop layers drawn straight into 32-bit pixels, for SDL's software
// renderer.
//
// That renderer turns a sprite by turning the whole image into a scratch
// surface and then scaling and blending the scratch: two and a half screens
// of pixel traffic for one turned backdrop layer, every frame it turns.
// Here each output pixel takes one bilinear sample from each layer, turned,
// scaled and flipped by one affine map, and is written once for all of them:
// the backdrop costs one screen however many layers it has. Straight alpha
// blending as SDL_BLENDMODE_BLEND does it, with colour and alpha modulation.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "backends/render/backdrop.h"
#include "engine/math.h"

namespace orbit::render {

// 32-bit pixels with 8-bit colour channels in whole bytes, as SDL surfaces
// and locked textures of the common formats hold them.
struct Pixels {
  uint8_t* rows = nullptr;
  int pitch = 0;  // bytes from one row to the next
  int width = 0, height = 0;
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  uint32_t alpha_bits = 0xFF000000u;  // set in every pixel written: the result is opaque

  uint32_t* row(int y) const {
    return reinterpret_cast<uint32_t*>(rows + static_cast<ptrdiff_t>(y) * pitch);
  }
};

// The pixels of a surface of `format`; nothing for a format other than 32
// bits with 8-bit red, green and blue in whole bytes.
std::optional<Pixels> pixels_in(void* data, int pitch, int width, int height, Uint32 format);

// Whether composite() can draw the copy: it knows its source pixels and
// the sizes fit its fixed-point arithmetic.
bool can_composite(const SpriteCopy& copy);

struct Coverage;

// What composite() works out once for a source image (which parts of it
// are clear) and keeps for the frames after. It holds on to the images'
// addresses: its owner forgets it whenever images may go.
class SourceNotes {
 public:
  SourceNotes();
  ~SourceNotes();
  SourceNotes(const SourceNotes&) = delete;
  SourceNotes& operator=(const SourceNotes&) = delete;
  const Coverage& coverage(const Image& image);
  void forget();

 private:
  std::vector<std::pair<const Image*, std::unique_ptr<Coverage>>> coverages_;
};

// Composites the rows of `clip` (in the pixels' own coordinates): each row
// starts from `base` (a picture in `out`'s layout whose top left corner
// lies at the clip's) or, without one, from `background`; the layers'
// copies are blended over it in order, and the row is written once.
// `origin` is where the pixels' top left corner lies in the output
// coordinates the copies' rectangles are given in. `notes` keeps what is
// learnt about the sources for later calls; without, it is learnt again.
void composite(const Pixels& out, const SDL_Rect& clip, Vec2 origin, SDL_Color background,
               const Pixels* base, std::span<const Layer> layers, SourceNotes* notes = nullptr);

}  // namespace orbit::render
