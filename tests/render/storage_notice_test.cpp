// The storage fault notice on screen: a store that cannot keep its values
// puts its sentence over the game once, for a few seconds of play, in the
// same band the headless screenshots show.
#include "engine/storage_notice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "backends/render/storage_notice_overlay.h"
#include "engine/settings_store.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 540, kH = 960;

// How much of the band is its dark red and how much its cream text.
struct BandLook {
  int fill = 0, text = 0, samples = 0;
};

BandLook band_look(const Image& image) {
  const render::Rect band = render::storage_notice_area(render::Viewport(kW, kH));
  BandLook look;
  for (float y = band.y + 2; y < band.y + band.h - 2; y += 3)
    for (float x = band.x + 2; x < band.x + band.w - 2; x += 3) {
      const uint32_t p = image.at(static_cast<int>(x), static_cast<int>(y));
      ++look.samples;
      if (red_of(p) > 200 && green_of(p) > 190) ++look.text;
      if (red_of(p) > 2 * green_of(p) + 20 && red_of(p) < 140) ++look.fill;
    }
  return look;
}

TEST(StorageNotice, AFaultIsShownOnceForItsSecondsThenNeverAgain) {
  StorageNotice notice;
  notice.advance("", 1.0f);
  EXPECT_FALSE(notice.visible());
  notice.advance("first", 0.1f);
  EXPECT_TRUE(notice.visible());
  EXPECT_EQ(notice.text(), "first");
  EXPECT_EQ(notice.alpha(), 1.0f);
  notice.advance("second", StorageNotice::kSeconds - 0.25f);
  EXPECT_TRUE(notice.visible());
  EXPECT_EQ(notice.text(), "first") << "the first fault stays";
  EXPECT_NEAR(notice.alpha(), 0.5f, 1e-4);
  notice.advance("second", 0.25f);
  EXPECT_FALSE(notice.visible());
  notice.advance("third", 10.0f);
  EXPECT_FALSE(notice.visible()) << "once a run";
}

// A folder where the settings file should be: the game starts, plays on
// with its values in memory, and the player reads why over the scene.
TEST(StorageNotice, TheGameSaysOnScreenThatNothingCanBeSaved) {
  std::string name = (fs::temp_directory_path() / "orbit_notice_XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path dir = name;
  fs::create_directory(dir / "settings.json");

  SceneFixture f(R"({"objects": [{"name": "cam", "position": [0, 0, -10], "components": [
      {"type": "Camera", "half_height": 5, "background": [0.1, 0.3, 0.5]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  const Image before = draw(f.scene(), kW, kH);
  EXPECT_EQ(band_look(before).fill, 0) << "nothing is shown while the store is sound";

  f.runtime().use_settings_dir(dir);
  EXPECT_EQ(f.runtime().settings().fault(), SettingsStore::kUnreadableFault);
  f.frame();
  const Image shown = draw(f.scene(), kW, kH);
  const BandLook look = band_look(shown);
  EXPECT_GT(look.fill, look.samples / 2) << "the band";
  EXPECT_GT(look.text, 20) << "its words";

  f.frames(static_cast<int>(StorageNotice::kSeconds * 60) + 2);
  EXPECT_EQ(band_look(draw(f.scene(), kW, kH)).fill, 0) << "gone after its seconds";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orbit::testing
