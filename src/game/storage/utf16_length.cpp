// UTF-16 length of UTF-8 text; see utf16_length.h.
#include "storage/utf16_length.h"

#include "engine/utf8.h"

namespace orbit {

size_t utf16_length(std::string_view utf8) {
  size_t units = 0;
  for (size_t at = 0; at < utf8.size();) {
    const size_t n = utf8_sequence_length(utf8, at);
    if (n == 0) {
      ++units;
      ++at;
      continue;
    }
    units += n == 4 ? 2 : 1;
    at += n;
  }
  return units;
}

}  // namespace orbit
