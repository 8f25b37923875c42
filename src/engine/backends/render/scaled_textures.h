// Sprites kept scaled to the size they are drawn at, for SDL's software
// renderer.
//
// That renderer draws a scaled, blended sprite by scaling it into a fresh
// scratch surface and blending the scratch: the scaling costs as much as
// the blend, every frame, for an interface that never changes size (at any
// screen size but the art's own, every panel, button and logo is scaled).
// A part of a texture drawn at the same size two frames running is scaled
// once, by the same scaling SDL does, into a texture of its own, which is
// then blended unscaled: the same pixels for half the work. Sizes that
// change every frame (a pulsing button) are never kept; what is not drawn
// for a while is let go.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <tuple>

namespace orbit::render {

class ScaledTextures {
 public:
  // `renderer` must outlive this.
  explicit ScaledTextures(SDL_Renderer* renderer);
  ~ScaledTextures();
  ScaledTextures(const ScaledTextures&) = delete;
  ScaledTextures& operator=(const ScaledTextures&) = delete;

  // Copies `part` of `texture` (with its colour and alpha modulation) to
  // `dst` from a kept scaled texture; false where it is not kept (yet) and
  // the caller draws it as usual. `clip` is the renderer's clip, set again
  // after a scaled texture is made.
  bool copy(SDL_Texture* texture, const SDL_Rect& part, const SDL_Rect& dst, const SDL_Rect* clip);
  // Call once per frame: lets go of what the last frames did not draw.
  void end_frame();
  // Lets go of everything (the renderer lost its targets or textures).
  void forget_all();

  // How many scaled textures are kept.
  size_t kept() const { return kept_.size(); }

 private:
  using Key = std::tuple<SDL_Texture*, int, int, int, int, int, int>;
  struct Kept {
    SDL_Texture* texture = nullptr;
    int64_t pixels = 0;
    uint64_t drawn = 0;  // the last frame that drew it
  };
  void drop(std::map<Key, Kept>::iterator it);
  SDL_Texture* make(SDL_Texture* texture, const SDL_Rect& part, int w, int h, const SDL_Rect* clip);

  SDL_Renderer* renderer_;
  uint64_t frame_ = 1;
  std::map<Key, Kept> kept_;
  // Sizes drawn once, with the frame they were drawn in.
  std::map<Key, uint64_t> seen_;
  int64_t kept_pixels_ = 0;
};

}  // namespace orbit::render
