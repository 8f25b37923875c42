// The plain GET reader against Beast's parser with the server's limits: the
// reader takes only what the parser reads the same way, and leaves every
// other request to it.
#include "plain_get.h"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <string>

namespace records::test {
namespace {

namespace http = boost::beast::http;

// What Beast made of a request. When ok is false the other fields keep their defaults and mean
// nothing.
struct Parsed {
  bool ok = false;
  // A copy, because the parser that owns the text is local to parse_fully.
  std::string target;
  std::size_t header_size = 0;
  bool keep_alive = false;
  bool done_at_header = false;  // no body follows
  http::verb method = http::verb::unknown;
  unsigned version = 0;
};

// Feeds the bytes to Beast until the header is complete and reports what it read. An error or a
// header that does not end gives ok == false.
Parsed parse_fully(const std::string& bytes) {
  http::request_parser<http::string_body> parser;
  parser.body_limit(4 * 1024);
  parser.header_limit(8 * 1024);
  boost::beast::error_code ec;
  Parsed out;
  std::size_t used = 0;
  // put() may take only part of its input, so the rest is offered again. It stops at the end of
  // the header, which makes `used` the header's size even when a body or a second request follows.
  while (!ec && !parser.is_header_done() && used < bytes.size())
    used += parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
  if (ec || !parser.is_header_done()) return out;
  out.ok = true;
  out.header_size = used;
  out.target = std::string(parser.get().target());
  out.keep_alive = parser.get().keep_alive();
  // Read before any body is fed in, so true means the message ends with its header.
  out.done_at_header = parser.is_done();
  out.method = parser.get().method();
  out.version = parser.get().version();
  return out;
}

TEST(PlainGet, TakesOnlyWhatTheFullParserReadsTheSameWay) {
  const std::string board =
      "GET /KORVU/Tiko_Brum_1.0/get_level_raiting.php?level_index=3 HTTP/1.1\r\n";
  // `taken` says whether the quick reader accepts the request, not whether it is valid HTTP: HEAD,
  // HTTP/1.0 and "Connection: close" are valid and still left to the full parser. The two long
  // headers stand on either side of the parser's 8 KiB limit: 3000 bytes would fit it and 9000
  // would not, yet the reader declines both.
  const struct {
    std::string name;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"wrk's GET", board + "Host: 127.0.0.1:8080\r\n\r\n", true},
      {"curl's GET", board + "Host: a\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n", true},
      {"keep-alive asked for", board + "Host: a\r\nconnection:  Keep-Alive \r\n\r\n", true},
      {"no fields at all", board + "\r\n", true},
      {"an empty Host", board + "Host:\r\n\r\n", true},
      {"pipelined: the next request stays", board + "Host: a\r\n\r\n" + board, true},
      {"a body by Content-Length", board + "Host: a\r\nContent-Length: 2\r\n\r\nxx", false},
      {"a chunked body", board + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false},
      {"Connection: close", board + "Connection: close\r\n\r\n", false},
      {"Connection: upgrade", board + "Connection: keep-alive, Upgrade\r\n\r\n", false},
      {"Expect", board + "Expect: 100-continue\r\n\r\n", false},
      {"X-Forwarded-For", board + "X-Forwarded-For: 10.0.0.1\r\n\r\n", false},
      {"an unknown field", board + "X-Thing: 1\r\n\r\n", false},
      {"obsolete line folding", board + "User-Agent: a\r\n b\r\n\r\n", false},
      {"a control byte in a value", board + "User-Agent: a\x01z\r\n\r\n", false},
      {"a byte past ASCII in a value", board + "User-Agent: \xC3\xA9\r\n\r\n", false},
      {"a byte past ASCII in the target", "GET /\xC3\xA9 HTTP/1.1\r\n\r\n", false},
      {"a space before the colon", board + "Host : a\r\n\r\n", false},
      {"a bare LF", board + "Host: a\n\r\n", false},
      {"a bare CR", board + "Host: a\rb\r\n\r\n", false},
      {"no colon", board + "Host\r\n\r\n", false},
      {"an empty name", board + ": a\r\n\r\n", false},
      {"two spaces before the target", "GET  /healthz HTTP/1.1\r\n\r\n", false},
      {"no target", "GET HTTP/1.1\r\n\r\n", false},
      {"a target not a path", "GET * HTTP/1.1\r\n\r\n", false},
      {"a space in the target", "GET /a b HTTP/1.1\r\n\r\n", false},
      {"HTTP/1.0", "GET /healthz HTTP/1.0\r\n\r\n", false},
      {"HTTP/2.0", "GET /healthz HTTP/2.0\r\n\r\n", false},
      {"lower-case method", "get /healthz HTTP/1.1\r\n\r\n", false},
      {"HEAD", "HEAD /healthz HTTP/1.1\r\n\r\n", false},
      {"POST", "POST /healthz HTTP/1.1\r\n\r\n", false},
      {"an unfinished header", board + "Host: a\r\n", false},
      {"a header over 2 KiB", board + "User-Agent: " + std::string(3000, 'a') + "\r\n\r\n", false},
      {"a header over the parser's limit",
       board + "User-Agent: " + std::string(9000, 'a') + "\r\n\r\n", false},
      {"not HTTP", "HELLO THERE\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    auto plain = read_plain_get(c.bytes);
    EXPECT_EQ(plain.has_value(), c.taken) << c.name;
    // A declined request has no result to compare, and the lines below dereference it.
    if (!plain) continue;
    Parsed full = parse_fully(c.bytes);
    // Stops the test here, since the fields compared next are only defaults when the full parser
    // failed.
    ASSERT_TRUE(full.ok) << c.name;
    EXPECT_EQ(full.method, http::verb::get) << c.name;
    // Beast writes the version as major times ten plus minor, so 11 is HTTP/1.1.
    EXPECT_EQ(full.version, 11u) << c.name;
    EXPECT_EQ(std::string(plain->target), full.target) << c.name;
    // The size tells where the next request begins. In the pipelined case it must stop at the
    // blank line: a larger value would swallow the start of the second request, and a smaller one
    // would leave header bytes to be read as a request.
    EXPECT_EQ(plain->size, full.header_size) << c.name;
    // Whatever the reader takes must also be a request that keeps the connection open and, by the
    // next check, has no body.
    EXPECT_TRUE(full.keep_alive) << c.name;
    EXPECT_TRUE(full.done_at_header) << c.name;
  }
}

}  // namespace
}  // namespace records::test
