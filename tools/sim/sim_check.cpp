// `orbithop-sim check`: loads every scene of the build and reports every
// fault of its files, one a line; exit 1 if there is any.
#include <iostream>

#include "cli/command_line.h"
#include "registry/game_types.h"
#include "scene_check/scene_check.h"
#include "sim/sim_command.h"

namespace orbit::sim {

namespace {

int check_build_scenes(const std::vector<std::string>& args) {
  cli::CommandLine line(program_name(check_command), check_command.usage, check_command.summary);
  std::optional<std::string> scenes;
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  if (const auto status = line.parse(args)) return *status;
  return check_scenes(scenes_dir(scenes), register_game_types, std::cout, std::cerr);
}

}  // namespace

const SimCommand check_command{"check", "[--scenes DIR]",
                               "load every scene of the build and report every fault",
                               check_build_scenes};

}  // namespace orbit::sim
