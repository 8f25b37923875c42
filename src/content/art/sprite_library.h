// The game's sprites, generated from seeded recipes at start: no art file is
// shipped. Scenes name sprites by the recipe names below; keep them stable.
//
// Generation is lazy: find() makes a sprite the first time it is asked for
// and keeps it, so a scene pays only for what it shows; generate_all() warms
// the whole library (the contact sheet, the benchmark). Each sprite draws
// from its own stream, hash(library seed, name), so its pixels do not depend
// on which sprites were made before it. The library is used from the thread
// that draws; it is not safe to call from several threads at once.
//
// Conventions
// - Pixels: orbit::Image (straight alpha, SDL_PIXELFORMAT_ABGR8888), see image.h.
// - Pivot: the image centre, always. Sprite space is +y up.
// - Size: `pixels_per_unit` image pixels make one world unit at object scale
//   1, so a sprite covers width / pixels_per_unit units.
// - Round sprites (`round`): the body is a disc of radius 1 unit centred in
//   the image, so an object of radius R is drawn at scale R. Glow, rings and
//   accretion discs reach past the body; the image corners are transparent.
// - Backdrops (nebulae, star layers) are square, 24 units across at scale 1:
//   enough to cover a rotating portrait view of half-height 10 (its diagonal
//   is 23 units). Star layers tile seamlessly.
// - UI sprites use reference-canvas pixels (1080x1920): pixels_per_unit = 1
//   (house_ad 0.5: its 540x960 pixels cover the whole reference canvas).
//   Panels, buttons and the field are nine-sliced by `slice`: the insets are
//   the corners that keep their size; the edges stretch one way, the middle
//   both. Icons are white glyphs on transparency (tint them) unless noted.
// - pixels_per_unit of the world sprites: planets small 60, medium 88, big
//   122 (the body radius in pixels); planet_shade 128; hero 64; asteroid 48;
//   black_hole 52; explosion 30.8; alarm_light 48; rocket 64; particles 32;
//   backdrops 512 / 24.
//
// Names (frames in brackets; default one frame)
//   planet_{small,medium,big}_{plain,explosive,moving}   round
//       noise-textured spheres with craters, soft limb shading, a rim of
//       atmosphere and a glow. plain: rock in one of five palettes chosen by
//       the seed (rose, sand, moss, slate, coral); small ones are cratered
//       moons, big ones banded giants. explosive: black basalt split by
//       glowing lava cracks, red-orange glow. moving: icy cyan crystal with a
//       face-on orbit ring of chevrons. Shading is symmetric about the centre
//       because planets spin. Each may be suffixed _2 or _3 for another
//       seed (planet_small_plain_2): made on request, not listed by names().
//   planet_shade        round; a non-spinning overlay (dark lower-right
//                        crescent, light upper-left) to lay over a planet
//   hero                [0 eyes open, 1 blink] round (its collision circle
//                        is the unit disc); a round astronaut in a
//                        cream suit with a dark visor holding two big eyes, an
//                        antenna with a glowing tip on top (+y), boots at -y
//                        (the feet point at the planet)
//   hero_flight         [0 eyes open, 1 blink] the hero stretched in flight,
//                        arms up, a small jet flame below
//   nebula_1 .. nebula_4  backdrops, opaque: 1 violet/blue, 2 teal/green,
//                        3 crimson/orange, 4 gold/magenta; faint stars baked in
//   stars_far, stars_near backdrops, transparent, tileable: many faint small
//                        stars / fewer bright ones with glints
//   asteroid, asteroid_2, asteroid_3   round; lumpy grey-brown rocks
//   black_hole          round (the dark core is the body); swirling violet
//                        and orange accretion disc out to 2.2 units
//   explosion           [0..9, play at about 20 frames a second] round; a
//                        fireball growing to a radius of 2.2 units inside a
//                        shock ring, turning to smoke and fading out; the
//                        image is 5.2 units across
//   particle_soft       a soft white dot, 1 unit across at scale 1 (tint it)
//   particle_spark      a white four-pointed glint, 1 unit across
//   alarm_light         round; a red lamp with a wide red glow (2.5 units)
//   rocket              [0, 1 flame flicker] a cartoon rocket pointing up,
//                        1.5 x 3.5 units
//   ui_panel            rounded translucent indigo panel, 192x192, slice 56
//                        on every side
//   ui_button           cyan-teal rounded button, 224x128, slice 56 on every side
//   ui_button_pressed   darker, sunk by 6 px, same size and slice
//   ui_button_disabled  grey, same size and slice
//   ui_field            dark inset text field, 160x112, slice 40 on every side
//   icon_lock, icon_home, icon_retry, icon_next, icon_play, icon_menu,
//   icon_sound_on, icon_sound_off   128x128 white glyphs with a soft shadow
//   icon_star           [0 filled gold, 1 empty outline] 128x128, coloured
//   logo                the title "ORBIT HOP" in rounded gold letters, the O
//                        of HOP a small ringed planet, 768x448
//   house_ad            540x960 portrait picture (scale it to the screen):
//                        the logo over a gold/magenta nebula, the hero
//                        leaping from a ringed planet to an explosive one, a
//                        play button
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/art/sprite.h"

namespace orbit {

class SpriteLibrary final : public SpriteSource {
 public:
  explicit SpriteLibrary(uint64_t seed);
  ~SpriteLibrary() override;
  SpriteLibrary(const SpriteLibrary&) = delete;
  SpriteLibrary& operator=(const SpriteLibrary&) = delete;

  // The sprite of that name, generated on first use; nullptr for a name no
  // recipe knows. The sprite is owned by the library and lives as long as it.
  const Sprite* find(std::string_view name) const override;
  // Every listed name, in contact-sheet order; planet variants _2 and _3 are
  // known (find, is_known) but not listed.
  std::vector<std::string> names() const;
  static bool is_known(std::string_view name);
  bool knows(std::string_view name) const override { return is_known(name); }
  // Makes the named sprites not made yet on worker threads, and waits.
  void prepare(const std::vector<std::string>& names) const override;
  void generate_all() const;
  uint64_t seed() const { return seed_; }

  // For pictures composed of the library's sprites (the house ad, the web
  // page's icons). A frame of the named sprite; nullptr for a name no recipe
  // knows or a frame it does not have.
  const Image* image(std::string_view name, size_t frame = 0) const;
  // The width to draw a round sprite at so that its body has that radius
  // (its glow and rings reach past it); 0 for a name no recipe knows.
  float body_size(std::string_view name, float radius) const;

 private:
  uint64_t seed_;
  // find() may run on several threads at once (prepare); a recipe runs
  // outside the lock, as recipes find the sprites they build on.
  mutable std::mutex lock_;
  mutable std::map<std::string, std::unique_ptr<Sprite>, std::less<>> made_;
};

// The art seed every program draws with: the game looks the same whatever
// seed its play runs on.
inline constexpr uint64_t kArtSeed = 1;

// The game's sprites at kArtSeed, for the drawing layer.
std::unique_ptr<SpriteSource> make_game_sprites();

}  // namespace orbit
