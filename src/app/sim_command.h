// The subcommands of orbithop-sim. Each one lives in its own file and takes
// one line in the table of sim_main.cpp; the dispatcher knows nothing else
// about them.
#pragma once

#include <string>
#include <vector>

namespace orbit::sim {

struct SimCommand {
  const char* name;     // as typed after orbithop-sim
  const char* usage;    // the arguments it takes
  const char* summary;  // one line for --help
  // Gets the arguments after the name; returns the exit status.
  int (*run)(const std::vector<std::string>& args);
};

extern const SimCommand run_command;
extern const SimCommand check_command;
extern const SimCommand solve_command;
extern const SimCommand level_autoplay_command;
extern const SimCommand endless_autoplay_command;
extern const SimCommand screenshot_command;

}  // namespace orbit::sim
