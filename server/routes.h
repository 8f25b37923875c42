// The records server's exchanges: five under the game's fixed prefix and the
// two place exchanges (a player's rank on a level board or the endless one,
// place.h) beside them, the run exchanges, the four of the daily boards
// (daily_rules.h; read from the store, not from memory), plus
// /healthz (the process answers), /readyz (the store answers a query) and
// /metrics. Each handler parses, validates, asks the boards or
// queues a write, and formats a text/plain reply; no handler knows HTTP
// framing or sockets (http_server.h) or SQL (record_store.h).
//
// Reads answer at once. A write answers later, from a writer thread, once the
// store has kept it; the handler then returns nothing and the reply goes to
// the ReplySink it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boards.h"
#include "metrics.h"
#include "rate_limiter.h"
#include "run_verifier.h"
#include "store_writer.h"

namespace records {

inline constexpr std::string_view kPrefix = "/KORVU/Tiko_Brum_1.0/";

// HEAD is answered as GET is, and the HTTP layer leaves the body out.
enum class Method { get, head, post, other };

struct Request {
  Method method = Method::get;
  std::string_view target;        // path and query, as sent
  std::string_view content_type;  // empty when absent
  std::string_view body;
  // The client (behind trusted proxies) as the rate limits count it: its
  // address, or its IPv6 network (client_group, client_address.h).
  std::string_view peer;
  int worker = 0;  // which worker thread is asking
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
  // Replies with the same slot and the same shared_body are identical, so
  // the HTTP layer may keep them serialized; -1: not cacheable.
  int cache_slot = -1;
};

// Receives a reply that was not ready when the handler returned. May be
// called from any thread.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void send(Reply reply) = 0;
  // The sink, kept alive by the returned pointer: asked for only by the
  // exchanges that answer later, so a read answered at once costs nothing.
  virtual std::shared_ptr<ReplySink> keep() = 0;
};

// How records are proven: by the verifier's replay of their run. A record
// without a run is refused unless `accept_unproven`; it is then kept marked
// unproven, and shown on the boards only with `show_unproven`.
struct ProofPolicy {
  RunVerifier* verifier = nullptr;  // none: a record with a run cannot be proven here
  bool accept_unproven = false;
  bool show_unproven = false;
};

class Routes {
 public:
  // `limiter` keys on the client's address (every writing exchange),
  // `name_limiter` on the user name of a submission whose token matched, so
  // players behind one address share nothing but the address's budget and
  // nobody can spend another player's budget without their token.
  // `shared_store`: other processes write the store too, so a user missing
  // from memory is looked up in it before a submission is refused.
  Routes(Boards& boards, StoreWriter& writer, RateLimiter& limiter, RateLimiter& name_limiter,
         Metrics& metrics, int workers, bool shared_store = false);

  void set_proof(ProofPolicy policy) { proof_ = policy; }
  // Seconds since 1970-01-01 UTC, by which the daily boards open and close.
  void set_clock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

  // The reply, or nothing when `sink` will receive it.
  std::optional<Reply> handle(const Request& request, ReplySink& sink);

 private:
  std::optional<Reply> registration(const Request& request,
                                    const std::shared_ptr<ReplySink>& later);
  std::optional<Reply> retry_registration(const std::string& name_key, const std::string& nonce,
                                          const std::shared_ptr<ReplySink>& later);
  void retry_registration_from_store(const std::string& key, const std::string& nonce,
                                     const std::shared_ptr<ReplySink>& later);
  std::optional<Reply> insert_record(const Request& request,
                                     const std::shared_ptr<ReplySink>& later, bool endless);
  // `key` is the user's name as the limits and the boards key it;
  // `from_store`: `user` was just read from the store.
  std::optional<Reply> submit_best(const UserAuth& user, const std::string& key,
                                   const std::string& token, int board, std::int64_t value,
                                   std::shared_ptr<const orbit::records::Run> run, Exchange ex,
                                   const std::shared_ptr<ReplySink>& later,
                                   bool from_store = false);
  // Hands a best, proven or not, to the store, and answers once it is kept.
  // With `token_hash` the store checks the token itself (CheckedBest) and
  // the user's nonce is retired.
  void keep_best(StoredBest best, Exchange ex, const std::shared_ptr<ReplySink>& later,
                 const std::string& key, const std::string& token_hash);
  void readiness(const std::shared_ptr<ReplySink>& later);
  // The run of a player's proven best on a board, for racing its ghost.
  std::optional<Reply> proven_run(const Request& request, const std::shared_ptr<ReplySink>& later,
                                  bool endless);
  // A daily run's score for its day, proven like the others and kept in the
  // store only.
  struct DailyClaim {
    std::int64_t day = 0;
    std::int64_t score = 0;
    std::shared_ptr<const orbit::records::Run> run;
  };
  std::optional<Reply> insert_daily_record(const Request& request,
                                           const std::shared_ptr<ReplySink>& later);
  // Proves and keeps the claim once `user` holds `token`; a user not in
  // memory, or a token it does not know, is asked of a shared store.
  std::optional<Reply> submit_daily(std::optional<UserAuth> user, const std::string& key,
                                    const std::string& token, DailyClaim claim,
                                    const std::shared_ptr<ReplySink>& later, bool from_store);
  // The day's board, a player's place on it, or a run of it.
  std::optional<Reply> daily_read(const Request& request, const std::shared_ptr<ReplySink>& later,
                                  Exchange ex);
  Reply level_rating(const Request& request);
  Reply endless_rating(const Request& request);
  Reply place(const Request& request, bool endless);

  Boards& boards_;
  StoreWriter& writer_;
  RateLimiter& limiter_;
  RateLimiter& name_limiter_;
  Metrics& metrics_;
  const bool shared_store_;
  ProofPolicy proof_;
  std::function<std::int64_t()> clock_;
  std::vector<std::unique_ptr<Boards::Reader>> readers_;  // one per worker
};

}  // namespace records
