// Reading a replay's taps; see replay_taps.h.
#include "replay_taps/replay_taps.h"

#include <fstream>
#include <sstream>
#include <variant>

#include "headless/scenario/script.h"

namespace orbit {

std::optional<std::vector<int64_t>> level_replay_taps(const std::filesystem::path& file,
                                                      std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + " cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  const scenario::Script script = scenario::parse_script(file.string(), text.str());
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
