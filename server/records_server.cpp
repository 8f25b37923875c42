// Assembly and orderly shutdown of the records server; see records_server.h.
#include "records_server.h"

#include <thread>

#include "boards.h"
#include "http_server.h"
#include "metrics.h"
#include "rate_limiter.h"
#include "record_store.h"
#include "routes.h"
#include "store_follower.h"
#include "store_writer.h"

namespace records {

// Members in dependency order: each uses only those declared above it. stop()
// ends the HTTP workers and drains the writer before any member is destroyed.
struct RecordsServer::Parts {
  Parts(const ServerOptions& options, std::unique_ptr<RecordStore> s, int threads)
      : store(std::move(s)),
        metrics(threads),
        boards(options.board_size),
        writer(*store, metrics),
        limiter(options.rate_limit),
        routes(boards, writer, limiter, metrics, threads, store->shared()),
        threads(threads) {}

  std::unique_ptr<RecordStore> store;
  Metrics metrics;
  Boards boards;
  StoreWriter writer;
  RateLimiter limiter;
  Routes routes;
  int threads;
  std::unique_ptr<StoreFollower> follower;  // shared stores only
  std::unique_ptr<HttpServer> http;
};

Result<std::unique_ptr<RecordsServer>> RecordsServer::start(const ServerOptions& options) {
  int threads = options.threads > 0
                    ? options.threads
                    : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  auto store = open_store(options.db);
  if (!store) return Error{store.error()};
  auto snapshot = (*store)->load();
  if (!snapshot) return Error{snapshot.error()};

  auto parts = std::make_unique<Parts>(options, std::move(*store), threads);
  parts->boards.load(*snapshot);
  if (parts->store->shared())
    parts->follower = std::make_unique<StoreFollower>(*parts->store, parts->boards, parts->metrics,
                                                      options.board_size, options.sync_interval);
  auto http =
      HttpServer::start(HttpOptions{options.host, options.port, threads, options.request_timeout},
                        parts->routes, parts->metrics);
  if (!http) return Error{http.error()};
  parts->http = std::move(*http);
  return std::unique_ptr<RecordsServer>(new RecordsServer(std::move(parts)));
}

RecordsServer::RecordsServer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

RecordsServer::~RecordsServer() {
  stop();
}

std::uint16_t RecordsServer::port() const {
  return parts_->http->port();
}
int RecordsServer::threads() const {
  return parts_->threads;
}

void RecordsServer::stop() {
  // Connections first, so no new write is queued; then the queue is drained.
  // The HTTP server itself (its contexts) goes last: finished writes still
  // post their replies into it.
  parts_->http->stop();
  if (parts_->follower) parts_->follower->stop();
  parts_->writer.stop();
}

}  // namespace records
