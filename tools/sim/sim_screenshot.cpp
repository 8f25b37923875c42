// `orbithop-sim --screenshot FILE --frames N`: what a player would see after
// N frames of a scene, drawn offscreen into a PNG, with no window at all.
#include <cstdio>
#include <iostream>

#include "backends/offscreen/offscreen.h"
#include "cli/command_line.h"
#include "content/art/sprite_library.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"
#include "sim/sim_command.h"

namespace orbit::sim {

namespace {

// Reads the options, builds a headless game, loads one scene, runs it for the asked number of
// frames and has a screenshot hook draw what is left standing. The steps depend on each other in
// that order: the hook needs the runtime's scene, and the scene needs a runtime that was created.
// Options that cannot be read end in the parser's failure before any game exists. After that, a
// runtime that cannot be created returns 2, and a scene that cannot be loaded or drawn returns 1.
int take_screenshot(const std::vector<std::string>& args) {
  cli::CommandLine line(program_name(screenshot_command), screenshot_command.usage,
                        screenshot_command.summary);
  std::optional<std::string> frames_text, seed_text, scene, scenes, size, data_dir;
  std::vector<std::string> rest;
  line.operands("FILE", rest);
  line.value("--frames", "N", "frames to run before drawing (default 1)", frames_text);
  line.value("--scene", "NAME", "the scene to draw (default: the build's first)", scene);
  line.value("--size", "WxH", "the picture's size in pixels (default 540x960)", size);
  line.value("--seed", "N", kSeedHelp, seed_text);
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  line.value("--data-dir", "DIR", kDataDirHelp, data_dir);
  if (const auto status = line.parse(args)) return *status;
  std::optional<uint64_t> frames, seed;
  if (frames_text && !(frames = cli::read_count(*frames_text, 0, UINT64_MAX)))
    return line.fail("--frames takes a whole number from 0, got '" + *frames_text + "'");
  if (seed_text && !(seed = cli::read_count(*seed_text, 0, UINT64_MAX)))
    return line.fail("--seed takes a whole number from 0, got '" + *seed_text + "'");
  // The parser collects operands into a list, so both none and two or more have to be refused
  // here.
  if (rest.size() != 1) return line.fail("give one FILE to write");
  int width = 540, height = 960;
  if (size) {
    // Each side must lie between 16 and 8192 pixels; the defaults of 540 and 960 stay when no size
    // is given.
    const auto read = cli::read_size(*size, {16, 16}, {8192, 8192});
    if (!read) return line.fail("--size wants WxH, e.g. 1080x1920, not " + *size);
    width = read->width;
    height = read->height;
  }

  // The sprite maker is not set here but handed to the hook below, which does the one drawing.
  RuntimeOptions options;
  options.scenes_dir = scenes_dir(scenes);
  options.seed = seed.value_or(1);
  if (data_dir) options.data_dir = *data_dir;
  options.register_types = register_game_types;
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(options), error);
  if (!runtime) {
    std::cerr << "orbithop-sim --screenshot: " << error << "\n";
    return 2;
  }
  std::vector<SceneError> errors;
  if (!runtime->game().load(scene.value_or("@start"), &errors)) {
    std::cerr << "orbithop-sim --screenshot: the scene " << scene.value_or("@start")
              << " cannot be loaded\n";
    for (const auto& e : errors) std::cerr << "  " << e.to_string() << "\n";
    return 1;
  }
  // The count is capped at 1 << 24, which is 16777216, before it is narrowed to int; a larger
  // 64-bit number could otherwise turn negative or small. A count of 0 is allowed and draws the
  // scene as it was loaded.
  runtime->frames(static_cast<int>(std::min<uint64_t>(frames.value_or(1), 1u << 24)));
  const auto shoot = make_screenshot_hook(make_game_sprites, width, height);
  if (!shoot(runtime->scene(), rest.front(), {}, error)) {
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
