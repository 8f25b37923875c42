// The house interstitial on screen: it covers the game, its close control
// answers only once it has appeared, and presses elsewhere do nothing; the
// headless screenshots show it too, at the size a shot asks for.
#include "backends/render/ad_overlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "backends/render/scene_renderer.h"
#include "engine/ads/house_ad_provider.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

TEST(AdOverlay, CoversTheGameAndClosesOnlyOnItsControlOnceItHasAppeared) {
  HouseAdProvider ads(AdMode::house);
  auto ad = ads.create_interstitial("unit");
  ad->load({});
  // Loading takes time on the provider's clock, which the test moves by hand; the load time has to
  // pass before show().
  ads.advance(HouseAdProvider::kHouseLoadSeconds);
  ad->show();
  ASSERT_TRUE(ads.overlay_visible());
  // This half second also counts towards the close control's delay, which the presses below build
  // on.
  ads.advance(0.5f);  // past its fade-in

  // Drawn over an empty (black) game, the picture fills the game area.
  SceneFixture f(R"({"objects": []})");
  const render::Viewport vp(540, 960);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    // The inner scope ends this renderer before SDL_DestroyRenderer frees the SDL renderer it was
    // given.
    render::SceneRenderer renderer(sdl, test_sprites(), nullptr, build_font());
    renderer.draw(f.scene(), vp);
    render::draw_ad_overlay(renderer, vp, ads);
    Image image{540, 960, std::vector<uint32_t>(540 * 960)};
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(), 540 * 4);
    int lit = 0;
    // One pixel in 16 each way gives 34 columns by 60 rows, 2040 samples; more than 1020 must be
    // brighter than 20, which the black game alone cannot reach.
    for (int y = 0; y < 960; y += 16)
      for (int x = 0; x < 540; x += 16) lit += brightness(image, x, y) > 20;
    EXPECT_GT(lit, 34 * 60 / 2);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);

  const Vec2 close = render::ad_close_area(vp).centre();
  EXPECT_FALSE(render::press_ad_overlay(ads, vp, close));  // not yet: 2 s first
  ads.advance(1.4f);                                       // 1.9 s shown
  EXPECT_FALSE(render::press_ad_overlay(ads, vp, close));
  ads.advance(0.1f);  // 2 s shown
  // The control answers by now (0.5 + 1.4 + 0.1 = 2 s), so this press is refused for where it
  // lands, not for when.
  EXPECT_FALSE(render::press_ad_overlay(ads, vp, vp.area().centre()));
  EXPECT_TRUE(ads.overlay_visible());
  EXPECT_TRUE(render::press_ad_overlay(ads, vp, close));
  EXPECT_FALSE(ads.overlay_visible());
}

// Width and height from a PNG file's header.
std::pair<uint32_t, uint32_t> png_size(const std::filesystem::path& file) {
  // A PNG opens with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type, so
  // the width sits at byte 16 and the height at byte 20. A file that cannot be opened leaves the
  // zeros and reads as 0 by 0.
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  auto word = [&](int at) {
    // PNG integers are big-endian: bytes 0, 0, 0, 108 give 108. Each byte is widened first, so
    // shifting by 24 cannot overflow a signed int.
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
           uint32_t(head[at + 3]);
  };
  return {word(16), word(20)};
}

TEST(AdOverlay, ScreenshotsDrawItOverTheGameAtTheSizeAShotAsksFor) {
  HouseAdProvider ads(AdMode::house);
  auto ad = ads.create_interstitial("unit");
  ad->load({});
  ads.advance(HouseAdProvider::kHouseLoadSeconds);
  SceneFixture f(R"({"objects": []})");
  auto lit = [&](const HouseAdProvider* shown) {
    Image image;
    std::string error;
    EXPECT_TRUE(render_offscreen(f.scene(), test_sprites(), 270, 480, image, error, shown))
        << error;
    int count = 0;
    for (int y = 0; y < 480; y += 16)
      for (int x = 0; x < 270; x += 16) count += brightness(image, x, y) > 20;
    return count;
  };
  EXPECT_EQ(lit(&ads), 0) << "loaded, not shown";
  ad->show();
  ads.advance(0.5f);
  // The ad is up now, yet a null provider must leave the picture black: the overlay comes from the
  // pointer passed in, not from the scene.
  EXPECT_EQ(lit(nullptr), 0);
  EXPECT_GT(lit(&ads), 17 * 30 / 2);

  const auto dir =
      std::filesystem::temp_directory_path() /
      ("orbit_shot_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const ScreenshotHook hook =
      make_screenshot_hook([] { return std::make_unique<SpriteLibrary>(kArtSeed); }, 54, 96,
                           [&]() -> const HouseAdProvider* { return &ads; });
  std::string error;
  ASSERT_TRUE(hook(f.scene(), (dir / "own.png").string(), {}, error)) << error;
  // The empty size in the call above falls back to the hook's own 54 by 96; a size given with the
  // shot wins.
  ASSERT_TRUE(hook(f.scene(), (dir / "asked.png").string(), {108, 192}, error)) << error;
  EXPECT_EQ(png_size(dir / "own.png"), std::make_pair(54u, 96u));
  EXPECT_EQ(png_size(dir / "asked.png"), std::make_pair(108u, 192u));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orbit::testing
