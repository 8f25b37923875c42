// See fd_limit.h.
#include "fd_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace records {

std::size_t open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  return open_file_limit();
}

std::size_t default_max_connections(std::size_t limit, int threads) {
  // SQLite keeps a few descriptors per connection (database, WAL, shared
  // memory) and PostgreSQL one socket per pooled connection.
  std::size_t reserve = 64 + 4 * static_cast<std::size_t>(std::max(1, threads));
  return limit > 2 * reserve ? limit - reserve : std::max<std::size_t>(1, limit / 2);
}

}  // namespace records
