// A tiny blocking HTTP/1.1 client for the server tests, on Beast's sync API.
// It keeps one keep-alive connection and reconnects when the server closed
// the last one, so tests exercise keep-alive without managing sockets.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace records::test {

// A header the server did not send comes out as an empty string here, because Beast's lookup gives
// an empty value for a missing field.
struct HttpReply {
  unsigned status = 0;
  std::string body;
  std::string allow;
  std::string content_type;
  std::string allow_origin;  // Access-Control-Allow-Origin
};

// URL-encodes a form exactly as a browser would ("+" for space).
inline std::string form(std::initializer_list<std::pair<std::string, std::string>> fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out.push_back('&');
    for (const std::string* part : {&key, &value}) {
      // Taking the byte as unsigned keeps isalnum within its defined range and the hex lookups
      // below 16: the byte 0xC3 gives kHex[12] and kHex[3], so "%C3".
      for (unsigned char c : *part) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
          out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
          out.push_back('+');
        } else {
          out.push_back('%');
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        }
      }
      if (part == &key) out.push_back('=');
    }
  }
  return out;
}

class HttpClient {
 public:
  explicit HttpClient(std::uint16_t port) : port_(port) {}

  HttpReply get(const std::string& target) {
    return send(boost::beast::http::verb::get, target, {}, {});
  }

  HttpReply post(const std::string& target, const std::string& body,
                 const std::string& content_type = "application/x-www-form-urlencoded") {
    return send(boost::beast::http::verb::post, target, body, content_type);
  }

  HttpReply send(boost::beast::http::verb method, const std::string& target,
                 const std::string& body, const std::string& content_type) {
    namespace http = boost::beast::http;
    // Connects on first use, and again after a reply that ended the last connection. The Beast and
    // Asio calls here are the throwing kind, so a failed connect, write or read leaves send() as
    // an exception.
    if (!socket_) connect();
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!content_type.empty()) req.set(http::field::content_type, content_type);
    // The body argument is used for POST alone. prepare_payload() sets Content-Length from it, and
    // an empty POST body still gets a length of 0.
    if (method == http::verb::post) {
      req.body() = body;
      req.prepare_payload();
    }
    http::write(*socket_, req);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(*socket_, buffer, res);
    HttpReply reply{res.result_int(), res.body(), std::string(res[http::field::allow]),
                    std::string(res[http::field::content_type]),
                    std::string(res[http::field::access_control_allow_origin])};
    // The reply's strings are already copied out, so the socket can go. Dropping it makes the next
    // send() connect afresh instead of writing to a connection the server is closing.
    if (!res.keep_alive()) socket_.reset();
    return reply;
  }

 private:
  void connect() {
    using boost::asio::ip::tcp;
    socket_.emplace(io_);
    socket_->connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_));
  }

  std::uint16_t port_;
  // Declared before socket_ so that it is destroyed after it; the socket refers to this context.
  boost::asio::io_context io_;
  std::optional<boost::asio::ip::tcp::socket> socket_;
};

}  // namespace records::test
