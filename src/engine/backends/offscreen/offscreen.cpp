// Offscreen drawing; see offscreen.h.
#include "backends/offscreen/offscreen.h"

#include <SDL.h>

#include <memory>

#include "backends/render/ad_overlay.h"
#include "backends/render/scene_renderer.h"
#include "build_settings.h"
#include "engine/art/png_writer.h"
#include "engine/art/sprite.h"
#include "engine/scene.h"

namespace orbit {

// Screenshots pass through three layers. The hook from make_screenshot_hook picks the sprites,
// size and advertisement for a shot, render_offscreen_png turns the resulting image into a file,
// and render_offscreen does the drawing on a software surface and copies the pixels out. Each
// layer returns false at the first failure and leaves the reason in error.
bool render_offscreen(Scene& scene, const SpriteSource& library, int width, int height, Image& out,
                      std::string& error, const HouseAdProvider* ads) {
  // Both limits are inclusive: 8192x8192 passes and 8193x1 is refused, before out is touched or
  // anything is allocated.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    error = "screenshot size " + std::to_string(width) + "x" + std::to_string(height) +
            " is not between 1x1 and 8192x8192";
    return false;
  }
  // Declared before the renderer so that it is destroyed after it: the software renderer draws
  // into this surface's pixels.
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888),
      SDL_FreeSurface);
  if (!surface) {
    error = std::string("screenshot: cannot make a surface: ") + SDL_GetError();
    return false;
  }
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer(
      SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer);
  if (!renderer) {
    error = std::string("screenshot: cannot make a software renderer: ") + SDL_GetError();
    return false;
  }
  {
    render::SceneRenderer drawer(renderer.get(), library, scene.services().log, build::font_path,
                                 surface.get());
    const render::Viewport viewport(width, height);
    drawer.draw(scene, viewport);
    if (ads) render::draw_ad_overlay(drawer, viewport, *ads);
    out.width = width;
    out.height = height;
    // Sized before the read because SDL writes straight into this buffer, with rows width * 4
    // bytes apart, so 2160 bytes for a 540-pixel row.
    out.rgba.assign(static_cast<size_t>(width) * height, 0);
    // Reading back also flushes the renderer's queued drawing.
    if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_ABGR8888, out.rgba.data(),
                             width * 4) != 0) {
      error = std::string("screenshot: cannot read the frame back: ") + SDL_GetError();
      return false;
    }
  }
  return true;
}

bool render_offscreen_png(Scene& scene, const SpriteSource& library, int width, int height,
                          const std::filesystem::path& file, std::string& error,
                          const HouseAdProvider* ads) {
  Image image;
  if (!render_offscreen(scene, library, width, height, image, error, ads)) return false;
  const PngWriteResult written = write_png(file.string(), image);
  if (!written.ok) {
    error = written.message;
    return false;
  }
  return true;
}

ScreenshotHook make_screenshot_hook(SpriteSourceFactory make_sprites, int width, int height,
                                    std::function<const HouseAdProvider*()> house_ads) {
  // The closure must be copyable to fit in a std::function, which a bare unique_ptr would prevent.
  // Through the shared_ptr, copies of the hook also share one sprite library.
  auto library = std::make_shared<std::unique_ptr<SpriteSource>>();
  return [library, make_sprites = std::move(make_sprites), width, height,
          house_ads = std::move(house_ads)](Scene& scene, const std::string& file, ShotSize size,
                                            std::string& error) {
    // A factory that returned null is called again on the next shot.
    if (!*library) *library = make_sprites();
    if (!*library) {
      error = "screenshot: no sprites to draw with";
      return false;
    }
    // One missing dimension replaces both: with the defaults, 800x0 becomes 540x960, not 800x960.
    if (size.width <= 0 || size.height <= 0) size = {width, height};
    return render_offscreen_png(scene, **library, size.width, size.height, file, error,
                                house_ads ? house_ads() : nullptr);
  };
}

}  // namespace orbit
