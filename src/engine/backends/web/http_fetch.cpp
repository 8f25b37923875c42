// The browser's HTTP backend: emscripten's fetch API (XMLHttpRequest
// underneath). Everything runs on the one browser thread: the browser calls
// back between frames, and the outcomes wait in a list until pump() takes
// them, like the libcurl worker's. Cancelling closes the fetch, which aborts
// the request in the browser.
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backends/platform.h"

namespace orbit {
namespace {

constexpr unsigned kTransferTimeoutMs = 30'000;
constexpr uint64_t kMaxReplyBytes = 1 << 20;

class FetchBackend final : public HttpBackend {
 public:
  ~FetchBackend() override {
    // Closing runs the error callback of a fetch in flight; with the table
    // emptied first that callback finds nothing and reports nothing.
    auto running = std::move(running_);
    running_.clear();
    for (auto& entry : running) emscripten_fetch_close(entry.first);
  }

  void start(HttpTransfer transfer) override {
    auto pending =
        std::make_unique<Pending>(Pending{transfer.id, transfer.url, std::move(transfer.body)});
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, transfer.post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = kTransferTimeoutMs;
    attr.userData = this;
    attr.onsuccess = &FetchBackend::on_done;
    attr.onerror = &FetchBackend::on_done;
    // A form post stays a "simple" request: the browser sends it across
    // origins without asking the server first.
    static const char* const form_headers[] = {"Content-Type", "application/x-www-form-urlencoded",
                                               nullptr};
    if (transfer.post) {
      attr.requestHeaders = form_headers;
      attr.requestData = pending->body.data();
      attr.requestDataSize = pending->body.size();
    }
    // A fetch that fails at once calls back before it returns.
    starting_ = pending.get();
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, transfer.url.c_str());
    const bool reported = starting_ == nullptr;
    starting_ = nullptr;
    if (reported) return;
    if (!fetch) {
      finished_.push_back(
          HttpOutcome{transfer.id, true, 0, "cannot start a transfer to " + transfer.url, {}});
      return;
    }
    running_.emplace(fetch, std::move(pending));
  }

  void cancel(uint64_t id) override {
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->second->id != id) continue;
      emscripten_fetch_t* fetch = it->first;
      running_.erase(it);
      emscripten_fetch_close(fetch);
      return;
    }
  }

  void take_finished(std::vector<HttpOutcome>& out) override {
    for (auto& o : finished_) out.push_back(std::move(o));
    finished_.clear();
  }

 private:
  // One transfer in flight.
  struct Pending {
    uint64_t id;
    std::string url;
    std::string body;  // read by the request while it is sent
  };

  static void on_done(emscripten_fetch_t* fetch) {
    static_cast<FetchBackend*>(fetch->userData)->finish(fetch);
  }

  void finish(emscripten_fetch_t* fetch) {
    if (starting_) {
      finished_.push_back(outcome_of(*fetch, *starting_));
      starting_ = nullptr;
      emscripten_fetch_close(fetch);
      return;
    }
    auto it = running_.find(fetch);
    if (it == running_.end()) return;  // cancelled: its closer frees it
    finished_.push_back(outcome_of(*fetch, *it->second));
    running_.erase(it);
    // Closing a finished fetch calls nothing back.
    emscripten_fetch_close(fetch);
  }

  static HttpOutcome outcome_of(const emscripten_fetch_t& fetch, const Pending& pending) {
    HttpOutcome o;
    o.id = pending.id;
    // Status 0: no reply reached the page (refused, unreachable, timed out,
    // or a reply the browser withheld, such as one without CORS headers).
    if (fetch.status == 0 || fetch.status == static_cast<unsigned short>(-1)) {
      o.network_error = true;
      o.error = "cannot reach " + pending.url +
                (fetch.statusText[0] ? std::string(": ") + fetch.statusText : std::string());
      return o;
    }
    if (fetch.numBytes > kMaxReplyBytes) {
      o.network_error = true;
      o.error = "reply from " + pending.url + " is larger than 1 MiB";
      return o;
    }
    o.status = fetch.status;
    if (o.status >= 400) {
      // The same one line the desktop client gives.
      o.error = "HTTP/1.1 " + std::to_string(o.status);
      if (fetch.statusText[0]) o.error += std::string(" ") + fetch.statusText;
    }
    if (fetch.data && fetch.numBytes > 0)
      o.text.assign(fetch.data, static_cast<size_t>(fetch.numBytes));
    return o;
  }

  std::unordered_map<emscripten_fetch_t*, std::unique_ptr<Pending>> running_;
  Pending* starting_ = nullptr;
  std::vector<HttpOutcome> finished_;
};

}  // namespace

std::unique_ptr<HttpClient> make_platform_http_client(Log&) {
  return make_http_client(std::make_unique<FetchBackend>());
}

}  // namespace orbit
