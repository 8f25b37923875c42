// Drawing a scene without a window: the scene renderer on SDL's software
// renderer over a plain surface, read back as an image or written as a PNG.
// This is how orbithop-sim takes screenshots and how the drawing is tested;
// it needs no display, no video subsystem and no GPU.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/art/image.h"

namespace orbit {

class HouseAdProvider;
class Scene;
class SpriteSource;

// Draws the scene's current frame at width x height pixels into `out`, with
// the house interstitial over it while `ads` shows one, as the window does.
// False (error says why) when the surface or renderer cannot be made.
bool render_offscreen(Scene& scene, const SpriteSource& library, int width, int height, Image& out,
                      std::string& error, const HouseAdProvider* ads = nullptr);

// The same, written to `file` as a PNG.
bool render_offscreen_png(Scene& scene, const SpriteSource& library, int width, int height,
                          const std::filesystem::path& file, std::string& error,
                          const HouseAdProvider* ads = nullptr);

// Makes the sprites a screenshot draws with (the game's library).
using SpriteSourceFactory = std::function<std::unique_ptr<SpriteSource>()>;

// A picture's size in pixels; 0 x 0 asks for the hook's own size.
struct ShotSize {
  int width = 0, height = 0;
};

// Draws the scene into a PNG file; false with error set on failure.
using ScreenshotHook =
    std::function<bool(Scene&, const std::string& file, ShotSize size, std::string& error)>;

// A screenshot hook for the headless runtime: PNGs of width x height unless
// a shot asks for its own size, with sprites of its own made by
// `make_sprites` on the first screenshot, and the interstitial that
// `house_ads` returns (if any) drawn over the game.
ScreenshotHook make_screenshot_hook(SpriteSourceFactory make_sprites, int width = 540,
                                    int height = 960,
                                    std::function<const HouseAdProvider*()> house_ads = {});

}  // namespace orbit
