// The place exchange's reply text; see place.h.
#include "place.h"

#include "rules.h"

namespace records {

std::string format_place(int board, const std::optional<Place>& place) {
  if (!place) return std::string(kNotRanked);
  std::string text = std::to_string(place->rank);
  text.push_back('/');
  text.append(std::to_string(place->count));
  text.push_back('/');
  // append_entry writes "name/value/": an empty name leaves "/value/".
  std::string own;
  append_entry(own, {}, board, place->value);
  text.append(own, 1);
  for (const PlaceEntry& entry : place->ahead) {
    append_entry(text, entry.name, board, entry.value);
    text.append(std::to_string(entry.rank));
    text.push_back('/');
  }
  return text;
}

}  // namespace records
