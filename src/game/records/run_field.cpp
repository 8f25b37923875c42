// The run field's text form and the log a scene keeps of its input.
#include "records/run_field.h"

#include <charconv>

namespace orbit::records {
namespace {

// Turns a Run into the dotted text that travels with a record, reads that text back, and collects
// a run while a scene is played. A RunLog is started by begin, fed by add, and asked by field for
// the text up to one frame, which encode_run writes. parse_run is strict: read_number lets one
// spelling of each number through, so accepted text encodes to the same text again.
std::string hex(uint64_t v) {
  char buf[17];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, 16).ptr;
  return {buf, end};
}

// A whole number of at most `digits` digits, no sign, no leading zero.
std::optional<uint64_t> read_number(std::string_view s, int base, size_t digits) {
  // A lone "0" passes and "07" does not. The length cap keeps the value in range too: 16 hex
  // digits just fill 64 bits.
  if (s.empty() || s.size() > digits || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // from_chars stops quietly at the first character that is no digit, so "12x" would read as 12
  // without the pointer check.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  // from_chars takes upper-case hex too; the form is lower-case only.
  for (const char c : s)
    if (c >= 'A' && c <= 'F') return std::nullopt;
  return v;
}

bool is_kind(char c) {
  return c == 't' || c == 's' || c == 'n';
}

}  // namespace

// Checks nothing itself: events must be in frame order, or a step turns negative and its minus
// sign makes parse_run refuse the text. A tap and a start both in frame 5 are written "5t0s".
std::string encode_run(const Run& run) {
  std::string out = std::to_string(kRunVersion) + '.';
  out += run.mode == RunMode::level ? "L" + std::to_string(run.level) : std::string("E");
  out += '.' + hex(run.seed) + '.' + hex(run.content) + '.' + std::to_string(run.end) + '.';
  int32_t at = 0;
  for (const RunEvent& e : run.events) {
    out += std::to_string(e.frame - at);
    out += static_cast<char>(e.kind);
    at = e.frame;
  }
  return out;
}

std::optional<Run> parse_run(std::string_view text, std::string& why) {
  auto fail = [&](std::string line) -> std::optional<Run> {
    why = std::move(line);
    return std::nullopt;
  };
  if (text.empty()) return fail("the run is empty");
  if (text.size() > kMaxRunBytes)
    return fail("the run is longer than " + std::to_string(kMaxRunBytes) + " bytes");

  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string_view::npos ? dot : dot - from));
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  if (parts.size() != 6) return fail("the run is not six dot-separated parts");
  if (parts[0] != std::to_string(kRunVersion))
    return fail("the run is of version '" + std::string(parts[0].substr(0, 8)) + "', not " +
                std::to_string(kRunVersion));

  Run run;
  if (parts[1] == "E") {
    run.mode = RunMode::endless;
  } else if (!parts[1].empty() && parts[1][0] == 'L') {
    const auto level = read_number(parts[1].substr(1), 10, 3);
    if (!level) return fail("the run's level is not a whole number");
    run.mode = RunMode::level;
    run.level = static_cast<int32_t>(*level);
  } else {
    return fail("the run's mode is neither L<level> nor E");
  }
  const auto seed = read_number(parts[2], 16, 16);
  const auto content = read_number(parts[3], 16, 16);
  if (!seed) return fail("the run's seed is not lower-case hex of at most 16 digits");
  if (!content) return fail("the run's content hash is not lower-case hex of at most 16 digits");
  run.seed = *seed;
  run.content = *content;
  const int32_t longest = kMaxRunFrames;
  const auto end = read_number(parts[4], 10, 6);
  if (!end || *end < 1 || *end > static_cast<uint64_t>(longest))
    return fail("the run's last frame is not a frame from 1 to " + std::to_string(longest));
  run.end = static_cast<int32_t>(*end);

  const std::string_view events = parts[5];
  int64_t at = 0;
  for (size_t i = 0; i < events.size();) {
    size_t k = i;
    while (k < events.size() && events[k] >= '0' && events[k] <= '9') ++k;
    if (k == events.size() || !is_kind(events[k]))
      return fail("the run's events are not frames each followed by t, s or n");
    // A kind without digits, as in "t", passes the test above and is refused here, because
    // read_number takes no empty text.
    const auto delta = read_number(events.substr(i, k - i), 10, 6);
    if (!delta) return fail("the run's events are not frames each followed by t, s or n");
    at += static_cast<int64_t>(*delta);
    // Checking after each step keeps the sum small. A first step of 0 is refused; a later one
    // means the same frame as the event before.
    if (at < 1 || at > run.end)
      return fail("an event of the run is outside its frames 1 to " + std::to_string(run.end));
    const RunEvent e{static_cast<RunEvent::Kind>(events[k]), static_cast<int32_t>(at)};
    // Frames never decrease here, so events of the same frame sit at the back and the walk ends at
    // the first earlier one: "5t0s" passes, "5t0t" does not.
    for (auto it = run.events.rbegin(); it != run.events.rend() && it->frame == e.frame; ++it)
      if (it->kind == e.kind) return fail("the run has the same event twice in one frame");
    if (run.events.size() == kMaxRunEvents)
      return fail("the run has more than " + std::to_string(kMaxRunEvents) + " events");
    run.events.push_back(e);
    i = k + 1;
  }
  return run;
}

void RunLog::begin(RunMode mode, int32_t level, uint64_t seed, uint64_t content) {
  run_ = {};
  run_.mode = mode;
  run_.level = level;
  run_.seed = seed;
  run_.content = content;
  begun_ = true;
  overflow_ = false;
}

void RunLog::add(RunEvent::Kind kind, int64_t frame) {
  if (!begun_ || overflow_) return;
  // One input that cannot be kept spoils the whole run, since a replay would miss it; the flag
  // stays up until the next begin.
  if (frame < 1 || frame > kMaxRunFrames || run_.events.size() == kMaxRunEvents) {
    overflow_ = true;
    return;
  }
  run_.events.push_back({kind, static_cast<int32_t>(frame)});
}

bool RunLog::provable(int64_t end_frame) const {
  return begun_ && !overflow_ && end_frame >= 1 && end_frame <= kMaxRunFrames;
}

std::string RunLog::field(int64_t end_frame) const {
  if (!provable(end_frame)) return {};
  // Trimming a copy leaves the log whole, so the scene can go on and prove a later record. An
  // event in end_frame itself stays.
  Run upto = run_;
  upto.end = static_cast<int32_t>(end_frame);
  while (!upto.events.empty() && upto.events.back().frame > end_frame) upto.events.pop_back();
  return encode_run(upto);
}

}  // namespace orbit::records
