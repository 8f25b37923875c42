// Open-file limits for a server that holds one descriptor per connection.
// The soft limit (often 1024) is raised to the hard one at start, and the
// connection cap leaves a reserve below it for what else the process opens:
// the store's files or database connections, the logs, the listening socket.
#pragma once

#include <cstddef>

namespace records {

// Raises the soft RLIMIT_NOFILE to the hard limit; returns the soft limit
// now in force.
std::size_t raise_open_file_limit();

// The current soft RLIMIT_NOFILE.
std::size_t open_file_limit();

// The default connection cap for `limit` descriptors and `threads` workers.
std::size_t default_max_connections(std::size_t limit, int threads);

}  // namespace records
