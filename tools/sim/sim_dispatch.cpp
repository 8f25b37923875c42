// orbithop-sim's dispatcher; see sim_dispatch.h.
#include "sim/sim_dispatch.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "cli/command_line.h"

namespace orbit::sim {

namespace {

// Picks a subcommand from the command line and runs it with the arguments after its name. A
// command's name is either one word or a word and a flag, and the second kind matches only when
// that flag is among the arguments as an exact item. find_command takes the first match, so the
// table's order decides between commands that both fit. When nothing matches, dispatch prints a
// message and the usage to the error stream and returns 2.
bool takes(const SimCommand& c, const std::string& word, const std::vector<std::string>& args) {
  const std::string_view name = c.name;
  const size_t space = name.find(' ');
  if (space == std::string_view::npos) return name == word;
  return name.substr(0, space) == word &&
         std::find(args.begin(), args.end(), name.substr(space + 1)) != args.end();
}

void usage(std::span<const SimCommand* const> commands, std::ostream& out) {
  cli::CommandLine line("orbithop-sim", "COMMAND [ARGS]");
  for (const SimCommand* c : commands) line.note(std::string(c->name) + " " + c->usage, c->summary);
  line.note("--help", "this text");
  line.footer("orbithop-sim COMMAND --help lists a command's flags.");
  out << line.help();
}

}  // namespace

const SimCommand* find_command(std::span<const SimCommand* const> commands, const std::string& word,
                               const std::vector<std::string>& args) {
  for (const SimCommand* c : commands)
    if (takes(*c, word, args)) return c;
  return nullptr;
}

int dispatch(std::span<const SimCommand* const> commands, int argc, char** argv) {
  if (argc < 2) {
    usage(commands, std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    usage(commands, std::cout);
    return 0;
  }
  // The flag that selects a command stays in the list, so the command's own parser sees it too.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (const SimCommand* c = find_command(commands, name, args)) return c->run(args);
  // A word that leads to several commands, given none of their flags.
  std::string flags;
  // For the word "autoplay", a command named "autoplay --endless" adds "--endless" to the hint.
  // The size test comes first, so the character after the word exists when it is compared with a
  // space.
  for (const SimCommand* c : commands) {
    const std::string_view full = c->name;
    if (full.size() > name.size() && full.substr(0, name.size()) == name &&
        full[name.size()] == ' ')
      flags += std::string(flags.empty() ? "" : " or ") + std::string(full.substr(name.size() + 1));
  }
  if (!flags.empty()) {
    std::cerr << "orbithop-sim " << name << ": give " << flags << "\n";
    usage(commands, std::cerr);
    return 2;
  }
  std::cerr << "orbithop-sim: unknown command '" << name << "'\n";
  usage(commands, std::cerr);
  return 2;
}

}  // namespace orbit::sim
