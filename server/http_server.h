// HTTP/1.1 on Boost.Beast for the records exchanges. One io_context per
// worker thread, each run by its own thread, so a connection lives its whole
// life on one thread and nothing on the request path is shared. One acceptor
// deals connections out to the workers in turn: with keep-alive clients that
// spreads load more evenly than SO_REUSEPORT's hashing and refuses to share a
// port with a second server started by mistake.
//
// Every connection: TCP_NODELAY, keep-alive, bodies capped at 4 KiB (413),
// 10 s to deliver a whole request or accept a reply (then it is closed),
// "Expect: 100-continue" answered once the header is accepted, HEAD answered
// with the head of the reply alone.
//
// Connections are shared out so that no one client can hold them all: one
// address (an IPv6 /64, see client_group) may keep `max_per_address` open,
// a trusted proxy any number. At `max_connections` the connection that has
// waited longest for its next request (a keep-alive one, or one that never
// sent anything) is closed to make room for the new one; only when every
// open connection is in the middle of a request is a new one accepted and
// closed at once. So `/healthz` from any other client is answered however
// many idle connections one client opens, the listen queue never fills
// with clients that wait in vain, and the descriptors left over keep the
// store and the logs working. A plain keep-alive GET is read by the strict
// reader of plain_get.h, every other request by Beast's parser. A reply
// that routes mark cacheable (a board) is kept per worker fully
// serialized, head and body in one buffer, until the board or the Date
// header changes.
//
// One log line per request goes into the worker's buffer, which is flushed
// in one write when full and several times a second; it names the client,
// method, path (never the query, never a body), status and duration.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "client_address.h"
#include "log.h"
#include "metrics.h"
#include "result.h"
#include "routes.h"

namespace records {

struct HttpOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8723;  // 0: any free port (see HttpServer::port)
  int threads = 1;
  // To deliver a whole request, or to take a whole reply, before the
  // connection is closed.
  std::chrono::milliseconds request_timeout{10'000};
  std::size_t max_connections = 1000;
  std::size_t max_per_address = 64;  // 0: no per-address cap
  unsigned ipv6_limit_prefix = kDefaultIpv6LimitPrefix;
  TrustedProxies trusted_proxies;
  AccessLog* access_log = nullptr;  // nullptr: no access log
  // A page origin (scheme://host[:port]) whose scripts may read the replies
  // (Access-Control-Allow-Origin on every reply); empty: none.
  std::string allow_origin;
};

class HttpServer {
 public:
  // Binds and starts serving on `options.threads` new threads.
  static Result<std::unique_ptr<HttpServer>> start(const HttpOptions& options, Routes& routes,
                                                   Metrics& metrics);
  ~HttpServer();

  std::uint16_t port() const;
  // Stops accepting and serving and joins the worker threads. Idempotent.
  void stop();

  struct Impl;

 private:
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace records
