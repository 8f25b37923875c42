// libFuzzer target over everything the records server reads from a client
// before it reaches the store: the HTTP request itself (Beast's parser with
// the server's limits, and the plain GET reader beside it), X-Forwarded-For behind a trusted proxy,
// form and query decoding, and the name and value rules. Beyond crashes and sanitizer reports it
// checks the promises the handlers rely on: an accepted value is within its range and prints back
// as itself, an accepted name obeys every name rule, a forwarded client is always a real address.
#include <boost/asio/buffer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client_address.h"
#include "plain_get.h"
#include "rules.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace ip = boost::asio::ip;
using namespace records;

void check(bool condition) {
  if (!condition) std::abort();
}

void check_name(const std::string& name) {
  if (name_problem(name)) return;
  // What is stored is the NFC form: accepted too, with the same key.
  std::string stored = normalized_name(name);
  check(!name_problem(stored));
  check(normalized_name(stored) == stored);
  auto units = utf16_length(stored);
  check(units && *units >= kMinNameUnits && *units <= kMaxNameUnits);
  check(stored.find('/') == std::string::npos);
  check(stored.front() != ' ' && stored.back() != ' ');
  check(!name_key(name).empty() && name_key(stored) == name_key(name));
  check(legacy_name_key(name).front() == '\x01' && name_key(name).front() != '\x01');
}

void check_values(const std::string& text) {
  if (auto index = parse_level_index(text); index.ok()) check(*index >= 0 && *index < kLevelCount);
  if (auto tenths = parse_level_tenths(text); tenths.ok()) {
    check(*tenths > 0 && *tenths < kMaxLevelTenths);
    auto again = parse_level_tenths(format_value(0, *tenths));
    check(again.ok() && *again == *tenths);
  }
  if (auto score = parse_endless_score(text); score.ok()) {
    check(*score >= 0 && *score <= kMaxEndlessScore);
    auto again = parse_endless_score(format_value(kEndlessBoard, *score));
    check(again.ok() && *again == *score);
  }
}

void check_form(std::string_view text) {
  auto form = decode_form(text);
  if (!form) return;
  for (const auto& [key, value] : *form) {
    check_name(value);
    check_values(value);
    check(form_field(*form, key) != nullptr);
  }
}

const TrustedProxies& proxies() {
  static const TrustedProxies trusted = [] {
    std::vector<Cidr> ranges;
    for (const char* text : {"127.0.0.0/8", "10.0.0.0/8", "::1", "fd00::/8"}) {
      auto cidr = parse_cidr(text);
      check(cidr.ok());
      ranges.push_back(*cidr);
    }
    return TrustedProxies(std::move(ranges));
  }();
  return trusted;
}

void check_request(std::string_view bytes) {
  http::request_parser<http::string_body> parser;
  parser.body_limit(4 * 1024);
  parser.header_limit(8 * 1024);
  parser.eager(true);
  beast::error_code ec;
  std::size_t used = 0;
  while (!ec && !parser.is_done() && used < bytes.size())
    used += parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
  if (!ec && !parser.is_done()) parser.put_eof(ec);
  if (ec || !parser.is_done()) return;

  const auto& req = parser.get();
  std::string_view target(req.target().data(), req.target().size());
  std::size_t q = target.find('?');
  if (q != std::string_view::npos) check_form(target.substr(q + 1));
  check_form(std::string_view(req.body()));

  std::string forwarded;
  for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it) {
    if (!forwarded.empty()) forwarded.push_back(',');
    forwarded.append(it->value().data(), it->value().size());
  }
  for (const char* peer : {"127.0.0.1", "::1", "192.0.2.1"}) {
    std::string client = proxies().client(ip::make_address(peer), forwarded);
    boost::system::error_code bad;
    ip::make_address(client, bad);
    check(!bad);
  }
}

// Whatever the plain GET reader takes, the full parser reads the same way:
// a keep-alive HTTP/1.1 GET of that target, that long, without a body.
void check_plain_get(std::string_view bytes) {
  auto plain = read_plain_get(bytes);
  if (!plain) return;
  http::request_parser<http::string_body> parser;
  parser.body_limit(4 * 1024);
  parser.header_limit(8 * 1024);
  beast::error_code ec;
  std::size_t used = 0;
  while (!ec && !parser.is_header_done() && used < bytes.size())
    used += parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
  check(!ec && parser.is_header_done() && parser.is_done());
  const auto& req = parser.get();
  check(req.method() == http::verb::get && req.version() == 11 && req.keep_alive());
  check(std::string_view(req.target().data(), req.target().size()) == plain->target);
  check(used == plain->size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_request(bytes);
  check_plain_get(bytes);
  // The same bytes as a bare form, a name, a value and a proxy range.
  check_form(bytes);
  std::string text(bytes);
  check_name(text);
  check_values(text);
  (void)parse_cidr(text);
  return 0;
}
