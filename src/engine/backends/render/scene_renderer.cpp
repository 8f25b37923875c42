// World and UI drawing; see scene_renderer.h.
#include "backends/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "backends/render/camera_view.h"
#include "backends/render/composite.h"
#include "backends/render/half_size.h"
#include "backends/render/storage_notice_overlay.h"
#include "engine/components/animator.h"
#include "engine/components/button.h"
#include "engine/components/camera.h"
#include "engine/components/particle_emitter.h"
#include "engine/components/sprite_renderer.h"
#include "engine/components/text_field.h"
#include "engine/components/text_label.h"
#include "engine/components/ui_rect.h"
#include "engine/components/ui_vertical_layout.h"
#include "engine/scene.h"
#include "engine/storage_notice.h"

namespace orbit::render {

namespace {

// Outside the game area: a shade darker than any backdrop, so the bars read
// as the edge of the screen rather than as part of space.
constexpr SDL_Color kBars{4, 3, 10, 255};
// Padding between a text field's edge and its text, in canvas pixels.
constexpr float kFieldPadding = 30;

// Rounds to the nearest step and clamps before the cast, so a tint or alpha outside 0..1 saturates
// instead of wrapping: 0.5 gives 127.5 and so 128, 1.2 gives 306 and so 255, -0.1 gives 0.
Uint8 byte(float v) {
  return static_cast<Uint8>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

// Modulation is state held by the texture and stays until it is set again. Textures are shared
// between draws, so each draw sets its own look just before it copies.
void look(SDL_Texture* t, SDL_Color c) {
  SDL_SetTextureColorMod(t, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(t, c.a);
}

void modulate(SDL_Texture* t, Vec3 tint, float alpha) {
  look(t, {byte(tint.x), byte(tint.y), byte(tint.z), byte(alpha)});
}

// Whether a layer is drawn as large as the game area: a backdrop.
bool covers(const Layer& layer, const Rect& area) {
  // An empty layer (sprite not found, faded out, off screen) covers nothing, and so ends the
  // backdrop run that draw_world gathers.
  if (layer.empty()) return false;
  // Only sizes are compared, not places or turns, and both sides must reach: over a 1920x1080 area
  // a 2000x1000 copy fails on its height. A layer that passes may still leave gaps, which is why
  // draw_backdrop asks hides() before it leaves out the background.
  for (const SpriteCopy& c : layer)
    if (c.dst.w < area.w || c.dst.h < area.h) return false;
  return true;
}

// Whether a layer hides the whole area, so that nothing drawn under it
// shows: one opaque copy whose turned rectangle holds every corner of the
// area, a margin in from its edges, where a turned or scaled copy's edge
// pixels may be partly transparent.
bool hides(const Layer& layer, const SDL_Rect& area) {
  // Several copies are refused even if they would cover the area together, as the seams between
  // them are not examined.
  if (layer.size() != 1 || !layer[0].opaque) return false;
  const SpriteCopy& c = layer[0];
  const float scale = std::max(c.dst.w / static_cast<float>(std::max(c.src_w, 1)),
                               c.dst.h / static_cast<float>(std::max(c.src_h, 1)));
  // Two source pixels at their drawn size plus one output pixel. A 512-pixel image drawn 2560 wide
  // has scale 5 and margin 11, so its half width counts as 1280 - 11 = 1269.
  const float margin = 2 * scale + 1;
  const float hw = c.dst.w * 0.5f - margin, hh = c.dst.h * 0.5f - margin;
  if (hw <= 0 || hh <= 0) return false;
  const float cx = c.dst.x + c.dst.w * 0.5f, cy = c.dst.y + c.dst.h * 0.5f;
  const double turn = c.angle / kDegreesPerRadian;
  const float cs = static_cast<float>(std::cos(turn)), sn = static_cast<float>(std::sin(turn));
  for (const float x : {static_cast<float>(area.x), static_cast<float>(area.x + area.w)})
    for (const float y : {static_cast<float>(area.y), static_cast<float>(area.y + area.h)}) {
      // Into the copy's own frame: SDL turns it clockwise on a y-down screen.
      const float dx = x - cx, dy = y - cy;
      // The inverse turn, which makes the test a plain comparison with the half sides. Both
      // rectangles are convex, so when the four corners of the area lie inside the copy, the whole
      // area does.
      const float lx = dx * cs + dy * sn, ly = -dx * sn + dy * cs;
      if (std::fabs(lx) > hw || std::fabs(ly) > hh) return false;
    }
  return true;
}

// The whole pixels SDL's software renderer draws a copy to.
SDL_Rect truncated(const SDL_FRect& r) {
  // The casts cut each value on its own, so the size does not depend on the position: a sprite
  // 99.9 wide is 99 wide wherever it slides, and keeps finding the same entry in ScaledTextures.
  return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
          static_cast<int>(r.h)};
}

SDL_Rect to_sdl(const Rect& r) {
  // Edges are rounded, not sizes, so rectangles that touch before rounding still touch after it.
  // With x = 0.4 and w = 10.2 the right edge 10.6 becomes 11, and a neighbour that starts at 10.6
  // starts at 11 too.
  const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  const int x1 = static_cast<int>(std::lround(r.x + r.w)),
            y1 = static_cast<int>(std::lround(r.y + r.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

// Counter-clockwise where y points up, as in the world: (1, 0) turned by 90 degrees gives (0, 1).
// SDL's angles run the other way, hence the minus signs where angles are handed to it.
Vec2 rotate(Vec2 v, float degrees) {
  const float r = degrees / kDegreesPerRadian;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// An object's world pose with the animators of it and its ancestors
// applied, nearest first: each scales and turns what lies below it about
// its own object's position.
struct WorldPose {
  Vec2 position;
  float angle = 0;  // degrees, counter-clockwise
  Vec2 scale{1, 1};
  float alpha = 1;
  Vec3 tint{1, 1, 1};
  // Negative while no animator has chosen a frame; sprite_layer then uses the sprite renderer's
  // own frame.
  int frame = -1;
};

// Starts from the plain transform and walks up from the object to the root, folding in each active
// animator. The walk must go from nearest to farthest, because each step moves, turns and scales
// the result of the steps below it.
WorldPose pose_of(const SceneObject& o) {
  WorldPose p;
  const Transform& t = o.transform();
  p.position = t.position().xy();
  p.angle = t.rotation().z_degrees();
  const Vec3 s = t.lossy_scale();
  p.scale = {s.x, s.y};
  for (const SceneObject* a = &o; a; a = a->parent()) {
    const Animator* anim = a->get<Animator>();
    if (!anim || !anim->active_and_enabled()) continue;
    const AnimationPose ap = anim->pose();
    const Vec2 origin = a->transform().position().xy();
    // The pivot is the ancestor's transform position, without any animation of its own. In the
    // first round it equals the object's position, so an object's own animator changes its angle,
    // scale and look but never its place.
    Vec2 d = p.position - origin;
    // Scaled first, then turned. An object 2 units right of an ancestor whose animator scales by
    // 1.5 and turns by 90 degrees goes from (2, 0) to (3, 0) to (0, 3).
    d = rotate({d.x * ap.scale_x, d.y * ap.scale_y}, ap.rotation);
    p.position = origin + d;
    p.angle += ap.rotation;
    p.scale = {p.scale.x * ap.scale_x, p.scale.y * ap.scale_y};
    p.alpha *= ap.alpha;
    p.tint = scale(p.tint, ap.tint);
    // The nearest animator with a frame wins. One that reports a negative frame leaves the choice
    // to the ancestors above it.
    if (p.frame < 0) p.frame = ap.frame;
  }
  return p;
}

// Calls `draw(centre)` for every tile of a w x h world-unit sprite laid
// edge to edge from `origin` in a frame turned by `angle` degrees that
// touches the output rectangle `bounds`. The tile count is capped so that a
// tiny tiled sprite cannot stall a frame.
template <typename Draw>
void for_each_tile(const WorldView& view, const Rect& bounds, Vec2 origin, float angle, float w,
                   float h, Draw&& draw) {
  constexpr int kMaxTiles = 256;
  // The sizes divide below, so a zero would give indices that cannot be cast to int.
  if (w <= 0 || h <= 0) return;
  const Vec2 corners[4] = {view.to_world({bounds.x, bounds.y}),
                           view.to_world({bounds.x + bounds.w, bounds.y}),
                           view.to_world({bounds.x, bounds.y + bounds.h}),
                           view.to_world({bounds.x + bounds.w, bounds.y + bounds.h})};
  // The four corners of the bounds, turned into the tiles' own frame, give a box there. With a
  // turned frame the box is larger than the bounds, so some tiles may lie outside; the caller's
  // callback tests each one for itself.
  float lo_x = 1e30f, hi_x = -1e30f, lo_y = 1e30f, hi_y = -1e30f;
  for (const Vec2& c : corners) {
    const Vec2 local = rotate(c - origin, -angle);
    lo_x = std::min(lo_x, local.x), hi_x = std::max(hi_x, local.x);
    lo_y = std::min(lo_y, local.y), hi_y = std::max(hi_y, local.y);
  }
  // Tile i is centred on i * w and reaches half a width each way, hence the added half. For w =
  // 10, x = 7 gives floor(1.2) = 1, the tile from 5 to 15.
  const int i0 = static_cast<int>(std::floor(lo_x / w + 0.5f)),
            i1 = static_cast<int>(std::floor(hi_x / w + 0.5f));
  const int j0 = static_cast<int>(std::floor(lo_y / h + 0.5f)),
            j1 = static_cast<int>(std::floor(hi_y / h + 0.5f));
  // Over the cap nothing is drawn at all, rather than the first 256 tiles: a 16 by 16 grid still
  // passes, 17 by 16 = 272 does not.
  if (static_cast<int64_t>(i1 - i0 + 1) * (j1 - j0 + 1) > kMaxTiles) return;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i)
      draw(origin + rotate({static_cast<float>(i) * w, static_cast<float>(j) * h}, angle));
}

// Tests the square around the circle, with touching counted as visible. It may let through a copy
// just off a corner, but with half a sprite's diagonal as the radius it does not reject one that
// shows, whatever its turn.
bool visible(const Rect& area, Vec2 centre, float radius) {
  return centre.x + radius >= area.x && centre.x - radius <= area.x + area.w &&
         centre.y + radius >= area.y && centre.y - radius <= area.y + area.h;
}

}  // namespace

// Finds out once what the renderer can do, and the drawing paths branch on that afterwards. The
// surface is what software_surface() falls back on when the renderer has no window.
SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const SpriteSource& library, Log* log,
                             std::string font_path, SDL_Surface* surface)
    : renderer_(renderer),
      surface_(surface),
      sprites_(renderer, library, log),
      text_(renderer, std::move(font_path), log),
      backdrop_(renderer),
      scaled_(renderer) {
  SDL_RendererInfo info;
  targets_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE);
  // The software paths also need target textures, since both the turned scratches and
  // ScaledTextures draw into them, so software_ implies targets_. The order matters too: info is
  // filled in only when the query succeeded.
  software_ = targets_ && std::strcmp(info.name, "software") == 0;
}

// The scratches are plain SDL texture pointers in a map, which nothing else frees. The renderer
// must still exist at this point.
SceneRenderer::~SceneRenderer() {
  drop_scratches();
}

// The map is emptied along with the textures, so that draw_turned_large finds a fresh entry with
// no texture and creates one, instead of using a destroyed pointer.
void SceneRenderer::drop_scratches() {
  for (auto& [source, turned] : turned_) SDL_DestroyTexture(turned.texture);
  turned_.clear();
}

// For when render targets lose their contents but the textures stay valid. The scratches are
// therefore only marked as holding nothing and are turned again on their next use, while the
// scaled sprites, which have no such mark, are let go entirely.
void SceneRenderer::targets_reset() {
  backdrop_.forget();
  scaled_.forget_all();
  for (auto& [texture, scratch] : turned_) scratch.holds = false;
}

// For when the textures themselves are lost. Scratches and scaled sprites are keyed by the address
// of their source texture, so they must go together with the sprites: a new texture at an old
// address would otherwise match a stale entry.
void SceneRenderer::device_reset() {
  drop_scratches();
  backdrop_.drop();
  scaled_.forget_all();
  text_.forget_lines();
  sources_.forget();
  sprites_.forget_all();
}

// Pixels drawn since the last draw() began, measured in game areas. On a 1000x500 area a full
// background and one full layer over it make 1,000,000 / 500,000 = 2. Work in off-screen pictures
// counts as well, and an empty area gives 0.
double SceneRenderer::screens_filled() const {
  const double screen = static_cast<double>(counted_area_.w) * counted_area_.h;
  return screen > 0 ? filled_ / screen : 0;
}

// Adds the part of the rectangle inside counted_area_: of one that starts 50 pixels left of the
// area and is 100 wide, 50 columns count. Turned copies are counted by their unturned rectangle,
// so the figure is an estimate for them.
void SceneRenderer::count(const SDL_FRect& r) {
  const SDL_FRect& a = counted_area_;
  const float w = std::min(r.x + r.w, a.x + a.w) - std::max(r.x, a.x);
  const float h = std::min(r.y + r.h, a.y + a.h) - std::max(r.y, a.y);
  // Both must be positive on their own: a rectangle outside both ways has two negative overlaps,
  // whose product would be positive.
  if (w > 0 && h > 0) filled_ += static_cast<double>(w) * h;
}

void SceneRenderer::count(const SDL_Rect& r) {
  count(SDL_FRect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                  static_cast<float>(r.h)});
}

void SceneRenderer::draw_turned_large(const SpriteCopy& copy, const SDL_FRect& dst,
                                      const SDL_Rect* clip) {
  // SDL's software renderer turns a sprite after scaling it to its full
  // drawn size, so a backdrop drawn larger than the screen cost hundreds of
  // milliseconds. Turned at its own resolution into a scratch texture, then
  // scaled and clipped like any unturned sprite, it costs about as much as
  // one. Only the software renderer needs this; GPUs turn sprites for free.
  const int src_w = copy.src_w, src_h = copy.src_h;
  // The diagonal, so that the sprite fits at any angle, plus a clear border of at least a pixel
  // all round for the bilinear scaling to fade into. A 512x512 image has a diagonal of 724.08,
  // which gives 725 + 2 = 727.
  const int side = static_cast<int>(std::ceil(std::hypot(src_w, src_h))) + 2;
  // One scratch per source texture, created empty by the first lookup. If its texture cannot be
  // created the copy is not drawn, and the next call tries again.
  Turned& scratch = turned_[copy.texture];
  if (!scratch.texture) {
    scratch.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, side, side);
    if (!scratch.texture) return;
    SDL_SetTextureBlendMode(scratch.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(scratch.texture, SDL_ScaleModeLinear);
  }
  // The tiles of a tiled layer share one turn: the scratch is turned once
  // for all of them.
  if (!scratch.holds || scratch.angle != copy.angle || scratch.flip != copy.flip) {
    // The target in use may be the kept backdrop picture rather than the screen, so it is
    // remembered and put back instead of being reset to the screen.
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, scratch.texture);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Transparent black, so that what the turned sprite does not reach stays clear when the
    // scratch is blended.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Copied, not blended: the scratch keeps the sprite's own straight alpha.
    SDL_Texture* tex = copy.texture;
    modulate(tex, {1, 1, 1}, 1);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    // Centred in the scratch, because SDL turns about the middle of the destination when it is
    // given no pivot. A 512-pixel image in a 727-pixel scratch starts at 107.5.
    const SDL_FRect inner{(static_cast<float>(side) - static_cast<float>(src_w)) * 0.5f,
                          (static_cast<float>(side) - static_cast<float>(src_h)) * 0.5f,
                          static_cast<float>(src_w), static_cast<float>(src_h)};
    filled_ += static_cast<double>(side) * side;  // the scratch, cleared
    filled_ += static_cast<double>(inner.w) * inner.h;
    SDL_RenderCopyExF(renderer_, tex, nullptr, &inner, copy.angle, nullptr,
                      static_cast<SDL_RendererFlip>(copy.flip));
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, target);
    // Drawing into the scratch must not leave the caller's clip changed. A null clip, as
    // draw_backdrop passes while it fills its kept picture, means no clipping.
    SDL_RenderSetClipRect(renderer_, clip);
    scratch.holds = true;
    scratch.angle = copy.angle;
    scratch.flip = copy.flip;
  }
  SDL_Texture* turned = scratch.texture;

  const float kx = dst.w / static_cast<float>(src_w), ky = dst.h / static_cast<float>(src_h);
  const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
  const float k = std::max(kx, ky);
  // The whole scratch is drawn, clear margins included, about the centre of dst, so it is larger
  // than dst itself. A 512-pixel image drawn at 2560 has k = 5, and its 727-pixel scratch becomes
  // 3635 pixels square.
  const SDL_FRect out{cx - static_cast<float>(side) * k * 0.5f,
                      cy - static_cast<float>(side) * k * 0.5f, static_cast<float>(side) * k,
                      static_cast<float>(side) * k};
  // Tint and alpha go on here, not while turning: the scratch was drawn white and at full alpha,
  // so a fading or recoloured backdrop needs no new turn.
  look(turned, copy.look);
  count(out);
  SDL_RenderCopyF(renderer_, turned, nullptr, &out);
}

// Works out where and how a sprite lands on the output without drawing anything, so that
// draw_world can look at covering layers before it chooses how to draw them. An empty layer means
// there is nothing to draw.
Layer SceneRenderer::sprite_layer(const SpriteRenderer& sr, const WorldView& view,
                                  const Rect& bounds) {
  Layer layer;
  const SpriteTextures::Entry* e = sprites_.find(sr.sprite().name);
  if (!e) return layer;
  const WorldPose wp = pose_of(sr.object());
  const float ppu = view.pixels_per_unit();
  const float alpha = sr.alpha() * wp.alpha;
  // The size uses the scale without its sign; a negative scale mirrors the sprite through the flip
  // flags below instead.
  const float w = sr.size().x * std::fabs(wp.scale.x) * ppu;
  const float h = sr.size().y * std::fabs(wp.scale.y) * ppu;
  // A pose that is not a number (one read from a damaged file, say) has no
  // place on screen, and SDL's software renderer cannot turn by it.
  if (!std::isfinite(wp.position.x) || !std::isfinite(wp.position.y) || !std::isfinite(wp.angle) ||
      !std::isfinite(w) || !std::isfinite(h))
    return layer;
  // Dropped only when both sides are under half a pixel, so a long thin line stays.
  if (alpha <= 0 || (w < 0.5f && h < 0.5f)) return layer;
  const int frame = wp.frame >= 0 ? wp.frame : sr.frame_index();
  SDL_Texture* tex = e->frame(frame);
  if (!tex) return layer;
  const Vec3 tint = scale(sr.tint(), wp.tint);
  SpriteCopy copy;
  copy.texture = tex;
  copy.image = &e->image(frame);
  copy.src_w = e->sprite->width();
  copy.src_h = e->sprite->height();
  copy.flip = (wp.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (wp.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
  // World angles run counter-clockwise and SDL's clockwise, hence the minus; the camera's roll is
  // taken off first. A sprite at 30 degrees under a camera rolled by 10 gets -20, which is 20
  // degrees counter-clockwise on screen.
  copy.angle = -(wp.angle - view.roll_degrees());
  copy.look = {byte(tint.x), byte(tint.y), byte(tint.z), byte(alpha)};
  // Judged by the rounded alpha byte that is really drawn: an alpha of 0.999 rounds to 255 and
  // still counts as opaque. hides() relies on this to leave out the background.
  copy.opaque = e->opaque && copy.look.a == 255;
  auto add_at = [&](Vec2 world_centre) {
    const Vec2 c = view.to_output(world_centre);
    // Half the diagonal reaches every corner of the copy at any angle, so the turn need not be
    // known here.
    if (!visible(bounds, c, 0.5f * std::hypot(w, h))) return;
    copy.dst = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    layer.push_back(copy);
  };
  // Tiles are laid out in world units, so the output size is divided by pixels per unit again;
  // add_at then converts each centre back to the output.
  if (sr.tiled())
    for_each_tile(view, bounds, wp.position, wp.angle, w / ppu, h / ppu, add_at);
  else
    add_at(wp.position);
  return layer;
}

// Tries the cheapest way that fits: a plain copy when unturned, then direct compositing, then
// turning at source size, and last SDL's own turning. The offset moves output coordinates into the
// kept backdrop picture, whose top left pixel is the game area's corner; it is zero for the
// screen.
void SceneRenderer::draw_copy(const SpriteCopy& copy, Vec2 offset, const SDL_Rect* clip) {
  const SDL_FRect dst{copy.dst.x - offset.x, copy.dst.y - offset.y, copy.dst.w, copy.dst.h};
  // The remainder brings the angle into -180..180, so 359.995 degrees becomes -0.005 and takes the
  // unturned path as well.
  if (std::fabs(std::remainder(copy.angle, 360.0)) < 0.01 && !copy.flip) {
    look(copy.texture, copy.look);
    count(dst);
    if (!software_ ||
        !scaled_.copy(copy.texture, {0, 0, copy.src_w, copy.src_h}, truncated(dst), clip))
      SDL_RenderCopyF(renderer_, copy.texture, nullptr, &dst);
  } else if (software_ && offset.x == 0 && offset.y == 0 && clip && composite_turned(copy, *clip)) {
    return;  // one bilinear sample a pixel, as the backdrop is drawn
  } else if (software_ && dst.w > static_cast<float>(copy.src_w)) {
    draw_turned_large(copy, dst, clip);
  } else {
    // Left for GPUs, and for software copies drawn no wider than their source, where turning after
    // scaling costs little.
    look(copy.texture, copy.look);
    count(dst);
    SDL_RenderCopyExF(renderer_, copy.texture, nullptr, &dst, copy.angle, nullptr,
                      static_cast<SDL_RendererFlip>(copy.flip));
  }
}

// True means the copy is dealt with, including when none of it shows; false means nothing was
// drawn and draw_copy goes on to the next way.
bool SceneRenderer::composite_turned(const SpriteCopy& copy, const SDL_Rect& clip) {
  // Only onto the screen itself: a render target has pixels of its own.
  if (SDL_GetRenderTarget(renderer_) || !can_composite(copy)) return false;
  SDL_Surface* surface = software_surface();
  if (!surface) return false;
  // The turned copy's bounds: its centre and half its diagonal, one pixel more.
  const float cx = copy.dst.x + copy.dst.w * 0.5f, cy = copy.dst.y + copy.dst.h * 0.5f;
  const float reach = 0.5f * std::hypot(copy.dst.w, copy.dst.h) + 1;
  // Rounded outwards, so that no touched pixel is left out. With a centre at 100 and a reach of
  // 50.5 the box starts at 49 and is 102 wide, ending at 151, past the 150.5 needed.
  const SDL_Rect bounds{
      static_cast<int>(std::floor(cx - reach)), static_cast<int>(std::floor(cy - reach)),
      static_cast<int>(std::ceil(2 * reach)) + 1, static_cast<int>(std::ceil(2 * reach)) + 1};
  SDL_Rect box;
  if (!SDL_IntersectRect(&bounds, &clip, &box)) return true;  // nothing of it shows
  // After what the renderer has queued, over what the surface holds.
  SDL_RenderFlush(renderer_);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  bool drawn = false;
  if (const auto pixels = pixels_in(surface->pixels, surface->pitch, surface->w, surface->h,
                                    surface->format->format)) {
    // A view of the same screen pixels that starts at the box's corner, passed as the picture
    // underneath, so that the copy blends over what is already there. At 4 bytes a pixel, a box at
    // (10, 3) with a pitch of 4000 starts 12,040 bytes in.
    Pixels under = *pixels;
    under.rows += static_cast<ptrdiff_t>(box.y) * under.pitch + static_cast<ptrdiff_t>(box.x) * 4;
    under.width -= box.x;
    under.height -= box.y;
    const Layer layer{copy};
    composite(*pixels, box, {0, 0}, {0, 0, 0, 255}, &under, {&layer, 1}, &sources_);
    count(copy.dst);
    drawn = true;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return drawn;
}

// Null sends callers to drawing through SDL: for any renderer but the software one, for a missing
// surface, and for a pixel format that pixels_in does not take.
SDL_Surface* SceneRenderer::software_surface() const {
  if (!software_) return nullptr;
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  // Asked for on each call rather than stored, because SDL replaces a window's surface when the
  // window changes size.
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : surface_;
  if (!surface ||
      !pixels_in(surface->pixels, surface->pitch, surface->w, surface->h, surface->format->format))
    return nullptr;
  return surface;
}

// Draws a strongly magnified backdrop in up to three steps: the settled layers into a kept
// half-size picture, the moving ones over it into half_picture_, and the result scaled up into the
// screen. A step whose result is already there is left out.
void SceneRenderer::composite_backdrop_halved(SDL_Surface& surface,
                                              const std::vector<Layer>& layers,
                                              SDL_Color background, const SDL_Rect& area) {
  // Taking off the area's corner makes the half picture start at (0, 0), which is why the
  // composite calls below pass no offset.
  const std::vector<Layer> half_layers =
      halved(layers, {static_cast<float>(area.x), static_cast<float>(area.y)});
  const std::span<const Layer> all(half_layers);
  const int hw = half_of(area.w), hh = half_of(area.h);
  const Uint32 format = surface.format->format;
  // The settled layers are kept composited at half size, in the screen's
  // own format.
  const size_t kept = backdrop_.settle(layers);
  // holds() and keep() must be given the same halved layers and half sizes; mixing in full-size
  // ones would compare pictures that were made differently.
  bool from_kept = kept > 0 && backdrop_.holds(background, hw, hh, half_layers, kept);
  void* data = nullptr;
  int pitch = 0;
  if (kept > 0 && !from_kept) {
    SDL_Texture* texture = backdrop_.begin(hw, hh, SDL_TEXTUREACCESS_STREAMING, format);
    if (texture && SDL_LockTexture(texture, nullptr, &data, &pitch) == 0) {
      if (const auto pixels = pixels_in(data, pitch, hw, hh, format)) {
        composite(*pixels, {0, 0, hw, hh}, {0, 0}, background, nullptr, all.first(kept), &sources_);
        filled_ += static_cast<double>(hw) * hh;
        // Recorded only once the pixels have been written, so that a failed lock or an unusable
        // format leaves no claim to a picture that was never drawn.
        backdrop_.keep(background, half_layers, kept);
        from_kept = true;
      }
      SDL_UnlockTexture(texture);
    }
  }
  std::optional<Pixels> base;
  const bool base_locked =
      from_kept && SDL_LockTexture(backdrop_.texture(), nullptr, &data, &pitch) == 0;
  if (base_locked) base = pixels_in(data, pitch, hw, hh, format);
  // The whole half picture: the kept one, or the layers that move
  // composited over it (over the background when nothing is kept).
  std::optional<Pixels> half;
  // Nothing moves, so the kept picture is scaled up as it is and no layer is sampled in this
  // frame.
  if (base && kept == layers.size()) {
    half = base;
  } else {
    // A member, so that its memory is reused from frame to frame rather than allocated for each
    // one.
    half_picture_.resize(static_cast<size_t>(hw) * hh);
    half = pixels_in(half_picture_.data(), hw * 4, hw, hh, format);
    if (half) {
      // Over a kept base only the layers after the first `kept` are composited; without one, all
      // of them are, starting from the background.
      composite(*half, {0, 0, hw, hh}, {0, 0}, background, base ? &*base : nullptr,
                base ? all.subspan(kept) : all, &sources_);
      filled_ += static_cast<double>(hw) * hh;
    }
  }
  // Scaled up into the screen's own pixels, after what the renderer has queued.
  SDL_RenderFlush(renderer_);
  if (half && (!SDL_MUSTLOCK(&surface) || SDL_LockSurface(&surface) == 0)) {
    if (const auto pixels =
            pixels_in(surface.pixels, surface.pitch, surface.w, surface.h, format)) {
      scale_up_twice(*half, *pixels, area);
      count(area);
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
  }
  // Unlocked only at the end, because `half` may be the kept texture's own pixels, which
  // scale_up_twice has just read.
  if (base_locked) SDL_UnlockTexture(backdrop_.texture());
}

// Composites straight into the screen's pixels, in one pass over the area instead of one blended
// copy per layer. The leading `kept` layers come from the kept picture when it can be had, and the
// rest are composited over it.
void SceneRenderer::composite_backdrop(SDL_Surface& surface, const std::vector<Layer>& layers,
                                       SDL_Color background, const SDL_Rect& area) {
  if (half_size_holds(layers) && area.w >= 2 && area.h >= 2) {
    composite_backdrop_halved(surface, layers, background, area);
    return;
  }
  const std::span<const Layer> all(layers);
  // The layers are in output coordinates. The kept picture starts at the area's corner and needs
  // this shift; the screen itself, further down, is composited with none.
  const Vec2 corner{static_cast<float>(area.x), static_cast<float>(area.y)};
  const Uint32 format = surface.format->format;
  // The settled layers are kept composited, in the screen's own format, so
  // that their rows are copied rather than sampled again.
  const size_t kept = backdrop_.settle(layers);
  bool from_kept = kept > 0 && backdrop_.holds(background, area.w, area.h, layers, kept);
  void* data = nullptr;
  int pitch = 0;
  if (kept > 0 && !from_kept) {
    SDL_Texture* texture = backdrop_.begin(area.w, area.h, SDL_TEXTUREACCESS_STREAMING, format);
    if (texture && SDL_LockTexture(texture, nullptr, &data, &pitch) == 0) {
      if (const auto pixels = pixels_in(data, pitch, area.w, area.h, format)) {
        composite(*pixels, {0, 0, area.w, area.h}, corner, background, nullptr, all.first(kept),
                  &sources_);
        filled_ += static_cast<double>(area.w) * area.h;  // the kept picture's own pixels
        backdrop_.keep(background, layers, kept);
        from_kept = true;
      }
      SDL_UnlockTexture(texture);
    }
  }
  // With every layer settled, a plain copy through the renderer does, and the screen's pixels need
  // not be touched directly.
  if (from_kept && kept == layers.size()) {
    count(area);
    SDL_RenderCopy(renderer_, backdrop_.texture(), nullptr, &area);
    return;
  }
  std::optional<Pixels> base;
  const bool base_locked =
      from_kept && SDL_LockTexture(backdrop_.texture(), nullptr, &data, &pitch) == 0;
  if (base_locked) base = pixels_in(data, pitch, area.w, area.h, format);
  // Into the screen's own pixels, after what the renderer has queued.
  SDL_RenderFlush(renderer_);
  if (!SDL_MUSTLOCK(&surface) || SDL_LockSurface(&surface) == 0) {
    if (const auto pixels =
            pixels_in(surface.pixels, surface.pitch, surface.w, surface.h, format)) {
      composite(*pixels, area, {0, 0}, background, base ? &*base : nullptr,
                base ? all.subspan(kept) : all, &sources_);
      count(area);
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
  }
  if (base_locked) SDL_UnlockTexture(backdrop_.texture());
}

// Takes the compositing path when every copy allows it and the software surface can be had, and
// otherwise draws through SDL, keeping the settled layers in a target texture where the renderer
// has those.
void SceneRenderer::draw_backdrop(const std::vector<Layer>& layers, SDL_Color background,
                                  const Viewport& viewport) {
  const SDL_Rect area = to_sdl(viewport.area());
  // The test for no layers is needed because all_of is true for an empty list; with none, the
  // background fill below is all there is to draw.
  if (!layers.empty() && std::all_of(layers.begin(), layers.end(), [](const Layer& layer) {
        return std::all_of(layer.begin(), layer.end(), can_composite);
      })) {
    if (SDL_Surface* surface = software_surface()) {
      composite_backdrop(*surface, layers, background, area);
      return;
    }
  }
  // Overwrites rather than blends and ignores the background's own alpha, so what was there before
  // never shows through.
  auto fill_background = [&](const SDL_Rect& r) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, background.r, background.g, background.b, 255);
    count(r);
    SDL_RenderFillRect(renderer_, &r);
  };
  const size_t kept = targets_ ? backdrop_.settle(layers) : 0;
  bool from_kept = kept > 0 && backdrop_.holds(background, area.w, area.h, layers, kept);
  if (kept > 0 && !from_kept) {
    // Drawn again: the texture's own pixels count, as the screen's do.
    SDL_Texture* texture = backdrop_.begin(area.w, area.h, SDL_TEXTUREACCESS_TARGET);
    if (texture && SDL_SetRenderTarget(renderer_, texture) == 0) {
      // While the texture is drawn, count() must clip to the texture's own rectangle, which starts
      // at (0, 0), not to the area's place on the screen. The screen's rectangle is put back
      // afterwards.
      const SDL_FRect screen = counted_area_;
      counted_area_ = {0, 0, static_cast<float>(area.w), static_cast<float>(area.h)};
      SDL_RenderSetClipRect(renderer_, nullptr);
      fill_background({0, 0, area.w, area.h});
      const Vec2 origin{static_cast<float>(area.x), static_cast<float>(area.y)};
      for (size_t i = 0; i < kept; ++i)
        for (const SpriteCopy& copy : layers[i]) draw_copy(copy, origin, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderSetClipRect(renderer_, &area);
      counted_area_ = screen;
      backdrop_.keep(background, layers, kept);
      from_kept = true;
    }
  }
  // If the kept picture could not be made, `first` stays 0 and every layer is drawn straight to
  // the screen, so a failure costs time but no layers.
  size_t first = 0;
  if (from_kept) {
    count(area);
    SDL_RenderCopy(renderer_, backdrop_.texture(), nullptr, &area);
    first = kept;
  } else if (layers.empty() || !hides(layers[0], area)) {
    // Skipped when the first layer hides the whole area, which saves filling a screen that nobody
    // would see.
    fill_background(area);
  }
  for (size_t i = first; i < layers.size(); ++i)
    for (const SpriteCopy& copy : layers[i]) draw_copy(copy, {0, 0}, &area);
}

void SceneRenderer::draw(Scene& scene, const Viewport& viewport, const DrawOptions& options) {
  // Letterbox.
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, kBars.r, kBars.g, kBars.b, kBars.a);
  SDL_RenderClear(renderer_);
  const SDL_Rect clip = to_sdl(viewport.area());
  SDL_RenderSetClipRect(renderer_, &clip);
  // The count starts again here, after the bars are cleared, so screens_filled() covers the game
  // area's drawing only.
  filled_ = 0;
  counted_area_ = {static_cast<float>(clip.x), static_cast<float>(clip.y),
                   static_cast<float>(clip.w), static_cast<float>(clip.h)};

  // World.
  draw_world(scene, viewport);
  // UI.
  draw_ui(scene, viewport, options);
  // Notices over everything the scene draws.
  if (const StorageNotice* notice = scene.services().storage_notice)
    draw_storage_notice(*this, viewport, *notice);

  SDL_RenderSetClipRect(renderer_, nullptr);
}

// Draws sprites, particles and world labels in one sorted order. The covering sprites at its start
// go to draw_backdrop together, so that they can be composited or kept; the rest are drawn one by
// one over them.
void SceneRenderer::draw_world(Scene& scene, const Viewport& viewport) {
  auto order = scene.walk_order();
  Camera* camera = drawing_camera(*order);
  const Vec3 bg = camera ? camera->background() : Vec3{0.02f, 0.02f, 0.06f};
  if (!camera) {
    draw_backdrop({}, {byte(bg.x), byte(bg.y), byte(bg.z), 255}, viewport);
    return;
  }

  const WorldView view = camera_view(*camera, viewport);
  const float ppu = view.pixels_per_unit();
  const double now = scene.time();

  enum class Kind { Sprite, Particles, Label };
  struct Item {
    int32_t order;
    // The place in the scene's walk, which settles ties between equal sorting orders: the later
    // one is drawn on top. It counts every component, drawn or not, as only the relative order
    // matters.
    size_t sequence;
    Kind kind;
    Component* component;
  };
  std::vector<Item> items;
  size_t sequence = 0;
  for (Component* c : *order) {
    ++sequence;
    if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
      if (sr->active_and_enabled() && sr->alpha() > 0)
        items.push_back({sr->sorting_order(), sequence, Kind::Sprite, c});
    } else if (auto* pe = dynamic_cast<ParticleEmitter*>(c)) {
      // Switched off emitters still show what they emitted until it fades.
      if (!pe->object().removed() && pe->live_count(now) > 0)
        items.push_back({pe->sorting_order(), sequence, Kind::Particles, c});
    } else if (auto* tl = dynamic_cast<TextLabel*>(c)) {
      // A label whose object has a UiRect is left out here; it belongs to the interface, which
      // draws its labels in draw_node.
      if (tl->active_and_enabled() && !tl->text().empty() && !tl->object().get<UiRect>())
        items.push_back({tl->sorting_order(), sequence, Kind::Label, c});
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  });

  const Rect& bounds = viewport.area();
  const SDL_Rect clip = to_sdl(bounds);
  // The backdrop: the leading layers as large as the game area, with the
  // background under them.
  std::vector<Layer> backdrop;
  size_t first = 0;
  // Stops at the first item that is not a sprite or does not cover the area, since a later layer
  // moved into the backdrop would end up under what it should hide. The layer that stops the run
  // is worked out again in the loop below.
  for (; first < items.size() && items[first].kind == Kind::Sprite; ++first) {
    Layer layer = sprite_layer(static_cast<SpriteRenderer&>(*items[first].component), view, bounds);
    if (!covers(layer, bounds)) break;
    backdrop.push_back(std::move(layer));
  }
  draw_backdrop(backdrop, {byte(bg.x), byte(bg.y), byte(bg.z), 255}, viewport);

  for (size_t index = first; index < items.size(); ++index) {
    const Item& item = items[index];
    switch (item.kind) {
      case Kind::Sprite: {
        for (const SpriteCopy& copy :
             sprite_layer(static_cast<SpriteRenderer&>(*item.component), view, bounds))
          draw_copy(copy, {0, 0}, &clip);
        break;
      }
      case Kind::Particles: {
        auto& pe = static_cast<ParticleEmitter&>(*item.component);
        const SpriteTextures::Entry* e = sprites_.find(pe.sprite().name);
        SDL_Texture* tex = e ? e->frame(0) : nullptr;
        if (!tex) break;
        // The blend mode stays on the texture, which a sprite renderer may share, so it is set
        // back to normal blending after the last particle.
        SDL_SetTextureBlendMode(tex, pe.additive() ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        const Vec3 color = pe.color();
        pe.each_live(now, [&](const ParticleEmitter::Look& look) {
          const float s = look.size * ppu;
          const Vec2 c = view.to_output(look.position);
          // The full size serves as the radius; half the diagonal would be about 0.71 of it, so
          // this leaves room to spare at any edge.
          if (s < 0.5f || look.alpha <= 0 || !visible(bounds, c, s)) return;
          modulate(tex, color, look.alpha);
          const SDL_FRect dst{c.x - s * 0.5f, c.y - s * 0.5f, s, s};
          count(dst);
          SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
        });
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        break;
      }
      case Kind::Label: {
        auto& tl = static_cast<TextLabel&>(*item.component);
        const WorldPose wp = pose_of(tl.object());
        // Label sizes are in hundredths of a world unit: size 50 at 80 pixels per unit gives 40
        // pixels. Only the vertical scale counts, so the letters keep their proportions.
        const int px =
            static_cast<int>(std::lround(tl.size() / 100.0f * ppu * std::fabs(wp.scale.y)));
        const float alpha = tl.alpha() * wp.alpha;
        if (px < 4 || alpha <= 0) break;
        const Vec2 at = view.to_output(wp.position);
        const double angle = -(wp.angle - view.roll_degrees());
        // A width far beyond any real line, so that the text is not broken for want of room.
        const std::vector<std::string> lines = text_.wrap(tl.text(), px, tl.bold(), 1e9f);
        const float skip = static_cast<float>(text_.line_skip(px, tl.bold()));
        // The block is centred on the label's position: three lines with a skip of 20 around y =
        // 100 start at 70.
        const float top = at.y - skip * static_cast<float>(lines.size()) * 0.5f;
        for (size_t i = 0; i < lines.size(); ++i) {
          const TextRenderer::Line* line = text_.line(lines[i], px, tl.bold());
          if (!line) continue;
          const float w = static_cast<float>(line->width), h = static_cast<float>(line->height);
          const float x = tl.align() == "left"    ? at.x
                          : tl.align() == "right" ? at.x - w
                                                  : at.x - w * 0.5f;
          const float y = top + skip * static_cast<float>(i);
          // Every line turns about the label's own position.
          const SDL_FPoint pivot{at.x - x, at.y - y};
          const float drop = std::max(1.0f, static_cast<float>(px) / 16.0f);
          if (tl.shadow() > 0) {
            modulate(line->texture, {0, 0, 0}, alpha * tl.shadow());
            const SDL_FRect sh{x, y + drop, w, h};
            // The shadow lies `drop` pixels lower, so its pivot is as much higher within it. Both
            // copies then turn about the same point on screen, and the shadow's offset turns with
            // the text.
            const SDL_FPoint sp{pivot.x, pivot.y - drop};
            count(sh);
            SDL_RenderCopyExF(renderer_, line->texture, nullptr, &sh, angle, &sp, SDL_FLIP_NONE);
          }
          modulate(line->texture, scale(tl.color(), wp.tint), alpha);
          const SDL_FRect dst{x, y, w, h};
          count(dst);
          SDL_RenderCopyExF(renderer_, line->texture, nullptr, &dst, angle, &pivot, SDL_FLIP_NONE);
        }
        break;
      }
    }
  }
}

void SceneRenderer::draw_ui(Scene& scene, const Viewport& viewport, const DrawOptions& options) {
  const UiLayout layout = layout_ui(scene, viewport, options.held_pointer);
  // Drawn in the order of the layout's list, so a later node lies over the earlier ones.
  for (const UiNode& node : layout.nodes) draw_node(scene, viewport, node);
}

// Draws one node from back to front: its background, then the text field, the notice of an empty
// stack, and the label on top. The node's scale, tint and alpha are multiplied into each part.
void SceneRenderer::draw_node(Scene& scene, const Viewport& viewport, const UiNode& node) {
  const UiRect& r = *node.rect;
  const float s = viewport.canvas_scale() * node.scale;
  std::string sprite = r.background().name;
  Vec3 tint = scale(r.color(), node.tint);
  float alpha = r.alpha() * node.alpha;
  if (node.button && !sprite.empty()) {
    // The art's own pressed and disabled looks where it has them, else a
    // darker or greyed copy of the normal one.
    if (node.disabled) {
      if (sprites_.exists(sprite + "_disabled")) {
        sprite += "_disabled";
      } else {
        // The mean of the tint at 70 percent: white becomes 0.7 grey. The tint multiplies the art,
        // so coloured art keeps some of its own hue.
        const float grey = (tint.x + tint.y + tint.z) / 3.0f * 0.7f;
        tint = {grey, grey, grey};
        alpha *= 0.6f;
      }
    } else if (node.pressed) {
      if (sprites_.exists(sprite + "_pressed"))
        sprite += "_pressed";
      else
        tint = tint * 0.8f;
    }
  }
  if (!sprite.empty())
    draw_image(sprite, node.frame, node.area, tint, alpha, s, node.rotation);
  else if (r.fill())
    fill(node.area, tint, alpha);

  if (node.field) draw_field(scene, viewport, node);
  if (node.empty_stack) {
    const UiVerticalLayout& stack = *node.empty_stack;
    const float px = stack.empty_text_size() * s;
    // In the first rows' place, under the padding.
    const Rect line{node.area.x, node.area.y + stack.padding() * s, node.area.w, px * 2.0f};
    draw_text(stack.shown_empty_text(), static_cast<int>(std::lround(px)), false, line, "center",
              scale(stack.empty_text_color(), node.tint), node.alpha, 0.0f);
  }
  if (node.label && !node.label->text().empty()) {
    const TextLabel& l = *node.label;
    Rect area = node.area;
    // Only the label's copy of the area moves; the background stays where it is while the button
    // is held.
    if (node.pressed) area.y += kPressedSink * s;
    draw_text(l.text(), static_cast<int>(std::lround(l.size() * s)), l.bold(), area, l.align(),
              scale(l.color(), node.tint), l.alpha() * node.alpha, l.shadow());
  }
}

void SceneRenderer::draw_field(Scene& scene, const Viewport& viewport, const UiNode& node) {
  const TextField& f = *node.field;
  const float s = viewport.canvas_scale() * node.scale;
  const int px = static_cast<int>(std::lround(f.font_size() * s));
  const float pad = kFieldPadding * s;
  const Rect inner{node.area.x + pad, node.area.y, node.area.w - 2 * pad, node.area.h};
  if (inner.w <= 0 || px < 4) return;

  const bool empty = f.text().empty();
  const std::string& shown = empty ? f.placeholder() : f.text();
  const Vec3 color = scale(f.color(), node.tint);
  // Seven percent of the font size in whole pixels, but at least two: 40 pixels gives 2.8 and so
  // 3.
  const float caret_w = std::max(2.0f, std::round(static_cast<float>(px) * 0.07f));
  // Zero for an empty field, so the caret stands at the start, over the placeholder, and not after
  // it.
  const float text_w = empty ? 0.0f : static_cast<float>(text_.measure(shown, px, false));
  // Scrolled so that the end of the text and the caret stay in view.
  float x = inner.x;
  // Room for two caret widths is kept at the right. With 200 pixels inside, 250 of text and a
  // caret of 3, the text starts 56 pixels left of the inner edge and its beginning is clipped
  // away.
  if (text_w + caret_w * 2 > inner.w) x = inner.x + inner.w - text_w - caret_w * 2;

  SDL_Rect clip = to_sdl(inner);
  const SDL_Rect area = to_sdl(viewport.area());
  // Setting a clip in SDL replaces the one before, so the field's rectangle is first cut to the
  // game area; otherwise a field partly outside it would draw over the bars.
  SDL_Rect both;
  if (!SDL_IntersectRect(&clip, &area, &both)) return;
  SDL_RenderSetClipRect(renderer_, &both);
  const float skip = static_cast<float>(text_.line_skip(px, false));
  const float top = inner.y + (inner.h - skip) * 0.5f;
  if (const TextRenderer::Line* line = text_.line(shown, px, false)) {
    modulate(line->texture, color, node.alpha * (empty ? 0.45f : 1.0f));
    const SDL_FRect dst{std::round(x),
                        std::round(top + (skip - static_cast<float>(line->height)) * 0.5f),
                        static_cast<float>(line->width), static_cast<float>(line->height)};
    count(dst);
    SDL_RenderCopyF(renderer_, line->texture, nullptr, &dst);
  }
  // The caret blinks on the scene clock: steady in a screenshot of a given
  // frame, paused with the game.
  if (f.focused() && std::fmod(scene.time(), 1.0) < 0.6) {
    const float h = static_cast<float>(px) * 1.1f;
    fill({x + text_w + caret_w * 0.5f, inner.y + (inner.h - h) * 0.5f, caret_w, h}, color,
         node.alpha);
  }
  // Back to the game area's clip, which the nodes drawn after this one count on.
  SDL_RenderSetClipRect(renderer_, &area);
}

void SceneRenderer::draw_image(const std::string& sprite, int frame, const Rect& area, Vec3 tint,
                               float alpha, float canvas_scale, float rotation) {
  const SpriteTextures::Entry* e = sprites_.find(sprite);
  SDL_Texture* tex = e ? e->frame(frame < 0 ? 0 : frame) : nullptr;
  if (!tex || alpha <= 0 || area.w <= 0 || area.h <= 0) return;
  modulate(tex, tint, alpha);
  const SliceInsets& in = e->sprite->slice;
  SDL_Rect clip;
  // Read back because ScaledTextures sets the clip again after it has drawn into a texture of its
  // own. SDL reports an empty rectangle when clipping is off, which is passed on as null.
  SDL_RenderGetClipRect(renderer_, &clip);
  const SDL_Rect* clipped = SDL_RectEmpty(&clip) ? nullptr : &clip;
  const int sw = e->sprite->width(), sh = e->sprite->height();
  if (in.empty()) {
    const SDL_FRect dst{area.x, area.y, area.w, area.h};
    count(dst);
    if (rotation == 0 && software_ && scaled_.copy(tex, {0, 0, sw, sh}, truncated(dst), clipped))
      return;
    if (rotation == 0)
      SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    else
      SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, -rotation, nullptr, SDL_FLIP_NONE);
    return;
  }
  // Nine slices: corners keep their size (shrunk together when the
  // rectangle is smaller than two corners), edges stretch one way, the
  // middle both. Edges are whole pixels so that no seam shows between slices.
  float l = static_cast<float>(in.left) * canvas_scale,
        r = static_cast<float>(in.right) * canvas_scale;
  float t = static_cast<float>(in.top) * canvas_scale,
        b = static_cast<float>(in.bottom) * canvas_scale;
  // Opposite insets shrink by one factor, so they keep their proportion and meet exactly. Insets
  // of 30 and 30 in a width of 40 become 20 and 20, and the middle column, now empty, is skipped
  // below.
  if (l + r > area.w) {
    const float k = area.w / (l + r);
    l *= k;
    r *= k;
  }
  if (t + b > area.h) {
    const float k = area.h / (t + b);
    t *= k;
    b *= k;
  }
  // Neighbouring slices take their shared edge from the same entry, so rounding can neither open a
  // gap between them nor make them overlap.
  const int dx[4] = {static_cast<int>(std::lround(area.x)),
                     static_cast<int>(std::lround(area.x + l)),
                     static_cast<int>(std::lround(area.x + area.w - r)),
                     static_cast<int>(std::lround(area.x + area.w))};
  const int dy[4] = {static_cast<int>(std::lround(area.y)),
                     static_cast<int>(std::lround(area.y + t)),
                     static_cast<int>(std::lround(area.y + area.h - b)),
                     static_cast<int>(std::lround(area.y + area.h))};
  const int sx[4] = {0, in.left, sw - in.right, sw};
  const int sy[4] = {0, in.top, sh - in.bottom, sh};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      const SDL_Rect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
      count(dst);
      // Each slice is kept scaled under its own source part and size. The corners of an unscaled
      // panel match their source size, which copy() declines, and go through SDL as usual.
      if (!software_ || !scaled_.copy(tex, src, dst, clipped))
        SDL_RenderCopy(renderer_, tex, &src, &dst);
    }
}

void SceneRenderer::draw_text(const std::string& text, int pixels, bool bold, const Rect& area,
                              const std::string& align, Vec3 color, float alpha, float shadow) {
  if (pixels < 4 || alpha <= 0) return;
  const std::vector<std::string> lines = text_.wrap(text, pixels, bold, area.w);
  const float skip = static_cast<float>(text_.line_skip(pixels, bold));
  // The block is centred in the area by height; one that is taller than the area runs over equally
  // above and below.
  const float top = area.y + (area.h - skip * static_cast<float>(lines.size())) * 0.5f;
  const float drop = std::max(1.0f, std::round(static_cast<float>(pixels) / 16.0f));
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextRenderer::Line* line = text_.line(lines[i], pixels, bold);
    if (!line) continue;
    const float w = static_cast<float>(line->width), h = static_cast<float>(line->height);
    // Any alignment other than left and right is centred.
    const float x = align == "left"    ? area.x
                    : align == "right" ? area.x + area.w - w
                                       : area.x + (area.w - w) * 0.5f;
    const float y = top + skip * static_cast<float>(i) + (skip - h) * 0.5f;
    // Whole pixels: text scaled by a fraction of a pixel blurs.
    SDL_FRect dst{std::round(x), std::round(y), w, h};
    if (shadow > 0) {
      modulate(line->texture, {0, 0, 0}, alpha * shadow);
      SDL_FRect sh = dst;
      sh.y += drop;
      count(sh);
      SDL_RenderCopyF(renderer_, line->texture, nullptr, &sh);
    }
    // Set again after the shadow, which was drawn from the same texture in black.
    modulate(line->texture, color, alpha);
    count(dst);
    SDL_RenderCopyF(renderer_, line->texture, nullptr, &dst);
  }
}

void SceneRenderer::fill(const Rect& area, Vec3 color, float alpha) {
  if (alpha <= 0) return;
  // The blend mode is set on every call, because other drawing here leaves it at none, and a
  // translucent fill would then overwrite what lies under it.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, byte(color.x), byte(color.y), byte(color.z), byte(alpha));
  const SDL_FRect r{area.x, area.y, area.w, area.h};
  count(r);
  SDL_RenderFillRectF(renderer_, &r);
}

}  // namespace orbit::render
