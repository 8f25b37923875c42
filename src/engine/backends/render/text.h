// Text for the renderer: DejaVu Sans through SDL2_ttf, one font per pixel
// size and weight, and one texture per line of text.
//
// Lines are rendered white and coloured at draw time (texture colour and
// alpha modulation), so a label that only changes colour or fades costs no
// new texture. Textures are kept per text, pixel size and weight, and those
// unused for a while are dropped, so a score that changes every frame does
// not grow the cache without bound; the widths the word wrap measures are
// kept the same way. A missing font file costs one log line; text then
// simply is not drawn.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace orbit {
class Log;
}

namespace orbit::render {

class TextRenderer {
 public:
  // `regular_font` is a TTF file; the bold face is looked for beside it
  // (DejaVuSans-Bold.ttf), else the regular one is emboldened. `log`, when
  // given, must outlive the renderer.
  TextRenderer(SDL_Renderer* renderer, std::string regular_font, Log* log);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  struct Line {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  // The line rendered white at `pixels` (the font's em size); nullptr for an
  // empty text or when no font can be had.
  const Line* line(const std::string& text, int pixels, bool bold);
  // Width in pixels of the text on one line.
  int measure(const std::string& text, int pixels, bool bold);
  // Distance from one line to the next.
  int line_skip(int pixels, bool bold);
  // The text broken at spaces (and at '\n') into lines no wider than
  // max_width where the words allow.
  std::vector<std::string> wrap(const std::string& text, int pixels, bool bold, float max_width);

  // Drops textures not used for a while; call once a drawn frame.
  void end_frame();
  // Destroys every cached line's texture: lines are drawn again when next asked for.
  void forget_lines();

 private:
  TTF_Font* font(int pixels, bool bold);

  struct CachedLine {
    Line line;
    uint64_t used = 0;
  };
  using Key = std::tuple<std::string, int, bool>;
  // Looked up without copying the text: every label is looked up every frame.
  using KeyView = std::tuple<std::string_view, int, bool>;
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return KeyView(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
             KeyView(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    }
  };

  SDL_Renderer* renderer_;
  std::string regular_path_;
  std::string bold_path_;  // empty: embolden the regular face
  Log* log_;
  bool ttf_ready_ = false;
  bool reported_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<Key, CachedLine, KeyLess> lines_;
  // Widths measured, kept like the lines: the layout measures every label
  // every frame to wrap it, and shaping the text again each time was a
  // good part of a frame in the browser.
  struct Width {
    int width = 0;
    uint64_t used = 0;
  };
  std::map<Key, Width, KeyLess> widths_;
  uint64_t frame_ = 0;
};

}  // namespace orbit::render
