// A ghost file's own sum written over its last eight bytes: fuzz inputs
// resealed this way get past the sum to the checks of the numbers, which a
// mutated file would almost never reach otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace orbit::fuzz {

inline std::string resealed_ghost(std::string bytes) {
  if (bytes.size() < 8) return bytes;
  const size_t body = bytes.size() - 8;
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < body; ++i) h = (h ^ static_cast<uint8_t>(bytes[i])) * 1099511628211ull;
  for (int i = 0; i < 8; ++i) bytes[body + i] = static_cast<char>((h >> (8 * i)) & 0xff);
  return bytes;
}

}  // namespace orbit::fuzz
