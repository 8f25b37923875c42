// The HTTP client against a real HTTP server on a loopback port: replies,
// forms, error statuses, broken connections, slow servers, cancellation and
// completion order. The server is a small scripted one: each path has a
// handler that decides what goes back on the socket and when.
#include "engine/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "backends/http_curl.h"
#include "engine/log.h"

namespace orbit {
namespace {

using namespace std::chrono_literals;

// Deadline for things that must happen eventually; never a speed claim.
constexpr auto kPatience = 20s;

// connection is the number serve() gives the socket, counted from 1, so two requests with equal
// numbers travelled over one socket. It stays 0 until serve() fills it in.
struct SeenRequest {
  std::string method, path, content_type, body;
  int connection = 0;
};

// Connection holds a reference to the server, while the server's Handler type names Connection.
// The Connection methods that call into the server are therefore defined below, once
// ScriptedServer is complete.
class ScriptedServer;

// One accepted connection, as a handler sees it.
class Connection {
 public:
  Connection(int fd, ScriptedServer& server) : fd_(fd), server_(server) {}
  // ::send may take only part of the bytes, so this loops until all are handed over. MSG_NOSIGNAL
  // turns a write to a closed socket into an error return instead of a SIGPIPE that would end the
  // test process. A failed write is dropped silently, as some clients here leave early on purpose.
  void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // The exact Content-Length tells the client where the body ends without the socket closing,
  // which is what lets a later request use the same connection.
  void reply(const std::string& status_line, const std::string& body) {
    send(status_line + "\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  // The handler is done with this connection: close it after the handler.
  void hang_up() { open_ = false; }
  // serve() looks at this only between requests, so a handler that calls hang_up() still runs to
  // its end before the socket closes.
  bool open() const { return open_; }
  ScriptedServer& server() { return server_; }
  // Blocks until the client closes its end (or the server stops).
  bool wait_until_peer_closes();
  // Next request on the connection, false once the client closed it.
  bool read_request(SeenRequest& out);

 private:
  // Borrowed: serve() closes the descriptor after its loop, not this class.
  int fd_;
  ScriptedServer& server_;
  bool open_ = true;
  // Bytes received but not yet consumed. What follows one request stays here for the next
  // read_request().
  std::string buffer_;
};

class ScriptedServer {
 public:
  using Handler = std::function<void(Connection&, const SeenRequest&)>;

  // The socket is bound and listening before the constructor returns, so a client can connect at
  // once, even if the acceptor thread has not run yet.
  explicit ScriptedServer(std::map<std::string, Handler> routes) : routes_(std::move(routes)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which asks the kernel for a free port.
    // getsockname() below reads back the number it chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A constructor cannot use ASSERT_*, which returns from the enclosing function, so a failure
    // here is recorded and the test goes on.
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener_, 16), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last: the thread uses listener_ right away, and by the time the constructor body
    // runs the members declared after acceptor_ exist too.
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  // The order matters. stopping_ goes first so that polling handlers give up, then shutdown()
  // wakes the blocked accept(). The acceptor is joined before connections_ is walked because it is
  // the thread that appends to it.
  ~ScriptedServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    // A handler waiting on a Gate does not look at stopping_, so this join lasts until the gate
    // opens or its wait runs out.
    for (auto& t : connections_) t.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Returns a copy, because connection threads may append to requests_ as soon as the lock is
  // released.
  std::vector<SeenRequest> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // Waits (up to kPatience) for `condition`, checked under the server's lock
  // whenever the server records something; handlers record with note().
  bool wait_for(const std::function<bool()>& condition) {
    // The condition is tested once before sleeping, so a change noted earlier is not missed. The
    // result is the condition's last value, false after a timeout.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, condition);
  }
  // Returns once the request has been read, possibly while its handler is still blocked. Tests
  // call it without pumping, so they also rely on a sent request reaching the server with no
  // pump() in between.
  bool wait_for_requests(size_t count) {
    return wait_for([&] { return requests_.size() >= count; });
  }
  // The change runs under the same mutex as the conditions in wait_for(), so a test's plain bool
  // needs no lock of its own. It must not call requests(), wait_for() or note(), which would lock
  // the mutex a second time.
  void note(const std::function<void()>& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      change();
    }
    changed_.notify_all();
  }

  bool stopping() const { return stopping_; }

 private:
  void accept_loop() {
    int next_connection = 1;
    for (;;) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;  // shut down
      const int id = next_connection++;
      // Each connection gets its own thread, so a handler held at a gate does not delay other
      // connections. fd and id are captured by value because they go out of scope at the end of
      // this iteration.
      connections_.emplace_back([this, fd, id] { serve(fd, id); });
    }
  }

  // Serves one connection's requests in turn until the handler hangs up, the client closes or the
  // server stops.
  void serve(int fd, int id) {
    Connection connection(fd, *this);
    SeenRequest request;
    while (connection.open() && connection.read_request(request)) {
      request.connection = id;
      // Recorded before the handler runs, so a test can wait for the arrival of a request whose
      // answer is being held back.
      note([&] { requests_.push_back(request); });
      // routes_ does not change after construction, so the connection threads look it up without
      // the lock.
      auto route = routes_.find(request.path);
      if (route == routes_.end()) {
        connection.reply("HTTP/1.1 404 Not Found", "no such path");
      } else {
        route->second(connection, request);
      }
    }
    ::close(fd);
  }

  std::map<std::string, Handler> routes_;
  int listener_ = -1;
  uint16_t port_ = 0;
  // Atomic because the destructor sets it while connection threads poll it without the mutex.
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // touched by the acceptor only, joined after it
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SeenRequest> requests_;
};

// Polls in 20 ms slices so that a stopping server is noticed. Bytes that still arrive are read and
// thrown away; end of stream or a receive error counts as closed.
bool Connection::wait_until_peer_closes() {
  char byte;
  while (!server_.stopping()) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    ssize_t n = ::recv(fd_, &byte, 1, 0);
    if (n <= 0) return true;
  }
  return false;
}

// name must be given in lower case, since only the head is lowered for the search. Matching from
// the preceding line break keeps the name from being found inside another header's value. The
// result is cut from the original head, so its case is kept; a missing header gives an empty
// string.
std::string header_value(const std::string& head, const std::string& name) {
  // Header names are case-insensitive; the client's spelling may vary.
  std::string lower = head;
  // tolower() is undefined for negative values, hence the step through unsigned char for bytes
  // above 127.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // Skips the line break, the name and the colon. For "\r\ncontent-length: 12" with at = 0 this is
  // 2 + 14 + 1 = 17, the space, and the loop below moves on to 18.
  size_t start = at + 2 + name.size() + 1;
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

// Reads the head up to the blank line, then as many body bytes as Content-Length promises. TCP may
// split or join these anywhere, so both parts are taken from buffer_ and topped up by fill().
bool Connection::read_request(SeenRequest& out) {
  char chunk[4096];
  // Appends one received chunk to buffer_. It gives false on end of stream, on an error or when
  // the server stops, and the short poll timeout is what lets it see the stop.
  auto fill = [&]() {
    while (!server_.stopping()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
    return false;
  };
  size_t end;
  // Searches the whole buffer each time, because the blank line can straddle two chunks.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) return false;
  }
  // end + 2 keeps the last header's line break, which header_value() needs to find where that
  // value ends. The erase takes end + 4 to drop the blank line as well.
  const std::string head = buffer_.substr(0, end + 2);
  buffer_.erase(0, end + 4);
  // The leading "0" makes a missing header parse as 0, where stoul() would throw on an empty
  // string. A value of "25" becomes "025", still 25 in base ten.
  const size_t length = std::stoul(std::string("0") + header_value(head, "content-length"));
  while (buffer_.size() < length) {
    if (!fill()) return false;
  }
  out = SeenRequest{};
  // For "GET /board HTTP/1.1" the spaces are at 3 and 10, so the path starts at 4 and is 10 - 3 -
  // 1 = 6 characters long.
  const size_t space1 = head.find(' ');
  const size_t space2 = head.find(' ', space1 + 1);
  out.method = head.substr(0, space1);
  out.path = head.substr(space1 + 1, space2 - space1 - 1);
  out.content_type = header_value(head, "content-type");
  out.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return true;
}

// A door the test opens when it wants a handler to go on.
class Gate {
 public:
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  // Bounded by kPatience, so a test that ends early without opening the gate does not hang the
  // server's join. An opened gate stays open, and later waits return at once.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, kPatience, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The frame loop as the game runs it: pump, then look.
bool pump_until(HttpClient& http, const std::function<bool()>& condition) {
  // A steady clock, so a change of the system time cannot shorten or stretch the deadline.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    http.pump();
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Captures copies, since the arguments are often temporaries that are gone when a connection
// thread runs the handler.
ScriptedServer::Handler answer(const std::string& status_line, const std::string& body) {
  return [=](Connection& c, const SeenRequest&) { c.reply(status_line, body); };
}

class HttpCurlTest : public ::testing::Test {
 protected:
  // Running out of patience is recorded but does not stop the test; the request is handed back
  // either way so the caller can look at its state.
  std::unique_ptr<WebRequest> finish(std::unique_ptr<WebRequest> request) {
    request->send();
    EXPECT_TRUE(pump_until(*http_, [&] { return request->done(); })) << request->url();
    return request;
  }

  // Declared before http_ because the client is built from it. Members are destroyed in reverse,
  // so the log also outlives the client.
  Log log_{false};
  std::unique_ptr<HttpClient> http_ = make_curl_http_client(log_);
};

TEST_F(HttpCurlTest, GetHandsBackTheReplyText) {
  ScriptedServer server({{"/KORVU/Tiko_Brum_1.0/get_edless_raiting.php",
                          answer("HTTP/1.1 200 OK", "ann/12/bob/9/")}});
  const std::string url = server.url("/KORVU/Tiko_Brum_1.0/get_edless_raiting.php");
  auto request = finish(http_->get(url));
  EXPECT_FALSE(request->network_error());
  EXPECT_FALSE(request->http_error());
  EXPECT_EQ(request->status(), 200);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->text(), "ann/12/bob/9/");
  EXPECT_EQ(request->url(), url);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(http_->in_flight(), 0u);
  EXPECT_TRUE(log_.lines().empty());
}

// The second case mixes UTF-8 and reserved characters: the space becomes +, ü becomes its two
// bytes C3 BC, and the &, = and + inside a value are escaped so that they cannot be taken for
// separators or a space.
TEST_F(HttpCurlTest, PostSendsTheFormEncodedInFieldOrder) {
  struct Case {
    std::vector<FormField> form;
    std::string body;
  };
  const Case cases[] = {
      {{{"username", "ann"}, {"record", "7.1"}, {"level_index", "3"}},
       "username=ann&record=7.1&level_index=3"},
      {{{"username", "Jürgen 🚀"}, {"note", "a&b=c/d?e+f%g"}},
       "username=J%C3%BCrgen+%F0%9F%9A%80&note=a%26b%3Dc%2Fd%3Fe%2Bf%25g"},
  };
  ScriptedServer server({{"/insert", answer("HTTP/1.1 200 OK", "")}});
  for (const auto& c : cases) {
    auto request = finish(http_->post_form(server.url("/insert"), c.form));
    EXPECT_FALSE(request->network_error());
    EXPECT_FALSE(request->http_error());
    const SeenRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.content_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.body, c.body);
  }
}

TEST_F(HttpCurlTest, AnErrorStatusIsAnHttpErrorWithItsBody) {
  struct Case {
    std::string status_line;
    long status;
    bool http_error;
  };
  // 399 and 400 sit on either side of the limit. Even a failing status keeps its body in text(),
  // and error() is then the whole status line.
  const Case cases[] = {
      {"HTTP/1.1 200 OK", 200, false},
      {"HTTP/1.1 399 Unusual", 399, false},
      {"HTTP/1.1 400 Bad Request", 400, true},
      {"HTTP/1.1 409 Conflict", 409, true},
      {"HTTP/1.1 503 Service Unavailable", 503, true},
  };
  std::map<std::string, ScriptedServer::Handler> routes;
  for (const auto& c : cases) {
    routes[std::string("/") + std::to_string(c.status)] =
        answer(c.status_line, "body of " + c.status_line);
  }
  ScriptedServer server(routes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_line);
    auto request =
        finish(http_->post_form(server.url(std::string("/") + std::to_string(c.status)), {}));
    EXPECT_FALSE(request->network_error());
    EXPECT_EQ(request->http_error(), c.http_error);
    EXPECT_EQ(request->status(), c.status);
    EXPECT_EQ(request->error(), c.http_error ? c.status_line : "");
    EXPECT_EQ(request->text(), "body of " + c.status_line);
  }
}

// A port nobody listens on: bound once to learn a free number, then closed.
std::string refused_url() {
  // The socket is bound but never listens, so once it is closed a connection attempt to the port
  // finds nobody there.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/registration.php";
}

TEST_F(HttpCurlTest, BrokenTransfersAreNetworkErrors) {
  // Each route breaks in its own way: /cut promises 100 bytes and sends 9, /silent closes with no
  // reply, and /huge sends a well-formed reply of 1,048,577 bytes. None of them may leave partial
  // text behind, although two of them begin with a 200 status.
  ScriptedServer server({
      {"/cut",
       [](Connection& c, const SeenRequest&) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nann/12/bo");
         c.hang_up();
       }},
      {"/silent", [](Connection& c, const SeenRequest&) { c.hang_up(); }},
      {"/huge", answer("HTTP/1.1 200 OK", std::string((1 << 20) + 1, 'x'))},
  });
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"refused", refused_url()},
      {"dropped mid-body", server.url("/cut")},
      {"closed without a reply", server.url("/silent")},
      {"reply over the size cap", server.url("/huge")},
      {"malformed address", "http://127.0.0.1:port/"},
      {"a scheme other than http", "file:///etc/passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = finish(http_->get(c.url));
    EXPECT_TRUE(request->network_error());
    EXPECT_FALSE(request->http_error());
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(request->error().find('\n'), std::string::npos);
    EXPECT_EQ(request->text(), "");
  }
}

TEST_F(HttpCurlTest, ASlowServerNeverHoldsUpTheCallersFrames) {
  // Declared before the server so that it is destroyed after it: handler threads use the gate by
  // reference until the server's destructor joins them.
  Gate gate;
  ScriptedServer server({{"/slow", [&](Connection& c, const SeenRequest&) {
                            gate.wait();
                            c.reply("HTTP/1.1 200 OK", "late");
                          }}});
  auto request = http_->get(server.url("/slow"));
  request->send();
  ASSERT_TRUE(server.wait_for_requests(1));
  // About two seconds of frames while the server holds its answer back.
  for (int frame = 0; frame < 100; ++frame) {
    // The handler is held for all 100 frames, so each pump() has to return with the transfer still
    // pending.
    http_->pump();
    ASSERT_FALSE(request->done());
    ASSERT_EQ(http_->in_flight(), 1u);
    std::this_thread::sleep_for(20ms);
  }
  gate.open();
  ASSERT_TRUE(pump_until(*http_, [&] { return request->done(); }));
  EXPECT_EQ(request->text(), "late");
  EXPECT_EQ(http_->in_flight(), 0u);
}

TEST_F(HttpCurlTest, ReleasingARequestCancelsItsTransfer) {
  // A plain bool is enough: the handler writes it inside note() and the test reads it inside
  // wait_for(), both under the server's mutex.
  bool peer_closed = false;
  ScriptedServer server({{"/hold", [&](Connection& c, const SeenRequest&) {
                            // Promises 1000 bytes but sends 7, so the transfer cannot finish by
                            // itself and only the release can end it.
                            c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial");
                            // Waited for outside note(), which would otherwise hold the server's
                            // mutex while blocking.
                            const bool closed = c.wait_until_peer_closes();
                            c.server().note([&] { peer_closed = closed; });
                            c.hang_up();
                          }}});
  auto request = http_->get(server.url("/hold"));
  request->send();
  ASSERT_TRUE(server.wait_for_requests(1));
  http_->pump();
  EXPECT_EQ(http_->in_flight(), 1u);
  // Releasing the request must take it out of in_flight() at once, with no pump. The server sees
  // the close a little later, hence the wait below.
  request.reset();
  EXPECT_EQ(http_->in_flight(), 0u);
  EXPECT_TRUE(server.wait_for([&] { return peer_closed; }));
  // One more pump, now that the request object is gone, must cope with the cancelled transfer.
  http_->pump();
}

TEST_F(HttpCurlTest, CompletionOrderFollowsWhichTransferFinishedFirst) {
  Gate release_first;
  ScriptedServer server({
      {"/first",
       [&](Connection& c, const SeenRequest&) {
         release_first.wait();
         c.reply("HTTP/1.1 200 OK", "first");
       }},
      {"/second", answer("HTTP/1.1 200 OK", "second")},
  });
  auto first = http_->get(server.url("/first"));
  auto second = http_->get(server.url("/second"));
  // Sent first but finished last: /first is held at the gate while /second answers at once, so the
  // order has to come from completion rather than sending.
  first->send();
  second->send();
  ASSERT_TRUE(pump_until(*http_, [&] { return second->done(); }));
  EXPECT_FALSE(first->done());
  // 0 stands for a request that has not completed.
  EXPECT_EQ(first->completion_order(), 0u);
  release_first.open();
  ASSERT_TRUE(pump_until(*http_, [&] { return first->done(); }));
  EXPECT_LT(second->completion_order(), first->completion_order());
  EXPECT_EQ(first->text(), "first");
  EXPECT_EQ(second->text(), "second");
}

TEST_F(HttpCurlTest, SequentialRequestsReuseTheConnection) {
  ScriptedServer server({{"/board", answer("HTTP/1.1 200 OK", "ann/1/")}});
  // The returned request is dropped at the end of the statement, so the connection has to outlive
  // the request that opened it.
  finish(http_->get(server.url("/board")));
  finish(http_->get(server.url("/board")));
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].connection, seen[1].connection);
}

// Uses no fixture because the client has to be destroyed in the middle of the test. The request
// outlives both the client and its log; it must then still read as not done and be releasable
// without them.
TEST(HttpCurl, AClientMayGoAwayWithATransferInFlight) {
  Gate never;
  std::unique_ptr<WebRequest> orphan;
  ScriptedServer server({{"/hold", [&](Connection& c, const SeenRequest&) {
                            never.wait();
                            c.hang_up();
                          }}});
  {
    Log log(false);
    auto http = make_curl_http_client(log);
    orphan = http->get(server.url("/hold"));
    orphan->send();
    ASSERT_TRUE(server.wait_for_requests(1));
  }
  EXPECT_FALSE(orphan->done());
  orphan.reset();
  // Lets the handler return before the server's destructor joins it; otherwise the join would last
  // until the gate's wait ran out.
  never.open();
}

TEST(HttpUnreachable, EveryRequestFailsAtTheNextPump) {
  auto http = make_unreachable_http_client();
  auto get = http->get("http://127.0.0.1:8723/KORVU/Tiko_Brum_1.0/get_edless_raiting.php");
  auto post = http->post_form("http://127.0.0.1:8723/KORVU/Tiko_Brum_1.0/registration.php",
                              {{"username", "ann"}, {"active_index", "0"}});
  // Sending only queues here. Both requests stay in flight and not done until pump(), so callers
  // see the same sequence as with a real transfer.
  get->send();
  post->send();
  EXPECT_EQ(http->in_flight(), 2u);
  EXPECT_FALSE(get->done());
  http->pump();
  EXPECT_EQ(http->in_flight(), 0u);
  for (const WebRequest* r : {get.get(), post.get()}) {
    EXPECT_TRUE(r->done());
    EXPECT_TRUE(r->network_error());
    EXPECT_FALSE(r->http_error());
    EXPECT_NE(r->error().find("no records server"), std::string::npos) << r->error();
  }
  // Both fail in the same pump, yet they still get distinct completion numbers in the order they
  // were sent.
  EXPECT_LT(get->completion_order(), post->completion_order());
}

TEST(HttpForm, EncodesEveryByteOutsideTheUnreservedSet) {
  struct Case {
    std::vector<FormField> form;
    std::string encoded;
  };
  // Letters, digits and * - . _ pass through, a space becomes + and the rest turns into upper-case
  // %XX per byte, including ~ as %7E. An empty form gives an empty string, while a field with
  // empty name and value still leaves its "=".
  const Case cases[] = {
      {{}, ""},
      {{{"a", ""}}, "a="},
      {{{"", ""}, {"b", "1"}}, "=&b=1"},
      {{{"k", "AZaz09*-._"}}, "k=AZaz09*-._"},
      {{{"k", " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"}},
       "k=+%21%22%23%24%25%26%27%28%29%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E"},
      {{{"name", "ü\n"}}, "name=%C3%BC%0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_encode_form(c.form), c.encoded);
}

}  // namespace
}  // namespace orbit
