// Unbuffered one-line messages to stderr, for start-up, shutdown and store
// failures. Per-request lines go through each worker's buffer instead
// (http_server.cpp), so logging never costs a system call per request.
#pragma once

#include <string_view>

namespace records {

// Writes the text and a newline in one write(2), so lines from different
// threads never interleave.
void log_line(std::string_view text);

}  // namespace records
