// The strict GET reader; see plain_get.h.
#include "plain_get.h"

#include <array>

namespace records {
namespace {

// The limit includes the empty line that ends the header, and it also bounds how far each call
// searches for that line.
constexpr std::size_t kMaxHeader = 2048;
constexpr std::string_view kMethod = "GET ";
constexpr std::string_view kVersion = " HTTP/1.1\r\n";

// Fields with no meaning to the parser or to framing, the ones plain
// clients send; any other makes the full parser take the request.
constexpr std::array<std::string_view, 11> kPlainFields = {
    "host",           "user-agent",    "accept", "accept-encoding", "accept-language",
    "accept-charset", "cache-control", "pragma", "referer",         "origin",
    "connection"};

// Character classes, by byte: a field name's, a field value's (with SP and
// HTAB), a target's (printable ASCII but SP).
enum : unsigned char { kToken = 1, kValue = 2, kTarget = 4 };
// Built at compile time, one bit per class. 'a' ends up in all three classes, ':' in kValue and
// kTarget, a space in kValue alone. Control bytes other than HTAB, and bytes from 0x7F up, stay 0
// and fail every check.
constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0x21; c < 0x7F; ++c) table[c] = kValue | kTarget;
  table[' '] = table['\t'] = kValue;
  for (int c = '0'; c <= '9'; ++c) table[c] |= kToken;
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= kToken;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kToken;
  for (char c : std::string_view("!#$%&'*+-.^_`|~")) table[static_cast<unsigned char>(c)] |= kToken;
  return table;
}();

// True for empty text, which is how an empty field value passes. The cast matters where char is
// signed: a byte such as 0xE9 would otherwise be a negative index.
bool all_of(std::string_view s, unsigned char cls) {
  for (char c : s)
    if (!(kClass[static_cast<unsigned char>(c)] & cls)) return false;
  return true;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `a` is lowered, so `lower_b` must already be lower case, as the entries of kPlainFields
// are.
bool iequals(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower_b[i]) return false;
  return true;
}

bool is_plain_field(std::string_view name) {
  for (std::string_view known : kPlainFields)
    if (iequals(name, known)) return true;
  return false;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// For "GET /a HTTP/1.1" and its empty line, `end` is 15, the target is "/a" and the size is 19.
// The target points into `bytes`, so it must not be used after that buffer changes.
std::optional<PlainGet> read_plain_get(std::string_view bytes) {
  if (!bytes.starts_with(kMethod)) return std::nullopt;
  std::size_t end = bytes.substr(0, kMaxHeader).find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view head = bytes.substr(0, end + 2);  // every line with its CRLF

  std::size_t line_end = head.find("\r\n");
  std::string_view start = head.substr(0, line_end + 2);
  // The length check comes first because the method and version could share a space: "GET
  // HTTP/1.1" with its CRLF is 14 bytes, less than the 15 both need, and the subtraction below
  // would wrap.
  if (start.size() <= kMethod.size() + kVersion.size() || !start.ends_with(kVersion))
    return std::nullopt;
  std::string_view target =
      start.substr(kMethod.size(), start.size() - kMethod.size() - kVersion.size());
  if (target.empty() || target.front() != '/' || !all_of(target, kTarget)) return std::nullopt;

  for (std::size_t at = line_end + 2; at < head.size();) {
    // This always finds a CRLF, because `head` keeps the one that ends the last field.
    std::size_t eol = head.find("\r\n", at);
    std::string_view line = head.substr(at, eol - at);
    at = eol + 2;
    std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    // A folded line starts with a space or tab, which is no token character, so it fails here, as
    // does a space before the colon.
    if (!all_of(name, kToken) || !all_of(value, kValue) || !is_plain_field(name))
      return std::nullopt;
    if (iequals(name, "connection") && !iequals(trim(value), "keep-alive")) return std::nullopt;
  }
  return PlainGet{target, end + 4};
}

}  // namespace records
