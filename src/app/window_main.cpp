// orbithop: the game in a window.
//
// Builds the services a scene reaches (log and settings under the data
// directory, the real device, the curl HTTP client, the house ad provider,
// sound on SDL2_mixer), the generated sprites and clips, and the game over
// the scenes of the build, then hands them to the window loop. Build
// settings come from the CMake cache, overridden by environment variables
// (ORBIT_RECORDS_URL...), overridden by flags (--records...).
//
// Without a display it refuses in one line and points at orbithop-sim
// rather than running unseen in SDL's offscreen driver.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "app/window_autoplay.h"
#include "backends/http_curl.h"
#include "backends/offscreen/offscreen.h"
#include "backends/sound/sdl_audio_output.h"
#include "backends/system_device.h"
#include "backends/window/game_window.h"
#include "build_settings.h"
#include "content/art/sprite_library.h"
#include "content/sound/sound_library.h"
#include "engine/ads/house_ad_provider.h"
#include "engine/engine_types.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/reflection.h"
#include "engine/scene_catalog.h"
#include "engine/settings_store.h"
#include "storage/sound_settings.h"

namespace {

using namespace orbit;

const char* kUsage =
    "usage: orbithop [options]\n"
    "  --scene NAME            start at this scene instead of the build's first\n"
    "  --data-dir DIR          keep settings and the log in DIR (default: the user's\n"
    "                          application data folder)\n"
    "  --seed N                seed of the game's random numbers (default: new each run)\n"
    "  --offline               report the network as unreachable\n"
    "  --ads instant|house|never\n"
    "                          advertisements: loaded at once and shown as nothing,\n"
    "                          the house interstitial (default), or none at all\n"
    "  --mute                  no sound this run (the stored setting is kept)\n"
    "  --size WxH              window size in pixels (default 540x960)\n"
    "  --screenshot FILE       draw N frames (--frames, default 1), save a PNG, exit\n"
    "  --frames N\n"
    "  --autoplay              demo: the levels play themselves from their replays\n"
    "  --records URL           records server base address        (ORBIT_RECORDS_URL)\n"
    "  --facebook-url URL      the maker's Facebook page          (ORBIT_FACEBOOK_URL)\n"
    "  --instagram-url URL     the maker's Instagram page         (ORBIT_INSTAGRAM_URL)\n"
    "  --more-games-url URL    the maker's other games            (ORBIT_MORE_GAMES_URL)\n"
    "  --ad-unit-menu ID       interstitial unit of the menu      (ORBIT_AD_UNIT_MENU)\n"
    "  --ad-unit-gameplay ID   interstitial unit after losses     (ORBIT_AD_UNIT_GAMEPLAY)\n"
    "  --help                  this text\n"
    "Settings: flag, else environment variable, else the build's default.\n"
    "F11 toggles fullscreen; Space or Enter taps.\n";

struct Options {
  std::optional<std::string> scene;
  std::optional<std::filesystem::path> data_dir;
  std::optional<uint64_t> seed;
  bool offline = false;
  AdMode ads = AdMode::house;
  bool mute = false;
  std::optional<std::filesystem::path> screenshot;
  std::optional<int> frames;
  bool autoplay = false;
  int width = 540, height = 960;
  BuildSettings build;
};

// A build setting: the build's default, the environment's, the flag's.
struct SettingFlag {
  const char* flag;
  const char* env;
  std::string BuildSettings::*field;
  const char* built_in;
};
const SettingFlag kSettingFlags[] = {
    {"--records", "ORBIT_RECORDS_URL", &BuildSettings::records_url, build::records_url},
    {"--facebook-url", "ORBIT_FACEBOOK_URL", &BuildSettings::facebook_url, build::facebook_url},
    {"--instagram-url", "ORBIT_INSTAGRAM_URL", &BuildSettings::instagram_url, build::instagram_url},
    {"--more-games-url", "ORBIT_MORE_GAMES_URL", &BuildSettings::more_games_url,
     build::more_games_url},
    {"--ad-unit-menu", "ORBIT_AD_UNIT_MENU", &BuildSettings::ad_unit_menu, build::ad_unit_menu},
    {"--ad-unit-gameplay", "ORBIT_AD_UNIT_GAMEPLAY", &BuildSettings::ad_unit_gameplay,
     build::ad_unit_gameplay},
};

bool parse_count(const char* text, uint64_t max, uint64_t& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno || *end || text[0] == '-' || v > max) return false;
  out = v;
  return true;
}

// 0: go on; -1: the help was printed; else the status to exit with (error
// says why).
int parse(int argc, char** argv, Options& o, std::string& error) {
  for (const SettingFlag& s : kSettingFlags) {
    const char* env = std::getenv(s.env);
    o.build.*s.field = env && *env ? env : s.built_in;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    const SettingFlag* setting = nullptr;
    for (const SettingFlag& s : kSettingFlags)
      if (a == s.flag) setting = &s;
    if (setting) {
      const char* v = value("a value");
      if (!v) return 2;
      o.build.*setting->field = v;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return -1;
    } else if (a == "--scene") {
      const char* v = value("a scene name");
      if (!v) return 2;
      o.scene = v;
    } else if (a == "--data-dir") {
      const char* v = value("a directory");
      if (!v) return 2;
      o.data_dir = v;
    } else if (a == "--seed") {
      const char* v = value("a number");
      uint64_t n = 0;
      if (!v) return 2;
      if (!parse_count(v, UINT64_MAX, n)) {
        error = std::string("--seed needs a whole number 0 or more, not '") + v + "'";
        return 2;
      }
      o.seed = n;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--ads") {
      const char* v = value("instant, house or never");
      if (!v) return 2;
      auto mode = parse_ad_mode(v);
      if (!mode) {
        error = std::string("--ads takes instant, house or never, not '") + v + "'";
        return 2;
      }
      o.ads = *mode;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--screenshot") {
      const char* v = value("a file name");
      if (!v) return 2;
      o.screenshot = v;
    } else if (a == "--frames") {
      const char* v = value("a number");
      uint64_t n = 0;
      if (!v) return 2;
      if (!parse_count(v, 1000000, n) || n == 0) {
        error = std::string("--frames needs a whole number from 1 to 1000000, not '") + v + "'";
        return 2;
      }
      o.frames = static_cast<int>(n);
    } else if (a == "--size") {
      const char* v = value("WxH");
      if (!v) return 2;
      int w = 0, h = 0;
      char tail = 0;
      if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 90 || h < 160 || w > 8192 ||
          h > 8192) {
        error = std::string("--size takes WxH between 90x160 and 8192x8192, not '") + v + "'";
        return 2;
      }
      o.width = w;
      o.height = h;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return 2;
    }
  }
  if (o.frames && !o.screenshot) {
    error = "--frames goes with --screenshot FILE";
    return 2;
  }
  return 0;
}

// The scenes next to the program when it was installed with them, else the
// source tree it was built from.
std::filesystem::path scenes_dir() {
  std::error_code ec;
  if (char* base = SDL_GetBasePath()) {
    std::filesystem::path beside = std::filesystem::path(base) / "scenes";
    SDL_free(base);
    if (std::filesystem::exists(beside / "build.json", ec)) return beside;
  }
  return std::filesystem::path(build::source_dir) / "scenes";
}

std::optional<std::filesystem::path> default_data_dir() {
  char* pref = SDL_GetPrefPath("orbithop", "orbithop");
  if (!pref) return std::nullopt;
  std::filesystem::path dir(pref);
  SDL_free(pref);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (const int status = parse(argc, argv, options, error); status != 0) {
    if (status < 0) return 0;
    std::fprintf(stderr, "orbithop: %s\n", error.c_str());
    return status;
  }
  if (std::string why; !window::display_available(why)) {
    std::fprintf(stderr, "orbithop: %s; run orbithop-sim to play without a window\n", why.c_str());
    return 1;
  }

  Log log(true);
  const auto data_dir = options.data_dir ? options.data_dir : default_data_dir();
  if (!data_dir) {
    std::fprintf(stderr, "orbithop: no folder for settings (%s); pass --data-dir DIR\n",
                 SDL_GetError());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(*data_dir, ec);
  if (ec) {
    std::fprintf(stderr, "orbithop: cannot make %s: %s\n", data_dir->string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  log.set_file(*data_dir / "orbithop.log");
  SettingsStore settings = SettingsStore::open(*data_dir / "settings.json", log);
  SystemDevice device(log, options.offline);
  std::unique_ptr<HttpClient> http = make_curl_http_client(log);
  TypeRegistry types;
  register_engine_types(types);
  register_game_types(types);

  Services services;
  services.log = &log;
  services.settings = &settings;
  services.device = &device;
  services.http = http.get();
  services.types = &types;
  services.build = options.build;
  services.seed = options.seed ? *options.seed : std::random_device{}();

  std::unique_ptr<HouseAdProvider> ads;
  if (options.ads != AdMode::never) ads = std::make_unique<HouseAdProvider>(options.ads, &log);
  services.ads = ads.get();

  const SoundLibrary sounds;
  std::string sound_error;
  std::unique_ptr<SdlAudioOutput> audio = SdlAudioOutput::open(sounds, log, sound_error);
  if (!audio) log.write("sound: " + sound_error + "; the game plays silent");
  services.audio = audio.get();

  const SpriteLibrary sprites(kArtSeed);
  auto catalog = SceneCatalog::open(scenes_dir(), error);
  if (!catalog) {
    std::fprintf(stderr, "orbithop: %s\n", error.c_str());
    return 1;
  }
  Game game(services, std::move(*catalog));
  std::vector<SceneError> errors;
  // The demo plays the levels; without --scene it starts in the level scene
  // (at the stored level).
  if (options.autoplay && !options.scene) options.scene = "LevelGameplayScene";
  if (!game.load(options.scene ? *options.scene : "@start", &errors)) {
    std::fprintf(stderr, "orbithop: the scene %s cannot be loaded (the log says why)\n",
                 options.scene ? options.scene->c_str() : "of the build's start");
    return 1;
  }

  window::FrameHooks hooks;
  if (options.autoplay) {
    hooks.autoplay = make_level_autoplay(scenes_dir());
  }
  hooks.before_frame = [&](float) {
    if (!audio) return;
    const storage::SoundSettings s = storage::read_sound_settings(settings);
    audio->set_master(s.muted || options.mute, s.volume);
  };

  window::WindowOptions window_options;
  window_options.width = options.width;
  window_options.height = options.height;
  window_options.screenshot = options.screenshot;
  window_options.screenshot_frames = options.frames.value_or(1);
  auto window = window::GameWindow::open(window_options, error);
  if (!window) {
    std::fprintf(stderr, "orbithop: %s; run orbithop-sim to play without a window\n",
                 error.c_str());
    return 1;
  }
  const int status = window->run(game, sprites, log, ads.get(), audio.get(), hooks);
  if (status == 0 && options.screenshot)
    std::printf("screenshot written to %s\n", options.screenshot->c_str());
  return status;
}
