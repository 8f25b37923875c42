// The level controller on its own: what the scene start sets (theme by the
// stored level, stage -1, the screen kept awake), what each frame does
// (a tap hides the shadow, a lost network raises its window) and the two
// number formats of the labels.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/components/sprite_renderer.h"
#include "engine/components/text_label.h"
#include "level/level_scene.h"
#include "records/number_format.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using testing::LevelScene;

// Exercises the level controller through a LevelScene, whose constructor loads the fixture,
// applies the stored settings and runs one frame, so each test body begins after the scene's
// starts. Tests then read the result from the scene's objects: active flags, sprite names and
// label texts. Table cases cover the theme bands, the two labels and the number format, while the
// plain tests step frames by hand and change one input at a time.
struct ThemeCase {
  int32_t stored_level;
  const char* theme;
  const char* nebula;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's own
// namespace; without it a failing case is printed as raw bytes.
void PrintTo(const ThemeCase& c, std::ostream* os) {
  *os << "level " << c.stored_level;
}

class GameplayThemeOnStart : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(GameplayThemeOnStart, ActivatesExactlyTheBandsThemeWithItsNebula) {
  const ThemeCase c = GetParam();
  // The level has to be stored in this callback, which runs before the first frame; set after
  // construction, it would come too late for the start that picks the theme.
  LevelScene s([&](LevelScene& l) { l.settings().set_int(keys::level_index, c.stored_level); });
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.game().level_index, c.stored_level);
  // Checks all four themes, so a second one left active fails too: for level 4 only theme_2 may be
  // on.
  for (const char* theme : {"theme_1", "theme_2", "theme_3", "theme_4"})
    EXPECT_EQ(s.active(theme), std::string(theme) == c.theme) << theme;
  EXPECT_EQ(s.object("MainCamera/nebula_1").get<SpriteRenderer>()->sprite().name, c.nebula);
  EXPECT_EQ(s.object("LoseCamera/nebula").get<SpriteRenderer>()->sprite().name, c.nebula);
}

// The cases sit on both sides of each switch (3 and 4, 6 and 7, 10 and 11), so a band edge moved
// by one level fails.
INSTANTIATE_TEST_SUITE_P(
    Bands, GameplayThemeOnStart,
    ::testing::Values(ThemeCase{0, "theme_1", "nebula_a"}, ThemeCase{3, "theme_1", "nebula_a"},
                      ThemeCase{4, "theme_2", "nebula_b"}, ThemeCase{6, "theme_2", "nebula_b"},
                      ThemeCase{7, "theme_3", "nebula_c"}, ThemeCase{10, "theme_3", "nebula_c"},
                      ThemeCase{11, "theme_4", "nebula_d"}, ThemeCase{14, "theme_4", "nebula_d"}));

TEST(GameplayStart, WithNothingStoredPlaysTheFirstLevelAndStartsNoRun) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  EXPECT_EQ(g.level_index, 0);
  EXPECT_EQ(g.inside_level_index, -1);
  EXPECT_TRUE(s.active("theme_1"));
  EXPECT_TRUE(s.fixture.runtime().device().screen_never_sleeps());

  // Thirty frames of 0.02 s, or 0.6 s, show that passing time alone does not begin a run.
  s.frames(30);
  EXPECT_FALSE(g.is_play);
  EXPECT_FALSE(s.active("Levels/Level_1")) << "no level root is shown before a run";
  EXPECT_EQ(s.object("UI/level_time").get<TextLabel>()->text(), "");
  // At this size the float comparison allows about 0.004, so the hero must not have drifted or
  // fallen during those frames.
  EXPECT_FLOAT_EQ(s.hero_object().transform().position().y, -9999.0f);
}

TEST(GameplayFrame, ATapHidesTheShadowEvenWithoutARun) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  s.object("UI/shadow").set_active(true);
  // The frame without a tap comes first to prove that the tap, not the frame update, hides the
  // shadow.
  s.frame();
  EXPECT_TRUE(s.active("UI/shadow"));
  s.frame(/*tap=*/true);
  EXPECT_FALSE(s.active("UI/shadow"));
}

TEST(GameplayFrame, AnUnreachableNetworkRaisesTheWindowWhichThenStays) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(s.active("UI/internet_lose_window"));
  s.fixture.runtime().device().set_network_reachable(false);
  s.frame();
  EXPECT_TRUE(s.active("UI/internet_lose_window"));
  s.fixture.runtime().device().set_network_reachable(true);
  // Several frames with the network back, so that a later update closing the window would be
  // caught as well.
  s.frames(5);
  EXPECT_TRUE(s.active("UI/internet_lose_window"));
}

struct DisplayCase {
  int32_t planet_count;
  float stored_best;  // 0: none stored
  const char* count_text;
  const char* best_text;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << c.planet_count << " planets, best " << c.stored_best;
}

class GameplayTextDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(GameplayTextDisplay, TheCountWholeAndTheStoredBestWithOneDecimal) {
  const DisplayCase c = GetParam();
  LevelScene s([&](LevelScene& l) {
    l.settings().set_int(keys::level_index, 2);
    // Zero leaves the key unwritten, so that case covers the label's text when no record exists.
    // The key's index must match the level stored above.
    if (c.stored_best != 0) l.settings().set_float(keys::level_record(2), c.stored_best);
  });
  ASSERT_TRUE(s.ok());
  s.game().planet_count = c.planet_count;
  // Called directly, with no frame after the count is set, so the labels show exactly this call's
  // output.
  s.game().TextDisplay();
  EXPECT_EQ(s.object("UI/planet_count").get<TextLabel>()->text(), c.count_text);
  EXPECT_EQ(s.object("UI/my_level_record").get<TextLabel>()->text(), c.best_text);
}

INSTANTIATE_TEST_SUITE_P(Formats, GameplayTextDisplay,
                         ::testing::Values(DisplayCase{12, 3.46f, "12", "3.5"},
                                           DisplayCase{0, 0, "0", "0.0"},
                                           DisplayCase{-1, 12.04f, "-1", "12.0"},
                                           DisplayCase{3, 3.45f, "3", "3.5"}));

struct TenthsCase {
  float value;
  const char* text;
};

void PrintTo(const TenthsCase& c, std::ostream* os) {
  *os << c.value;
}

class LevelTextFormat : public ::testing::TestWithParam<TenthsCase> {};

TEST_P(LevelTextFormat, RoundsHalfAwayFromZeroWithOneDecimal) {
  EXPECT_EQ(format_tenths(GetParam().value), GetParam().text);
}

// 0.25 is exact in binary and so a true tie: it gives 0.3, where rounding half to even would give
// 0.2. -0.04 rounds to zero and must lose its minus sign.
INSTANTIATE_TEST_SUITE_P(Values, LevelTextFormat,
                         ::testing::Values(TenthsCase{0, "0.0"}, TenthsCase{2.0f, "2.0"},
                                           TenthsCase{0.25f, "0.3"}, TenthsCase{3.47f, "3.5"},
                                           TenthsCase{0.04f, "0.0"}, TenthsCase{-0.04f, "0.0"},
                                           TenthsCase{-0.25f, "-0.3"},
                                           TenthsCase{1234.56f, "1234.6"}));

}  // namespace
}  // namespace orbit
