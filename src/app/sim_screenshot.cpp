// `orbithop-sim --screenshot FILE --frames N`: what a player would see after
// N frames of a scene, drawn offscreen into a PNG, with no window at all.
#include <cstdio>
#include <iostream>

#include "app/game_types.h"
#include "app/sim_command.h"
#include "app/sim_options.h"
#include "backends/headless_runtime.h"
#include "backends/offscreen/offscreen.h"
#include "content/art/sprite_library.h"

namespace orbit::sim {

namespace {

int take_screenshot(const std::vector<std::string>& args) {
  ArgList list(args);
  std::optional<uint64_t> frames, seed;
  std::optional<std::string> scene, scenes, size, data_dir;
  std::vector<std::string> rest;
  // The options are taken out before operands() looks at the list, which leaves FILE as the one
  // operand expected below.
  if (!list.take_count("--frames", frames) || !list.take_count("--seed", seed) ||
      !list.take_value("--scene", scene) || !list.take_value("--scenes", scenes) ||
      !list.take_value("--size", size) || !list.take_value("--data-dir", data_dir) ||
      !list.operands(rest)) {
    std::cerr << "orbithop-sim --screenshot: " << list.error() << "\n";
    return 2;
  }
  if (rest.size() != 1) {
    std::cerr << "orbithop-sim --screenshot: give one FILE to write\n";
    return 2;
  }
  int width = 540, height = 960;
  // Both numbers have to be read, so "1080x", which gives only one, is refused, and so is a side
  // outside 16 to 8192. Without --size the test is skipped and 540x960 stays.
  if (size && (std::sscanf(size->c_str(), "%dx%d", &width, &height) != 2 || width < 16 ||
               height < 16 || width > 8192 || height > 8192)) {
    std::cerr << "orbithop-sim --screenshot: --size wants WxH, e.g. 1080x1920, not " << *size
              << "\n";
    return 2;
  }

  RuntimeOptions options;
  options.scenes_dir = scenes ? std::filesystem::path(*scenes) : default_scenes_dir();
  options.seed = seed.value_or(1);
  if (data_dir) options.data_dir = *data_dir;
  options.register_types = register_game_types;
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(options), error);
  if (!runtime) {
    std::cerr << "orbithop-sim --screenshot: " << error << "\n";
    return 2;
  }
  // From here on a failure returns 1: the arguments were good, but the scene or the picture
  // failed. Bad arguments and a runtime that cannot be made return 2.
  std::vector<SceneError> errors;
  if (!runtime->game().load(scene.value_or("@start"), &errors)) {
    std::cerr << "orbithop-sim --screenshot: the scene " << scene.value_or("@start")
              << " cannot be loaded\n";
    for (const auto& e : errors) std::cerr << "  " << e.to_string() << "\n";
    return 1;
  }
  // The count is capped while still 64 bits wide, because a large one would not fit the int:
  // 5000000000 becomes 16777216.
  runtime->frames(static_cast<int>(std::min<uint64_t>(frames.value_or(1), 1u << 24)));
  // The frames are run first, and one picture is drawn of the state they end in. This needs a
  // program linked with the offscreen drawing: the make_screenshot_hook of headless_platform.cpp
  // returns an empty hook, which cannot be called.
  const auto shoot = make_screenshot_hook(make_game_sprites, width, height);
  if (!shoot(runtime->scene(), rest.front(), error)) {
    std::cerr << "orbithop-sim --screenshot: " << error << "\n";
    return 1;
  }
  std::cout << "screenshot written to " << rest.front() << "\n";
  return 0;
}

}  // namespace

const SimCommand screenshot_command{
    "--screenshot",
    "FILE [--frames N] [--scene NAME] [--size WxH] [--seed N] [--scenes DIR] "
    "[--data-dir DIR]",
    "draw a scene after N frames (default 1) into a PNG, as the window would show it",
    take_screenshot};

}  // namespace orbit::sim
