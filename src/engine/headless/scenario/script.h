// Scenario scripts as text: one command a line, read into commands before
// anything runs, so a typo on the last line costs no run time and a script
// is either wholly understood or not run at all.
//
// Words are separated by blanks. A word that starts with '"' is a string up
// to the next unescaped '"' (escapes: \" and \\). A '#' that starts a word
// outside a string begins a comment to the end of the line. The TEXT of
// `type` and `expect-log` is the rest of the line as written (inner blanks
// kept, trailing blanks and comment dropped), or one string when it must
// hold a '#', leading blanks or nothing at all. A PATH or VALUE-PATH may be
// quoted when an object's name holds blanks ("Main Camera.Camera.depth").
//
// The language is an interface other programs drive the game through: its
// commands, path forms, literals and print formats stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "headless/headless_runtime.h"

namespace orbit::scenario {

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge, Near };
const char* op_text(CompareOp op);

// A number, true, false, none or a double-quoted string.
struct Literal {
  enum class Kind { Number, Bool, None, String };
  Kind kind = Kind::None;
  double number = 0;
  // Written without a fraction or exponent.
  bool integral = false;
  bool boolean = false;
  std::string text;    // a string's contents
  std::string source;  // as written in the script
};

// One `.`-separated step of a VALUE-PATH: a name with optional [i] indices.
struct Step {
  std::string name;
  std::vector<size_t> indices;
};

// A PATH ("A/B/C", "name" or "@ClassName") followed by steps.
struct ValuePath {
  std::string object;
  std::vector<Step> steps;
  std::string source;
};

enum class PrefKind { Int, Float, String };

struct SeedCommand {
  uint64_t seed;
};
struct DtCommand {
  float seconds;
};
// The calendar the game is handed (Services::utc_clock), held still.
struct UtcClockCommand {
  int64_t seconds;  // since 1970-01-01 UTC
};
struct DataDirCommand {
  std::optional<std::string> dir;  // none: a fresh in-memory store
};
struct PrefCommand {
  PrefKind kind;
  std::string key;
  Literal value;
};
struct RecordsCommand {
  std::string url;  // empty: none
};
struct OfflineCommand {
  bool offline;
};
struct AdsCommand {
  AdMode mode;
};
struct LoadCommand {
  std::string scene;  // or "@start"
};
struct FramesCommand {
  int32_t count;
};
struct TapCommand {};
struct ClickCommand {
  std::string path;
};
struct TypeCommand {
  std::string path;
  std::string text;
};
struct CallCommand {
  std::string path;
  std::string type;
  std::string operation;
  std::optional<int32_t> argument;
};
struct SetCommand {
  ValuePath target;
  Literal value;
};
struct Check {
  ValuePath path;
  CompareOp op;
  Literal value;
};
struct ExpectCommand {
  Check check;
};
struct UntilCommand {
  Check check;
  int32_t max_frames;
};
struct PrintCommand {
  ValuePath path;
};
struct ExpectLogCommand {
  std::string text;
};
struct ExpectPrefCommand {
  PrefKind kind;
  std::string key;
  CompareOp op;
  Literal value;
};
struct ExpectSceneCommand {
  std::string scene;
};
struct ScreenshotCommand {
  std::string file;
  // 0 x 0: the runtime's own size (540x960).
  int width = 0, height = 0;
};

using CommandBody =
    std::variant<SeedCommand, DtCommand, UtcClockCommand, DataDirCommand, PrefCommand,
                 RecordsCommand, OfflineCommand, AdsCommand, LoadCommand, FramesCommand, TapCommand,
                 ClickCommand, TypeCommand, CallCommand, SetCommand, ExpectCommand, UntilCommand,
                 PrintCommand, ExpectLogCommand, ExpectPrefCommand, ExpectSceneCommand,
                 ScreenshotCommand>;

struct Command {
  int line = 0;
  std::string text;  // the line as written, for tracing
  CommandBody body;
};

struct ParseError {
  int line = 0;
  std::string message;
};

struct Script {
  std::string name;  // the file, as messages name it
  std::vector<Command> commands;
  std::vector<ParseError> errors;
};

// Reads every line; malformed lines become errors, the rest commands.
Script parse_script(std::string name, std::string_view text);

// Exposed for the interpreter and its tests: one literal word, one
// VALUE-PATH word. Return "" on success, else what is wrong.
std::string parse_literal(std::string_view word, bool quoted, Literal& out);
std::string parse_value_path(std::string_view word, ValuePath& out);

}  // namespace orbit::scenario
