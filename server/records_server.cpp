// Assembly and orderly shutdown of the records server; see records_server.h.
#include "records_server.h"

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "boards.h"
#include "fd_limit.h"
#include "http_server.h"
#include "metrics.h"
#include "rate_limiter.h"
#include "record_store.h"
#include "routes.h"
#include "rules.h"
#include "run_verifier.h"
#include "store_follower.h"
#include "store_writer.h"

namespace records {

// Members in dependency order: each uses only those declared above it. stop()
// ends the HTTP workers and drains the writer before any member is destroyed.
struct RecordsServer::Parts {
  // Members initialise in declaration order, so store is filled before writer and routes use it;
  // they must read the member, since s has been moved from by then. A negative name_rate_limit
  // falls back to rate_limit, while 0 is passed on and turns the per-name limit off.
  Parts(const ServerOptions& options, std::unique_ptr<RecordStore> s, int workers)
      : store(std::move(s)),
        metrics(workers),
        boards(options.board_size),
        writer(*store, metrics),
        limiter(options.rate_limit),
        name_limiter(options.name_rate_limit < 0 ? options.rate_limit : options.name_rate_limit),
        routes(boards, writer, limiter, name_limiter, metrics, workers, store->shared()),
        threads(workers) {}

  std::unique_ptr<RecordStore> store;
  Metrics metrics;
  Boards boards;
  StoreWriter writer;
  RateLimiter limiter;
  RateLimiter name_limiter;
  Routes routes;
  int threads;
  std::unique_ptr<RunVerifier> verifier;
  std::unique_ptr<StoreFollower> follower;  // shared stores only
  std::size_t max_connections = 0;
  std::unique_ptr<AccessLog> access_log;
  std::unique_ptr<HttpServer> http;
};

Result<std::unique_ptr<RecordsServer>> RecordsServer::start(const ServerOptions& options) {
  int threads = options.threads > 0
                    ? options.threads
                    : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (auto rules = check_name_rules(); !rules) return Error{rules.error()};
  std::unique_ptr<AccessLog> access_log;
  if (options.access_log != "off") {
    auto opened = AccessLog::open(options.access_log);
    if (!opened) return Error{opened.error()};
    access_log = std::move(*opened);
  }
  auto store = open_store(options.db);
  if (!store) return Error{store.error()};
  (*store)->show_unproven(options.show_unproven);
  const int verify_threads =
      options.verify_threads > 0
          ? options.verify_threads
          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
  std::filesystem::path scenes = options.scenes_dir;
  if (scenes.empty()) {
    const char* env = std::getenv("ORBIT_SCENES_DIR");
    scenes = env && *env ? env : ORBIT_DEFAULT_SCENES_DIR;
  }
  auto verifier = RunVerifier::start(scenes, verify_threads, options.verify_queue);
  if (!verifier) return Error{verifier.error()};

  auto parts = std::make_unique<Parts>(options, std::move(*store), threads);
  parts->boards.show_unproven(options.show_unproven);
  if (auto loaded = parts->boards.load(*parts->store); !loaded) return Error{loaded.error()};
  // What the load built and let go of on the way (grown vectors, sorting)
  // goes back to the system rather than stay held for good.
  ::malloc_trim(0);
  parts->verifier = std::move(*verifier);
  parts->routes.set_proof({parts->verifier.get(), options.accept_unproven, options.show_unproven});
  parts->routes.set_clock([skew = options.clock_skew_seconds] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           skew;
  });
  if (parts->store->shared())
    parts->follower = std::make_unique<StoreFollower>(*parts->store, parts->boards, parts->metrics,
                                                      options.board_size, options.sync_interval);
  parts->access_log = std::move(access_log);
  parts->max_connections = options.max_connections > 0
                               ? options.max_connections
                               : default_max_connections(open_file_limit(), threads);
  HttpOptions http_options;
  http_options.host = options.host;
  http_options.port = options.port;
  http_options.threads = threads;
  http_options.request_timeout = options.request_timeout;
  http_options.max_connections = parts->max_connections;
  http_options.max_per_address = options.max_per_address;
  http_options.ipv6_limit_prefix = options.ipv6_limit_prefix;
  http_options.trusted_proxies = TrustedProxies(options.trusted_proxies);
  http_options.access_log = parts->access_log.get();
  http_options.allow_origin = options.allow_origin;
  auto http = HttpServer::start(http_options, parts->routes, parts->metrics);
  if (!http) return Error{http.error()};
  parts->http = std::move(*http);
  return std::unique_ptr<RecordsServer>(new RecordsServer(std::move(parts)));
}

RecordsServer::RecordsServer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

// Runs even after an explicit stop(), so every step in stop() has to tolerate a second call.
RecordsServer::~RecordsServer() {
  stop();
}

std::uint16_t RecordsServer::port() const {
  return parts_->http->port();
}
int RecordsServer::threads() const {
  return parts_->threads;
}
std::size_t RecordsServer::max_connections() const {
  return parts_->max_connections;
}

// With the log off there is nothing to reopen, and that counts as success.
Status RecordsServer::reopen_logs() {
  return parts_->access_log ? parts_->access_log->reopen() : Status(Done{});
}

void RecordsServer::stop() {
  // Connections first, so no new write is queued; then the queue is drained.
  // The HTTP server itself (its contexts) goes last: finished writes still
  // post their replies into it.
  parts_->http->stop();
  // Runs being proven still hand their bests to the writer.
  parts_->verifier->stop();
  if (parts_->follower) parts_->follower->stop();
  parts_->writer.stop();
}

}  // namespace records
