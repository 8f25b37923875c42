// Name lengths in UTF-16 units, including text that is not valid UTF-8.
#include "storage/utf16_length.h"

#include <gtest/gtest.h>

#include <string>

namespace orbit {
namespace {

// Feeds a table of byte strings to utf16_length and compares each count with the expected number
// of UTF-16 units, from plain text through well-formed multi-byte letters to sequences that UTF-8
// forbids.
TEST(Utf16Length, CountsUnitsOfEveryScriptAndEachBadByteAsOne) {
  struct Case {
    const char* what;
    std::string text;
    size_t units;
  };
  // A byte outside any valid sequence counts one by itself, so "a" and two bytes of an unfinished
  // three-byte letter give 1 + 2 = 3.
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "ann", 3},
      {"spaces count", " a ", 3},
      {"two-byte letters", "\xC3\xB1o\xC3\xB1", 3},           // ñoñ
      {"three-byte letters", "\xE6\x97\xA5\xE6\x9C\xAC", 2},  // 日本
      {"above U+FFFF is a pair", "\xF0\x9F\x9A\x80", 2},      // rocket
      {"pair and letter", "\xF0\x9F\x9A\x80x", 3},
      {"stray continuation bytes", "\x80\x80", 2},
      {"cut-off sequence", "a\xE6\x97", 3},
      {"overlong slash", "\xC0\xAF", 2},
      {"encoded surrogate", "\xED\xA0\x80", 3},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
      {"bad then good", "\xFF\xC3\xB1", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_length(c.text), c.units) << c.what;
}

}  // namespace
}  // namespace orbit
