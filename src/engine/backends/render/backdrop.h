// The bottom of the world picture kept between frames: the camera's
// background and the backdrop layers over it (sprites at least as large as
// the game area, drawn first), drawn once into a texture of the game area's
// size and then copied whole, one screen of pixels, while they stay put.
//
// What the texture shows is keyed on everything that decides its pixels:
// the area's size, the background colour and, for each layer, its texture,
// where each copy lands, its turn, flip, tint and alpha. A layer joins the
// texture only once it drew the same two frames running, so a layer that
// moves every frame (a slowly turning star field) is drawn directly and
// never makes the texture be drawn again each frame; any change to a layer
// in the texture shows in the very frame it happens (that layer and those
// above it are drawn directly until they settle again).
//
// Positions count as the same within 1/64 of a pixel and turns within a
// thousandth of a degree: the camera following a body that carries the
// backdrop moves it by float rounding alone, far below what a pixel shows.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace orbit {
struct Image;
}

namespace orbit::render {

// One copy of a sprite as the world pass draws it, in output pixels.
struct SpriteCopy {
  SDL_Texture* texture = nullptr;
  const Image* image = nullptr;  // the frame's pixels
  // Where the frame lies in the texture (an atlas page holds many).
  int src_x = 0, src_y = 0;
  int src_w = 0, src_h = 0;
  SDL_FRect dst{0, 0, 0, 0};
  double angle = 0;                    // degrees clockwise, as SDL takes it
  int flip = 0;                        // SDL_RendererFlip bits
  SDL_Color look{255, 255, 255, 255};  // colour and alpha modulation
  bool opaque = false;                 // full alpha everywhere it is drawn
};

// A sprite's copies in one frame: one, or one per visible tile.
using Layer = std::vector<SpriteCopy>;

bool same_picture(const SpriteCopy& a, const SpriteCopy& b);
bool same_picture(const Layer& a, const Layer& b);

class Backdrop {
 public:
  // `renderer` must outlive this.
  explicit Backdrop(SDL_Renderer* renderer);
  ~Backdrop();
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

  // This frame's backdrop layers, bottom first: remembers them and returns
  // how many of the leading ones look as they did last frame, which are the
  // ones the texture may hold.
  size_t settle(const std::vector<Layer>& layers);

  // Whether the texture holds `background` and the first `n` of `layers`
  // at width x height.
  bool holds(SDL_Color background, int width, int height, const std::vector<Layer>& layers,
             size_t n) const;

  // The texture to draw a new picture into (made at width x height with
  // that SDL_TextureAccess and pixel format, or kept), forgetting what it
  // held; nullptr when the renderer cannot make it. keep() records what was
  // drawn.
  SDL_Texture* begin(int width, int height, int access, Uint32 format = SDL_PIXELFORMAT_ARGB8888);
  void keep(SDL_Color background, const std::vector<Layer>& layers, size_t n);

  SDL_Texture* texture() const { return texture_; }
  // The texture's pixels are gone (the renderer lost its targets): the next
  // frame draws it again.
  void forget() { held_ = false; }
  // Destroys the texture and forgets every layer seen (the renderer lost
  // its textures, and new ones may come at the addresses of the old).
  void drop();

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0, access_ = 0;
  Uint32 format_ = 0;
  bool held_ = false;
  SDL_Color background_{0, 0, 0, 0};
  std::vector<Layer> shown_;  // what the texture holds, bottom first
  std::vector<Layer> last_;   // the backdrop layers of the last frame
};

}  // namespace orbit::render
