// Two 32-bit pixels, each 8-bit channel in a 16-bit lane of one vector
// (GCC's and clang's vector extensions: SSE2 on x86-64, NEON on ARM64,
// plain code elsewhere), for the software compositing code. Sums of a few
// bytes times weights up to 256 stay under 65536, so the lanes hold what
// per-channel integer code would: the same bytes on every target.
#pragma once

#include <cstdint>
#include <cstring>

namespace orbit::render {

using Lanes = uint16_t __attribute__((vector_size(16)));
using Bytes = uint8_t __attribute__((vector_size(8)));

inline Lanes lanes_of(uint64_t two) {
  Bytes b;
  std::memcpy(&b, &two, sizeof b);
  return __builtin_convertvector(b, Lanes);
}
inline uint64_t bytes_of(Lanes l) {
  const Bytes b = __builtin_convertvector(l, Bytes);
  uint64_t two;
  std::memcpy(&two, &b, sizeof two);
  return two;
}

}  // namespace orbit::render
