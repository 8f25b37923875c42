// Strict UTF-8 decoding and repair; see utf8.h.
#include "engine/utf8.h"

#include <cstdint>

namespace orbit {

// `at` must lie inside `s`, as the lead byte is read unchecked. Later bytes are bounds-checked, so
// a sequence cut off by the end of the text gives 0.
size_t utf8_sequence_length(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only spell values below U+0080, which take one byte.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(at + 1) || !continuation(at + 2)) return 0;
    const uint8_t second = byte(at + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    // ED A0 80 would be U+D800, the first surrogate.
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

bool valid_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t n = utf8_sequence_length(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

// With the bytes 61 E2 82 62, E2 lacks its third byte and 82 cannot start a sequence, so each is
// replaced in turn: `a`, two replacements, `b`, and `repaired` is 2.
std::string repair_utf8(std::string_view text, std::string_view replacement, size_t& repaired) {
  std::string out;
  out.reserve(text.size());
  repaired = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t n = utf8_sequence_length(text, at);
    if (n == 0) {
      out += replacement;
      ++repaired;
      ++at;
      continue;
    }
    out.append(text, at, n);
    at += n;
  }
  return out;
}

}  // namespace orbit
