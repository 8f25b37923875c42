// Headless runtime: the shared runtime with the simulated device.
#include "headless/headless_runtime.h"

#include <cstdio>
#include <cstdlib>

#include "backends/offscreen/offscreen.h"

namespace orbit {

namespace {

RuntimeSpec headless_spec(RuntimeOptions options) {
  RuntimeSpec spec;
  spec.data_dir = std::move(options.data_dir);
  spec.echo_log = options.echo_log;
  spec.device = DeviceKind::simulated;
  // The page addresses and ad units the build was made with; the records
  // address follows the options, since a headless run must not reach a
  // server unless asked to.
  spec.build.records_url = std::move(options.records_url);
  spec.seed = options.seed;
  spec.register_types = std::move(options.register_types);
  return spec;
}

}  // namespace

std::unique_ptr<HeadlessRuntime> HeadlessRuntime::create(RuntimeOptions options,
                                                         std::string& error) {
  auto catalog = SceneCatalog::open(options.scenes_dir, error);
  if (!catalog) return nullptr;
  return std::make_unique<HeadlessRuntime>(std::move(options), std::move(*catalog));
}

HeadlessRuntime::HeadlessRuntime(RuntimeOptions options, SceneCatalog catalog)
    : Runtime(headless_spec(options)),
      game_(std::make_unique<Game>(services(), std::move(catalog))) {
  if (options.make_sprites)
    screenshot_hook = make_screenshot_hook(
        options.make_sprites, 540, 960, [this]() -> const HouseAdProvider* { return house_ads(); });
  if (options.data_dir) termination_ = std::make_unique<TerminationSignal>();
}

HeadlessRuntime::~HeadlessRuntime() {
  game_.reset();
}

void HeadlessRuntime::use_settings_dir(const std::optional<std::filesystem::path>& dir) {
  Runtime::use_settings_dir(dir);
  if (dir && !termination_) termination_ = std::make_unique<TerminationSignal>();
}

void HeadlessRuntime::frame(bool tap) {
  if (const int signal = TerminationSignal::caught()) {
    settings().flush();
    std::fprintf(stderr, "stopped by signal %d; the stored settings are saved\n", signal);
    std::_Exit(128 + signal);
  }
  FrameInput input;
  input.pressed = tap;
  game_->run_frame(frame_time, input);
}

void HeadlessRuntime::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

}  // namespace orbit
