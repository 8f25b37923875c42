// Length of a text as the game counts it: UTF-16 code units of UTF-8 text.
// A user name must have at least 3 such units, whichever script it is
// written in, so "ann", "ñoñ" and "日本語" all qualify while one emoji (two
// units) does not.
#pragma once

#include <cstddef>
#include <string_view>

namespace orbit {

// Characters up to U+FFFF count one unit, those above count two (a
// surrogate pair). Text that is not valid UTF-8 still gets a length and
// never a crash: each byte that does not start a valid sequence counts as
// one unit, as the U+FFFD that replaces it would.
size_t utf16_length(std::string_view utf8);

}  // namespace orbit
