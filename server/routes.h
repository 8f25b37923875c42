// The records server's exchanges: five under the game's fixed prefix, plus
// /healthz and /metrics. Each handler parses, validates, asks the boards or
// queues a write, and formats a text/plain reply; no handler knows HTTP
// framing or sockets (http_server.h) or SQL (record_store.h).
//
// Reads answer at once. A write answers later, from a writer thread, once the
// store has kept it; the handler then returns nothing and the reply goes to
// the ReplySink it was given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boards.h"
#include "metrics.h"
#include "rate_limiter.h"
#include "store_writer.h"

namespace records {

inline constexpr std::string_view kPrefix = "/KORVU/Tiko_Brum_1.0/";

enum class Method { get, post, other };

struct Request {
  Method method = Method::get;
  std::string_view target;        // path and query, as sent
  std::string_view content_type;  // empty when absent
  std::string_view body;
  std::string_view peer;  // the client's address, for rate limits
  int worker = 0;         // which worker thread is asking
};

struct Reply {
  unsigned status = 200;
  std::string body;
  // When set, the body instead: a board's text shared with the worker's
  // cache, so a rating reply copies nothing.
  std::shared_ptr<const std::string> shared_body;
  Exchange exchange = Exchange::other;
  std::string_view allow;  // the Allow header of a 405
  std::string_view content_type = "text/plain; charset=utf-8";
};

// Receives a reply that was not ready when the handler returned. May be
// called from any thread.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void send(Reply reply) = 0;
};

class Routes {
 public:
  Routes(Boards& boards, StoreWriter& writer, RateLimiter& limiter, Metrics& metrics, int workers);

  // The reply, or nothing when `later` will receive it.
  std::optional<Reply> handle(const Request& request, const std::shared_ptr<ReplySink>& later);

 private:
  std::optional<Reply> registration(const Request& request,
                                    const std::shared_ptr<ReplySink>& later);
  std::optional<Reply> retry_registration(const std::string& name_key, const std::string& nonce,
                                          const std::shared_ptr<ReplySink>& later);
  std::optional<Reply> insert_record(const Request& request,
                                     const std::shared_ptr<ReplySink>& later, bool endless);
  Reply level_rating(const Request& request);
  Reply endless_rating(const Request& request);

  Boards& boards_;
  StoreWriter& writer_;
  RateLimiter& limiter_;
  Metrics& metrics_;
  std::vector<std::unique_ptr<Boards::Reader>> readers_;  // one per worker
};

}  // namespace records
