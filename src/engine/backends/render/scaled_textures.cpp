// Kept scaled sprites; see scaled_textures.h.
#include "backends/render/scaled_textures.h"

#include <iterator>

namespace orbit::render {

namespace {

// A kept texture not drawn for this many frames is let go.
constexpr uint64_t kIdleFrames = 30;
// At most this many pixels are kept, the least recently drawn let go
// first: a few screens' worth of interface.
constexpr int64_t kMaxPixels = 8 << 20;

}  // namespace

ScaledTextures::ScaledTextures(SDL_Renderer* renderer) : renderer_(renderer) {}

ScaledTextures::~ScaledTextures() {
  forget_all();
}

void ScaledTextures::forget_all() {
  for (auto& [key, kept] : kept_) SDL_DestroyTexture(kept.texture);
  kept_.clear();
  seen_.clear();
  kept_pixels_ = 0;
}

bool ScaledTextures::copy(SDL_Texture* texture, const SDL_Rect& part, const SDL_Rect& dst,
                          const SDL_Rect* clip) {
  if (dst.w <= 0 || dst.h <= 0 || (dst.w == part.w && dst.h == part.h) ||
      static_cast<int64_t>(dst.w) * dst.h > kMaxPixels / 4)
    return false;
  const Key key{texture, part.x, part.y, part.w, part.h, dst.w, dst.h};
  auto it = kept_.find(key);
  if (it == kept_.end()) {
    // Kept from the second frame running that draws it at this size.
    auto [seen, first] = seen_.try_emplace(key, frame_);
    if (first || seen->second + 1 < frame_) {
      seen->second = frame_;
      return false;
    }
    seen_.erase(seen);
    SDL_Texture* scaled = make(texture, part, dst.w, dst.h, clip);
    if (!scaled) return false;
    it = kept_.emplace(key, Kept{scaled, static_cast<int64_t>(dst.w) * dst.h, frame_}).first;
    kept_pixels_ += it->second.pixels;
  }
  it->second.drawn = frame_;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_SetTextureColorMod(it->second.texture, r, g, b);
  SDL_SetTextureAlphaMod(it->second.texture, a);
  SDL_RenderCopy(renderer_, it->second.texture, nullptr, &dst);
  return true;
}

SDL_Texture* ScaledTextures::make(SDL_Texture* texture, const SDL_Rect& part, int w, int h,
                                  const SDL_Rect* clip) {
  SDL_Texture* scaled =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!scaled) return nullptr;
  SDL_SetTextureBlendMode(scaled, SDL_BLENDMODE_BLEND);
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(texture, &mode);
  // Copied, not blended, and unmodulated: the texture keeps the sprite's
  // own straight alpha, scaled as SDL scales a sprite before blending it.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  const bool drawn = SDL_SetRenderTarget(renderer_, scaled) == 0 &&
                     SDL_RenderCopy(renderer_, texture, &part, nullptr) == 0;
  SDL_SetTextureBlendMode(texture, mode);
  SDL_SetTextureColorMod(texture, r, g, b);
  SDL_SetTextureAlphaMod(texture, a);
  SDL_SetRenderTarget(renderer_, target);
  SDL_RenderSetClipRect(renderer_, clip);
  if (!drawn) {
    SDL_DestroyTexture(scaled);
    return nullptr;
  }
  return scaled;
}

void ScaledTextures::drop(std::map<Key, Kept>::iterator it) {
  kept_pixels_ -= it->second.pixels;
  SDL_DestroyTexture(it->second.texture);
  kept_.erase(it);
}

void ScaledTextures::end_frame() {
  // Let go of the idle first, then of the least recently drawn while over
  // the budget.
  for (auto it = kept_.begin(); it != kept_.end();) {
    const auto next = std::next(it);
    if (it->second.drawn + kIdleFrames < frame_) drop(it);
    it = next;
  }
  while (kept_pixels_ > kMaxPixels && !kept_.empty()) {
    auto oldest = kept_.begin();
    for (auto it = std::next(kept_.begin()); it != kept_.end(); ++it)
      if (it->second.drawn < oldest->second.drawn) oldest = it;
    drop(oldest);
  }
  for (auto it = seen_.begin(); it != seen_.end();)
    it = it->second + 1 < frame_ ? seen_.erase(it) : std::next(it);
  ++frame_;
}

}  // namespace orbit::render
