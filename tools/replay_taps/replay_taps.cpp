// Reading a replay's taps; see replay_taps.h.
#include "replay_taps/replay_taps.h"

#include <variant>

#include "engine/file_read.h"
#include "headless/scenario/script.h"

namespace orbit {

// Walks the parsed script once and adds up its frame commands, noting the running sum at each tap.
// Nothing counts until the first click, which is taken as the press of the start control; later
// clicks do not reset the sum. After that click, 30 frames, a tap, 12 frames and a tap give 30 and
// 42. A script with any parse error yields only its first error.
std::optional<std::vector<int64_t>> level_replay_taps(const std::filesystem::path& file,
                                                      std::string& error) {
  std::string text, why;
  // A replay is a few hundred bytes; a megabyte is a wrong file.
  if (read_file(file, text, why, size_t(1) << 20) != ReadOutcome::read) {
    error = file.string() + (why.empty() ? " cannot be read" : " " + why);
    return std::nullopt;
  }
  const scenario::Script script = scenario::parse_script(file.string(), text);
  if (!script.errors.empty()) {
    error = file.string() + ":" + std::to_string(script.errors.front().line) + ": " +
            script.errors.front().message;
    return std::nullopt;
  }
  std::vector<int64_t> taps;
  bool started = false;
  int64_t frame = 0;
  for (const scenario::Command& c : script.commands) {
    if (std::holds_alternative<scenario::ClickCommand>(c.body)) started = true;
    if (!started) continue;
    if (const auto* f = std::get_if<scenario::FramesCommand>(&c.body)) frame += f->count;
    if (std::holds_alternative<scenario::TapCommand>(c.body)) taps.push_back(frame);
  }
  return taps;
}

}  // namespace orbit
