// Command-line flags of orbithop-records, and the same keys in a config file
// (--config FILE, TOML or INI: `db = "sqlite:/var/lib/..."`, one key per
// flag, repeatable flags as lists). A flag given on the command line wins
// over the file. Every mistake is one line that names the flag, so an
// operator sees at once what to fix.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "log.h"
#include "records_server.h"
#include "result.h"

namespace records {

struct CommandLine {
  ServerOptions server;
  LogLevel log_level = LogLevel::info;
  // Set when the program is to exit at once: 0 when --help was printed, 2
  // when the one-line error for a bad command line was.
  std::optional<int> exit_status;
};

CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace records
