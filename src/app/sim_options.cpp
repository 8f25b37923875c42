// Shared option handling of orbithop-sim.
#include "app/sim_options.h"

#include <algorithm>
#include <cstdlib>

#include "build_settings.h"

namespace orbit::sim {

// Finds the scenes folder and picks options out of an argument list. Each take_ call erases what
// it matched, so operands() must come last: whatever still looks like an option then is reported
// as unknown.
std::filesystem::path default_scenes_dir() {
  if (const char* env = std::getenv("ORBIT_SCENES_DIR"); env && *env) return env;
  return std::filesystem::path(build::source_dir) / "scenes";
}

bool ArgList::take_value(const std::string& flag, std::optional<std::string>& out) {
  auto it = std::find(args_.begin(), args_.end(), flag);
  // An absent flag is a success that leaves `out` untouched, so callers tell the cases apart by
  // the optional.
  if (it == args_.end()) return true;
  if (std::next(it) == args_.end()) {
    error_ = flag + " needs a value";
    return false;
  }
  out = *std::next(it);
  args_.erase(it, it + 2);
  return true;
}

bool ArgList::take_count(const std::string& flag, std::optional<uint64_t>& out) {
  std::optional<std::string> text;
  if (!take_value(flag, text)) return false;
  if (!text) return true;
  // At most 19 digits, so the largest value, 9999999999999999999, still fits in 64 bits and
  // strtoull cannot overflow.
  const bool digits =
      !text->empty() && text->size() <= 19 &&
      std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    error_ = flag + " takes a whole number from 0, got '" + *text + "'";
    return false;
  }
  out = std::strtoull(text->c_str(), nullptr, 10);
  return true;
}

bool ArgList::take_flag(const std::string& flag) {
  auto it = std::find(args_.begin(), args_.end(), flag);
  if (it == args_.end()) return false;
  args_.erase(it);
  return true;
}

bool ArgList::operands(std::vector<std::string>& out) {
  for (const auto& a : args_) {
    // A lone "-" passes as an operand.
    if (a.size() > 1 && a[0] == '-') {
      error_ = "unknown option " + a;
      return false;
    }
  }
  out = args_;
  return true;
}

}  // namespace orbit::sim
