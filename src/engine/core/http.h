// The HTTP client as the game sees it: create a GET or form POST, send it,
// and find it done in a later frame. No call ever blocks the calling (main)
// thread. Transfers run wherever the backend runs them (a libcurl thread
// natively, the browser's fetch on the web); the main thread learns of
// completions only in pump(), once per frame, in the order they finished.
//
// Ownership: the caller owns each WebRequest; destroying it cancels a
// transfer still running. A request may outlive its client (it then simply
// never completes) and a client may be destroyed with requests in flight.
//
// This header knows no backend library; backends implement HttpBackend below
// and are wrapped by make_http_client, which does the bookkeeping they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbit {

struct FormField {
  std::string name, value;
};

class WebRequest {
 public:
  virtual ~WebRequest() = default;
  // Starts the transfer; a second call does nothing.
  virtual void send() = 0;
  virtual bool done() const = 0;
  // Increasing number given when pump() saw the transfer complete, so that
  // callers can resume in completion order; 0 until done.
  virtual uint64_t completion_order() const = 0;
  // No network, refused, reset, timed out, broken off: there is no reply.
  virtual bool network_error() const = 0;
  // A reply came with status 400 or above.
  virtual bool http_error() const = 0;
  // 0 when there was no reply.
  virtual long status() const = 0;
  // One line: the transport's error text, or the status line
  // ("HTTP/1.1 409 Conflict") for HTTP errors; empty on success.
  virtual const std::string& error() const = 0;
  // The reply body, also for error statuses; empty after a network error.
  virtual const std::string& text() const = 0;
  virtual const std::string& url() const = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::unique_ptr<WebRequest> get(std::string url) = 0;
  // Body application/x-www-form-urlencoded, UTF-8, fields in the given order.
  virtual std::unique_ptr<WebRequest> post_form(std::string url, std::vector<FormField> form) = 0;
  // Main thread, once per frame: hands completed transfers to their
  // requests, in completion order.
  virtual void pump() = 0;
  // Sent requests that are neither done nor destroyed.
  virtual size_t in_flight() const = 0;
};

// name=value pairs joined by '&'; letters, digits and *-._ stay as they are,
// a space becomes '+', every other byte %XX.
std::string url_encode_form(const std::vector<FormField>& form);

// Every request completes at the next pump with the network-error flag and
// an error text saying that no records server is configured.
std::unique_ptr<HttpClient> make_unreachable_http_client();

// --- For backends ----------------------------------------------------------

struct HttpTransfer {
  uint64_t id = 0;
  std::string url;
  bool post = false;
  std::string body;  // form-encoded, for posts
};

struct HttpOutcome {
  uint64_t id = 0;
  bool network_error = false;
  long status = 0;
  std::string error;  // see WebRequest::error
  std::string text;
};

// A backend starts and cancels transfers and reports the finished ones; the
// client built on it turns those reports into request state. Its methods are
// called on the main thread only.
class HttpBackend {
 public:
  virtual ~HttpBackend() = default;
  virtual void start(HttpTransfer transfer) = 0;
  // The outcome of a cancelled transfer is never reported, or is ignored if
  // it already was.
  virtual void cancel(uint64_t id) = 0;
  // Appends the transfers finished since the last call, in the order they
  // finished.
  virtual void take_finished(std::vector<HttpOutcome>& out) = 0;
};

std::unique_ptr<HttpClient> make_http_client(std::unique_ptr<HttpBackend> backend);

}  // namespace orbit
