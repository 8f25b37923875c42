// The ghost file of a level's best run: the fuzzer's bytes are the file.
// Whatever they hold, the reader never reads past them or crashes, and what
// it accepts is exactly what it would write again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "level/ghost_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  orbit::ghost::Run run;
  std::string why;
  if (orbit::ghost::decode(bytes, 1, run, why) && orbit::ghost::encode(run) != bytes) std::abort();
  return 0;
}
