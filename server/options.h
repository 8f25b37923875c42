// Command-line flags of orbithop-records. Every mistake is one line that
// names the flag, so an operator sees at once what to fix.
#pragma once

#include <string>
#include <vector>

#include "records_server.h"
#include "result.h"

namespace records {

struct CommandLine {
  ServerOptions server;
  bool help = false;
};

Result<CommandLine> parse_command_line(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace records
