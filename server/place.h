// A player's place on one board: the rank their best holds by the board's
// own order and tie rule, how many players the board ranks, and the entries
// just ahead, which is all the place exchange answers. Nothing in it is more
// than the full board would show.
//
// The reply is "/"-separated like a board: "rank/count/value/" and then each
// entry ahead, nearest first, as "name/value/rank/". A player with no best on
// the board (or no such player) gets "not ranked".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace records {

inline constexpr std::size_t kPlacesAhead = 2;
inline constexpr std::string_view kNotRanked = "not ranked";

struct PlaceEntry {
  std::string name;
  std::int64_t value = 0;  // as stored: tenths, or an endless score
  std::size_t rank = 0;    // 1-based
};

struct Place {
  std::size_t rank = 0;  // 1-based
  std::size_t count = 0;
  std::int64_t value = 0;
  std::vector<PlaceEntry> ahead;  // nearest first, at most kPlacesAhead
};

// The reply body for `place` on `board`; nullopt is "not ranked".
std::string format_place(int board, const std::optional<Place>& place);

}  // namespace records
