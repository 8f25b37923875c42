// Atlas pages for sprite frames on a GPU renderer.
//
// SDL joins copies from one texture that follow each other into one draw
// call; a texture per sprite makes every sprite its own call, and in a
// browser each call is a dozen trips from the wasm into WebGL. Frames are
// packed into a few square pages instead, on shelves, as they are first
// used. Each frame gets a one-pixel border of its own edge pixels, so that
// linear filtering at its edges reads what a texture of its own clamps to:
// the pictures are the same as with a texture per frame. Frames too large
// for a page keep a texture of their own.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "engine/art/image.h"

namespace orbit::render {

class SpriteAtlas {
 public:
  // `renderer` must outlive this. Pages are `side` pixels square (at most
  // what the renderer can make).
  SpriteAtlas(SDL_Renderer* renderer, int side);
  ~SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  struct Place {
    SDL_Texture* texture = nullptr;
    SDL_Rect source{0, 0, 0, 0};
  };
  // The image, in ARGB8888 rows of its width, put on a page; nothing when
  // it does not fit one or the page cannot be made or written.
  std::optional<Place> add(const std::vector<uint32_t>& argb, int width, int height);
  int pages() const { return static_cast<int>(pages_.size()); }
  // Whether the texture is one of the pages.
  bool holds(const SDL_Texture* texture) const;
  // Destroys the pages.
  void clear();

 private:
  struct Page {
    SDL_Texture* texture = nullptr;
    int shelf_y = 0, shelf_h = 0, x = 0;  // the open shelf
  };
  bool reserve(Page& page, int w, int h, SDL_Point& at) const;

  SDL_Renderer* renderer_;
  int side_;
  std::vector<Page> pages_;
};

// The side of the pages for a renderer: up to 2048, what every GLES2 phone
// can make.
int atlas_side(SDL_Renderer* renderer);

}  // namespace orbit::render
