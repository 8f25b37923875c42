// Text lines and word wrap: lines break at spaces and at '\n' to fit a
// width, and the widths the wrap measures (kept between frames) are the
// widths the drawn lines come out at, however often a text is asked for.
#include "backends/render/text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/render_support.h"

namespace orbit::testing {
namespace {

constexpr int kPx = 40;

struct Text {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface{
      SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{
      SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer};
  render::TextRenderer text{renderer.get(), build_font(), nullptr};
};

TEST(TextWrap, BreaksAtSpacesAndNewlinesToFitTheWidth) {
  Text t;
  const float one = static_cast<float>(t.text.measure("alpha beta", kPx, false));
  const float two = static_cast<float>(t.text.measure("alpha beta gamma", kPx, false));
  ASSERT_GT(one, 0);
  const struct {
    const char* text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"alpha beta gamma", two, {"alpha beta gamma"}},
      {"alpha beta gamma", two - 1, {"alpha beta", "gamma"}},
      {"alpha beta gamma", one - 1, {"alpha", "beta", "gamma"}},
      {"alpha\nbeta gamma", two, {"alpha", "beta gamma"}},
      {"unbreakable", 5, {"unbreakable"}},  // a word wider than the line stays whole
      {"", 100, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    // Asked again, from what was kept, the answer is the same.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(t.text.wrap(c.text, kPx, false, c.width), c.lines);
      t.text.end_frame();
    }
  }
}

TEST(TextWrap, MeasuredWidthsAreTheDrawnLinesWidthsFrameAfterFrame) {
  Text t;
  // More texts than the cache keeps for long, so that old ones are let go
  // and measured again while the frames go on.
  for (int frame = 0; frame < 400; ++frame) {
    for (const bool bold : {false, true}) {
      const std::string text = "TIME " + std::to_string(frame % 300) + "." + std::to_string(frame);
      const int width = t.text.measure(text, kPx, bold);
      const render::TextRenderer::Line* line = t.text.line(text, kPx, bold);
      ASSERT_NE(line, nullptr);
      ASSERT_EQ(width, line->width) << text;
      ASSERT_EQ(t.text.measure(text, kPx, bold), width) << text << ", measured again";
    }
    t.text.end_frame();
  }
  EXPECT_EQ(t.text.measure("TIME 0.0", kPx, false), t.text.line("TIME 0.0", kPx, false)->width);
}

}  // namespace
}  // namespace orbit::testing
