// What the subcommands of orbithop-sim share.
#include "sim/sim_command.h"

#include <cstdlib>

#include "build_settings.h"
#include "cli/command_line.h"

namespace orbit::sim {

// Holds the help texts, the scenes folder lookup and the small parsers that the subcommands share.
// The folder comes from the flag first, then the environment, then the source tree.
const char* const kScenesHelp = "the scenes' folder, with build.json (default: the source tree's)";
const char* const kRecordsHelp = "records server base address; none: no server (the default)";
const char* const kDataDirHelp = "keep the settings file in DIR (default: a fresh one in memory)";
const char* const kSeedHelp = "seed of the game's random numbers (default 1)";
const char* const kHashEveryHelp =
    "print the scene's state hash every N frames (\"hash SCENE FRAME HASH\")";

int64_t read_hash_every(const std::string& text) {
  const auto n = cli::read_count(text, 1, INT64_MAX);
  // 0 can stand for a bad value because the accepted range starts at 1.
  return n ? static_cast<int64_t>(*n) : 0;
}

std::string program_name(const SimCommand& command) {
  // Without a space, find gives npos and substr keeps the whole name.
  const std::string name = command.name;
  // "autoplay --level" names itself "orbithop-sim autoplay".
  return "orbithop-sim " + name.substr(0, name.find(' '));
}

std::filesystem::path default_scenes_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ORBIT_SCENES_DIR"); env && *env) return env;
  return std::filesystem::path(build::source_dir) / "scenes";
}

std::filesystem::path scenes_dir(const std::optional<std::string>& flag) {
  return flag ? std::filesystem::path(*flag) : default_scenes_dir();
}

}  // namespace orbit::sim
