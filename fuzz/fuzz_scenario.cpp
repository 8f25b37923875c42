// Scenario scripts: the fuzzer's bytes are a script. Parsing reads every
// line into commands or errors and never runs anything, so it must end,
// and every error must name a line of the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "headless/scenario/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto script = orbit::scenario::parse_script("fuzz.scn", text);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (const auto& e : script.errors)
    if (e.line < 1 || static_cast<size_t>(e.line) > lines || e.message.empty()) std::abort();
  for (const auto& c : script.commands)
    if (c.line < 1 || static_cast<size_t>(c.line) > lines) std::abort();
  return 0;
}
