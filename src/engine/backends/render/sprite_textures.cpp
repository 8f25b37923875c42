// Sprite upload; see sprite_textures.h.
#include "backends/render/sprite_textures.h"

#include "engine/log.h"

namespace orbit::render {

// Turns library sprites into SDL textures when first asked for and keeps them by name. find()
// looks among the uploaded entries, then among the names already found missing, and only then asks
// the library. The textures are owned here, while an entry's sprite points at pixels the library
// keeps. forget_all() leaves the missing names in place.
SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const SpriteSource& library, Log* log)
    : renderer_(renderer), library_(library), log_(log) {}

SpriteTextures::~SpriteTextures() {
  // SDL frees a renderer's textures along with it, so this must run while the renderer still
  // exists.
  forget_all();
}

void SpriteTextures::forget_all() {
  for (auto& [name, entry] : entries_)
    for (SDL_Texture* t : entry.frames) SDL_DestroyTexture(t);
  entries_.clear();
}

namespace {

// The second modulo brings negative indices into range: with 4 frames, -1 gives 3 and 5 gives 1.
// count must not be zero.
size_t wrapped(int index, size_t count) {
  const int n = static_cast<int>(count);
  return static_cast<size_t>(((index % n) + n) % n);
}

}  // namespace

SDL_Texture* SpriteTextures::Entry::frame(int index) const {
  if (frames.empty()) return nullptr;
  return frames[wrapped(index, frames.size())];
}

const Image& SpriteTextures::Entry::image(int index) const {
  return sprite->frames[wrapped(index, sprite->frames.size())];
}

const SpriteTextures::Entry* SpriteTextures::find(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto it = entries_.find(name); it != entries_.end()) return &it->second;
  if (missing_.count(name)) return nullptr;
  const Sprite* sprite = library_.find(name);
  if (!sprite || sprite->frames.empty()) {
    missing_.emplace(name);
    if (log_) log_->write("draw: no sprite named '" + std::string(name) + "'");
    return nullptr;
  }
  Entry entry;
  entry.sprite = sprite;
  for (const Image& image : sprite->frames) {
    // Alpha is the top byte of a pixel; one translucent pixel in one frame clears the flag for the
    // whole sprite.
    for (uint32_t px : image.rgba) entry.opaque = entry.opaque && (px >> 24) == 0xFF;
    // ARGB8888 is the software renderer's native layout: blits from it take
    // SDL's fast paths, where the library's RGBA order would not.
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (t) {
      std::vector<uint32_t> argb(image.rgba.size());
      SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(),
                        image.width * 4, SDL_PIXELFORMAT_ARGB8888, argb.data(), image.width * 4);
      SDL_UpdateTexture(t, nullptr, argb.data(), image.width * 4);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    } else if (log_) {
      log_->write("draw: cannot make a texture for '" + std::string(name) + "': " + SDL_GetError());
    }
    // A failed texture is stored as nullptr too, so frame indices keep matching sprite->frames.
    entry.frames.push_back(t);
  }
  return &entries_.emplace(std::string(name), std::move(entry)).first->second;
}

}  // namespace orbit::render
