// Value, nonce and form rules of the records server; see rules.h (the
// name rules are in names.cpp).
#include "rules.h"

#include <algorithm>
#include <charconv>

namespace records {
namespace {

// Takes either case and gives -1 for anything else, so callers tell a bad digit by its sign.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns '+' into a space and "%41" into 'A'. The result is raw bytes: whether they form valid
// UTF-8 is not checked here.
Result<std::string> decode_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // The bounds are tested before each read, so text ending in "%4" gives lo = -1 and is
      // refused.
      int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
      int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) return fail("malformed form: broken %-escape");
      out.push_back(static_cast<char>(hi * 16 + lo));
      // Skips the two digits; the loop's own ++i steps past the '%'.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Signs, spaces and empty text are refused, which gives digits_value the plain digits it relies
// on.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whole number from decimal digits, saturating well above every limit we
// check so that long inputs cannot overflow.
std::int64_t digits_value(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Tested after each digit, so the next multiplication starts from at most 10^12 and stays far
    // inside 64 bits.
    if (value > 1'000'000'000'000) return 1'000'000'000'000;
  }
  return value;
}

// Decodes one UTF-8 sequence at `i`; returns the code point and advances `i`,
// or returns -1 for anything that is not well-formed (overlong forms,
// surrogates and values past U+10FFFF included).
long next_code_point(std::string_view s, std::size_t& i) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass as
  // ASCII.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  long cp;
  long min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // The last continuation byte sits at i + extra, so that index must lie inside the text.
  if (i + extra >= s.size()) return -1;
  for (int k = 1; k <= extra; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must
  // reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += extra + 1;
  return cp;
}

}  // namespace

// Splits on '&' and '=' before decoding, so an escaped %26 or %3D stays part of its key or value.
// Empty pairs are skipped, a key without '=' gets an empty value, and one broken escape fails the
// whole form. Order and duplicates are kept.
Result<Form> decode_form(std::string_view text) {
  Form form;
  while (!text.empty()) {
    std::size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    // Without the npos case, amp + 1 would wrap to 0 and the loop would never end.
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    auto key = decode_component(pair.substr(0, eq));
    if (!key) return Error{key.error()};
    auto value =
        decode_component(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (!value) return Error{value.error()};
    form.emplace_back(std::move(*key), std::move(*value));
  }
  return form;
}

// The first of duplicate fields wins. The pointer refers into `form`, so it must not outlive it;
// null means absent, which differs from present but empty.
const std::string* form_field(const Form& form, std::string_view name) {
  for (const auto& [key, value] : form)
    if (key == name) return &value;
  return nullptr;
}

// Code points from U+10000 up take a surrogate pair and count as two. Malformed UTF-8 gives
// nullopt, empty text gives 0.
std::optional<std::size_t> utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    long cp = next_code_point(text, i);
    if (cp < 0) return std::nullopt;
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

// Returns the message to report, or nullopt when the nonce is acceptable.
std::optional<std::string> nonce_problem(std::string_view nonce) {
  bool hex = std::all_of(nonce.begin(), nonce.end(), [](char c) { return hex_digit(c) >= 0; });
  if (!hex || nonce.size() < kMinNonceDigits || nonce.size() > kMaxNonceDigits)
    return "registration_nonce must be 32 to 128 hex digits (16 random bytes or more)";
  return std::nullopt;
}

// Saturation keeps an overlong number above the limit, so the cast to int sees only small values.
// Leading zeros are accepted.
Result<int> parse_level_index(std::string_view text) {
  if (!all_digits(text) || digits_value(text) >= kLevelCount)
    return fail("level_index must be a whole number from 0 to 14");
  return static_cast<int>(digits_value(text));
}

// "7" gives 70 and "7.1" gives 71; "7." and ".5" are refused because each part present needs a
// digit.
Result<std::int64_t> parse_level_tenths(std::string_view text) {
  std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (!all_digits(whole) || (dot != std::string_view::npos && !all_digits(fraction)))
    return fail("record must be a time in seconds such as 7.1");
  // Rounded half up from the decimal text itself: 7.05 is 7.1, 7.049 is 7.0.
  std::int64_t tenths = digits_value(whole) * 10;
  if (!fraction.empty()) tenths += fraction[0] - '0';
  // The second decimal alone decides the rounding, and the carry works by plain addition: 7.95 is
  // 70 + 9 + 1 = 80.
  if (fraction.size() > 1 && fraction[1] >= '5') tenths += 1;
  // Checked after rounding, so 0.04 becomes 0 and is refused while 0.05 becomes 1 and passes.
  if (tenths <= 0 || tenths >= kMaxLevelTenths)
    return fail("record must be a time above 0 and below 3600 seconds");
  return tenths;
}

Result<std::int64_t> parse_endless_score(std::string_view text) {
  if (!all_digits(text) || digits_value(text) > kMaxEndlessScore)
    return fail("edless_record must be a whole number from 0 to 1000000");
  return digits_value(text);
}

// Maps both kinds of board to "smaller is better": times stay as they are, endless scores are
// negated, so 500 (-500) ranks ahead of 300 (-300).
std::int64_t rank_key(int board, std::int64_t value) {
  return board == kEndlessBoard ? -value : value;
}

std::int64_t value_of_rank_key(int board, std::int64_t key) {
  return rank_key(board, key);  // negation is its own inverse
}

// Strict: an equal value is not better.
bool is_better(int board, std::int64_t candidate, std::int64_t current) {
  return rank_key(board, candidate) < rank_key(board, current);
}

// Comparing 0 with 1 reveals the board's direction, which keeps the SQL in step with is_better.
// Both operands are pasted in unquoted, so they must be SQL expressions such as column names or
// placeholders.
std::string better_sql(int board, std::string_view candidate, std::string_view current) {
  const char* op = is_better(board, 0, 1) ? " < " : " > ";
  return std::string(candidate) + op + std::string(current);
}

std::string best_first_sql(int board, std::string_view column) {
  return std::string(column) + (is_better(board, 0, 1) ? "" : " DESC");
}

// Reuses append_entry so the number format lives in one place: 71 on a level board becomes
// "/7.1/", then "7.1".
std::string format_value(int board, std::int64_t value) {
  std::string text;
  append_entry(text, {}, board, value);
  text.erase(0, 1);  // the leading "/" of the empty name
  text.pop_back();   // the trailing "/"
  return text;
}

// Appends to `reply`, so repeated calls build a list. Level values are tenths: 71 is written as 7,
// '.', 1, which needs a value that is not negative.
void append_entry(std::string& reply, std::string_view name, int board, std::int64_t value) {
  char digits[24];
  auto end =
      std::to_chars(digits, digits + sizeof digits, board == kEndlessBoard ? value : value / 10)
          .ptr;
  reply.append(name);
  reply.push_back('/');
  reply.append(digits, end);
  if (board != kEndlessBoard) {
    reply.push_back('.');
    reply.push_back(static_cast<char>('0' + value % 10));
  }
  reply.push_back('/');
}

}  // namespace records
