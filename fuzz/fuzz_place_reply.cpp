// The place exchange's reply: the fuzzer's bytes are what the server
// answered. Whatever they hold, parsing and the two lines the boards show
// never overflow or crash, and a place that parses is one a board can
// have: a rank within the count, every run ahead ranked above it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/board_place.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const auto place = orbit::records::parse_place(reply);
  if (!place) return 0;
  if (place->rank < 1 || place->count < place->rank) std::abort();
  for (const auto& ahead : place->ahead)
    if (ahead.rank < 1 || ahead.rank >= place->rank || ahead.name.empty()) std::abort();
  (void)orbit::records::own_place_label(*place);
  (void)orbit::records::pass_line(*place, false);
  (void)orbit::records::pass_line(*place, true);
  if (!place->ahead.empty()) {
    const std::string& name = place->ahead.front().name;
    if (!orbit::records::is_own_name(name, name)) std::abort();
  }
  return 0;
}
