// Everything a scene needs to run without a window: the runtime's services
// with the simulated device and silence, and the game over the scenes. The
// headless program and the tests build on it; the window program wires the
// same runtime with the system device and sound, and runs the same frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/offscreen/offscreen.h"
#include "backends/runtime.h"
#include "engine/ad_provider.h"
#include "engine/ads/house_ad_provider.h"
#include "engine/device.h"
#include "engine/game.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/reflection.h"
#include "engine/settings_store.h"
#include "engine/termination_signal.h"

namespace orbit {

struct RuntimeOptions {
  std::filesystem::path scenes_dir;
  uint64_t seed = 1;
  // Where the settings file lives; none: a fresh in-memory store.
  std::optional<std::filesystem::path> data_dir;
  // Records server base address; empty: every exchange fails (no server).
  std::string records_url;
  bool echo_log = false;
  // Registers the game's component types next to the engine's.
  std::function<void(TypeRegistry&)> register_types;
  // The game's sprites, for screenshots; none: no screenshot hook.
  SpriteSourceFactory make_sprites;
};

class HeadlessRuntime : public Runtime {
 public:
  // Fails (returns nullptr, sets error) when the scene catalog is unreadable.
  static std::unique_ptr<HeadlessRuntime> create(RuntimeOptions options, std::string& error);
  // A runtime over an explicit list of scenes (tests with fixture scenes).
  HeadlessRuntime(RuntimeOptions options, SceneCatalog catalog);
  ~HeadlessRuntime() override;

  Game& game() { return *game_; }
  Scene& scene() { return *game_->scene(); }
  SimDevice& device() { return *sim_device(); }

  // Draws the current frame offscreen into a PNG file (540x960 unless
  // replaced or the shot asks for a size; empty without
  // options.make_sprites).
  ScreenshotHook screenshot_hook;

  float frame_time = 1.0f / 60.0f;
  // Runs one frame; `tap` presses the primary pointer (not on a control).
  // While a full-screen ad is up the tap is a press on its close control.
  void frame(bool tap = false);
  void frames(int n);

  // As Runtime's, and while the settings live in a file a termination
  // signal ends the run only once they are saved.
  void use_settings_dir(const std::optional<std::filesystem::path>& dir);

 private:
  std::unique_ptr<Game> game_;
  std::unique_ptr<TerminationSignal> termination_;
};

}  // namespace orbit
