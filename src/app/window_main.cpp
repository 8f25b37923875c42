// orbithop: the game in a window.
//
// Has the runtime (platform/runtime.h) wire the services a scene reaches
// the way orbithop-sim does, asking for the window's kind of each: log and
// settings under the data directory, the system device, sound on
// SDL2_mixer; builds the generated sprites and the game over the scenes of
// the build, then hands them to the window loop, which runs the same frame
// as orbithop-sim. Build settings come from the CMake cache, overridden by
// environment variables (ORBIT_RECORDS_URL...), overridden by flags
// (--records...), all read through the programs' shared command line.
//
// Without a display it refuses in one line and points at orbithop-sim
// rather than running unseen in SDL's offscreen driver.

// SDL's entry point where the platform needs one (an Android activity calls
// SDL_main); nothing else of SDL is used here.
#include <SDL_main.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "backends/http_curl.h"
#include "backends/offscreen/offscreen.h"
#include "backends/platform.h"
#include "backends/runtime.h"
#include "backends/sound/deferred_audio_output.h"
#include "backends/system_device.h"
#include "backends/window/app_folders.h"
#include "backends/window/game_window.h"
#include "build_settings.h"
#include "cli/command_line.h"
#include "content/art/sprite_library.h"
#include "content/sound/sound_library.h"
#include "engine/ads/house_ad_provider.h"
#include "engine/engine_types.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/reflection.h"
#include "engine/scene_catalog.h"
#include "engine/settings_store.h"
#include "registry/game_types.h"
#include "storage/sound_settings.h"
#include "window_autoplay/window_autoplay.h"

namespace {

using namespace orbit;

struct Options {
  std::optional<std::string> scene;
  std::optional<std::filesystem::path> data_dir;
  std::optional<uint64_t> seed;
  bool offline = false;
  AdMode ads = AdMode::house;
  bool mute = false;
  bool verbose = false;
  std::optional<std::filesystem::path> screenshot;
  std::optional<int> frames;
  bool autoplay = false;
  int width = 540, height = 960;
  BuildSettings build;
};

// A build setting: the build's default, the environment's, the flag's.
struct SettingFlag {
  const char* flag;
  const char* placeholder;
  const char* help;
  const char* env;
  std::string BuildSettings::*field;
  const char* built_in;
};
const SettingFlag kSettingFlags[] = {
    {"--records", "URL", "records server base address        (ORBIT_RECORDS_URL)",
     "ORBIT_RECORDS_URL", &BuildSettings::records_url, build::records_url},
    {"--facebook-url", "URL", "the maker's Facebook page          (ORBIT_FACEBOOK_URL)",
     "ORBIT_FACEBOOK_URL", &BuildSettings::facebook_url, build::facebook_url},
    {"--instagram-url", "URL", "the maker's Instagram page         (ORBIT_INSTAGRAM_URL)",
     "ORBIT_INSTAGRAM_URL", &BuildSettings::instagram_url, build::instagram_url},
    {"--more-games-url", "URL", "the maker's other games            (ORBIT_MORE_GAMES_URL)",
     "ORBIT_MORE_GAMES_URL", &BuildSettings::more_games_url, build::more_games_url},
    {"--ad-unit-menu", "ID", "interstitial unit of the menu      (ORBIT_AD_UNIT_MENU)",
     "ORBIT_AD_UNIT_MENU", &BuildSettings::ad_unit_menu, build::ad_unit_menu},
    {"--ad-unit-gameplay", "ID", "interstitial unit after losses     (ORBIT_AD_UNIT_GAMEPLAY)",
     "ORBIT_AD_UNIT_GAMEPLAY", &BuildSettings::ad_unit_gameplay, build::ad_unit_gameplay},
};

// nullopt: go on; else the status to exit with (the help or the error is
// printed).
std::optional<int> parse(int argc, char** argv, Options& o) {
  for (const SettingFlag& s : kSettingFlags) {
    const char* env = std::getenv(s.env);
    o.build.*s.field = env && *env ? env : s.built_in;
  }
  cli::CommandLine line("orbithop", "[options]", "the game in a window");
  std::optional<std::string> scene, data_dir, seed, ads, screenshot, frames, size;
  std::optional<std::string> settings[std::size(kSettingFlags)];
  line.value("--scene", "NAME", "start at this scene instead of the build's first", scene);
  line.value("--data-dir", "DIR",
             "keep settings and the log in DIR (default: the user's\napplication data folder)",
             data_dir);
  line.value("--seed", "N", "seed of the game's random numbers (default: new each run)", seed);
  line.flag("--offline", "report the network as unreachable", o.offline);
  line.value("--ads", "instant|house|never",
             "advertisements: loaded at once and shown as nothing,\nthe house interstitial "
             "(default), or none at all",
             ads);
  line.flag("--mute", "no sound this run (the stored setting is kept); no audio device is opened",
            o.mute);
  line.flag("--verbose",
            "the game's log on the terminal too (it always goes to orbithop.log in "
            "the data folder)",
            o.verbose);
  line.value("--size", "WxH", "window size in pixels (default 540x960)", size);
  line.value("--screenshot", "FILE", "draw N frames (--frames, default 1), save a PNG, exit",
             screenshot);
  line.value("--frames", "N", "", frames);
  line.flag("--autoplay", "demo: the levels play themselves from their replays", o.autoplay);
  for (size_t i = 0; i < std::size(kSettingFlags); ++i)
    line.value(kSettingFlags[i].flag, kSettingFlags[i].placeholder, kSettingFlags[i].help,
               settings[i]);
  line.note("--help", "this text");
  line.footer(
      "Settings: flag, else environment variable, else the build's default.\n"
      "F11 toggles fullscreen; Space or Enter taps.\n");
  if (const auto status = line.parse(argc, argv)) return status;

  for (size_t i = 0; i < std::size(kSettingFlags); ++i)
    if (settings[i]) o.build.*kSettingFlags[i].field = *settings[i];
  o.scene = scene;
  if (data_dir) o.data_dir = *data_dir;
  if (seed) {
    o.seed = cli::read_count(*seed, 0, UINT64_MAX);
    if (!o.seed) return line.fail("--seed needs a whole number 0 or more, not '" + *seed + "'");
  }
  if (ads) {
    const auto mode = parse_ad_mode(*ads);
    if (!mode) return line.fail("--ads takes instant, house or never, not '" + *ads + "'");
    o.ads = *mode;
  }
  if (screenshot) o.screenshot = *screenshot;
  if (frames) {
    const auto n = cli::read_count(*frames, 1, 1000000);
    if (!n)
      return line.fail("--frames needs a whole number from 1 to 1000000, not '" + *frames + "'");
    o.frames = static_cast<int>(*n);
  }
  if (size) {
    const auto read = cli::read_size(*size, {90, 160}, {8192, 8192});
    if (!read)
      return line.fail("--size takes WxH between 90x160 and 8192x8192, not '" + *size + "'");
    o.width = read->width;
    o.height = read->height;
  }
  if (o.frames && !o.screenshot) return line.fail("--frames goes with --screenshot FILE");
  return std::nullopt;
}

// The scenes next to the program when it was installed with them, else the
// source tree it was built from.
std::filesystem::path scenes_dir() {
  std::error_code ec;
  if (const auto base = window::program_folder()) {
    const std::filesystem::path beside = *base / "scenes";
    if (std::filesystem::exists(beside / "build.json", ec)) return beside;
  }
  return std::filesystem::path(build::source_dir) / "scenes";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto status = parse(argc, argv, options)) return *status;
  std::string error;
  if (std::string why; !window::display_available(why)) {
    std::fprintf(stderr, "orbithop: %s; run orbithop-sim to play without a window\n", why.c_str());
    return 1;
  }

  std::string why_no_folder;
  const auto data_dir =
      options.data_dir ? options.data_dir : window::settings_folder(why_no_folder);
  if (!data_dir) {
    std::fprintf(stderr, "orbithop: no folder for settings (%s); pass --data-dir DIR\n",
                 why_no_folder.c_str());
    return 1;
  }
  const SoundLibrary sounds;
  DeferredAudioOutput* audio = nullptr;
  RuntimeSpec spec;
  spec.data_dir = data_dir;
  spec.log_file = true;
  // The terminal shows the program's own messages; the game's log goes to
  // the data folder's orbithop.log (and here too with --verbose).
  spec.echo_log = options.verbose;
  spec.device = DeviceKind::system;
  spec.offline = options.offline;
  spec.build = options.build;
  spec.ads = options.ads;
  spec.seed = options.seed;
  spec.register_types = register_game_types;
  // The device opens only when the settings first want sound (see
  // DeferredAudioOutput): a muted start touches no audio device.
  spec.open_sound = [&](Log& log, std::string&) -> std::unique_ptr<AudioOutput> {
    auto out = std::make_unique<DeferredAudioOutput>(sounds, log);
    audio = out.get();
    return out;
  };
  auto runtime = Runtime::build(std::move(spec), error);
  if (!runtime) {
    std::fprintf(stderr, "orbithop: %s\n", error.c_str());
    return 1;
  }
  Log& log = runtime->log();
  SettingsStore& settings = runtime->settings();

  const SpriteLibrary sprites(kArtSeed);
  auto catalog = SceneCatalog::open(scenes_dir(), error);
  if (!catalog) {
    std::fprintf(stderr, "orbithop: %s\n", error.c_str());
    return 1;
  }
  Game game(runtime->services(), std::move(*catalog));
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
  // The buzz of a launch or a death goes on and off with the sound.
  std::unique_ptr<Haptics> device_haptics;
  SwitchedHaptics haptics;
  hooks.before_frame = [&](float) {
    const storage::SoundSettings s = storage::read_sound_settings(settings);
    haptics.set_on(!(s.muted || options.mute));
    if (audio) audio->set_master(s.muted || options.mute, s.volume);
  };

  window::WindowOptions window_options;
  window_options.width = options.width;
  window_options.height = options.height;
  window_options.screenshot = options.screenshot;
  window_options.screenshot_frames = options.frames.value_or(1);
  // The first scene's sprites are made while SDL opens the window: starting
  // a renderer takes tens of milliseconds, and so do the sprites. The frame
  // then finds them made. Should no thread start, that frame makes them.
  std::future<void> first_sprites;
  try {
    first_sprites =
        std::async(std::launch::async, [&] { sprites.prepare(window::sprites_in(*game.scene())); });
  } catch (const std::system_error&) {
  }
  auto window = window::GameWindow::open(window_options, error);
  if (first_sprites.valid()) first_sprites.wait();
  if (!window) {
    std::fprintf(stderr, "orbithop: %s; run orbithop-sim to play without a window\n",
                 error.c_str());
    return 1;
  }
  if (!window->shrunk_note().empty())
    std::fprintf(stderr, "orbithop: %s\n", window->shrunk_note().c_str());
  // After the window: SDL's haptics need SDL started.
  device_haptics = make_platform_haptics(log);
  haptics.set_device(device_haptics.get());
  runtime->services().haptics = &haptics;
  const int status = window->run(game, sprites, log, runtime->house_ads(), audio, hooks);
  runtime->services().haptics = nullptr;
  if (status == 0 && options.screenshot)
    std::printf("screenshot written to %s\n", options.screenshot->c_str());
  return status;
}
