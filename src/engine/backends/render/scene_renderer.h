// Draws a scene with an SDL_Renderer: the same code for the game window
// (hardware renderer where there is one) and for offscreen screenshots (the
// software renderer on a surface).
//
// A drawn frame, in order:
//   1. letterbox: bars outside the game area, the camera's background inside;
//   2. world: the active camera with the highest depth (ties: the first in
//      hierarchy order) frames the world; sprites, particles and world text
//      labels are drawn by sorting_order, then hierarchy order, with the
//      animators of their object and its ancestors applied;
//   3. UI: the canvas layout (ui_layout.h), bottom first: backgrounds (nine-
//      sliced panels, pressed and disabled button looks, fills), text fields,
//      labels.
// Drawing reads the scene and never changes it.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/render/backdrop.h"
#include "backends/render/composite.h"
#include "backends/render/scaled_textures.h"
#include "backends/render/sprite_textures.h"
#include "backends/render/text.h"
#include "backends/render/ui_layout.h"
#include "backends/render/viewport.h"
#include "engine/math.h"

namespace orbit {
class Scene;
class Log;
class SpriteSource;
class SpriteRenderer;
}  // namespace orbit

namespace orbit::render {

struct DrawOptions {
  // Where a pointer is held down (output pixels): buttons under it look pressed.
  std::optional<Vec2> held_pointer;
};

class SceneRenderer {
 public:
  // `renderer`, `library` and `log` (when given) must outlive this.
  // `surface` is what `renderer` draws into when it is a software renderer
  // made on a surface (SDL_CreateSoftwareRenderer); a software renderer of a
  // window draws into the window's surface. Knowing it, the backdrop is
  // composited straight into its pixels.
  SceneRenderer(SDL_Renderer* renderer, const SpriteSource& library, Log* log,
                std::string font_path, SDL_Surface* surface = nullptr);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void draw(Scene& scene, const Viewport& viewport, const DrawOptions& options = {});

  // Pieces the overlays draw with (the house interstitial).
  // A sprite stretched (nine-sliced when it has insets) over an output rectangle.
  void draw_image(const std::string& sprite, int frame, const Rect& area, Vec3 tint, float alpha,
                  float canvas_scale, float rotation = 0);
  // One or more lines of text in an output rectangle.
  void draw_text(const std::string& text, int pixels, bool bold, const Rect& area,
                 const std::string& align, Vec3 color, float alpha, float shadow);
  void fill(const Rect& area, Vec3 color, float alpha);
  // Call once per presented frame.
  void end_frame() {
    text_.end_frame();
    scaled_.end_frame();
  }
  // The renderer's target textures lost their pixels (SDL's
  // SDL_RENDER_TARGETS_RESET, as a graphics device may after a pause): the
  // pictures kept in them are drawn again by the next frame.
  void targets_reset();
  // The renderer lost every texture (SDL_RENDER_DEVICE_RESET): sprites,
  // text and kept pictures are made again as the next frames need them.
  void device_reset();

  // Pixels filled since the last draw() began (its own and the overlays'),
  // as a multiple of the viewport's area: every copy and fill counts its
  // rectangle within the viewport (turned ones their unturned size), a
  // scratch texture its own pixels, a composited backdrop the pixels it
  // writes (once for all its layers).
  double screens_filled() const;

  SDL_Renderer* sdl() const { return renderer_; }
  SpriteTextures& sprites() { return sprites_; }
  const ScaledTextures& scaled() const { return scaled_; }
  TextRenderer& text() { return text_; }

 private:
  void draw_world(Scene& scene, const Viewport& viewport);
  void draw_ui(Scene& scene, const Viewport& viewport, const DrawOptions& options);
  void draw_node(Scene& scene, const Viewport& viewport, const UiNode& node);
  void draw_field(Scene& scene, const Viewport& viewport, const UiNode& node);
  Layer sprite_layer(const SpriteRenderer& sprite, const WorldView& view, const Rect& bounds);
  // One copy, `offset` pixels up and left of where it lands on the output;
  // `clip` is the clip of the target drawn into.
  void draw_copy(const SpriteCopy& copy, Vec2 offset, const SDL_Rect* clip);
  void draw_turned_large(const SpriteCopy& copy, const SDL_FRect& dst, const SDL_Rect* clip);
  // A turned copy composited straight into the software renderer's surface
  // within `clip`, as the backdrop is; false when it cannot be.
  bool composite_turned(const SpriteCopy& copy, const SDL_Rect& clip);
  // The background and the backdrop layers, from the kept picture where it
  // holds them.
  void draw_backdrop(const std::vector<Layer>& layers, SDL_Color background,
                     const Viewport& viewport);
  // The same on the software renderer, composited into `surface`'s pixels.
  void composite_backdrop(SDL_Surface& surface, const std::vector<Layer>& layers,
                          SDL_Color background, const SDL_Rect& area);
  // The same at half size, scaled up twice, where every layer is magnified
  // enough (half_size.h).
  void composite_backdrop_halved(SDL_Surface& surface, const std::vector<Layer>& layers,
                                 SDL_Color background, const SDL_Rect& area);
  // The surface a software renderer draws into, when its pixels are ones
  // the compositor writes; nullptr otherwise.
  SDL_Surface* software_surface() const;

  void count(const SDL_FRect& r);
  void count(const SDL_Rect& r);
  void drop_scratches();

  SDL_Renderer* renderer_;
  SDL_Surface* surface_;
  SpriteTextures sprites_;
  double filled_ = 0;
  SDL_FRect counted_area_{0, 0, 0, 0};
  TextRenderer text_;
  bool targets_ = false;
  bool software_ = false;
  Backdrop backdrop_;
  // What the compositor knows of the sprites' images (the sprite library's,
  // which outlives this).
  SourceNotes sources_;
  // The half-size backdrop of a frame whose layers do not all stay put.
  std::vector<uint32_t> half_picture_;
  // On the software renderer, sprites drawn scaled at a steady size.
  ScaledTextures scaled_;
  // Scratch textures for turning large sprites on the software renderer,
  // one per source texture, with the turn they hold.
  struct Turned {
    SDL_Texture* texture = nullptr;
    bool holds = false;
    double angle = 0;
    int flip = 0;
  };
  std::map<SDL_Texture*, Turned> turned_;
};

}  // namespace orbit::render
