// `orbithop-sim run FILE...`: runs scenario scripts, each in a fresh
// headless game, and exits with the worst status among them (0 all passed,
// 1 a check or command failed, 2 a script could not be run).
#include <algorithm>
#include <iostream>

#include "app/game_types.h"
#include "app/sim_command.h"
#include "app/sim_options.h"
#include "backends/scenario/interpreter.h"
#include "content/art/sprite_library.h"

namespace orbit::sim {

namespace {

int run_scripts(const std::vector<std::string>& args) {
  ArgList list(args);
  std::optional<std::string> scenes, data_dir, records;
  std::optional<uint64_t> seed;
  const bool verbose = list.take_flag("--verbose");
  std::vector<std::string> files;
  // The chain stops at the first option that fails, so the message printed is about that one.
  // operands() has to come last: it counts an option still in the list as an error, so --verbose
  // and the four others must be taken out before it.
  if (!list.take_value("--scenes", scenes) || !list.take_value("--data-dir", data_dir) ||
      !list.take_value("--records", records) || !list.take_count("--seed", seed) ||
      !list.operands(files)) {
    std::cerr << "orbithop-sim run: " << list.error() << "\n";
    return 2;
  }
  if (files.empty()) {
    std::cerr << "orbithop-sim run: no script given\n";
    return 2;
  }

  scenario::RunOptions options;
  options.scenes_dir = scenes ? std::filesystem::path(*scenes) : default_scenes_dir();
  // Without --seed the scripts get seed 1 on each run.
  options.seed = seed.value_or(1);
  if (data_dir) options.data_dir = *data_dir;
  options.records_url = records && *records != "none" ? *records : "";
  options.verbose = verbose;
  options.register_types = register_game_types;
  options.make_sprites = make_game_sprites;

  // The statuses grow with severity, so the highest is the exit status: scripts ending in 0, 2 and
  // 1 give 2, and the summary says 1 passed, 2 failed.
  int worst = 0;
  int passed = 0;
  for (const auto& file : files) {
    const int status = scenario::run_file(file, options, std::cout, std::cerr);
    // std::cout is buffered and std::cerr is not; without the flush a script's output could show
    // up after the summary below.
    std::cout.flush();
    if (status == scenario::kPassed) ++passed;
    worst = std::max(worst, status);
  }
  std::cerr << "scenarios: " << passed << " passed, " << files.size() - passed << " failed\n";
  return worst;
}

}  // namespace

const SimCommand run_command{
    "run", "FILE... [--scenes DIR] [--seed N] [--data-dir DIR] [--records URL|none] [--verbose]",
    "run scenario scripts, each in a fresh headless game", run_scripts};

}  // namespace orbit::sim
