// Name parsing and the recipe table behind SpriteLibrary.
#include "content/art/sprite_library.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <system_error>
#include <thread>

#include "content/art/recipes.h"
#include "engine/art/noise.h"

namespace orbit {
namespace {

using art::ButtonLook;
using art::Icon;
using art::PlanetKind;
using art::PlanetSize;

// One row ties a sprite name to the two arguments make_planet() needs. The name views a string
// literal, so it stays valid for the whole run.
struct PlanetName {
  std::string_view name;
  PlanetSize size;
  PlanetKind kind;
};
// Read by takes_variants(), make(), names() and is_known(), so a row added here reaches all four.
// Row order is also the order in which names() lists the planets.
constexpr std::array<PlanetName, 9> kPlanets = {{
    {"planet_small_plain", PlanetSize::small, PlanetKind::plain},
    {"planet_small_explosive", PlanetSize::small, PlanetKind::explosive},
    {"planet_small_moving", PlanetSize::small, PlanetKind::moving},
    {"planet_medium_plain", PlanetSize::medium, PlanetKind::plain},
    {"planet_medium_explosive", PlanetSize::medium, PlanetKind::explosive},
    {"planet_medium_moving", PlanetSize::medium, PlanetKind::moving},
    {"planet_big_plain", PlanetSize::big, PlanetKind::plain},
    {"planet_big_explosive", PlanetSize::big, PlanetKind::explosive},
    {"planet_big_moving", PlanetSize::big, PlanetKind::moving},
}};

struct IconName {
  std::string_view name;
  Icon icon;
};
constexpr std::array<IconName, 9> kIcons = {{
    {"icon_lock", Icon::lock},
    {"icon_home", Icon::home},
    {"icon_retry", Icon::retry},
    {"icon_next", Icon::next},
    {"icon_play", Icon::play},
    {"icon_menu", Icon::menu},
    {"icon_sound_on", Icon::sound_on},
    {"icon_sound_off", Icon::sound_off},
    {"icon_star", Icon::star},
}};

// Everything else, in contact-sheet order. Planet seed variants (_2, _3)
// are made on request only: all of them would triple the start-up cost of
// the planets for sprites few scenes use.
constexpr std::array<std::string_view, 23> kOthers = {
    "planet_shade", "hero",      "hero_flight",   "nebula_1",          "nebula_2",
    "nebula_3",     "nebula_4",  "stars_far",     "stars_near",        "asteroid",
    "black_hole",   "explosion", "particle_soft", "particle_spark",    "alarm_light",
    "rocket",       "ui_panel",  "ui_button",     "ui_button_pressed", "ui_button_disabled",
    "ui_field",     "logo",      "house_ad"};

// Expects the name with its suffix already cut. Without this check "nebula_2" would shrink to
// "nebula", which no recipe answers to.
bool takes_variants(std::string_view base) {
  if (base == "asteroid") return true;
  for (const PlanetName& p : kPlanets)
    if (p.name == base) return true;
  return false;
}

// Splits a trailing _2 or _3 (another seed of the same recipe) off the names
// of recipes that have variants; "nebula_2" stays whole.
std::string_view base_of(std::string_view name) {
  // The size test keeps the index in range and leaves at least one character. For "asteroid_3" (10
  // characters) index 8 is the underscore, and "asteroid" remains. Only one suffix comes off:
  // "asteroid_2_3" would leave "asteroid_2", which takes no variants, so it stays whole.
  if (name.size() > 2 && name[name.size() - 2] == '_' &&
      (name.back() == '2' || name.back() == '3') &&
      takes_variants(name.substr(0, name.size() - 2))) {
    // The result views the caller's characters and must not outlive them.
    return name.substr(0, name.size() - 2);
  }
  return name;
}

// Variants run the same recipe as their base name and differ only through the seed. Each name in
// kOthers needs a branch here: is_known() accepts it from the list alone, and find() would then
// store the null that falls out at the end.
std::unique_ptr<Sprite> make(const SpriteLibrary& library, std::string_view name, uint64_t seed) {
  std::string_view base = base_of(name);
  auto out = [](Sprite s) { return std::make_unique<Sprite>(std::move(s)); };
  for (const PlanetName& p : kPlanets)
    if (p.name == base) return out(art::make_planet(p.size, p.kind, seed));
  for (const IconName& i : kIcons)
    if (i.name == base) return out(art::make_icon(i.icon, seed));
  if (base == "planet_shade") return out(art::make_planet_shade(seed));
  if (base == "hero") return out(art::make_hero(seed, false));
  if (base == "hero_flight") return out(art::make_hero(seed, true));
  // The digit is built from a single character, so this form works for themes up to 9. The range
  // must match the nebula names in kOthers.
  for (int theme = 1; theme <= 4; ++theme)
    if (base == std::string("nebula_") + static_cast<char>('0' + theme))
      return out(art::make_nebula(theme, seed));
  if (base == "stars_far") return out(art::make_stars(false, seed));
  if (base == "stars_near") return out(art::make_stars(true, seed));
  if (base == "asteroid") return out(art::make_asteroid(seed));
  if (base == "black_hole") return out(art::make_black_hole(seed));
  if (base == "explosion") return out(art::make_explosion(seed));
  if (base == "particle_soft") return out(art::make_particle(false, seed));
  if (base == "particle_spark") return out(art::make_particle(true, seed));
  if (base == "alarm_light") return out(art::make_alarm_light(seed));
  if (base == "rocket") return out(art::make_rocket(seed));
  if (base == "ui_panel") return out(art::make_panel(seed));
  if (base == "ui_button") return out(art::make_button(ButtonLook::normal, seed));
  if (base == "ui_button_pressed") return out(art::make_button(ButtonLook::pressed, seed));
  if (base == "ui_button_disabled") return out(art::make_button(ButtonLook::disabled, seed));
  if (base == "ui_field") return out(art::make_field(seed));
  if (base == "logo") return out(art::make_logo(seed));
  // This recipe calls back into the library for its parts, so make() must not run while lock_ is
  // held: the mutex is not recursive.
  if (base == "house_ad") return out(art::make_house_ad(library, seed));
  return nullptr;
}

}  // namespace

namespace art {
Sprite single_frame(const Canvas& canvas, uint64_t seed, float pixels_per_unit, bool round) {
  Sprite s;
  s.frames.push_back(canvas.to_image(seed));
  s.pixels_per_unit = pixels_per_unit;
  s.round = round;
  return s;
}
}  // namespace art

SpriteLibrary::SpriteLibrary(uint64_t seed) : seed_(seed) {}
SpriteLibrary::~SpriteLibrary() = default;

// Looks up under the lock, renders without it, then locks again to store. The returned pointer
// stays good as the map grows, because each sprite sits in its own heap allocation.
const Sprite* SpriteLibrary::find(std::string_view name) const {
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = made_.find(name);
    if (it != made_.end()) return it->second.get();
  }
  // Unknown names are turned away before anything is stored, so they never take up an entry.
  if (!is_known(name)) return nullptr;
  // The hash covers the full name, suffix included, which is what gives "asteroid_2" different
  // pixels from "asteroid".
  uint64_t seed = art::hash_combine(seed_, art::hash_name(name.data(), name.size()));
  std::unique_ptr<Sprite> sprite = make(*this, name, seed);
  std::lock_guard<std::mutex> hold(lock_);
  // Another thread may have made it meanwhile: the same pixels, keep theirs.
  return made_.emplace(std::string(name), std::move(sprite)).first->second.get();
}

const Image* SpriteLibrary::image(std::string_view name, size_t frame) const {
  const Sprite* s = find(name);
  return s && frame < s->frames.size() ? &s->frames[frame] : nullptr;
}

float SpriteLibrary::body_size(std::string_view name, float radius) const {
  const Sprite* s = find(name);
  return s ? s->world_width() * radius : 0.0f;
}

// Picks the missing names under the lock, then releases it before any find(), which takes the same
// lock.
void SpriteLibrary::prepare(const std::vector<std::string>& names) const {
  std::vector<std::string> wanted;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Duplicates are dropped because two workers could otherwise render the same sprite, with one
    // result thrown away.
    for (const std::string& n : names)
      if (!made_.count(n) && is_known(n) &&
          std::find(wanted.begin(), wanted.end(), n) == wanted.end())
        wanted.push_back(n);
  }
  if (wanted.size() < 2) {
    for (const std::string& n : wanted) find(n);
    return;
  }
  // hardware_concurrency() may report 0, which the clamp raises to 2. Three names on a 16-thread
  // machine give min(3, 8) = 3 workers.
  const size_t workers =
      std::min<size_t>(wanted.size(), std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  std::atomic<size_t> next{0};
  // The atomic increment hands each index to exactly one worker, and a worker stops at its first
  // index past the end. Nobody changes wanted meanwhile, so it is read without a lock.
  const auto work = [&] {
    for (size_t i; (i = next++) < wanted.size();) find(wanted[i]);
  };
  std::vector<std::thread> threads;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // The browser build has no threads: this one makes them all.
  (void)workers;
#else
  // Counting starts at 1 because the calling thread is a worker too: 3 workers means 2 new
  // threads.
  for (size_t t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: this one does the rest
    }
  }
#endif
  work();
  // The threads use wanted and next by reference, so they must end before this function returns.
  for (std::thread& t : threads) t.join();
}

std::vector<std::string> SpriteLibrary::names() const {
  std::vector<std::string> out;
  for (const PlanetName& p : kPlanets) out.emplace_back(p.name);
  for (std::string_view n : kOthers) {
    out.emplace_back(n);
    // Asteroid variants are listed, unlike the planet ones, so generate_all() makes them as well.
    if (n == "asteroid") {
      out.emplace_back("asteroid_2");
      out.emplace_back("asteroid_3");
    }
  }
  for (const IconName& i : kIcons) out.emplace_back(i.name);
  return out;
}

// Reads only constant tables, so it needs no lock and makes no sprite.
bool SpriteLibrary::is_known(std::string_view name) {
  std::string_view base = base_of(name);
  for (const PlanetName& p : kPlanets)
    if (p.name == base) return true;
  for (const IconName& i : kIcons)
    if (i.name == base) return true;
  for (std::string_view n : kOthers)
    if (n == base) return true;
  return false;
}

// Runs one sprite after another on the calling thread; the results stay in the library.
void SpriteLibrary::generate_all() const {
  for (const std::string& name : names()) find(name);
}

std::unique_ptr<SpriteSource> make_game_sprites() {
  return std::make_unique<SpriteLibrary>(kArtSeed);
}

}  // namespace orbit
