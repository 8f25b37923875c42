// Shelf packing of sprite frames into atlas pages; see sprite_atlas.h.
#include "backends/render/sprite_atlas.h"

#include <algorithm>

namespace orbit::render {

namespace {

// Each frame is framed by a copy of its edge pixels this wide.
constexpr int kBorder = 1;

// The image with its border: its edge rows and columns repeated outwards.
std::vector<uint32_t> bordered(const std::vector<uint32_t>& argb, int w, int h) {
  const int bw = w + 2 * kBorder, bh = h + 2 * kBorder;
  std::vector<uint32_t> out(static_cast<size_t>(bw) * bh);
  for (int y = 0; y < bh; ++y) {
    const int sy = std::clamp(y - kBorder, 0, h - 1);
    for (int x = 0; x < bw; ++x) {
      const int sx = std::clamp(x - kBorder, 0, w - 1);
      out[static_cast<size_t>(y) * bw + x] = argb[static_cast<size_t>(sy) * w + sx];
    }
  }
  return out;
}

}  // namespace

int atlas_side(SDL_Renderer* renderer) {
  constexpr int kSide = 2048;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return kSide;
  int side = kSide;
  if (info.max_texture_width > 0) side = std::min(side, info.max_texture_width);
  if (info.max_texture_height > 0) side = std::min(side, info.max_texture_height);
  return side;
}

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer, int side) : renderer_(renderer), side_(side) {}

SpriteAtlas::~SpriteAtlas() {
  clear();
}

void SpriteAtlas::clear() {
  for (Page& page : pages_) SDL_DestroyTexture(page.texture);
  pages_.clear();
}

bool SpriteAtlas::holds(const SDL_Texture* texture) const {
  return std::any_of(pages_.begin(), pages_.end(),
                     [&](const Page& page) { return page.texture == texture; });
}

bool SpriteAtlas::reserve(Page& page, int w, int h, SDL_Point& at) const {
  if (page.x + w <= side_ && h <= page.shelf_h) {
    at = {page.x, page.shelf_y};
    page.x += w;
    return true;
  }
  // A new shelf under the open one, as tall as this frame.
  const int top = page.shelf_y + page.shelf_h;
  if (top + h > side_) return false;
  page.shelf_y = top;
  page.shelf_h = h;
  at = {0, top};
  page.x = w;
  return true;
}

std::optional<SpriteAtlas::Place> SpriteAtlas::add(const std::vector<uint32_t>& argb, int width,
                                                   int height) {
  const int w = width + 2 * kBorder, h = height + 2 * kBorder;
  // A frame over half a page would leave most of the page's room unused.
  if (width <= 0 || height <= 0 || w > side_ / 2 || h > side_ / 2) return std::nullopt;
  SDL_Point at{0, 0};
  Page* page = nullptr;
  for (Page& p : pages_)
    if (reserve(p, w, h, at)) {
      page = &p;
      break;
    }
  if (!page) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, side_, side_);
    if (!t) return std::nullopt;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    pages_.push_back({t, 0, 0, 0});
    page = &pages_.back();
    reserve(*page, w, h, at);
  }
  const SDL_Rect padded{at.x, at.y, w, h};
  const std::vector<uint32_t> pixels = bordered(argb, width, height);
  if (SDL_UpdateTexture(page->texture, &padded, pixels.data(), w * 4) != 0) return std::nullopt;
  return Place{page->texture, {at.x + kBorder, at.y + kBorder, width, height}};
}

}  // namespace orbit::render
