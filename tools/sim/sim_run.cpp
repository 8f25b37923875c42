// `orbithop-sim run FILE...`: runs scenario scripts, each in a fresh
// headless game, and exits with the worst status among them (0 all passed,
// 1 a check or command failed, 2 a script could not be run).
#include <algorithm>
#include <iostream>

#include "cli/command_line.h"
#include "content/art/sprite_library.h"
#include "headless/scenario/interpreter.h"
#include "registry/game_types.h"
#include "sim/sim_command.h"

namespace orbit::sim {

namespace {

// Turns the argument words into one set of options and runs the script files with it, in the order
// given. Parsing may end the run with its own status, and the seed and file list are checked next,
// so no script starts on a bad command line. The interpreter gets stdout and stderr, and the
// closing tally goes to stderr. The command object below ties this function to its name and help
// text, which the function hands to the parser.
int run_scripts(const std::vector<std::string>& args) {
  cli::CommandLine line(program_name(run_command), run_command.usage, run_command.summary);
  std::optional<std::string> scenes, data_dir, records, seed_text;
  bool verbose = false;
  std::vector<std::string> files;
  line.operands("FILE", files);
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  line.value("--seed", "N", kSeedHelp, seed_text);
  line.value("--data-dir", "DIR", kDataDirHelp, data_dir);
  line.value("--records", "URL|none", kRecordsHelp, records);
  line.flag("--verbose", "echo each command and the game's log to stderr", verbose);
  if (const auto status = line.parse(args)) return *status;
  std::optional<uint64_t> seed;
  // Text that cannot be read leaves the seed empty and ends here. With no --seed it stays empty
  // too and becomes 1 below, while --seed 0 is kept as 0.
  if (seed_text && !(seed = cli::read_count(*seed_text, 0, UINT64_MAX)))
    return line.fail("--seed takes a whole number from 0, got '" + *seed_text + "'");
  if (files.empty()) return line.fail("no script given");

  scenario::RunOptions options;
  options.scenes_dir = scenes_dir(scenes);
  options.seed = seed.value_or(1);
  if (data_dir) options.data_dir = *data_dir;
  options.records_url = records && *records != "none" ? *records : "";
  options.verbose = verbose;
  options.register_types = register_game_types;
  options.make_sprites = make_game_sprites;

  int worst = 0;
  int passed = 0;
  for (const auto& file : files) {
    const int status = scenario::run_file(file, options, std::cout, std::cerr);
    std::cout.flush();
    if (status == scenario::kPassed) ++passed;
    // A later pass cannot lower the result: statuses 0, 2, 1 in turn give 2.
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
