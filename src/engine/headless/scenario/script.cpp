// Reading scenario scripts; see script.h for the word rules.
#include "headless/scenario/script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace orbit::scenario {

// Turns scenario text into typed commands without touching a runtime. parse_script cuts the text
// into lines, LineReader splits a line into words, and the first word picks an entry of the
// parsers() table, which checks the other words through Args and builds the command body. For
// `type` and `expect-log` the reader is handed over standing where the free text begins, so the
// entry can take it as written. A malformed line adds one error and reading goes on with the next,
// so a single pass reports the faults of the whole script.
const char* op_text(CompareOp op) {
  switch (op) {
    case CompareOp::Eq:
      return "==";
    case CompareOp::Ne:
      return "!=";
    case CompareOp::Lt:
      return "<";
    case CompareOp::Le:
      return "<=";
    case CompareOp::Gt:
      return ">";
    case CompareOp::Ge:
      return ">=";
    case CompareOp::Near:
      return "~=";
  }
  return "?";
}

namespace {

// The carriage return counts as a blank, so lines ending in CRLF leave no stray character on their
// last word.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The text has its quotes and escapes removed, so the flag is all that tells the string "true"
// from the bare word true.
struct Word {
  std::string text;
  bool quoted = false;
};

// A cursor over one line that only moves forward; next, rest_text and at_end share its position.
// It holds a view, so the line's text must outlive it.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  // The next word, or nullopt at the end of the line (or at a comment).
  std::optional<Word> next(std::string& error) {
    skip_blanks();
    // Returns nullopt with the error untouched at the end of the line, so callers look at the
    // error to tell this from a bad string. A # starts a comment only at the start of a word: a#b
    // is one word.
    if (pos_ >= line_.size() || line_[pos_] == '#') return std::nullopt;
    Word w;
    if (line_[pos_] == '"') {
      w.quoted = true;
      if (!read_string(w.text, error)) return std::nullopt;
      // Refuses text glued to a closing quote, such as "a"b, which could otherwise pass for two
      // words.
      if (pos_ < line_.size() && !is_blank(line_[pos_])) {
        error = "a string must end its word";
        return std::nullopt;
      }
      return w;
    }
    // A bare word runs to the next blank, so a quote or # inside it is an ordinary character.
    const size_t start = pos_;
    while (pos_ < line_.size() && !is_blank(line_[pos_])) ++pos_;
    w.text = std::string(line_.substr(start, pos_ - start));
    return w;
  }

  // The rest of the line as TEXT: one string, or the words as written.
  bool rest_text(std::string& out, std::string& error) {
    skip_blanks();
    if (pos_ < line_.size() && line_[pos_] == '"') {
      if (!read_string(out, error)) return false;
      // A comment may still follow the quoted text, as at_end stops at a #.
      if (!at_end()) {
        error = "a quoted text must be the whole text";
        return false;
      }
      return true;
    }
    // Marks the place after the last non-blank character, which drops trailing blanks but keeps
    // those between words: `a  b  # c` gives `a  b`.
    size_t end = pos_;
    for (size_t i = pos_; i < line_.size(); ++i) {
      // A # counts as a comment only at the start or after a blank, so `level#2` stays whole while
      // `level #2` ends at `level`.
      if (line_[i] == '#' && (i == pos_ || is_blank(line_[i - 1]))) break;
      if (!is_blank(line_[i])) end = i + 1;
    }
    out = std::string(line_.substr(pos_, end - pos_));
    pos_ = line_.size();
    return true;
  }

  // Also moves past blanks, so afterwards the position is on the next word, a comment or the end.
  bool at_end() {
    skip_blanks();
    return pos_ >= line_.size() || line_[pos_] == '#';
  }

 private:
  void skip_blanks() {
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
  }

  // Called with the position on the opening quote; on success it leaves the position just behind
  // the closing one.
  bool read_string(std::string& out, std::string& error) {
    ++pos_;  // the opening quote
    out.clear();
    while (pos_ < line_.size()) {
      const char c = line_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character of the line escapes nothing, so the string is reported
      // as unterminated.
      if (pos_ >= line_.size()) break;
      const char e = line_[pos_++];
      if (e != '"' && e != '\\') {
        error = std::string("unknown escape '\\") + e + "' in a string (only \\\" and \\\\)";
        return false;
      }
      out += e;
    }
    error = "unterminated string";
    return false;
  }

  std::string_view line_;
  size_t pos_ = 0;
};

// Guards the strtod call in parse_literal, which by itself would also take hexadecimal numbers,
// inf, nan and a valid start followed by other text. `5.`, `.5` and `-1e3` pass; `.`, `1e` and the
// empty word do not.
bool decimal_syntax(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // The digits on both sides of the point are counted together, so one side may be empty but not
  // both.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

// A whole number written with digits only (and an optional sign).
bool whole_number(std::string_view s, int64_t low, int64_t high, int64_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Refuses the empty word and a sign standing alone.
  if (i == s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    // With v at most this bound, v * 10 + 9 still fits 64 bits, so the next line cannot wrap
    // whatever the digit.
    if (v > (std::numeric_limits<uint64_t>::max() - 9) / 10) return false;
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  // Keeps the cast and the negation below from overflowing. It also refuses the lowest int64_t,
  // whose magnitude is one above the limit; the ranges passed in this file never go below
  // INT32_MIN.
  if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
  const int64_t signed_v = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  if (signed_v < low || signed_v > high) return false;
  // Written only on success, so a failed call leaves the caller's value as it was.
  out = signed_v;
  return true;
}

std::optional<CompareOp> parse_op(std::string_view s) {
  static const std::pair<const char*, CompareOp> kOps[] = {
      {"==", CompareOp::Eq}, {"!=", CompareOp::Ne}, {"<", CompareOp::Lt},   {"<=", CompareOp::Le},
      {">", CompareOp::Gt},  {">=", CompareOp::Ge}, {"~=", CompareOp::Near}};
  // Compares whole words, so `<` cannot match the front of `<=` and the order of the table does
  // not matter.
  for (const auto& [text, op] : kOps)
    if (s == text) return op;
  return std::nullopt;
}

std::optional<PrefKind> parse_pref_kind(std::string_view s) {
  if (s == "int") return PrefKind::Int;
  if (s == "float") return PrefKind::Float;
  if (s == "string") return PrefKind::String;
  return std::nullopt;
}

// The words of one command after its name, checked against its usage.
class Args {
 public:
  // The error is a reference to the line's error string in parse_script, which is how a failure
  // message gets back there.
  Args(std::vector<Word> words, std::string& error) : words_(std::move(words)), error_(error) {}

  size_t size() const { return words_.size(); }
  // Does not check the index. Entries call count first and rely on || to stop before a missing
  // word is read.
  const Word& operator[](size_t i) const { return words_[i]; }

  // Keeps the first message and always returns false, so a check can report and fail in one return
  // statement.
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool count(size_t low, size_t high, const char* usage) {
    if (words_.size() >= low && words_.size() <= high) return true;
    return fail(std::string("usage: ") + usage);
  }
  bool bare(size_t i, const char* what) {
    if (!words_[i].quoted) return true;
    return fail(std::string(what) + " is a word, not a string");
  }
  // A PATH or VALUE-PATH may be quoted when a name holds blanks.
  bool path(size_t i, std::string& out) {
    // Reads the word as a VALUE-PATH and then insists on no steps. Quoting allows blanks but does
    // not hide a '.', so an object name holding one cannot be given here.
    ValuePath vp;
    if (auto err = parse_value_path(words_[i].text, vp); !err.empty()) return fail(err);
    if (!vp.steps.empty())
      return fail("'" + words_[i].text + "' is a VALUE-PATH; this command takes a PATH");
    out = vp.object;
    return true;
  }
  bool value_path(size_t i, ValuePath& out) {
    if (auto err = parse_value_path(words_[i].text, out); !err.empty()) return fail(err);
    return true;
  }
  bool literal(size_t i, Literal& out) {
    if (auto err = parse_literal(words_[i].text, words_[i].quoted, out); !err.empty())
      return fail(err);
    return true;
  }
  bool op(size_t i, CompareOp& out) {
    // A quoted "==" is a string and not an operator.
    auto op = words_[i].quoted ? std::nullopt : parse_op(words_[i].text);
    if (!op) return fail("'" + words_[i].text + "' is not one of == != < <= > >= ~=");
    out = *op;
    return true;
  }
  bool count_arg(size_t i, const char* what, int32_t& out) {
    int64_t v = 0;
    // The upper limit makes the cast to 32 bits exact. Zero is accepted.
    if (words_[i].quoted || !whole_number(words_[i].text, 0, INT32_MAX, v))
      return fail(std::string(what) + " must be a whole number from 0, got '" + words_[i].text +
                  "'");
    out = static_cast<int32_t>(v);
    return true;
  }
  // WxH, each side from 16 to 8192 pixels.
  bool picture_size(size_t i, int& width, int& height) {
    const std::string& t = words_[i].text;
    // Splits at the first x: 1080x1920 gives 1080 and 1920, while 100x200x300 fails because
    // 200x300 is not a number. The npos test must come before the substr calls, and the outputs
    // are set only when both sides pass.
    const size_t x = t.find('x');
    int64_t w = 0, h = 0;
    if (words_[i].quoted || x == std::string::npos || !whole_number(t.substr(0, x), 16, 8192, w) ||
        !whole_number(t.substr(x + 1), 16, 8192, h))
      return fail("the screenshot size is WxH with sides from 16 to 8192, e.g. 1080x1920, got '" +
                  t + "'");
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
  }
  // The failure message joins the options with bars, as in on|off. A quoted word never matches.
  bool choice(size_t i, std::initializer_list<const char*> options) {
    for (const char* o : options)
      if (!words_[i].quoted && words_[i].text == o) return true;
    std::string list;
    for (const char* o : options) {
      if (!list.empty()) list += '|';
      list += o;
    }
    return fail("expected " + list + ", got '" + words_[i].text + "'");
  }
  bool pref_kind(size_t i, PrefKind& out) {
    auto k = words_[i].quoted ? std::nullopt : parse_pref_kind(words_[i].text);
    if (!k) return fail("expected int|float|string, got '" + words_[i].text + "'");
    out = *k;
    return true;
  }
  // A stored value's literal: for strings a bare word is the text itself.
  bool pref_value(size_t i, PrefKind kind, Literal& out) {
    // Bypasses parse_literal, so for a string setting the bare words 12 and true are text, not a
    // number and a truth value.
    if (kind == PrefKind::String && !words_[i].quoted) {
      out = Literal{};
      out.kind = Literal::Kind::String;
      out.text = out.source = words_[i].text;
      return true;
    }
    if (!literal(i, out)) return false;
    if (kind == PrefKind::String && out.kind != Literal::Kind::String)
      return fail("a string value is expected");
    // Turns down true, none and quoted text for int and float. Whether an int is whole is left to
    // the entry, since pref demands it and expect-pref does not.
    if (kind != PrefKind::String && out.kind != Literal::Kind::Number)
      return fail("a number is expected, got '" + out.source + "'");
    return true;
  }

 private:
  std::vector<Word> words_;
  std::string& error_;
};

using Parser = std::function<std::optional<CommandBody>(Args&, LineReader&)>;

// Built on first use and kept for the life of the program, so pointers to its entries stay valid.
// An entry that returns nullopt must have reported a reason through Args, because parse_script
// puts the command's name before that text.
const std::vector<std::pair<std::string, Parser>>& parsers() {
  static const std::vector<std::pair<std::string, Parser>> table = {
      {"seed",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         int64_t v = 0;
         if (!a.count(1, 1, "seed N")) return std::nullopt;
         // The limit is that of the signed type whole_number works in, so seeds in the upper half
         // of uint64_t are refused.
         if (a[0].quoted || !whole_number(a[0].text, 0, INT64_MAX, v)) {
           a.fail("the seed must be a whole number from 0, got '" + a[0].text + "'");
           return std::nullopt;
         }
         return CommandBody(SeedCommand{static_cast<uint64_t>(v)});
       }},
      {"dt",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         Literal l;
         if (!a.count(1, 1, "dt SECONDS") || !a.literal(0, l)) return std::nullopt;
         // The negated comparison also turns down a NaN, which `<= 0` would let through.
         if (l.kind != Literal::Kind::Number || !(l.number > 0) || !std::isfinite(l.number)) {
           a.fail("the frame time must be a number of seconds above 0");
           return std::nullopt;
         }
         return CommandBody(DtCommand{static_cast<float>(l.number)});
       }},
      {"utc-clock",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         int64_t v = 0;
         if (!a.count(1, 1, "utc-clock SECONDS")) return std::nullopt;
         if (a[0].quoted || !whole_number(a[0].text, 0, INT64_MAX, v)) {
           a.fail("the clock must be a whole number of seconds since 1970, got '" + a[0].text +
                  "'");
           return std::nullopt;
         }
         return CommandBody(UtcClockCommand{v});
       }},
      {"data-dir",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(1, 1, "data-dir DIR|memory")) return std::nullopt;
         // Only the bare word selects the in-memory store; a quoted "memory" names a directory.
         if (!a[0].quoted && a[0].text == "memory") return CommandBody(DataDirCommand{});
         if (a[0].text.empty()) {
           a.fail("the data directory is empty");
           return std::nullopt;
         }
         return CommandBody(DataDirCommand{a[0].text});
       }},
      {"pref",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         PrefCommand c;
         // The kind must be read before the value, because it decides how the value's word is
         // understood.
         if (!a.count(3, 3, "pref int|float|string KEY VALUE") || !a.pref_kind(0, c.kind) ||
             !a.pref_value(2, c.kind, c.value))
           return std::nullopt;
         c.key = a[1].text;
         // The integral flag goes by spelling, so 3.0 and 1e3 are refused for an int although
         // their values are whole. The range test lets the interpreter cast without loss.
         if (c.kind == PrefKind::Int &&
             (!c.value.integral || c.value.number < INT32_MIN || c.value.number > INT32_MAX)) {
           a.fail("an int value must be a whole number that fits 32 bits");
           return std::nullopt;
         }
         return CommandBody(std::move(c));
       }},
      {"records",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(1, 1, "records URL|none")) return std::nullopt;
         if (!a[0].quoted && a[0].text == "none") return CommandBody(RecordsCommand{});
         if (a[0].text.empty()) {
           a.fail("the records address is empty (write none for no server)");
           return std::nullopt;
         }
         return CommandBody(RecordsCommand{a[0].text});
       }},
      {"offline",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(1, 1, "offline on|off") || !a.choice(0, {"on", "off"})) return std::nullopt;
         // The choice above leaves only two words, so anything but on means off.
         return CommandBody(OfflineCommand{a[0].text == "on"});
       }},
      {"ads",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(1, 1, "ads instant|house|never") ||
             !a.choice(0, {"instant", "house", "never"}))
           return std::nullopt;
         // The last branch needs no test of its own, since the choice check has refused every word
         // but these three.
         const AdMode mode = a[0].text == "instant" ? AdMode::instant
                             : a[0].text == "house" ? AdMode::house
                                                    : AdMode::never;
         return CommandBody(AdsCommand{mode});
       }},
      {"load",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(1, 1, "load SceneName|@start")) return std::nullopt;
         // The name is taken as written; whether such a scene exists shows only when the command
         // runs.
         return CommandBody(LoadCommand{a[0].text});
       }},
      {"frames",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         FramesCommand c{};
         if (!a.count(1, 1, "frames N") || !a.count_arg(0, "the frame count", c.count))
           return std::nullopt;
         return CommandBody(c);
       }},
      {"tap",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(0, 0, "tap")) return std::nullopt;
         return CommandBody(TapCommand{});
       }},
      {"click",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         ClickCommand c;
         if (!a.count(1, 1, "click PATH") || !a.path(0, c.path)) return std::nullopt;
         return CommandBody(std::move(c));
       }},
      {"type",
       [](Args& a, LineReader& rest) -> std::optional<CommandBody> {
         TypeCommand c;
         std::string error;
         if (!a.count(1, 1, "type PATH TEXT...") || !a.path(0, c.path)) return std::nullopt;
         // Tested before the text is read, so a missing text is a usage error while an explicit ""
         // gives an empty one.
         if (rest.at_end()) {
           a.fail("usage: type PATH TEXT... (\"\" for no text)");
           return std::nullopt;
         }
         if (!rest.rest_text(c.text, error)) {
           a.fail(error);
           return std::nullopt;
         }
         return CommandBody(std::move(c));
       }},
      {"call",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         CallCommand c;
         if (!a.count(3, 4, "call PATH Class operation [INT]") || !a.path(0, c.path) ||
             !a.bare(1, "a class name") || !a.bare(2, "an operation name"))
           return std::nullopt;
         c.type = a[1].text;
         c.operation = a[2].text;
         // With three words the argument stays unset, which the interpreter tells apart from an
         // explicit 0.
         if (a.size() == 4) {
           int64_t v = 0;
           if (a[3].quoted || !whole_number(a[3].text, INT32_MIN, INT32_MAX, v)) {
             a.fail("the argument must be a whole number that fits 32 bits, got '" + a[3].text +
                    "'");
             return std::nullopt;
           }
           c.argument = static_cast<int32_t>(v);
         }
         return CommandBody(std::move(c));
       }},
      {"set",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         SetCommand c;
         // Only the form is checked here. Whether the target exists and accepts the value is found
         // out when the command runs.
         if (!a.count(2, 2, "set VALUE-PATH LITERAL") || !a.value_path(0, c.target) ||
             !a.literal(1, c.value))
           return std::nullopt;
         return CommandBody(std::move(c));
       }},
      {"expect",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         ExpectCommand c;
         // The words are checked from left to right and the first bad one stops the chain, so the
         // message is about the leftmost fault.
         if (!a.count(3, 3, "expect VALUE-PATH OP LITERAL") || !a.value_path(0, c.check.path) ||
             !a.op(1, c.check.op) || !a.literal(2, c.check.value))
           return std::nullopt;
         return CommandBody(std::move(c));
       }},
      {"until",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         UntilCommand c;
         // The word before the limit must be the bare word max, as in `until A.b == 1 max 60`.
         if (!a.count(5, 5, "until VALUE-PATH OP LITERAL max N") ||
             !a.value_path(0, c.check.path) || !a.op(1, c.check.op) ||
             !a.literal(2, c.check.value) || !a.choice(3, {"max"}) ||
             !a.count_arg(4, "the frame limit", c.max_frames))
           return std::nullopt;
         return CommandBody(std::move(c));
       }},
      {"print",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         PrintCommand c;
         if (!a.count(1, 1, "print VALUE-PATH") || !a.value_path(0, c.path)) return std::nullopt;
         return CommandBody(std::move(c));
       }},
      {"expect-log",
       [](Args& a, LineReader& rest) -> std::optional<CommandBody> {
         ExpectLogCommand c;
         std::string error;
         // words_before_text allows this command no words, so its whole text is still in the
         // reader.
         if (!a.count(0, 0, "expect-log TEXT...")) return std::nullopt;
         if (rest.at_end()) {
           a.fail("usage: expect-log TEXT...");
           return std::nullopt;
         }
         if (!rest.rest_text(c.text, error)) {
           a.fail(error);
           return std::nullopt;
         }
         return CommandBody(std::move(c));
       }},
      {"expect-pref",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         ExpectPrefCommand c;
         // Unlike pref, this accepts a fraction for an int setting, so `expect-pref int KEY < 2.5`
         // is a valid check.
         if (!a.count(4, 4, "expect-pref int|float|string KEY OP LITERAL") ||
             !a.pref_kind(0, c.kind) || !a.op(2, c.op) || !a.pref_value(3, c.kind, c.value))
           return std::nullopt;
         c.key = a[1].text;
         return CommandBody(std::move(c));
       }},
      {"expect-scene",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(1, 1, "expect-scene SceneName")) return std::nullopt;
         return CommandBody(ExpectSceneCommand{a[0].text});
       }},
      {"screenshot",
       [](Args& a, LineReader&) -> std::optional<CommandBody> {
         if (!a.count(1, 2, "screenshot FILE [WxH]")) return std::nullopt;
         if (a[0].text.empty()) {
           a.fail("the screenshot file name is empty");
           return std::nullopt;
         }
         ScreenshotCommand c{a[0].text};
         // Without a size the width and height keep the command's own defaults.
         if (a.size() == 2 && !a.picture_size(1, c.width, c.height)) return std::nullopt;
         return CommandBody(std::move(c));
       }},
  };
  return table;
}

// Commands whose last argument is the rest of the line, after this many words.
size_t words_before_text(std::string_view name) {
  if (name == "type") return 1;
  if (name == "expect-log") return 0;
  // No limit: all words up to the end of the line become arguments.
  return SIZE_MAX;
}

}  // namespace

// Returns an empty string on success, else the message. The quoted flag decides first, so "12" and
// "none" in quotes stay strings.
std::string parse_literal(std::string_view word, bool quoted, Literal& out) {
  out = Literal{};
  if (quoted) {
    out.kind = Literal::Kind::String;
    out.text = std::string(word);
    // The word arrives without its escapes, so they are put back for messages: a"b is shown as
    // "a\"b".
    out.source = "\"";
    for (char c : word) {
      if (c == '"' || c == '\\') out.source += '\\';
      out.source += c;
    }
    out.source += '"';
    return "";
  }
  out.source = std::string(word);
  if (word == "true" || word == "false") {
    out.kind = Literal::Kind::Bool;
    out.boolean = word == "true";
    return "";
  }
  if (word == "none") {
    out.kind = Literal::Kind::None;
    return "";
  }
  if (!decimal_syntax(word))
    return "'" + std::string(word) +
           "' is not a literal (a number, true, false, none or a \"string\")";
  // strtod needs a terminated string, which a view does not promise.
  const std::string text(word);
  // strtod sets errno on a range error but never clears it, so an old value would be mistaken for
  // a new one.
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  // ERANGE also covers numbers too close to zero, and those are accepted as what strtod returns.
  // Only overflow is refused: 1e400 fails, 1e-400 does not.
  if (errno == ERANGE && std::isinf(v)) return "'" + text + "' is out of range";
  out.kind = Literal::Kind::Number;
  out.number = v;
  // Judged by spelling: 10 is integral, 10.0 and 1e1 are not.
  out.integral = text.find_first_of(".eE") == std::string::npos;
  return "";
}

// The first '.' separates the object from the steps. `Menu/List.items[2].count` gives the object
// Menu/List, the step items with index 2 and the step count. On an error the output may be partly
// filled, so callers must not use it.
std::string parse_value_path(std::string_view word, ValuePath& out) {
  out = ValuePath{};
  out.source = std::string(word);
  const size_t dot = word.find('.');
  const std::string_view object = word.substr(0, dot);
  if (object.empty()) return "'" + std::string(word) + "': the PATH before the first '.' is empty";
  if (object.find_first_of("[]") != std::string_view::npos)
    return "'" + std::string(object) + "': indices belong to steps after the PATH";
  // An @ form names a class in place of a path, so a name must follow it and no '/' may appear.
  if (object[0] == '@') {
    if (object.size() == 1 || object.find('/') != std::string_view::npos)
      return "'" + std::string(object) + "': expected @ClassName";
  } else {
    if (object.front() == '/' || object.back() == '/' ||
        object.find("//") != std::string_view::npos)
      return "'" + std::string(object) + "': a PATH is names joined by '/'";
  }
  out.object = std::string(object);
  // A word without a '.' is a plain PATH with no steps, the only form Args::path accepts.
  if (dot == std::string_view::npos) return "";

  std::string_view rest = word.substr(dot + 1);
  // Takes one step per round. A trailing '.' leaves an empty rest, which the next round refuses as
  // an empty step.
  while (true) {
    const size_t next = rest.find('.');
    std::string_view part = rest.substr(0, next);
    Step step;
    const size_t bracket = part.find('[');
    step.name = std::string(part.substr(0, bracket));
    // Catches a ']' that comes before any '[', which would otherwise become part of the name.
    if (step.name.empty() || step.name.find(']') != std::string::npos)
      return std::string("'").append(word).append("': empty or malformed step '").append(part) +
             "'";
    std::string_view indices = bracket == std::string_view::npos ? "" : part.substr(bracket);
    // Consumes one [N] per round, so [1][20] yields 1 and then 20. Text after a bracket, as in
    // [1]x, fails because the remainder does not begin with '['.
    while (!indices.empty()) {
      const size_t close = indices.find(']');
      int64_t index = 0;
      // whole_number accepts a sign, so signs are refused separately; otherwise [+1] and [-0]
      // would pass. Empty brackets fail because they hold no digit.
      if (indices[0] != '[' || close == std::string_view::npos ||
          !whole_number(indices.substr(1, close - 1), 0, INT32_MAX, index) || indices[1] == '+' ||
          indices[1] == '-')
        return "'" + std::string(part) + "': an index is [N] with N a whole number from 0";
      step.indices.push_back(static_cast<size_t>(index));
      indices.remove_prefix(close + 1);
    }
    out.steps.push_back(std::move(step));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  return "";
}

Script parse_script(std::string name, std::string_view text) {
  Script script;
  script.name = std::move(name);
  int line_number = 0;
  size_t start = 0;
  // With <= a last line without a newline is still read: in "a\nb" the lines start at 0 and 2,
  // then start becomes 4 and the loop ends. Text ending in a newline gives one more, empty line,
  // which is skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++line_number;
    start = end + 1;

    LineReader reader(line);
    std::string error;
    auto head = reader.next(error);
    if (!head) {
      // No word and no error means a blank or comment line. It produces no command but has been
      // counted, so later line numbers stay right.
      if (!error.empty()) script.errors.push_back({line_number, error});
      continue;
    }
    const Parser* parser = nullptr;
    // A quoted first word matches no command, so "tap" in quotes is reported as unknown.
    for (const auto& [command, p] : parsers())
      if (!head->quoted && head->text == command) parser = &p;
    if (!parser) {
      script.errors.push_back({line_number, "unknown command '" + head->text + "'"});
      continue;
    }
    std::vector<Word> words;
    const size_t before_text = words_before_text(head->text);
    // Stops early for commands with free text, leaving that text unread in the reader. For the
    // others it ends when the line does.
    while (words.size() < before_text) {
      auto w = reader.next(error);
      if (!w) break;
      words.push_back(std::move(*w));
    }
    // next ends the loop the same way for a bad string as for the end of the line, so the error
    // decides. It must also be empty before Args takes it over, because fail keeps an earlier
    // message.
    if (!error.empty()) {
      script.errors.push_back({line_number, error});
      continue;
    }
    Args args(std::move(words), error);
    auto body = (*parser)(args, reader);
    if (!body) {
      script.errors.push_back({line_number, head->text + ": " + error});
      continue;
    }
    // The text kept for the trace is the line as written, comment included, without the blanks
    // around it. It is copied, since the script may outlive the text it was read from.
    std::string_view trimmed = line;
    while (!trimmed.empty() && is_blank(trimmed.back())) trimmed.remove_suffix(1);
    while (!trimmed.empty() && is_blank(trimmed.front())) trimmed.remove_prefix(1);
    script.commands.push_back({line_number, std::string(trimmed), std::move(*body)});
  }
  return script;
}

}  // namespace orbit::scenario
