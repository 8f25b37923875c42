// Parsing and wording of the player's place; see board_place.h.
#include "records/board_place.h"

#include <charconv>

#include "engine/http.h"
#include "records/wire.h"

namespace orbit::records {
namespace {

// Builds the request for a player's place on a board, parses the reply strictly and words the
// result for display. Numbers must fill their whole piece of text, and one bad piece rejects the
// entire reply, so a BoardPlace from parse_place() is complete. Values stay as the board wrote
// them; units() turns them into integers only to check and compare them, which avoids
// floating-point rounding.
std::optional<int64_t> whole(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A board value in its smallest unit: tenths for "13.9", points for "42".
std::optional<int64_t> units(std::string_view value) {
  size_t dot = value.find('.');
  if (dot == std::string_view::npos) return whole(value);
  auto integer = whole(value.substr(0, dot));
  auto tenth = whole(value.substr(dot + 1));
  // Exactly one digit must follow the dot: "13.9" gives 13 * 10 + 9 = 139, while "13." and "13.95"
  // are refused.
  if (!integer || !tenth || value.size() != dot + 2) return std::nullopt;
  // A reply is outside input: a value too large for tenths is no value.
  int64_t tenths = 0;
  if (__builtin_mul_overflow(*integer, int64_t{10}, &tenths) ||
      __builtin_add_overflow(tenths, *tenth, &tenths))
    return std::nullopt;
  return tenths;
}

// 10234 as "10,234".
std::string grouped(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: for 10234 that is at index 2,
    // with "234" to come.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Changes ASCII letters only, independent of the locale; other bytes pass through as they are.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string place_address(std::string_view base, std::optional<int32_t> level_index,
                          const std::string& username) {
  // No level index means the endless board, which is asked by username alone.
  if (!level_index)
    return exchange_address(base, kEndlessPlaceScript) + "?" +
           url_encode_form({{kUsernameField, username}});
  return exchange_address(base, kLevelPlaceScript) + "?" +
         url_encode_form(
             {{kLevelIndexField, format_whole(*level_index)}, {kUsernameField, username}});
}

std::optional<BoardPlace> parse_place(std::string_view reply) {
  std::vector<std::string> pieces = split_reply(reply);
  // "rank/count/value/" and three pieces per entry, with the trailing empty one.
  if (pieces.size() < 4 || (pieces.size() - 4) % 3 != 0 || !pieces.back().empty())
    return std::nullopt;
  auto rank = whole(pieces[0]);
  auto count = whole(pieces[1]);
  // Ranks count from 1 and cannot exceed the number of players, so "5/3/..." is refused.
  if (!rank || !count || *rank < 1 || *count < *rank || !units(pieces[2])) return std::nullopt;
  BoardPlace place{*rank, *count, pieces[2], {}};
  for (size_t at = 3; at + 3 < pieces.size(); at += 3) {
    auto ahead = whole(pieces[at + 2]);
    // An entry ahead must have a rank from 1 up to one less than the player's own; for rank 3 that
    // is 1 or 2.
    if (pieces[at].empty() || !units(pieces[at + 1]) || !ahead || *ahead < 1 || *ahead >= *rank)
      return std::nullopt;
    place.ahead.push_back({pieces[at], pieces[at + 1], *ahead});
  }
  return place;
}

std::string own_place_label(const BoardPlace& place) {
  // Appended piece by piece: GCC 12 misreads a literal added to a temporary
  // as overlapping copies.
  std::string label = "#";
  label += grouped(place.rank);
  label += " of ";
  label += grouped(place.count);
  label += " \u00b7 you";
  return label;
}

std::string pass_line(const BoardPlace& place, bool endless) {
  if (place.ahead.empty()) return {};
  const PlaceAhead& next = place.ahead.front();
  auto own = units(place.value);
  auto theirs = units(next.value);
  if (!own || !theirs) return {};
  int64_t gap = 0;
  // The subtraction is turned round by mode, since a lower time but a higher score wins. A level's
  // 13.9 against 12.5 gives 139 - 125 = 14; in endless, 42 against 50 gives 8.
  if (__builtin_sub_overflow(endless ? *theirs : *own, endless ? *own : *theirs, &gap)) return {};
  // Equal values still have an order on the board, so the entry ahead is worded as the earlier
  // one.
  if (gap <= 0) return "tied with " + next.name + ", who got there first";
  if (endless) return std::to_string(gap) + " to pass " + next.name;
  // The gap is in tenths and positive here: 14 becomes "1.4 s".
  return std::to_string(gap / 10) + "." + std::to_string(gap % 10) + " s to pass " + next.name;
}

bool is_own_name(std::string_view row_name, std::string_view username) {
  // A player without a name owns no row, not even one whose name is empty.
  if (username.empty() || row_name.size() != username.size()) return false;
  for (size_t i = 0; i < row_name.size(); ++i)
    if (lower(row_name[i]) != lower(username[i])) return false;
  return true;
}

}  // namespace orbit::records
