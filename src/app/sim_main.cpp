// orbithop-sim: the game with no window and no sound device, run frame by
// frame at a fixed frame time. It drives scenario scripts and checks the
// scenes; each subcommand lives in its own file and is one line below.
#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "sim/sim_command.h"

namespace {

using orbit::sim::SimCommand;

const SimCommand* const kCommands[] = {
    &orbit::sim::run_command,
    &orbit::sim::check_command,
    &orbit::sim::solve_command,
    &orbit::sim::level_autoplay_command,
    &orbit::sim::endless_autoplay_command,
    &orbit::sim::screenshot_command,
    &orbit::sim::verify_command,
};

// An entry named "WORD --flag" is WORD given with that flag among its
// arguments, so that one word can lead to several commands.
bool takes(const SimCommand& c, const std::string& word, const std::vector<std::string>& args) {
  const std::string_view name = c.name;
  const size_t space = name.find(' ');
  if (space == std::string_view::npos) return name == word;
  return name.substr(0, space) == word &&
         std::find(args.begin(), args.end(), name.substr(space + 1)) != args.end();
}

void usage(std::ostream& out) {
  orbit::cli::CommandLine line("orbithop-sim", "COMMAND [ARGS]");
  for (const SimCommand* c : kCommands)
    line.note(std::string(c->name) + " " + c->usage, c->summary);
  line.note("--help", "this text");
  line.footer("orbithop-sim COMMAND --help lists a command's flags.");
  out << line.help();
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
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const SimCommand* c : kCommands) {
    if (takes(*c, name, args)) return c->run(args);
  }
  // A word that leads to several commands, given none of their flags.
  std::string flags;
  for (const SimCommand* c : kCommands) {
    const std::string_view full = c->name;
    if (full.size() > name.size() && full.substr(0, name.size()) == name &&
        full[name.size()] == ' ')
      flags += std::string(flags.empty() ? "" : " or ") + std::string(full.substr(name.size() + 1));
  }
  if (!flags.empty()) {
    std::cerr << "orbithop-sim " << name << ": give " << flags << "\n";
    usage(std::cerr);
    return 2;
  }
  std::cerr << "orbithop-sim: unknown command '" << name << "'\n";
  usage(std::cerr);
  return 2;
}
