// UTF-8 as the game reads it from outside (files, typed and pasted text):
// strict decoding, where overlong forms, surrogates and values above
// U+10FFFF are not characters, and a repair that replaces every byte that
// does not start a valid sequence, so one bad byte costs one character and
// never the text around it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orbit {

// Length of the valid sequence starting at `at`, or 0 when the bytes there
// are not one.
size_t utf8_sequence_length(std::string_view text, size_t at);

bool valid_utf8(std::string_view text);

// `text` with each byte that does not start a valid sequence replaced by
// `replacement`; `repaired` counts the replaced bytes.
std::string repair_utf8(std::string_view text, std::string_view replacement, size_t& repaired);

}  // namespace orbit
