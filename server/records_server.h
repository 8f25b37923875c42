// The whole records server assembled: store, memory, writer, routes, HTTP.
// main() is a thin shell around this (flags, signals), and the tests run the
// very same object in-process on an ephemeral port.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client_address.h"
#include "result.h"

namespace records {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8723;
  std::string db;  // "sqlite:PATH" or "postgresql://..."
  int board_size = 10;
  int rate_limit = 120;      // writing requests per minute per address; 0 = off
  int name_rate_limit = -1;  // submissions per minute per user name; -1: as rate_limit
  int threads = 0;           // 0: one per core
  std::chrono::milliseconds request_timeout{10'000};  // see HttpOptions
  // A shared store (PostgreSQL): boards refresh from it at most this often,
  // and show another server's writes within about this bound.
  std::chrono::milliseconds sync_interval{50};
  std::size_t max_connections = 0;   // 0: the descriptor limit less a reserve (fd_limit.h)
  std::size_t max_per_address = 64;  // open connections per client address; 0: no cap
  unsigned ipv6_limit_prefix = kDefaultIpv6LimitPrefix;  // an IPv6 client is its /N
  std::vector<Cidr> trusted_proxies;                     // see client_address.h
  std::string access_log = "-";  // "-" stderr, "off", or a file that reopen_logs reopens
  std::string allow_origin;      // see HttpOptions
  // Proof of records (run_verifier.h): the game's scenes the runs are played
  // on, the threads that replay them and how many runs may wait.
  // Empty: $ORBIT_SCENES_DIR, else the scenes the server was built with.
  std::filesystem::path scenes_dir;
  int verify_threads = 0;  // 0: half the cores, at least one
  std::size_t verify_queue = 256;
  bool accept_unproven = false;  // records without a run, kept marked unproven
  // Added to the system clock where the daily boards read the time (their
  // day's end and its grace), for trying a day's close.
  std::int64_t clock_skew_seconds = 0;
  bool show_unproven = false;  // unproven bests on the boards too
};

class RecordsServer {
 public:
  // Opens the store (applying migrations), loads the boards and starts
  // serving. Every failure is a one-line message.
  static Result<std::unique_ptr<RecordsServer>> start(const ServerOptions& options);
  ~RecordsServer();

  std::uint16_t port() const;
  int threads() const;
  std::size_t max_connections() const;
  // Reopens the access log file (after it was rotated).
  Status reopen_logs();
  // Stops serving, then finishes every write already queued. Idempotent.
  void stop();

  struct Parts;

 private:
  explicit RecordsServer(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace records
