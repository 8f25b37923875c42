// The generated sprites as textures of one SDL renderer, uploaded on first
// use (so a scene pays only for what it shows) and kept for the renderer's
// life. A name no recipe knows costs one log line and then draws nothing.
//
// On a GPU renderer the frames share a few large atlas pages (sprite_atlas.h),
// so that sprites drawn one after another use one texture and SDL sends them
// as one draw call; each frame then is a rectangle of its page. The software
// renderer keeps a texture per frame: there a copy costs its pixels, not its
// call, and its fast paths want whole textures.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/art/sprite.h"

namespace orbit {
class Log;
}

namespace orbit::render {

class SpriteAtlas;

class SpriteTextures {
 public:
  // `library` and `log` (when given) must outlive this.
  SpriteTextures(SDL_Renderer* renderer, const SpriteSource& library, Log* log);
  ~SpriteTextures();
  SpriteTextures(const SpriteTextures&) = delete;
  SpriteTextures& operator=(const SpriteTextures&) = delete;

  struct Entry {
    const Sprite* sprite = nullptr;
    std::vector<SDL_Texture*> frames;
    std::vector<SDL_Rect> sources;  // where each frame lies in its texture
    bool opaque = true;             // every pixel of every frame has full alpha
    // The frame's texture; frames past the end wrap round.
    SDL_Texture* frame(int index) const;
    // The frame's rectangle in that texture.
    SDL_Rect source(int index) const;
    // That frame's pixels, as the library made them.
    const Image& image(int index) const;
  };
  // nullptr for an unknown name (logged once per name) or the empty name.
  const Entry* find(std::string_view name);
  // Whether the library has a sprite of that name (without uploading it).
  bool exists(std::string_view name) const { return library_.knows(name); }
  // Destroys every uploaded texture: the next find() uploads again.
  void forget_all();
  // Whether frames go into atlas pages (the default on a GPU renderer, and
  // only for one: the software renderer's own paths want a texture per
  // frame); switching forgets what was uploaded.
  void use_atlas(bool atlas);
  bool atlas() const { return atlas_ != nullptr; }

 private:
  SDL_Renderer* renderer_;
  const SpriteSource& library_;
  Log* log_;
  std::unique_ptr<SpriteAtlas> atlas_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::set<std::string, std::less<>> missing_;
};

}  // namespace orbit::render
