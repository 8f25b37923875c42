// libcurl multi on one worker thread. The main thread never calls into curl
// except curl_multi_wakeup (made for exactly this): it queues commands
// (start, cancel) under a mutex and wakes the worker, which owns every easy
// handle. The worker queues outcomes under the same mutex; pump() takes them.
// Cancelling removes the easy handle, which closes a half-read connection, so
// the server sees the client go away.
#include "backends/http_curl.h"

#include <curl/curl.h>

#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace orbit {
namespace {

constexpr long kConnectTimeoutMs = 10'000;
constexpr size_t kMaxReplyBytes = 1 << 20;
constexpr int kIdlePollMs = 1000;

// One transfer as the worker holds it; the easy handle points into it.
struct Transfer {
  explicit Transfer(HttpTransfer t) : request(std::move(t)) { errors[0] = '\0'; }
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  HttpTransfer request;
  CURL* easy = nullptr;
  std::string reply;
  std::string status_line;
  bool too_large = false;
  char errors[CURL_ERROR_SIZE];
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->reply.size() + n > kMaxReplyBytes) {
    t->too_large = true;
    return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
  }
  t->reply.append(data, n);
  return n;
}

// Keeps the last status line: after a 100 Continue the final one follows.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    t->status_line = std::move(line);
  }
  return n;
}

bool configure(Transfer& t) {
  t.easy = curl_easy_init();
  if (!t.easy) return false;
  CURL* e = t.easy;
  bool ok = curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str()) == CURLE_OK;
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errors);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  // No limit on the transfer itself: a reply the server is still working on
  // may carry a registration's secret. Leaving the scene cancels it; TCP
  // keepalive notices a peer that has gone from the network.
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
#endif
  curl_easy_setopt(e, CURLOPT_USERAGENT, "OrbitHop/1.0");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  if (t.request.post) {
    // Without a content type curl sends application/x-www-form-urlencoded,
    // which is what the body is.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(t.request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.c_str());
  }
  return ok;
}

HttpOutcome outcome_of(Transfer& t, CURLcode code) {
  HttpOutcome o;
  o.id = t.request.id;
  if (code != CURLE_OK) {
    o.network_error = true;
    if (t.too_large) {
      o.error = "reply from " + t.request.url + " is larger than 1 MiB";
    } else {
      o.error = t.errors[0] != '\0' ? std::string(t.errors) : std::string(curl_easy_strerror(code));
    }
    return o;
  }
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &o.status);
  if (o.status >= 400) o.error = t.status_line;
  o.text = std::move(t.reply);
  return o;
}

class CurlBackend final : public HttpBackend {
 public:
  explicit CurlBackend(Log& log) {
    static std::once_flag global_init;
    static CURLcode global_result = CURLE_OK;
    std::call_once(global_init, [] { global_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (global_result != CURLE_OK) {
      broken_ = std::string("libcurl could not start: ") + curl_easy_strerror(global_result);
    } else if ((multi_ = curl_multi_init()) == nullptr) {
      broken_ = "libcurl could not start: no multi handle";
    } else {
      try {
        worker_ = std::thread([this] { run(); });
      } catch (const std::system_error& e) {
        broken_ = std::string("HTTP thread could not start: ") + e.what();
      }
    }
    if (!broken_.empty()) log.write("http: " + broken_ + "; every request will fail");
  }

  ~CurlBackend() override {
    if (worker_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      curl_multi_wakeup(multi_);
      worker_.join();
    }
    if (multi_) curl_multi_cleanup(multi_);
  }

  void start(HttpTransfer transfer) override {
    if (!broken_.empty()) {
      HttpOutcome o;
      o.id = transfer.id;
      o.network_error = true;
      o.error = broken_;
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(o));
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(Command{std::move(transfer), false});
    }
    curl_multi_wakeup(multi_);
  }

  void cancel(uint64_t id) override {
    if (!broken_.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      HttpTransfer t;
      t.id = id;
      commands_.push_back(Command{std::move(t), true});
    }
    curl_multi_wakeup(multi_);
  }

  void take_finished(std::vector<HttpOutcome>& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& o : finished_) out.push_back(std::move(o));
    finished_.clear();
  }

 private:
  struct Command {
    HttpTransfer transfer;
    bool cancel;
  };

  // The worker: apply queued commands, let curl move every transfer along,
  // report the finished ones, sleep until there is socket activity, a
  // command, or the idle timeout.
  void run() {
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> active;
    std::vector<Command> commands;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
        commands.swap(commands_);
      }
      for (auto& command : commands) apply(command, active);
      commands.clear();

      int running = 0;
      curl_multi_perform(multi_, &running);
      report_finished(active);
      curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
    }
    for (auto& entry : active) curl_multi_remove_handle(multi_, entry.second->easy);
  }

  void apply(Command& command, std::unordered_map<uint64_t, std::unique_ptr<Transfer>>& active) {
    const uint64_t id = command.transfer.id;
    if (command.cancel) {
      auto it = active.find(id);
      if (it == active.end()) return;  // already finished
      curl_multi_remove_handle(multi_, it->second->easy);
      active.erase(it);
      return;
    }
    auto t = std::make_unique<Transfer>(std::move(command.transfer));
    if (!configure(*t) || curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
      HttpOutcome o;
      o.id = id;
      o.network_error = true;
      o.error = "cannot start a transfer to " + t->request.url;
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(o));
      return;
    }
    active.emplace(id, std::move(t));
  }

  void report_finished(std::unordered_map<uint64_t, std::unique_ptr<Transfer>>& active) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // The message dies with the handle's removal: copy it out first.
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;
      Transfer* t = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      HttpOutcome o = outcome_of(*t, code);
      curl_multi_remove_handle(multi_, easy);
      active.erase(o.id);
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(o));
    }
  }

  CURLM* multi_ = nullptr;
  std::string broken_;
  std::thread worker_;
  std::mutex mutex_;  // guards the three below
  bool stop_ = false;
  std::vector<Command> commands_;
  std::vector<HttpOutcome> finished_;
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_http_client(Log& log) {
  return make_http_client(std::make_unique<CurlBackend>(log));
}

}  // namespace orbit
