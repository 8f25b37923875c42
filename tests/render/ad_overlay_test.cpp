// The house interstitial on screen: it covers the game, its close control
// answers only once it has appeared, and presses elsewhere do nothing.
#include "backends/render/ad_overlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "backends/render/scene_renderer.h"
#include "engine/ads/house_ad_provider.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

TEST(AdOverlay, CoversTheGameAndClosesOnlyOnItsControlOnceItHasAppeared) {
  HouseAdProvider ads(AdMode::house);
  auto ad = ads.create_interstitial("unit");
  ad->load({});
  ads.advance(HouseAdProvider::kHouseLoadSeconds);
  ad->show();
  ASSERT_TRUE(ads.overlay_visible());
  ads.advance(0.5f);  // past its fade-in

  // Drawn over an empty (black) game, the picture fills the game area.
  SceneFixture f(R"({"objects": []})");
  const render::Viewport vp(540, 960);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    render::SceneRenderer renderer(sdl, test_sprites(), nullptr, build_font());
    renderer.draw(f.scene(), vp);
    render::draw_ad_overlay(renderer, vp, ads);
    Image image{540, 960, std::vector<uint32_t>(540 * 960)};
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(), 540 * 4);
    int lit = 0;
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
  EXPECT_FALSE(render::press_ad_overlay(ads, vp, vp.area().centre()));
  EXPECT_TRUE(ads.overlay_visible());
  EXPECT_TRUE(render::press_ad_overlay(ads, vp, close));
  EXPECT_FALSE(ads.overlay_visible());
}

}  // namespace
}  // namespace orbit::testing
