// The recipe functions behind SpriteLibrary, one family per source file.
// Internal to the art module: scenes know sprites by name only.
#pragma once

#include <cstdint>

#include "content/art/sprite_library.h"
#include "engine/art/canvas.h"

namespace orbit::art {

enum class PlanetSize { small, medium, big };
enum class PlanetKind { plain, explosive, moving };
enum class ButtonLook { normal, pressed, disabled };
enum class Icon { lock, home, retry, next, play, menu, sound_on, sound_off, star };

// A finished canvas as a one-frame sprite.
Sprite single_frame(const Canvas& canvas, uint64_t seed, float pixels_per_unit, bool round);

Sprite make_planet(PlanetSize size, PlanetKind kind, uint64_t seed);
Sprite make_planet_shade(uint64_t seed);
Sprite make_hero(uint64_t seed, bool flight);
Sprite make_nebula(int theme, uint64_t seed);
Sprite make_stars(bool near, uint64_t seed);
Sprite make_asteroid(uint64_t seed);
Sprite make_black_hole(uint64_t seed);
Sprite make_explosion(uint64_t seed);
Sprite make_particle(bool spark, uint64_t seed);
Sprite make_alarm_light(uint64_t seed);
Sprite make_rocket(uint64_t seed);
Sprite make_panel(uint64_t seed);
Sprite make_button(ButtonLook look, uint64_t seed);
Sprite make_field(uint64_t seed);
Sprite make_icon(Icon icon, uint64_t seed);
Sprite make_logo(uint64_t seed);
// Composed from other sprites of the same library (logo, planets, hero).
Sprite make_house_ad(const SpriteLibrary& library, uint64_t seed);

}  // namespace orbit::art
