// The player's place on a board, as the records server's place exchange
// answers it ("rank/count/value/" then "name/value/rank/" for each run just
// ahead, nearest first; "not ranked" without a best), and the two lines the
// boards show from it: the player's own row under the top ten and the gap to
// the run just ahead.
//
// Anything that does not parse (an older server's "no such exchange", a cut
// reply) reads as no place, so a board without the exchange looks as it did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbit::records {

inline constexpr std::string_view kLevelPlaceScript = "get_level_place.php";
inline constexpr std::string_view kEndlessPlaceScript = "get_edless_place.php";

struct PlaceAhead {
  std::string name;
  std::string value;  // as the board writes it: "13.9" or "42"
  int64_t rank = 0;
};

struct BoardPlace {
  int64_t rank = 0;  // 1-based
  int64_t count = 0;
  std::string value;
  std::vector<PlaceAhead> ahead;  // nearest first
};

// The place exchange's address for `username`: on a level board, or on the
// endless board when `level_index` is empty.
std::string place_address(std::string_view base, std::optional<int32_t> level_index,
                          const std::string& username);

// The place in a reply; nothing for "not ranked" or a reply that is not one.
std::optional<BoardPlace> parse_place(std::string_view reply);

// "#1,532 of 10,234 · you"; the board puts the player's value beside it.
std::string own_place_label(const BoardPlace& place);
// "0.3 s to pass Ann" (level times) or "3 to pass Ann" (endless scores);
// a tie with the earlier run "tied with Ann, who got there first". Empty at
// the first place.
std::string pass_line(const BoardPlace& place, bool endless);

// Whether a board row's name is the player's (names match ignoring ASCII
// case, as the server keys them).
bool is_own_name(std::string_view row_name, std::string_view username);

}  // namespace orbit::records
