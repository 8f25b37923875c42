// UTF-16 length of UTF-8 text; see utf16_length.h.
#include "storage/utf16_length.h"

#include <cstdint>

namespace orbit {

namespace {

// Length of the valid sequence starting at `at`, or 0 when the bytes there
// are not one: overlong forms, surrogates and values above U+10FFFF are
// rejected, as a strict decoder does.
size_t sequence_length(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(at + 1) || !continuation(at + 2)) return 0;
    const uint8_t second = byte(at + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(at + 1) || !continuation(at + 2) || !continuation(at + 3)) return 0;
    const uint8_t second = byte(at + 1);
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

size_t utf16_length(std::string_view utf8) {
  size_t units = 0;
  for (size_t at = 0; at < utf8.size();) {
    const size_t n = sequence_length(utf8, at);
    if (n == 0) {
      ++units;
      ++at;
      continue;
    }
    units += n == 4 ? 2 : 1;
    at += n;
  }
  return units;
}

}  // namespace orbit
