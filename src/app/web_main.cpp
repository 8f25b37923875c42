// orbithop in a browser page: the window program's wiring with the
// browser's own pieces. The browser owns the loop (it calls one pass of the
// window 60 times a second); the settings folder is the page's persistent
// storage, loaded before main runs (web/pre.js) and saved after each write
// (engine/web/page_storage.h); HTTP and the device are the browser's (backends/web/).
//
// The page's query becomes the arguments, one key=value each: records=URL
// (the records server; default the build's), autoplay=level:N (level N
// plays itself from its replay), autoplay=endless (the endless bot plays),
// scene=NAME, level=N (the level the level scene opens at), seed=N,
// ads=instant|house|never, mute=1 and loop=manual (the browser runs no
// frames: a test runs them, exactly 1/60 s each, with Module._orbit_web_step(N)).
// online=1 is read by the page itself.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/web_page.h"
#include "backends/platform.h"
#include "backends/runtime.h"
#include "backends/sound/deferred_audio_output.h"
#include "backends/window/app_folders.h"
#include "backends/window/game_window.h"
#include "content/art/sprite_library.h"
#include "content/sound/sound_library.h"
#include "engine/game.h"
#include "engine/scene.h"
#include "engine/scene_catalog.h"
#include "registry/game_types.h"
#include "storage/sound_settings.h"
#include "storage/stored_keys.h"
#include "window_autoplay/window_autoplay.h"

namespace {

using namespace orbit;

// Where the page's data (scenes, replays, fonts) is preloaded.
const std::filesystem::path kScenesDir = "/scenes";

struct PageOptions {
  std::optional<std::string> records;
  std::optional<std::string> scene;
  std::optional<uint64_t> seed;
  std::optional<int> autoplay_level;  // 1-based
  bool autoplay_endless = false;
  std::optional<int> level;  // 1-based
  bool manual_loop = false;
  AdMode ads = AdMode::house;
  bool mute = false;
};

// Unknown keys and bad values are logged and left out: a page address is
// typed by hand and the game should still start.
PageOptions read_page_options(int argc, char** argv, Log& log) {
  PageOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    char* end = nullptr;
    long n = 0;
    if (key == "records") {
      o.records = value;
    } else if (key == "scene" && !value.empty()) {
      o.scene = value;
    } else if (key == "seed" && !value.empty() &&
               (o.seed = std::strtoull(value.c_str(), &end, 10), *end == '\0')) {
    } else if (key == "autoplay" && value == "endless") {
      o.autoplay_endless = true;
    } else if (key == "autoplay" && value.rfind("level:", 0) == 0) {
      n = std::strtol(value.c_str() + 6, &end, 10);
      if (*end == '\0' && n >= 1 && n <= 1000)
        o.autoplay_level = static_cast<int>(n);
      else
        log.write("page: autoplay takes level:N or endless, not '" + value + "'");
    } else if (key == "ads" && parse_ad_mode(value)) {
      o.ads = *parse_ad_mode(value);
    } else if (key == "level" && !value.empty() &&
               (n = std::strtol(value.c_str(), &end, 10), *end == '\0') && n >= 1 && n <= 1000) {
      o.level = static_cast<int>(n);
    } else if (key == "loop" && value == "manual") {
      o.manual_loop = true;
    } else if (key == "mute") {
      o.mute = value != "0";
    } else if (key != "online") {
      log.write("page: ignored '" + arg + "'");
    }
  }
  return o;
}

// Everything the loop needs, alive from main until the page closes.
struct Page {
  SoundLibrary sounds;
  SpriteLibrary sprites{kArtSeed};
  std::unique_ptr<Runtime> runtime;
  DeferredAudioOutput* audio = nullptr;
  std::unique_ptr<Game> game;
  std::unique_ptr<window::GameWindow> window;
  std::unique_ptr<Haptics> device_haptics;
  std::unique_ptr<SwitchedHaptics> haptics;
  bool mute = false;
  bool typing = false;
  std::string scene_name;
};

// Lives as long as the page: the browser keeps calling into it after main.
Page& the_page() {
  static Page page;
  return page;
}

void pass(void* data) {
  auto& page = *static_cast<Page*>(data);
  const double started = emscripten_get_now();
  const bool running = page.window->step();
  web::count_frame(started, emscripten_get_now() - started);
  if (!running) {
    page.window->finish();
    emscripten_cancel_main_loop();
  }
  const Scene* scene = page.game->scene();
  if (scene && scene->name() != page.scene_name) {
    page.scene_name = scene->name();
    web::show_scene(page.scene_name);
  }
  if (scene) web::show_scene_frames(scene->frame_count());
  const bool typing = page.window->text_input_active();
  if (typing != page.typing) web::want_keyboard(typing);
  page.typing = typing;
}

}  // namespace

// The visible controls and where they are, for a test that presses them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orbit_web_controls() {
  static std::string json;
  Scene* scene = the_page().game ? the_page().game->scene() : nullptr;
  json = scene ? web::controls_json(*scene) : "[]";
  return json.c_str();
}

// The texts in sight, for a test that reads what the page shows.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orbit_web_texts() {
  static std::string json;
  Scene* scene = the_page().game ? the_page().game->scene() : nullptr;
  json = scene ? web::texts_json(*scene) : "[]";
  return json.c_str();
}

// An object of the scene (web_page.h), for a test that checks what is drawn.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orbit_web_object(const char* path) {
  static std::string json;
  Scene* scene = the_page().game ? the_page().game->scene() : nullptr;
  json = scene ? web::object_json(*scene, path) : "null";
  return json.c_str();
}

// Runs `frames` passes now (a page opened with loop=manual).
extern "C" EMSCRIPTEN_KEEPALIVE void orbit_web_step(int frames) {
  for (int i = 0; i < frames && the_page().window; ++i) pass(&the_page());
}

int main(int argc, char** argv) {
  Page& page = the_page();
  std::string no_folder;
  const std::filesystem::path data_dir =
      window::settings_folder(no_folder).value_or("/libsdl/orbithop/orbithop/");

  RuntimeSpec spec;
  spec.data_dir = data_dir;
  spec.echo_log = true;
  spec.device = DeviceKind::system;
  spec.register_types = register_game_types;
  spec.open_sound = [&page](Log& log, std::string&) -> std::unique_ptr<AudioOutput> {
    auto out = std::make_unique<DeferredAudioOutput>(page.sounds, log);
    page.audio = out.get();
    return out;
  };
  Log options_log(true);
  const PageOptions options = read_page_options(argc, argv, options_log);
  if (options.records) spec.build.records_url = *options.records;
  spec.ads = options.autoplay_level || options.autoplay_endless ? AdMode::never : options.ads;
  spec.seed = options.seed;
  page.mute = options.mute;
  std::string error;
  page.runtime = Runtime::build(std::move(spec), error);
  if (!page.runtime) {
    std::fprintf(stderr, "orbithop: %s\n", error.c_str());
    return 1;
  }
  SettingsStore& settings = page.runtime->settings();

  auto catalog = SceneCatalog::open(kScenesDir, error);
  if (!catalog) {
    std::fprintf(stderr, "orbithop: %s\n", error.c_str());
    return 1;
  }
  page.game = std::make_unique<Game>(page.runtime->services(), std::move(*catalog));
  std::optional<std::string> scene = options.scene;
  window::FrameHooks hooks;
  if (options.level) settings.set_int(keys::level_index, *options.level - 1);
  if (options.autoplay_level) {
    settings.set_int(keys::level_index, *options.autoplay_level - 1);
    if (!scene) scene = "LevelGameplayScene";
    hooks.autoplay = make_level_autoplay(kScenesDir);
  } else if (options.autoplay_endless) {
    if (!scene) scene = "EdlessModeGameplay";
    hooks.autoplay = make_endless_autoplay(web::show_planets_reached);
  }
  // The buzz of a launch or a death goes on and off with the sound.
  page.device_haptics = make_platform_haptics(page.runtime->log());
  page.haptics = std::make_unique<SwitchedHaptics>(page.device_haptics.get());
  page.runtime->services().haptics = page.haptics.get();
  hooks.before_frame = [&settings, &page](float) {
    const storage::SoundSettings s = storage::read_sound_settings(settings);
    page.haptics->set_on(!(s.muted || page.mute));
    if (page.audio) page.audio->set_master(s.muted || page.mute, s.volume);
  };
  if (!page.game->load(scene ? *scene : "@start")) {
    std::fprintf(stderr, "orbithop: the scene %s cannot be loaded (the log says why)\n",
                 scene ? scene->c_str() : "of the build's start");
    return 1;
  }

  window::WindowOptions window_options;
  const web::CanvasSize canvas = web::canvas_size();
  window_options.width = canvas.width;
  window_options.height = canvas.height;
  window_options.fit_display = false;
  window_options.wait_when_paused = false;
  page.window = window::GameWindow::open(window_options, error);
  if (!page.window) {
    std::fprintf(stderr, "orbithop: %s\n", error.c_str());
    return 1;
  }
  page.window->start(*page.game, page.sprites, page.runtime->log(), page.runtime->house_ads(),
                     page.audio, hooks);
  web::watch_presses(*page.game);
  // A fixed 60 passes a second rather than the display's rate: the game's
  // speeds are per frame, and a headless browser's virtual clock only
  // advances timers.
  if (options.manual_loop) {
    emscripten_set_main_loop_arg(pass, &page, 60, 0);
    emscripten_pause_main_loop();
    web::show_scene(page.game->scene() ? page.game->scene()->name() : "");
    return 0;
  }
  emscripten_set_main_loop_arg(pass, &page, 60, 1);
  return 0;
}
