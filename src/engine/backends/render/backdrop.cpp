// The kept backdrop picture; see backdrop.h.
#include "backends/render/backdrop.h"

#include <cmath>

namespace orbit::render {

namespace {

constexpr float kSamePosition = 1.0f / 64;  // output pixels
constexpr double kSameTurn = 1e-3;          // degrees

bool near(float a, float b) {
  return std::fabs(a - b) <= kSamePosition;
}

bool same_color(SDL_Color a, SDL_Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

bool same_picture(const SpriteCopy& a, const SpriteCopy& b) {
  // Turns are compared around the circle: 359.9995 and 0 degrees differ by a remainder of -0.0005,
  // so they match.
  return a.texture == b.texture && a.src_x == b.src_x && a.src_y == b.src_y && a.src_w == b.src_w &&
         a.src_h == b.src_h && a.flip == b.flip && same_color(a.look, b.look) &&
         near(a.dst.x, b.dst.x) && near(a.dst.y, b.dst.y) && near(a.dst.w, b.dst.w) &&
         near(a.dst.h, b.dst.h) && std::fabs(std::remainder(a.angle - b.angle, 360.0)) <= kSameTurn;
}

bool same_picture(const Layer& a, const Layer& b) {
  // Checked first so that the index below stays inside both lists. Copies are compared in order,
  // so the same tiles listed differently count as a change.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same_picture(a[i], b[i])) return false;
  return true;
}

Backdrop::Backdrop(SDL_Renderer* renderer) : renderer_(renderer) {}

Backdrop::~Backdrop() {
  drop();
}

void Backdrop::drop() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  held_ = false;
  shown_.clear();
  last_.clear();
}

// Counts from the bottom and stops at the first difference: if the middle one of three layers
// moved, the result is 1 even though the top one matches. After drop() there is nothing to compare
// with, so it is 0.
size_t Backdrop::settle(const std::vector<Layer>& layers) {
  size_t n = 0;
  while (n < layers.size() && n < last_.size() && same_picture(layers[n], last_[n])) ++n;
  last_ = layers;
  return n;
}

// Compares with what was drawn, not with the last frame, so slow drift cannot add up unseen. At
// 0.01 pixels a frame settle() sees no change, yet after two frames the 0.02 exceeds 1/64 (about
// 0.0156) and this returns false. `n` must not exceed the number of layers.
bool Backdrop::holds(SDL_Color background, int width, int height, const std::vector<Layer>& layers,
                     size_t n) const {
  if (!held_ || width != width_ || height != height_ || !same_color(background, background_) ||
      n != shown_.size())
    return false;
  for (size_t i = 0; i < n; ++i)
    if (!same_picture(layers[i], shown_[i])) return false;
  return true;
}

SDL_Texture* Backdrop::begin(int width, int height, int access, Uint32 format) {
  // Cleared before anything can fail, so holds() stays false until keep() confirms a finished
  // picture.
  held_ = false;
  if (texture_ &&
      (width != width_ || height != height_ || access != access_ || format != format_)) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (!texture_) {
    texture_ = SDL_CreateTexture(renderer_, format, access, width, height);
    if (!texture_) return nullptr;
    // Copied one to one and whole over what is below it.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    width_ = width;
    height_ = height;
    access_ = access;
    format_ = format;
  }
  return texture_;
}

// Call after drawing into the texture begin() returned; the size was already recorded there.
void Backdrop::keep(SDL_Color background, const std::vector<Layer>& layers, size_t n) {
  held_ = true;
  background_ = background;
  shown_.assign(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace orbit::render
