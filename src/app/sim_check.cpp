// `orbithop-sim check`: loads every scene of the build and reports every
// fault of its files, one a line; exit 1 if there is any.
#include <iostream>

#include "app/game_types.h"
#include "app/sim_command.h"
#include "app/sim_options.h"
#include "scene_check/scene_check.h"

namespace orbit::sim {

namespace {

int check_build_scenes(const std::vector<std::string>& args) {
  ArgList list(args);
  std::optional<std::string> scenes;
  std::vector<std::string> rest;
  if (!list.take_value("--scenes", scenes) || !list.operands(rest)) {
    std::cerr << "orbithop-sim check: " << list.error() << "\n";
    return 2;
  }
  if (!rest.empty()) {
    std::cerr << "orbithop-sim check: unexpected argument " << rest.front() << "\n";
    return 2;
  }
  return check_scenes(scenes ? std::filesystem::path(*scenes) : default_scenes_dir(),
                      register_game_types, std::cout, std::cerr);
}

}  // namespace

const SimCommand check_command{"check", "[--scenes DIR]",
                               "load every scene of the build and report every fault",
                               check_build_scenes};

}  // namespace orbit::sim
