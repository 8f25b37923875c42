// orbithop-sim: the game with no window and no sound device, run frame by
// frame at a fixed frame time. It drives scenario scripts and checks the
// scenes; each subcommand lives in its own file and is one line below.
#include <iostream>
#include <string>
#include <vector>

#include "app/sim_command.h"

namespace {

using orbit::sim::SimCommand;

const SimCommand* const kCommands[] = {
    &orbit::sim::run_command,
    &orbit::sim::check_command,
};

void usage(std::ostream& out) {
  out << "usage: orbithop-sim COMMAND [ARGS]\n";
  for (const SimCommand* c : kCommands)
    out << "  orbithop-sim " << c->name << " " << c->usage << "\n      " << c->summary << "\n";
  out << "  orbithop-sim --help\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    usage(std::cout);
    return 0;
  }
  for (const SimCommand* c : kCommands) {
    if (name != c->name) continue;
    std::vector<std::string> args(argv + 2, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      std::cout << "usage: orbithop-sim " << c->name << " " << c->usage << "\n  " << c->summary
                << "\n";
      return 0;
    }
    return c->run(args);
  }
  std::cerr << "orbithop-sim: unknown command '" << name << "'\n";
  usage(std::cerr);
  return 2;
}
