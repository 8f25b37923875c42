// orbithop-sim: the headless game's commands. Those that draw nothing and
// reach no server (check, solve, verify) run in this program, which links
// no SDL, SDL_ttf, SDL_mixer or curl (headless_platform.cpp): it starts in
// a few milliseconds, and the solver forks it thousands of times, each fork
// copying only the mappings it has. Every other word, help included, goes
// to orbithop-sim-full beside it (sim_main.cpp), which has every command,
// so what a user types and reads is the same either way.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "sim/sim_command.h"
#include "sim/sim_dispatch.h"

namespace {

using orbit::sim::SimCommand;

const SimCommand* const kCommands[] = {
    &orbit::sim::check_command,
    &orbit::sim::solve_command,
    &orbit::sim::verify_command,
};

constexpr const char* kFullProgram = "orbithop-sim-full";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (const SimCommand* c = orbit::sim::find_command(kCommands, argv[1], args))
      return c->run(args);
  }
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path full =
      (ec ? std::filesystem::path(argv[0]).parent_path() : self.parent_path()) / kFullProgram;
  execv(full.c_str(), argv);
  std::cerr << "orbithop-sim: cannot start " << full.string() << " (" << std::strerror(errno)
            << "), which runs every command but check, solve and verify\n";
  return 2;
}
