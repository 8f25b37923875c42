// Fonts, line textures and word wrap; see text.h.
#include "backends/render/text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "engine/log.h"

namespace orbit::render {

namespace {

// Turns strings into white line textures and splits text into lines that fit a width. Drawing and
// measuring both go through font(), which opens each size and weight once and remembers failures
// too; wrap() is built on measure(). Textures and widths sit in two caches whose entries are
// stamped with the current frame number when used. end_frame() advances that number and drops
// stale entries, so the ageing only works if it runs once per drawn frame.
constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 512;
// Lines unused for this many drawn frames are dropped once the cache is big.
constexpr uint64_t kKeepFrames = 120;
// Soft, because entries used recently stay even when a cache holds more than this.
constexpr size_t kCacheSoftLimit = 256;

}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, std::string regular_font, Log* log)
    : renderer_(renderer), regular_path_(std::move(regular_font)), log_(log) {
  // TTF_Init counts its callers, so every renderer may init and quit.
  ttf_ready_ = TTF_Init() == 0;
  if (!ttf_ready_ && log_)
    log_->write(std::string("text: SDL_ttf did not start: ") + TTF_GetError());
  // With an error code, exists() answers false on a failed lookup instead of throwing, and the
  // regular face is emboldened.
  std::error_code ec;
  const auto bold = std::filesystem::path(regular_path_).parent_path() / "DejaVuSans-Bold.ttf";
  if (std::filesystem::exists(bold, ec)) bold_path_ = bold.string();
}

TextRenderer::~TextRenderer() {
  // The textures belong to renderer_, so this object has to go before the SDL renderer does. Fonts
  // are closed before TTF_Quit(), which ends the library they depend on.
  forget_lines();
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttf_ready_) TTF_Quit();
}

TTF_Font* TextRenderer::font(int pixels, bool bold) {
  if (!ttf_ready_) return nullptr;
  // Clamped before the key is made, so sizes 600 and 512 share one font.
  pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
  auto key = std::make_pair(pixels, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const bool own_bold = bold && !bold_path_.empty();
  TTF_Font* f = TTF_OpenFont(own_bold ? bold_path_.c_str() : regular_path_.c_str(), pixels);
  if (!f) {
    if (!reported_ && log_)
      log_->write("text: cannot open font " + regular_path_ + ": " + TTF_GetError() +
                  "; text is not drawn");
    reported_ = true;
  } else {
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    if (bold && !own_bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  }
  // A failed open is stored as null, so the file is not tried again on every call for that size
  // and weight.
  fonts_[key] = f;
  return f;
}

const TextRenderer::Line* TextRenderer::line(const std::string& text, int pixels, bool bold) {
  if (text.empty()) return nullptr;
  auto it = lines_.find(KeyView{text, pixels, bold});
  if (it != lines_.end()) {
    it->second.used = frame_;
    return it->second.line.texture ? &it->second.line : nullptr;
  }
  CachedLine cached;
  cached.used = frame_;
  if (TTF_Font* f = font(pixels, bold)) {
    if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
      cached.line.texture = SDL_CreateTextureFromSurface(renderer_, s);
      cached.line.width = s->w;
      cached.line.height = s->h;
      SDL_FreeSurface(s);
      if (cached.line.texture) {
        SDL_SetTextureBlendMode(cached.line.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(cached.line.texture, SDL_ScaleModeLinear);
      }
    }
  }
  // A line that could not be rendered is cached without a texture and is not retried while it
  // stays. The returned pointer survives later insertions, since map nodes do not move, but not
  // forget_lines() or the entry's removal in end_frame().
  auto [at, added] = lines_.emplace(Key{text, pixels, bold}, cached);
  return at->second.line.texture ? &at->second.line : nullptr;
}

int TextRenderer::measure(const std::string& text, int pixels, bool bold) {
  if (text.empty()) return 0;
  if (auto it = widths_.find(KeyView{text, pixels, bold}); it != widths_.end()) {
    it->second.used = frame_;
    return it->second.width;
  }
  TTF_Font* f = font(pixels, bold);
  int w = 0, h = 0;
  // A failure counts as width 0 and is not cached, so the next call tries again.
  if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
  widths_.emplace(Key{text, pixels, bold}, Width{w, frame_});
  return w;
}

int TextRenderer::line_skip(int pixels, bool bold) {
  TTF_Font* f = font(pixels, bold);
  return f ? TTF_FontLineSkip(f) : pixels;
}

std::vector<std::string> TextRenderer::wrap(const std::string& text, int pixels, bool bold,
                                            float max_width) {
  std::vector<std::string> out;
  // Most labels are one line that fits.
  if (text.find('\n') == std::string::npos && measure(text, pixels, bold) <= max_width) {
    out.push_back(text);
    return out;
  }
  size_t start = 0;
  // The <= lets a trailing '\n' yield an empty last line: "a\n" gives "a", then start is 2, equal
  // to the size, and "" follows.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string paragraph = text.substr(start, end - start);
    if (measure(paragraph, pixels, bold) <= max_width) {
      out.push_back(paragraph);
    } else {
      // Greedy: as many words as fit; a single word wider than the line
      // stays whole rather than being cut mid-word.
      std::string current;
      size_t i = 0;
      while (i < paragraph.size()) {
        size_t space = paragraph.find(' ', i);
        if (space == std::string::npos) space = paragraph.size();
        const std::string word = paragraph.substr(i, space - i);
        const std::string candidate = current.empty() ? word : current + " " + word;
        // If "one two" fits but "one two three" does not, "one two" is pushed and "three" starts
        // the next line. The empty check stops an overwide first word from pushing a blank line
        // ahead of itself.
        if (!current.empty() && measure(candidate, pixels, bold) > max_width) {
          out.push_back(current);
          current = word;
        } else {
          current = candidate;
        }
        i = space + 1;
      }
      out.push_back(current);
    }
    start = end + 1;
  }
  return out;
}

// Widths and fonts are kept, as neither depends on the renderer's textures.
void TextRenderer::forget_lines() {
  for (auto& [key, cached] : lines_) SDL_DestroyTexture(cached.line.texture);
  lines_.clear();
}

void TextRenderer::end_frame() {
  ++frame_;
  if (widths_.size() > kCacheSoftLimit)
    std::erase_if(widths_,
                  [&](const auto& kept) { return frame_ - kept.second.used > kKeepFrames; });
  if (lines_.size() <= kCacheSoftLimit) return;
  for (auto it = lines_.begin(); it != lines_.end();) {
    // An entry last used in frame 10 stays at frame 130 (difference 120) and goes at 131.
    if (frame_ - it->second.used > kKeepFrames) {
      SDL_DestroyTexture(it->second.line.texture);
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace orbit::render
