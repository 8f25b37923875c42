// Beast sessions, the acceptor and the worker threads; see http_server.h.
#include "http_server.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "log.h"
#include "rules.h"

namespace records {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr auto kRequestTimeout = std::chrono::seconds(10);
constexpr auto kLingerTimeout = std::chrono::seconds(2);
constexpr auto kLogFlushPeriod = std::chrono::milliseconds(100);
constexpr std::size_t kLogFlushSize = 16 * 1024;
constexpr std::size_t kMaxBody = 4 * 1024;
constexpr std::size_t kHeaderLimit = 8 * 1024;
constexpr std::size_t kMaxDrain = 1 << 20;
constexpr std::size_t kMaxLoggedPath = 200;

std::string_view view(beast::string_view s) {
  return {s.data(), s.size()};
}
beast::string_view view(std::string_view s) {
  return {s.data(), s.size()};
}

void write_all(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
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

struct Worker {
  explicit Worker(int i) : index(i) {}

  void flush_log() {
    if (log.empty()) return;
    write_all(log);
    log.clear();
  }
  void schedule_flush() {
    flush_timer.expires_after(kLogFlushPeriod);
    flush_timer.async_wait([this](beast::error_code ec) {
      if (ec) return;
      flush_log();
      schedule_flush();
    });
  }

  const int index;
  std::string log;  // finished lines not yet written
  // Declared after `log`: handlers destroyed with the context never find it gone.
  net::io_context ctx{1};
  net::steady_timer flush_timer{ctx};
  std::thread thread;
};

struct HttpServer::Impl {
  Impl(Routes& r, Metrics& m) : routes(r), metrics(m) {}

  void accept();

  Routes& routes;
  Metrics& metrics;
  std::vector<std::unique_ptr<Worker>> workers;
  std::optional<tcp::acceptor> acceptor;
  std::optional<net::steady_timer> retry_timer;
  std::size_t next_worker = 0;
  std::uint16_t port = 0;
  bool stopped = false;
};

namespace {

class Session : public std::enable_shared_from_this<Session>, public ReplySink {
 public:
  Session(tcp::socket socket, Worker& worker, HttpServer::Impl& server)
      : stream_(std::move(socket)), worker_(worker), server_(server) {
    server_.metrics.connection_opened();
  }
  ~Session() override { server_.metrics.connection_closed(); }

  void start() {
    beast::error_code ec;
    stream_.socket().set_option(tcp::no_delay(true), ec);
    auto address = stream_.socket().remote_endpoint(ec).address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
      address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    peer_ = ec ? std::string("-") : address.to_string();
    read();
  }

  // From a writer thread: hop back onto this connection's own thread.
  void send(Reply reply) override {
    net::post(stream_.get_executor(),
              [self = shared_from_this(), reply = std::move(reply)]() mutable {
                self->respond(std::move(reply));
              });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(kMaxBody);
    parser_->header_limit(kHeaderLimit);
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream) return close_gracefully();
    started_ = Clock::now();
    keep_alive_ = false;
    if (ec == http::error::body_limit) return refuse(413, "request body is larger than 4 KiB");
    if (ec == http::error::header_limit) return refuse(431, "request header is too large");
    if (ec == http::error::partial_message || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof) {
      beast::error_code ignored;
      stream_.socket().close(ignored);
      return;
    }
    if (ec) return refuse(400, "malformed HTTP request");

    auto& req = parser_->get();
    have_request_ = true;
    keep_alive_ = req.keep_alive();
    version_ = req.version();
    Request request;
    switch (req.method()) {
      case http::verb::get:
        request.method = Method::get;
        break;
      case http::verb::post:
        request.method = Method::post;
        break;
      default:
        request.method = Method::other;
    }
    request.target = view(req.target());
    request.content_type = view(req[http::field::content_type]);
    request.body = req.body();
    request.peer = peer_;
    request.worker = worker_.index;
    if (auto reply = server_.routes.handle(request, shared_from_this())) respond(std::move(*reply));
  }

  void refuse(unsigned status, std::string reason) {
    have_request_ = parser_ && parser_->is_header_done();
    keep_alive_ = false;
    Reply reply;
    reply.status = status;
    reply.body = std::move(reason);
    respond(std::move(reply));
  }

  void respond(Reply reply) {
    status_ = reply.status;
    exchange_ = reply.exchange;
    response_ = {};
    response_.result(reply.status);
    response_.version(version_);
    response_.set(http::field::content_type, view(reply.content_type));
    if (!reply.allow.empty()) response_.set(http::field::allow, view(reply.allow));
    response_.keep_alive(keep_alive_);
    response_.body() = std::move(reply.body);
    response_.prepare_payload();
    stream_.expires_after(kRequestTimeout);
    http::async_write(stream_, response_,
                      beast::bind_front_handler(&Session::on_write, shared_from_this()));
  }

  void on_write(beast::error_code ec, std::size_t) {
    log_request();
    if (ec) {
      beast::error_code ignored;
      stream_.socket().close(ignored);
      return;
    }
    if (!keep_alive_) return close_gracefully();
    read();
  }

  void log_request() {
    auto elapsed = Clock::now() - started_;
    server_.metrics.record(worker_.index, exchange_, status_, elapsed);
    std::string& log = worker_.log;
    log += peer_;
    log.push_back(' ');
    if (have_request_) {
      auto& req = parser_->get();
      log += view(req.method_string());
      log.push_back(' ');
      append_path(log, view(req.target()));
    } else {
      log += "- -";
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, " %u %.3f ms\n", status_,
                  std::chrono::duration<double, std::milli>(elapsed).count());
    log += tail;
    if (log.size() >= kLogFlushSize) worker_.flush_log();
    have_request_ = false;
  }

  // Half-close, then read what the client still sends until it closes too,
  // so that an early answer (a 413, say) is not lost to a reset.
  void close_gracefully() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTimeout);
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kMaxDrain) {
                                beast::error_code ignored;
                                self->stream_.socket().close(ignored);
                                return;
                              }
                              self->drain();
                            });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  Worker& worker_;
  HttpServer::Impl& server_;
  std::string peer_;

  // The request being answered.
  Clock::time_point started_{};
  bool have_request_ = false;
  bool keep_alive_ = false;
  unsigned version_ = 11;
  unsigned status_ = 0;
  Exchange exchange_ = Exchange::other;

  std::array<char, 4096> scratch_;
  std::size_t drained_ = 0;
};

}  // namespace

void HttpServer::Impl::accept() {
  Worker& target = *workers[next_worker++ % workers.size()];
  acceptor->async_accept(target.ctx, [this, &target](beast::error_code ec, tcp::socket socket) {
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
    auto session = std::make_shared<Session>(std::move(socket), target, *this);
    net::post(target.ctx, [session] { session->start(); });
    accept();
  });
}

Result<std::unique_ptr<HttpServer>> HttpServer::start(const HttpOptions& options, Routes& routes,
                                                      Metrics& metrics) {
  auto impl = std::make_unique<Impl>(routes, metrics);
  for (int i = 0; i < std::max(1, options.threads); ++i)
    impl->workers.push_back(std::make_unique<Worker>(i));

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
    worker->schedule_flush();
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
  for (auto& worker : impl_->workers) worker->flush_log();
}

}  // namespace records
