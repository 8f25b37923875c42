// Command-line pieces the subcommands of orbithop-sim share: reading
// "--flag VALUE" options and finding the scenes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbit::sim {

// $ORBIT_SCENES_DIR when set, else the scenes of the source tree this
// program was built from.
std::filesystem::path default_scenes_dir();

// Takes options out of an argument list; what is left are the operands.
// Every error is one line naming the option.
class ArgList {
 public:
  explicit ArgList(std::vector<std::string> args) : args_(std::move(args)) {}

  // "--flag VALUE": false (error set) when the flag is there without a value.
  bool take_value(const std::string& flag, std::optional<std::string>& out);
  // "--flag N" with N a whole number from 0.
  bool take_count(const std::string& flag, std::optional<uint64_t>& out);
  // "--flag" alone.
  bool take_flag(const std::string& flag);
  // The operands; an option no subcommand took is an error.
  bool operands(std::vector<std::string>& out);

  const std::string& error() const { return error_; }

 private:
  std::vector<std::string> args_;
  std::string error_;
};

}  // namespace orbit::sim
