// Picking a command of orbithop-sim from the command line, and the help
// that lists them: shared by the program's two builds (src/app), the one
// with every command and the one with only those that draw nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sim/sim_command.h"

namespace orbit::sim {

// The command the words name: `word` is the first argument, `args` those
// after it. An entry named "WORD --flag" is WORD given with that flag among
// its arguments, so that one word can lead to several commands.
const SimCommand* find_command(std::span<const SimCommand* const> commands, const std::string& word,
                               const std::vector<std::string>& args);

// The whole program over `commands`: help, the chosen command's run, or a
// one-line error and the help for words that name none.
int dispatch(std::span<const SimCommand* const> commands, int argc, char** argv);

}  // namespace orbit::sim
