// The client bookkeeping every backend shares: request ids, the table of
// requests waiting for a transfer, completion numbering, cancellation on
// release. Requests reach the client through a weak pointer, so either side
// may go first.
#include "engine/http.h"

#include <unordered_map>
#include <utility>

namespace orbit {
namespace {

// Turns a backend that starts, cancels and reports transfers into request objects a caller can
// poll. send() lists the request by id and starts its transfer; pump() collects the finished
// outcomes, finds each request by id and completes it. The table holds plain pointers, so a
// request released in flight must take itself out in its destructor. The client owns the core and
// requests hold it weakly: one sent after the client is gone starts nothing and never becomes
// done.
class Request;

struct ClientCore {
  explicit ClientCore(std::unique_ptr<HttpBackend> b) : backend(std::move(b)) {}
  std::unique_ptr<HttpBackend> backend;
  std::unordered_map<uint64_t, Request*> waiting;
  uint64_t next_id = 1;
  // Starts at 1, so an order of 0 in a request means it has not completed.
  uint64_t next_order = 1;
  std::vector<HttpOutcome> finished;  // reused by every pump
};

class Request final : public WebRequest {
 public:
  Request(std::weak_ptr<ClientCore> core, HttpTransfer transfer)
      : core_(std::move(core)), transfer_(std::move(transfer)) {}

  ~Request() override {
    // An unsent request was never listed and a completed one has left the table, so only a request
    // in flight has something to undo.
    if (!sent_ || done_) return;
    if (auto core = core_.lock()) {
      core->waiting.erase(transfer_.id);
      core->backend->cancel(transfer_.id);
    }
  }

  void send() override {
    if (sent_) return;
    sent_ = true;
    auto core = core_.lock();
    if (!core) return;
    core->waiting.emplace(transfer_.id, this);
    core->backend->start(transfer_);
  }

  void complete(HttpOutcome&& outcome, uint64_t order) {
    done_ = true;
    order_ = order;
    result_ = std::move(outcome);
    // A network failure leaves no text, while an HTTP error keeps its body and gets a message only
    // if the backend gave none: status 404 becomes "HTTP 404".
    if (result_.network_error) {
      result_.text.clear();
    } else if (result_.status >= 400 && result_.error.empty()) {
      result_.error = "HTTP " + std::to_string(result_.status);
    }
  }

  bool done() const override { return done_; }
  uint64_t completion_order() const override { return order_; }
  bool network_error() const override { return done_ && result_.network_error; }
  bool http_error() const override {
    // Leaves out network failures, so a request never reports both kinds of error.
    return done_ && !result_.network_error && result_.status >= 400;
  }
  long status() const override { return result_.status; }
  const std::string& error() const override { return result_.error; }
  const std::string& text() const override { return result_.text; }
  const std::string& url() const override { return transfer_.url; }

 private:
  std::weak_ptr<ClientCore> core_;
  HttpTransfer transfer_;
  bool sent_ = false;
  bool done_ = false;
  uint64_t order_ = 0;
  HttpOutcome result_;
};

class Client final : public HttpClient {
 public:
  explicit Client(std::unique_ptr<HttpBackend> backend)
      : core_(std::make_shared<ClientCore>(std::move(backend))) {}

  std::unique_ptr<WebRequest> get(std::string url) override {
    HttpTransfer t;
    t.id = core_->next_id++;
    t.url = std::move(url);
    return std::make_unique<Request>(core_, std::move(t));
  }

  std::unique_ptr<WebRequest> post_form(std::string url, std::vector<FormField> form) override {
    HttpTransfer t;
    t.id = core_->next_id++;
    t.url = std::move(url);
    t.post = true;
    t.body = url_encode_form(form);
    return std::make_unique<Request>(core_, std::move(t));
  }

  void pump() override {
    auto& finished = core_->finished;
    // Clearing keeps the vector's capacity for the next pump.
    finished.clear();
    core_->backend->take_finished(finished);
    for (auto& outcome : finished) {
      auto it = core_->waiting.find(outcome.id);
      if (it == core_->waiting.end()) continue;  // released meanwhile
      // Copied out before the erase, which makes the iterator invalid.
      Request* request = it->second;
      core_->waiting.erase(it);
      request->complete(std::move(outcome), core_->next_order++);
    }
  }

  size_t in_flight() const override { return core_->waiting.size(); }

 private:
  std::shared_ptr<ClientCore> core_;
};

// Fails each transfer without sending it. start() only queues the outcome, so the caller learns of
// the failure from a later pump(), as with a real transfer, and not inside send().
class UnreachableBackend final : public HttpBackend {
 public:
  void start(HttpTransfer transfer) override {
    HttpOutcome outcome;
    outcome.id = transfer.id;
    outcome.network_error = true;
    outcome.error = "network unavailable: no records server is configured (" + transfer.url + ")";
    finished_.push_back(std::move(outcome));
  }
  void cancel(uint64_t) override {}  // the client ignores outcomes of released requests
  void take_finished(std::vector<HttpOutcome>& out) override {
    for (auto& o : finished_) out.push_back(std::move(o));
    finished_.clear();
  }

 private:
  std::vector<HttpOutcome> finished_;
};

bool stays_as_is(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

void append_encoded(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // Unsigned, so that the shift below gives an index from 0 to 15; byte 0xE9 becomes "%E9".
    const auto c = static_cast<unsigned char>(ch);
    if (stays_as_is(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

}  // namespace

// Names and values are both encoded, so a bare & or = in the result is always a separator: field
// "q" with value "a b&c" gives "q=a+b%26c". An empty form gives an empty string.
std::string url_encode_form(const std::vector<FormField>& form) {
  std::string out;
  for (const auto& field : form) {
    // True from the second field on, even after an empty name and value, since "=" has been
    // written by then.
    if (!out.empty()) out += '&';
    append_encoded(out, field.name);
    out += '=';
    append_encoded(out, field.value);
  }
  return out;
}

std::unique_ptr<HttpClient> make_http_client(std::unique_ptr<HttpBackend> backend) {
  return std::make_unique<Client>(std::move(backend));
}

std::unique_ptr<HttpClient> make_unreachable_http_client() {
  return make_http_client(std::make_unique<UnreachableBackend>());
}

}  // namespace orbit
