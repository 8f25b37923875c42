// Beast sessions, the acceptor and the worker threads; see http_server.h.
#include "http_server.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "log.h"
#include "plain_get.h"
#include "records/run_field.h"
#include "rules.h"

namespace records {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
// Concrete executor types: the type-erased default costs a little on every
// operation, and each socket is bound to one io_context anyway.
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Timer = net::basic_waitable_timer<Clock, net::wait_traits<Clock>, Executor>;

constexpr auto kLingerTimeout = std::chrono::seconds(2);
constexpr auto kTickPeriod = std::chrono::milliseconds(100);
constexpr std::size_t kLogFlushSize = 16 * 1024;
constexpr std::size_t kMaxBody = 4 * 1024;
// A record's form carries the run that made it.
constexpr std::size_t kMaxRecordBody = kMaxBody + orbit::records::kMaxRunBytes;
constexpr std::size_t kHeaderLimit = 8 * 1024;
constexpr std::size_t kMaxDrain = 1 << 20;
constexpr std::size_t kMaxLoggedPath = 200;

std::string_view view(beast::string_view s) {
  return {s.data(), s.size()};
}

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Paths come from the client: anything unprintable is escaped so that a
// request cannot forge or break log lines.
void append_path(std::string& out, std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t n = 0;
  for (unsigned char c : path) {
    if (++n > kMaxLoggedPath) {
      out += "...";
      return;
    }
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (path.empty()) out.push_back('-');
}

}  // namespace

// A reply kept serialized: valid while the body it was made from is the one
// routes hand out and the Date header has not moved on.
struct CachedReply {
  std::shared_ptr<const std::string> body;
  std::uint64_t date_generation = 0;
  std::shared_ptr<const std::string> bytes;  // head and body
  std::size_t head_size = 0;
};

namespace {
class Session;
}  // namespace

// The connections of one worker that wait for their next request, oldest
// first: an intrusive list (each Session carries its links), so marking a
// keep-alive connection idle and busy again allocates nothing per request.
// Only the worker's own thread touches it; `oldest` publishes when its head
// became idle, for the acceptor to pick the worker to make room in.
struct IdleList {
  Session* head = nullptr;
  Session* tail = nullptr;
  std::atomic<std::int64_t> oldest{kNone};
  static constexpr std::int64_t kNone = INT64_MAX;
};

struct Worker {
  Worker(int i, AccessLog* access) : index(i), access_log(access) { update_date(); }

  void flush_log() {
    if (log.empty()) return;
    access_log->write(log);
    log.clear();
  }
  void update_date() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (date == std::string_view(buf, n)) return;
    date.assign(buf, n);
    ++date_generation;
  }
  void tick() {
    tick_timer.expires_after(kTickPeriod);
    tick_timer.async_wait([this](beast::error_code ec) {
      if (ec) return;
      flush_log();
      update_date();
      if (index == 0) log_flush_repeats();
      tick();
    });
  }
  CachedReply& cached_reply(int slot) {
    auto i = static_cast<std::size_t>(slot);
    if (i >= cached_replies.size()) cached_replies.resize(i + 1);
    return cached_replies[i];
  }

  const int index;
  AccessLog* const access_log;  // nullptr: requests are not logged
  std::string log;              // finished lines not yet written
  std::string date;             // the Date header's value, refreshed every tick
  std::uint64_t date_generation = 0;
  std::vector<CachedReply> cached_replies;
  IdleList idle;
  // Declared after the strings: handlers destroyed with the context never
  // find them gone.
  // Sockets are only ever used from their own worker thread; posts from the
  // store writer still go through the locked scheduler.
  net::io_context ctx{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
  net::steady_timer tick_timer{ctx};
  std::thread thread;
};

struct HttpServer::Impl {
  Impl(Routes& r, Metrics& m) : routes(r), metrics(m) {}

  void accept();
  // At the cap: asks the worker whose oldest idle connection is the oldest
  // of all to close it; false when no connection is idle.
  bool make_room();
  // Takes one of `key`'s per-address slots; false when it has none left.
  bool take_address_slot(const std::string& key);
  void release_address_slot(const std::string& key);

  Routes& routes;
  Metrics& metrics;
  TrustedProxies trusted_proxies;
  std::size_t max_connections = 0;
  std::size_t max_per_address = 0;
  unsigned ipv6_limit_prefix = kDefaultIpv6LimitPrefix;
  std::atomic<std::size_t> open_connections{0};
  std::mutex address_mutex;
  std::unordered_map<std::string, std::size_t> per_address;  // open connections by client_group
  std::vector<std::unique_ptr<Worker>> workers;
  std::optional<tcp::acceptor> acceptor;
  std::optional<net::steady_timer> retry_timer;
  std::size_t next_worker = 0;
  std::uint16_t port = 0;
  Clock::duration request_timeout{};
  std::string allow_origin;
  bool stopped = false;
};

namespace {

void append_number(std::string& out, std::uint64_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// One connection. Timeouts cost nothing per request: each operation only
// moves `deadline_`, and one timer per connection wakes when the deadline it
// last saw passes, closing the socket if the deadline has not moved since.
class Session : public std::enable_shared_from_this<Session>, public ReplySink {
 public:
  Session(Worker& worker, HttpServer::Impl& server)
      : socket_(worker.ctx.get_executor()),
        timer_(worker.ctx.get_executor()),
        worker_(worker),
        server_(server) {}
  ~Session() override {
    busy();
    if (!address_key_.empty()) server_.release_address_slot(address_key_);
    if (!counted_) return;
    server_.open_connections.fetch_sub(1, std::memory_order_relaxed);
    server_.metrics.connection_closed();
  }

  Socket& socket() { return socket_; }

  // Takes one of the open-connection slots and one of its address's;
  // false when either is used up (then the connection is closed at once).
  // At the cap the oldest idle connection is closed to make room, so the
  // count may pass the cap by the few that are still closing.
  bool count() {
    beast::error_code ec;
    auto peer = unmapped(socket_.remote_endpoint(ec).address());
    if (!ec && server_.max_per_address > 0 && !server_.trusted_proxies.trusts(peer)) {
      std::string key = client_group(peer.to_string(), server_.ipv6_limit_prefix);
      if (!server_.take_address_slot(key)) return false;
      address_key_ = std::move(key);
    }
    if (server_.open_connections.load(std::memory_order_relaxed) >= server_.max_connections &&
        !server_.make_room())
      return false;
    server_.open_connections.fetch_add(1, std::memory_order_relaxed);
    counted_ = true;
    server_.metrics.connection_opened();
    return true;
  }

  // Closes this connection if it still waits for a request (on its own
  // worker's thread).
  void close_if_idle() {
    if (!idle_) return;
    busy();
    close();
  }

  void start() {
    beast::error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
    // Replies are first written straight away (send_reply); only what the
    // socket does not take at once waits for the reactor.
    socket_.non_blocking(true, ec);
    peer_address_ = unmapped(socket_.remote_endpoint(ec).address());
    peer_ = ec ? std::string("-") : peer_address_.to_string();
    peer_is_proxy_ = !ec && server_.trusted_proxies.trusts(peer_address_);
    client_ = peer_;
    peer_group_ = client_group(peer_, server_.ipv6_limit_prefix);
    client_group_ = peer_group_;
    auto now = Clock::now();
    deadline_ = now + server_.request_timeout;
    watch();
    read(now);
  }

  std::shared_ptr<ReplySink> keep() override { return shared_from_this(); }

  // From a writer thread: hop back onto this connection's own thread.
  void send(Reply reply) override {
    net::post(socket_.get_executor(),
              [self = shared_from_this(), reply = std::move(reply)]() mutable {
                self->respond(std::move(reply), Clock::now());
              });
  }

 private:
  // Joins the end of the worker's idle list: it now waits for a request.
  void waiting() {
    if (idle_) return;
    IdleList& list = worker_.idle;
    idle_ = true;
    // When the wait began, without reading the clock again: read() set the
    // deadline from it.
    idle_since_ = (deadline_ - server_.request_timeout).time_since_epoch().count();
    prev_idle_ = list.tail;
    next_idle_ = nullptr;
    (list.tail ? list.tail->next_idle_ : list.head) = this;
    list.tail = this;
    if (list.head == this) list.oldest.store(idle_since_, std::memory_order_relaxed);
  }

  void busy() {
    if (!idle_) return;
    IdleList& list = worker_.idle;
    idle_ = false;
    (prev_idle_ ? prev_idle_->next_idle_ : list.head) = next_idle_;
    (next_idle_ ? next_idle_->prev_idle_ : list.tail) = prev_idle_;
    if (!prev_idle_)
      list.oldest.store(list.head ? list.head->idle_since_ : IdleList::kNone,
                        std::memory_order_relaxed);
    prev_idle_ = next_idle_ = nullptr;
  }

 public:
  // The worker's connection that has waited longest, if any.
  static Session* oldest_idle(Worker& worker) { return worker.idle.head; }

 private:
  void watch() {
    // A connection waiting on the store has no deadline; look again later.
    auto now = Clock::now();
    timer_.expires_at(deadline_ == Clock::time_point::max() ? now + server_.request_timeout
                                                            : deadline_);
    timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
      auto self = weak.lock();
      if (ec || !self) return;
      if (Clock::now() < self->deadline_) return self->watch();
      beast::error_code ignored;
      self->socket_.close(ignored);  // fails the pending read or write
    });
  }

  // `now` is passed in because reading the clock is a measurable share of a
  // small request's cost; each request reads it twice.
  void read(Clock::time_point now) {
    // Made only for a request the plain GET reader leaves to it.
    parser_.reset();
    deadline_ = now + server_.request_timeout;
    // A pipelined request already read is parsed from a fresh handler, so
    // that a long pipeline does not nest calls.
    if (buffer_.size() > 0)
      return net::post(socket_.get_executor(),
                       beast::bind_front_handler(&Session::on_bytes, shared_from_this(),
                                                 beast::error_code{}, std::size_t{0}));
    read_more();
  }

  // The header is read with the parser driven here rather than through
  // http::async_read_header: the same parser and the same rules (limits,
  // end of stream, a partial message), with one operation per read instead
  // of three nested ones.
  void read_more() {
    if (buffer_.size() == 0 && !parser_) waiting();
    std::size_t size = beast::read_size(buffer_, 65536);
    if (size == 0) return on_read(http::error::buffer_overflow, 0);
    socket_.async_read_some(buffer_.prepare(size),
                            beast::bind_front_handler(&Session::on_bytes, shared_from_this()));
  }

  void on_bytes(beast::error_code ec, std::size_t n) {
    busy();
    buffer_.commit(n);
    if (ec == net::error::eof) {
      if (!parser_ || !parser_->got_some()) return on_read(http::error::end_of_stream, 0);
      ec = {};
      parser_->put_eof(ec);  // an unfinished header: partial_message
      return on_read(ec ? ec : http::error::partial_message, 0);
    }
    if (ec) return on_read(ec, 0);
    if (!parser_) {
      // A forwarded request needs its X-Forwarded-For, which only the full
      // parser reads.
      if (!peer_is_proxy_) {
        auto bytes = buffer_.data();
        if (auto get = read_plain_get({static_cast<const char*>(bytes.data()), bytes.size()}))
          return on_plain_get(*get);
      }
      parser_.emplace();
      // The header is checked against the limit as it completes; the
      // exchanges that take no run get theirs once their target is known.
      body_limit_ = kMaxRecordBody;
      parser_->body_limit(body_limit_);
      parser_->header_limit(kHeaderLimit);
    }
    while (buffer_.size() > 0 && !parser_->is_header_done()) {
      std::size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == http::error::need_more) {
        ec = {};
        break;
      }
      if (ec) return on_read(ec, 0);
      if (used == 0) break;  // no progress without more bytes
    }
    if (!parser_->is_header_done()) return read_more();
    on_header(ec, 0);
  }

  // Most requests (every GET) end with their header; only a body costs a
  // second read, after the 100 Continue a client may be waiting for.
  void on_header(beast::error_code ec, std::size_t) {
    if (ec || parser_->is_done()) return on_read(ec, 0);
    auto& req = parser_->get();
    const std::string_view target = view(req.target());
    if (!target.starts_with(kPrefix) ||
        !(target.substr(kPrefix.size()).starts_with("insert_level_record.php") ||
          target.substr(kPrefix.size()).starts_with("insert_edless_record.php"))) {
      body_limit_ = kMaxBody;
      const auto length = parser_->content_length();
      if (length && *length > kMaxBody) return on_read(http::error::body_limit, 0);
      parser_->body_limit(body_limit_);
    }
    if (req.version() == 11 && iequals(view(req[http::field::expect]), "100-continue")) {
      return net::async_write(socket_, net::buffer(kContinue.data(), kContinue.size()),
                              [self = shared_from_this()](beast::error_code e, std::size_t) {
                                if (e) return self->close();
                                self->read_body();
                              });
    }
    read_body();
  }

  void read_body() {
    http::async_read(socket_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::on_read, shared_from_this()));
  }

  // The request read by the plain GET reader: what the full parser would
  // have made of it, without making the parser.
  void on_plain_get(const PlainGet& get) {
    begin_request();
    have_request_ = true;
    method_ = "GET";
    target_.assign(get.target);
    buffer_.consume(get.size);
    keep_alive_ = true;
    version_ = 11;
    Request request;
    request.method = Method::get;
    request.target = target_;
    dispatch(request);
  }

  void begin_request() {
    started_ = Clock::now();
    keep_alive_ = false;
    head_only_ = false;
    client_ = peer_;  // until this request's own X-Forwarded-For is read
    client_group_ = peer_group_;
  }

  void on_read(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream) return close_gracefully();
    begin_request();
    if (ec == http::error::body_limit)
      return refuse(413, body_limit_ == kMaxBody
                             ? "request body is larger than 4 KiB"
                             : "request body is larger than a record with its run may be");
    if (ec == http::error::header_limit) return refuse(431, "request header is too large");
    if (ec == http::error::partial_message || ec == net::error::operation_aborted ||
        ec == net::error::bad_descriptor || ec == net::error::connection_reset ||
        ec == net::error::eof) {
      return close();
    }
    if (ec) return refuse(400, "malformed HTTP request");

    auto& req = parser_->get();
    have_request_ = true;
    method_.assign(view(req.method_string()));
    target_.assign(view(req.target()));
    keep_alive_ = req.keep_alive();
    version_ = req.version();
    Request request;
    switch (req.method()) {
      case http::verb::get:
        request.method = Method::get;
        break;
      case http::verb::head:
        request.method = Method::head;
        head_only_ = true;
        break;
      case http::verb::post:
        request.method = Method::post;
        break;
      default:
        request.method = Method::other;
    }
    request.target = target_;
    request.content_type = view(req[http::field::content_type]);
    request.body = req.body();
    if (peer_is_proxy_) {
      client_ = forwarded_client(req);
      client_group_ = client_group(client_, server_.ipv6_limit_prefix);
    }
    dispatch(request);
  }

  void dispatch(Request& request) {
    request.peer = client_group_;
    request.worker = worker_.index;
    // While the store works on a write, no client timeout applies.
    deadline_ = Clock::time_point::max();
    if (auto reply = server_.routes.handle(request, *this)) respond(std::move(*reply), started_);
  }

  std::string forwarded_client(const http::request<http::string_body>& req) const {
    std::string forwarded;
    for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it) {
      if (!forwarded.empty()) forwarded.push_back(',');
      forwarded += view(it->value());
    }
    return server_.trusted_proxies.client(peer_address_, forwarded);
  }

  void refuse(unsigned status, std::string reason) {
    have_request_ = parser_ && parser_->is_header_done();
    head_only_ = have_request_ && parser_->get().method() == http::verb::head;
    if (have_request_) {
      method_.assign(view(parser_->get().method_string()));
      target_.assign(view(parser_->get().target()));
    }
    keep_alive_ = false;
    Reply reply;
    reply.status = status;
    reply.body = std::move(reason);
    respond(std::move(reply), started_);
  }

  void respond(Reply reply, Clock::time_point now) {
    status_ = reply.status;
    exchange_ = reply.exchange;
    deadline_ = now + server_.request_timeout;
    if (reply.cache_slot >= 0 && reply.shared_body && keep_alive_ && version_ == 11)
      return respond_cached(reply);

    body_ = std::move(reply.body);
    shared_body_ = std::move(reply.shared_body);
    const std::string& body = shared_body_ ? *shared_body_ : body_;
    head_.clear();
    append_head(head_, reply, body.size());
    std::array<net::const_buffer, 2> buffers = {
        net::buffer(head_), head_only_ ? net::const_buffer() : net::buffer(body)};
    // Logged as the reply leaves: a client that has its answer may stop the
    // server at once, and the line must be in the log by then.
    auto sent = Clock::now();
    log_request(sent - started_);
    send_reply(buffers, sent, nullptr);
  }

  void respond_cached(const Reply& reply) {
    CachedReply& cached = worker_.cached_reply(reply.cache_slot);
    if (cached.body != reply.shared_body || cached.date_generation != worker_.date_generation) {
      auto bytes = std::make_shared<std::string>();
      append_head(*bytes, reply, reply.shared_body->size());
      cached.head_size = bytes->size();
      *bytes += *reply.shared_body;
      cached.bytes = std::move(bytes);
      cached.body = reply.shared_body;
      cached.date_generation = worker_.date_generation;
    }
    std::size_t size = head_only_ ? cached.head_size : cached.bytes->size();
    auto sent = Clock::now();
    log_request(sent - started_);
    send_reply({net::buffer(cached.bytes->data(), size), net::const_buffer()}, sent, &cached.bytes);
  }

  // A reply nearly always fits the socket's send buffer: written at once,
  // the next request is read without a trip through the reactor; the rest
  // of a reply the socket did not take goes out asynchronously, holding
  // `cached` (the worker may replace its copy meanwhile).
  void send_reply(std::array<net::const_buffer, 2> buffers, Clock::time_point now,
                  const std::shared_ptr<const std::string>* cached) {
    beast::error_code ec;
    std::size_t total = net::buffer_size(buffers);
    // One buffer goes out through send(), two through sendmsg().
    std::size_t n = buffers[1].size() == 0 ? socket_.write_some(buffers[0], ec)
                                           : socket_.write_some(buffers, ec);
    if (!ec && n == total) return written(ec, now);
    if (ec && ec != net::error::would_block) return written(ec, now);
    if (cached) wire_ = *cached;
    for (auto& b : buffers) {
      std::size_t k = std::min(n, b.size());
      b += k;
      n -= k;
    }
    net::async_write(socket_, buffers,
                     beast::bind_front_handler(&Session::on_write, shared_from_this()));
  }

  void append_head(std::string& out, const Reply& reply, std::size_t body_size) const {
    out += version_ == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    append_number(out, reply.status);
    out.push_back(' ');
    out += view(http::obsolete_reason(static_cast<http::status>(reply.status)));
    out += "\r\nDate: ";
    out += worker_.date;
    out += "\r\nContent-Type: ";
    out += reply.content_type;
    out += "\r\nContent-Length: ";
    append_number(out, body_size);
    if (!reply.allow.empty()) {
      out += "\r\nAllow: ";
      out += reply.allow;
    }
    if (!server_.allow_origin.empty()) {
      out += "\r\nAccess-Control-Allow-Origin: ";
      out += server_.allow_origin;
      out += "\r\nVary: Origin";
    }
    if (!keep_alive_ && version_ != 10) out += "\r\nConnection: close";
    if (keep_alive_ && version_ == 10) out += "\r\nConnection: keep-alive";
    out += "\r\n\r\n";
  }

  void on_write(beast::error_code ec, std::size_t) { written(ec, Clock::now()); }

  void written(beast::error_code ec, Clock::time_point now) {
    shared_body_.reset();
    wire_.reset();
    if (ec) return close();
    if (!keep_alive_) return close_gracefully();
    read(now);
  }

  void log_request(Clock::duration elapsed) {
    server_.metrics.record(worker_.index, exchange_, status_, elapsed);
    if (!worker_.access_log) {
      have_request_ = false;
      return;
    }
    std::string& log = worker_.log;
    log += client_;
    log.push_back(' ');
    if (have_request_) {
      log += method_;
      log.push_back(' ');
      append_path(log, target_);
    } else {
      log += "- -";
    }
    log.push_back(' ');
    append_number(log, status_);
    // Milliseconds with three decimals, from whole microseconds.
    auto us = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    log.push_back(' ');
    append_number(log, us / 1000);
    log.push_back('.');
    char frac[3] = {char('0' + us % 1000 / 100), char('0' + us % 100 / 10), char('0' + us % 10)};
    log.append(frac, 3);
    log += " ms\n";
    if (log.size() >= kLogFlushSize) worker_.flush_log();
    have_request_ = false;
  }

  void close() {
    beast::error_code ignored;
    socket_.close(ignored);
    timer_.cancel();
  }

  // Half-close, then read what the client still sends until it closes too,
  // so that an early answer (a 413, say) is not lost to a reset.
  void close_gracefully() {
    beast::error_code ignored;
    socket_.shutdown(Socket::shutdown_send, ignored);
    deadline_ = Clock::now() + kLingerTimeout;
    drain();
  }

  void drain() {
    socket_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kMaxDrain) return self->close();
                              self->drain();
                            });
  }

  Socket socket_;
  Timer timer_;
  Clock::time_point deadline_{};
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::size_t body_limit_ = kMaxBody;  // the parser's, for the refusal's words
  Worker& worker_;
  HttpServer::Impl& server_;
  net::ip::address peer_address_;
  std::string peer_;          // the TCP peer
  std::string client_;        // who the request is from: the peer, or whom it forwards for
  std::string peer_group_;    // client_group of the peer, and of the client
  std::string client_group_;  // (what the rate limits count)
  bool peer_is_proxy_ = false;
  bool counted_ = false;
  std::string address_key_;  // its per-address slot, when it took one

  // Links of the worker's IdleList while `idle_`.
  bool idle_ = false;
  std::int64_t idle_since_ = 0;
  Session* prev_idle_ = nullptr;
  Session* next_idle_ = nullptr;

  // The request being answered and its reply.
  Clock::time_point started_{};
  bool have_request_ = false;
  std::string method_;  // of the request, for the log
  std::string target_;
  bool keep_alive_ = false;
  bool head_only_ = false;
  unsigned version_ = 11;
  unsigned status_ = 0;
  Exchange exchange_ = Exchange::other;
  std::string head_;
  std::string body_;
  std::shared_ptr<const std::string> shared_body_;
  std::shared_ptr<const std::string> wire_;  // a cached reply being written

  std::array<char, 4096> scratch_;
  std::size_t drained_ = 0;
};

}  // namespace

bool HttpServer::Impl::make_room() {
  Worker* oldest = nullptr;
  std::int64_t since = IdleList::kNone;
  for (auto& worker : workers) {
    std::int64_t t = worker->idle.oldest.load(std::memory_order_relaxed);
    if (t < since) since = t, oldest = worker.get();
  }
  if (!oldest) return false;
  net::post(oldest->ctx, [oldest] {
    // Whatever connection is the oldest idle one by now: the one seen may
    // have become busy or closed meanwhile.
    if (Session* session = Session::oldest_idle(*oldest)) session->close_if_idle();
  });
  return true;
}

bool HttpServer::Impl::take_address_slot(const std::string& key) {
  std::lock_guard lock(address_mutex);
  std::size_t& open = per_address[key];
  if (open >= max_per_address) {
    if (open == 0) per_address.erase(key);
    return false;
  }
  ++open;
  return true;
}

void HttpServer::Impl::release_address_slot(const std::string& key) {
  std::lock_guard lock(address_mutex);
  auto it = per_address.find(key);
  if (it != per_address.end() && --it->second == 0) per_address.erase(it);
}

void HttpServer::Impl::accept() {
  Worker& target = *workers[next_worker++ % workers.size()];
  auto session = std::make_shared<Session>(target, *this);
  Socket& socket = session->socket();
  acceptor->async_accept(socket, [this, &target, session](beast::error_code ec) {
    if (ec == net::error::operation_aborted || stopped) return;
    if (ec) {
      // Out of descriptors and the like: say so and pause instead of spinning.
      log_line("accept: " + ec.message());
      retry_timer->expires_after(std::chrono::milliseconds(100));
      retry_timer->async_wait([this](beast::error_code e) {
        if (!e) accept();
      });
      return;
    }
    if (!session->count()) {
      // Every slot busy: refuse at once rather than leave the client waiting.
      beast::error_code ignored;
      session->socket().close(ignored);
      metrics.connection_refused();
    } else {
      net::post(target.ctx, [session] { session->start(); });
    }
    accept();
  });
}

Result<std::unique_ptr<HttpServer>> HttpServer::start(const HttpOptions& options, Routes& routes,
                                                      Metrics& metrics) {
  auto impl = std::make_unique<Impl>(routes, metrics);
  impl->request_timeout = options.request_timeout;
  impl->max_connections = options.max_connections;
  impl->max_per_address = options.max_per_address;
  impl->ipv6_limit_prefix = options.ipv6_limit_prefix;
  impl->trusted_proxies = options.trusted_proxies;
  impl->allow_origin = options.allow_origin;
  for (int i = 0; i < std::max(1, options.threads); ++i)
    impl->workers.push_back(std::make_unique<Worker>(i, options.access_log));

  std::string where = "listen " + options.host + ":" + std::to_string(options.port);
  beast::error_code ec;
  net::io_context& first = impl->workers.front()->ctx;
  tcp::resolver resolver(first);
  auto endpoints = resolver.resolve(options.host, std::to_string(options.port),
                                    tcp::resolver::numeric_service | tcp::resolver::passive, ec);
  if (ec || endpoints.empty()) return fail(where + ": " + (ec ? ec.message() : "no address"));
  tcp::endpoint endpoint = endpoints.begin()->endpoint();

  auto& acceptor = impl->acceptor.emplace(first);
  impl->retry_timer.emplace(first);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail(where + ": " + ec.message());
  impl->port = acceptor.local_endpoint().port();

  impl->accept();
  for (auto& worker : impl->workers) {
    worker->tick();
    worker->thread = std::thread([w = worker.get()] { w->ctx.run(); });
  }
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() {
  stop();
}

std::uint16_t HttpServer::port() const {
  return impl_->port;
}

void HttpServer::stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  for (auto& worker : impl_->workers) worker->ctx.stop();
  for (auto& worker : impl_->workers)
    if (worker->thread.joinable()) worker->thread.join();
  beast::error_code ignored;
  impl_->acceptor->close(ignored);
  for (auto& worker : impl_->workers)
    if (worker->access_log) worker->flush_log();
}

}  // namespace records
