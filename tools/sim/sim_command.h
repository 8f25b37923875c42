// The subcommands of orbithop-sim. Each one lives in its own file, reads its
// flags with cli::CommandLine and takes one line in the table of
// sim_main.cpp; the dispatcher knows nothing else about them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
extern const SimCommand verify_command;

// "orbithop-sim NAME": how a command names itself in --help and errors.
std::string program_name(const SimCommand& command);

// $ORBIT_SCENES_DIR when set, else the scenes of the source tree this
// program was built from.
std::filesystem::path default_scenes_dir();
// The --scenes flag's value, else the default.
std::filesystem::path scenes_dir(const std::optional<std::string>& flag);

// The help text of the flags several commands share.
extern const char* const kScenesHelp;
extern const char* const kRecordsHelp;
extern const char* const kDataDirHelp;
extern const char* const kSeedHelp;
extern const char* const kHashEveryHelp;

// The value of --hash-every: a whole number from 1; 0 when it is not one.
int64_t read_hash_every(const std::string& text);

}  // namespace orbit::sim
