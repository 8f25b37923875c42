// The sprite library as the drawing layer and the scenes rely on it: every
// listed name gives visible pixels, round sprites leave their corners clear,
// a seed always gives the same pixels whatever the order of generation, and
// the hero's blink touches only its eyes.
#include "content/art/sprite_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orbit {
namespace {

bool same_pixels(const Sprite& a, const Sprite& b) {
  if (a.frames.size() != b.frames.size()) return false;
  for (size_t f = 0; f < a.frames.size(); ++f)
    if (a.frames[f].width != b.frames[f].width || a.frames[f].rgba != b.frames[f].rgba)
      return false;
  return true;
}

// One library for the whole file: generating everything is the slow part.
const SpriteLibrary& shared_library() {
  static const SpriteLibrary library(42);
  return library;
}

TEST(SpriteLibrary, EveryListedSpriteHasVisiblePixelsAndRoundOnesClearCorners) {
  const SpriteLibrary& library = shared_library();
  std::vector<std::string> names = library.names();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(SpriteLibrary::is_known(name));
    const Sprite* sprite = library.find(name);
    ASSERT_NE(sprite, nullptr);
    ASSERT_FALSE(sprite->frames.empty());
    EXPECT_GT(sprite->pixels_per_unit, 0);
    for (size_t f = 0; f < sprite->frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const Image& img = sprite->frames[f];
      ASSERT_EQ(img.width, sprite->width());
      ASSERT_EQ(img.height, sprite->height());
      ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * img.height);
      int visible = 0;
      for (uint32_t p : img.rgba) visible += alpha_of(p) > 8;
      EXPECT_GT(visible, 0);
      if (sprite->round) {
        const int w = img.width - 1, h = img.height - 1;
        for (auto [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}})
          EXPECT_EQ(alpha_of(img.at(x, y)), 0) << "corner " << x << "," << y;
      }
    }
    if (!sprite->slice.empty()) {
      EXPECT_LT(sprite->slice.left + sprite->slice.right, sprite->width());
      EXPECT_LT(sprite->slice.top + sprite->slice.bottom, sprite->height());
    }
  }
}

TEST(SpriteLibrary, RoundBodiesHaveUnitRadiusSoScaleIsTheRadius) {
  // Scenes draw a planet of radius R at scale R: the body must be solid
  // well inside one unit and the image no wider than the body and its glow.
  for (const char* name : {"planet_small_plain", "planet_medium_explosive", "planet_big_moving",
                           "asteroid_3", "hero", "alarm_light"}) {
    SCOPED_TRACE(name);
    const Sprite* s = shared_library().find(name);
    ASSERT_TRUE(s && s->round);
    const Image& img = s->frames[0];
    const int cx = img.width / 2, cy = img.height / 2,
              r = static_cast<int>(0.6f * s->pixels_per_unit);
    for (auto [dx, dy] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}})
      EXPECT_EQ(alpha_of(img.at(cx + dx, cy + dy)), 255) << dx << "," << dy;
    EXPECT_GE(s->world_width(), 2.0f);
    EXPECT_LE(s->world_width(), 5.0f);
  }
}

// What the composed pictures (the house ad, the web page's icons) place
// sprites by: a frame the sprite has, and a body drawn at its radius. A name
// or a frame that is not there gives nothing to draw rather than a read past
// the frames.
TEST(SpriteLibrary, ComposedPicturesGetTheFramesThereAreAndBodiesAtTheirRadius) {
  const SpriteLibrary& library = shared_library();
  const Sprite& hero = *library.find("hero");
  ASSERT_EQ(hero.frames.size(), 2u);
  EXPECT_EQ(library.image("hero"), &hero.frames[0]);
  EXPECT_EQ(library.image("hero", 1), &hero.frames[1]);
  EXPECT_EQ(library.image("hero", 2), nullptr);
  EXPECT_EQ(library.image("no_such_sprite"), nullptr);
  // A body of radius 40 is 80 across, inside the width the sprite is drawn
  // at; its glow reaches no further than the round sprites' images do.
  const float drawn = library.body_size("planet_small_plain", 40);
  EXPECT_GE(drawn, 80.0f);
  EXPECT_LE(drawn, 200.0f);
  EXPECT_EQ(library.body_size("no_such_sprite", 40), 0.0f);
}

TEST(SpriteLibrary, NamesAreKnownExactly) {
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {
      {"planet_big_explosive", true},
      {"planet_small_plain_2", true},
      {"planet_medium_moving_3", true},
      {"asteroid_2", true},
      {"nebula_4", true},
      {"icon_sound_off", true},
      {"planet_small_plain_4", false},
      {"nebula_5", false},
      {"hero_2", false},
      {"planet_huge_plain", false},
      {"", false},
      {"ui_button_", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpriteLibrary::is_known(c.name), c.known);
    EXPECT_EQ(shared_library().find(c.name) != nullptr, c.known);
  }
}

TEST(SpriteLibrary, SameSeedGivesSamePixelsWhateverTheOrderOfGeneration) {
  // The shared library made everything in list order; this one makes a few
  // sprites first, out of order, then compares each.
  SpriteLibrary fresh(42);
  for (const char* name : {"house_ad", "planet_medium_plain", "hero", "nebula_3", "explosion"}) {
    SCOPED_TRACE(name);
    const Sprite* a = fresh.find(name);
    const Sprite* b = shared_library().find(name);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(same_pixels(*a, *b));
  }
}

TEST(SpriteLibrary, DifferentSeedsGiveDifferentPlanets) {
  SpriteLibrary other(43);
  for (const std::string& name : shared_library().names()) {
    if (name.rfind("planet_", 0) != 0 || name == "planet_shade") continue;
    SCOPED_TRACE(name);
    EXPECT_FALSE(same_pixels(*other.find(name), *shared_library().find(name)));
    EXPECT_FALSE(same_pixels(*shared_library().find(name + "_2"), *shared_library().find(name)));
  }
}

TEST(SpriteLibrary, HeroBlinkChangesOnlyTheEyes) {
  for (const char* name : {"hero", "hero_flight"}) {
    SCOPED_TRACE(name);
    const Sprite* hero = shared_library().find(name);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->frames.size(), 2u);
    const Image &open = hero->frames[0], &blink = hero->frames[1];
    int x0 = open.width, y0 = open.height, x1 = -1, y1 = -1;
    for (int y = 0; y < open.height; ++y)
      for (int x = 0; x < open.width; ++x)
        if (open.at(x, y) != blink.at(x, y)) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, 0) << "the blink frame is the open frame";
    // The eyes sit side by side on the visor, about the middle of the image
    // (the body's centre, with the antenna above and the boots below).
    EXPECT_GT(y0, open.height / 4);
    EXPECT_LT(y1, open.height * 3 / 5);
    EXPECT_LT(y1 - y0, open.height / 5);
    EXPECT_LT(x1 - x0, open.width / 2);
    EXPECT_LT(x0, open.width / 2);
    EXPECT_GT(x1, open.width / 2);
  }
}

}  // namespace
}  // namespace orbit
