// Sprite upload; see sprite_textures.h.
#include "backends/render/sprite_textures.h"

#include <cstring>

#include "backends/render/sprite_atlas.h"
#include "engine/log.h"

namespace orbit::render {

// Atlas pages are used with every renderer except the one SDL names "software"; if the query
// fails, frames get textures of their own.
SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const SpriteSource& library, Log* log)
    : renderer_(renderer), library_(library), log_(log) {
  SDL_RendererInfo info;
  use_atlas(SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "software") != 0);
}

SpriteTextures::~SpriteTextures() {
  forget_all();
}

// Frames on a page share its texture, which the atlas destroys, so only textures outside it are
// destroyed here. Names in missing_ stay, so they are not looked up or logged again.
void SpriteTextures::forget_all() {
  for (auto& [name, entry] : entries_)
    for (SDL_Texture* t : entry.frames)
      if (!atlas_ || !atlas_->holds(t)) SDL_DestroyTexture(t);
  entries_.clear();
  if (atlas_) atlas_->clear();
}

void SpriteTextures::use_atlas(bool atlas) {
  // Cached entries point at textures of the old mode, so a switch drops them, while atlas_ can
  // still tell which are its pages.
  if (atlas == (atlas_ != nullptr)) return;
  forget_all();
  atlas_ = atlas ? std::make_unique<SpriteAtlas>(renderer_, atlas_side(renderer_)) : nullptr;
}

namespace {

// The second modulo brings negative indices into range: with 4 frames, -1 gives 3 and 5 gives 1.
// The count must not be zero.
size_t wrapped(int index, size_t count) {
  const int n = static_cast<int>(count);
  return static_cast<size_t>(((index % n) + n) % n);
}

}  // namespace

SDL_Texture* SpriteTextures::Entry::frame(int index) const {
  if (frames.empty()) return nullptr;
  return frames[wrapped(index, frames.size())];
}

SDL_Rect SpriteTextures::Entry::source(int index) const {
  if (sources.empty()) return {0, 0, 0, 0};
  return sources[wrapped(index, sources.size())];
}

// Needs no empty check, since find() makes no entry for a sprite without frames.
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
    // One pixel with alpha below 255 in any frame makes the whole entry not opaque.
    for (uint32_t px : image.rgba) entry.opaque = entry.opaque && (px >> 24) == 0xFF;
    // ARGB8888 is the software renderer's native layout: blits from it take
    // SDL's fast paths, where the library's RGBA order would not.
    std::vector<uint32_t> argb(image.rgba.size());
    SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(),
                      image.width * 4, SDL_PIXELFORMAT_ARGB8888, argb.data(), image.width * 4);
    SDL_Texture* t = nullptr;
    SDL_Rect source{0, 0, image.width, image.height};
    if (atlas_) {
      if (const auto place = atlas_->add(argb, image.width, image.height)) {
        t = place->texture;
        source = place->source;
      }
    }
    // Also reached when the atlas declines a frame: with 2048-pixel pages, one wider or taller
    // than 1022, as the border adds 2.
    if (!t) {
      t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                            image.width, image.height);
      if (t) {
        SDL_UpdateTexture(t, nullptr, argb.data(), image.width * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      } else if (log_) {
        log_->write("draw: cannot make a texture for '" + std::string(name) +
                    "': " + SDL_GetError());
      }
    }
    // A failed texture is stored as null too, keeping frames and sources in step with the sprite's
    // own frames.
    entry.frames.push_back(t);
    entry.sources.push_back(source);
  }
  return &entries_.emplace(std::string(name), std::move(entry)).first->second;
}

}  // namespace orbit::render
