// A small HTTP/1.1 server on a loopback port whose replies the test scripts:
// error statuses, replies cut off mid-way, replies that come late or only
// when the test says so. The records server itself never misbehaves like
// that on purpose, so the HTTP client's and the records routines' failure
// paths are shown against this one.
//
// The kernel picks the port (port 0), so servers of tests run side by side
// never meet. One thread accepts, one thread serves each connection
// (keep-alive); the handler runs on that thread and decides what goes back
// and when. Every request is recorded, with the number of the connection it
// came on, before its handler runs.
#pragma once

#include <arpa/inet.h>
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
#include <string>
#include <thread>
#include <vector>

namespace orbit::testing {

using namespace std::chrono_literals;

// How long a test waits for something that must happen eventually; never a
// claim about speed.
inline constexpr auto kPatience = 20s;

struct SeenRequest {
  std::string method, target, content_type, body;
  int connection = 0;  // counted from 1 in the order they were accepted
};

class LoopbackServer;

// The connection a request came in on, as its handler sees it.
class Exchange {
 public:
  Exchange(int fd, LoopbackServer& server) : fd_(fd), server_(server) {}

  void reply(int status, const std::string& reason, const std::string& body) {
    reply("HTTP/1.1 " + std::to_string(status) + " " + reason, body);
  }
  // With a status line of the test's own, however odd.
  void reply(const std::string& status_line, const std::string& body) {
    send(status_line + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Close the connection once the handler returns.
  void hang_up() { open_ = false; }
  bool open() const { return open_; }
  LoopbackServer& server() { return server_; }
  // Blocks until the client closes its end; false if the server stops first.
  inline bool wait_until_client_leaves();
  inline bool read_request(SeenRequest& out);

 private:
  inline bool fill();

  int fd_;
  LoopbackServer& server_;
  bool open_ = true;
  std::string buffer_;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(Exchange&, const SeenRequest&)>;

  // Routes by the request's target; any other target gets a 404.
  explicit LoopbackServer(std::map<std::string, Handler> routes)
      : LoopbackServer([routes = std::move(routes)](Exchange& ex, const SeenRequest& request) {
          const auto route = routes.find(request.target);
          if (route == routes.end())
            ex.reply(404, "Not Found", "no such path");
          else
            route->second(ex, request);
        }) {}
  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    for (auto& t : connections_) t.join();
  }

  // The base address the game is configured with.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& target) const { return base() + target; }
  bool stopping() const { return stopping_; }

  std::vector<SeenRequest> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Waits for a condition on what the server saw; handlers report with note().
  bool wait_for(const std::function<bool()>& condition) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, condition);
  }
  bool wait_for_requests(size_t count) {
    return wait_for([&] { return requests_.size() >= count; });
  }
  void note(const std::function<void()>& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      change();
    }
    changed_.notify_all();
  }

 private:
  void accept_loop() {
    for (int id = 1;; ++id) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      connections_.emplace_back([this, fd, id] { serve(fd, id); });
    }
  }
  void serve(int fd, int id) {
    Exchange exchange(fd, *this);
    SeenRequest request;
    while (exchange.open() && exchange.read_request(request)) {
      request.connection = id;
      note([&] { requests_.push_back(request); });
      handler_(exchange, request);
    }
    ::close(fd);
  }

  Handler handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // the acceptor's alone until it is joined
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SeenRequest> requests_;
};

// A door a handler waits at until the test opens it (or the patience ends).
class Gate {
 public:
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, kPatience, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// A base address where nothing listens: a port the kernel just handed out
// and took back.
inline std::string closed_base() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

bool Exchange::fill() {
  char chunk[4096];
  while (!server_.stopping()) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  return false;
}

bool Exchange::wait_until_client_leaves() {
  while (fill()) buffer_.clear();
  return !server_.stopping();
}

inline std::string header_value(const std::string& head, const std::string& name) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  size_t start = at + 3 + name.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

bool Exchange::read_request(SeenRequest& out) {
  size_t end;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return false;
  const std::string head = buffer_.substr(0, end + 2);
  buffer_.erase(0, end + 4);
  const size_t length = std::stoul("0" + header_value(head, "content-length"));
  while (buffer_.size() < length)
    if (!fill()) return false;
  const size_t space1 = head.find(' ');
  const size_t space2 = head.find(' ', space1 + 1);
  out = SeenRequest{};
  out.method = head.substr(0, space1);
  out.target = head.substr(space1 + 1, space2 - space1 - 1);
  out.content_type = header_value(head, "content-type");
  out.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return true;
}

}  // namespace orbit::testing
