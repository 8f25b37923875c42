// Carrying out scenario commands; see interpreter.h for the exit statuses.
#include "headless/scenario/interpreter.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/scene.h"
#include "headless/scenario/value_path.h"

namespace orbit::scenario {

namespace {

// Carries out a parsed scenario on a headless runtime. run_file reads and parses the script,
// builds a runtime from the options and hands both to Interpreter::run, which gives the commands
// one by one to execute; there the command's variant type selects the lambda that does the work.
// Between these functions an empty string means success and any other text is the reason for
// failure, which run prints behind the file name and line. Two pieces of state carry over from
// command to command: a pending tap, used up by the next frame, and the log mark, which bounds
// what expect-log searches.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} take its base classes from the lambdas in the braces, whose types have no
// names to write out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

const char* kNoScene = "no scene is loaded (load one first)";

// The words are the ones parse_pref_kind accepts, so a failed expect-pref message repeats the
// script's own spelling.
const char* pref_kind_text(PrefKind k) {
  switch (k) {
    case PrefKind::Int:
      return "int";
    case PrefKind::Float:
      return "float";
    case PrefKind::String:
      return "string";
  }
  return "?";
}

// Uses the literal's source text, not its parsed value: a check against 1.50 is reported with
// 1.50, and a string keeps its quotes.
std::string expected(const std::string& what, CompareOp op, const Literal& value) {
  return "expected " + what + " " + op_text(op) + " " + value.source;
}

void report_parse_errors(const Script& script, std::ostream& err) {
  for (const auto& e : script.errors)
    err << script.name << ":" << e.line << ": " << e.message << "\n";
}

}  // namespace

// Keeps references to the runtime and both streams, so they must outlive the interpreter.
Interpreter::Interpreter(HeadlessRuntime& runtime, std::ostream& out, std::ostream& err, bool trace)
    : runtime_(runtime), out_(out), err_(err), trace_(trace) {}

Status Interpreter::run(const Script& script) {
  // One malformed line anywhere refuses the whole script before its first command has any effect.
  if (!script.errors.empty()) {
    report_parse_errors(script, err_);
    return kUnusable;
  }
  // Until a load moves the mark, expect-log covers the lines logged since the run began, not those
  // from building the runtime.
  log_mark_ = runtime_.log().written();
  for (const Command& c : script.commands) {
    if (trace_) err_ << script.name << ":" << c.line << ": " << c.text << "\n";
    const std::string failure = execute(c.body);
    if (failure.empty()) continue;
    // A failure can span several lines, as when load reports several scene errors, and each line
    // gets its own prefix. getline yields no extra empty line for a trailing newline.
    std::istringstream lines(failure);
    for (std::string line; std::getline(lines, line);)
      err_ << script.name << ":" << c.line << ": " << line << "\n";
    err_.flush();
    return kFailed;
  }
  return kPassed;
}

// Asked of the game afresh for each command, since a load can replace the scene. Null means none
// is loaded, and callers must test for it.
Scene* Interpreter::scene() {
  return runtime_.game().scene();
}

// The tap lasts one frame: after `tap`, `frames 3` presses in the first frame and not in the other
// two.
void Interpreter::frame() {
  runtime_.frame(tap_next_frame_);
  tap_next_frame_ = false;
}

// A path that cannot be evaluated fails the check whatever the operator, so `!=` does not pass
// just because the object is missing.
std::string Interpreter::check(const Check& c) {
  Scene* s = scene();
  if (!s) return expected(c.path.source, c.op, c.value) + ", got error: " + kNoScene;
  Place place;
  std::string error;
  if (!evaluate(*s, c.path, place, error))
    return expected(c.path.source, c.op, c.value) + ", got error: " + error;
  if (holds(place, c.op, c.value)) return "";
  return expected(c.path.source, c.op, c.value) + ", got " + format_actual(place);
}

// Checks before each frame and once more after the last. With max 2 the order is check, frame,
// check, frame, check; with max 0 there is one check and no frame. The last check supplies the
// failure message, so it shows the final value.
std::string Interpreter::run_until(const UntilCommand& c) {
  if (!scene()) return kNoScene;
  for (int32_t i = 0; i < c.max_frames; ++i) {
    // An evaluation error counts as "not yet", which lets a script wait for an object that appears
    // later.
    if (check(c.check).empty()) return "";
    frame();
  }
  return check(c.check);
}

// std::visit needs a lambda for every command type and one common return type. Hence a new command
// does not compile until it is handled here, and the lambdas spell out std::string, as some return
// literals.
std::string Interpreter::execute(const CommandBody& body) {
  return std::visit(
      Overloaded{
          [&](const SeedCommand& c) -> std::string {
            runtime_.services().seed = c.seed;
            return "";
          },
          [&](const UtcClockCommand& c) -> std::string {
            // The time is copied into the closure, which outlives the command. The clock stands
            // still at that second until another utc-clock replaces it.
            runtime_.services().utc_clock = [at = c.seconds] { return at; };
            return "";
          },
          [&](const DtCommand& c) -> std::string {
            runtime_.frame_time = c.seconds;
            return "";
          },
          [&](const DataDirCommand& c) -> std::string {
            if (!c.dir) {
              runtime_.use_settings_dir(std::nullopt);
              return "";
            }
            // With the error_code overload a directory that cannot be made becomes a failed
            // command instead of an exception; one that already exists is no error.
            std::error_code ec;
            std::filesystem::create_directories(*c.dir, ec);
            if (ec) return "data-dir: cannot create " + *c.dir + ": " + ec.message();
            runtime_.use_settings_dir(std::filesystem::path(*c.dir));
            return "";
          },
          [&](const PrefCommand& c) -> std::string {
            SettingsStore& s = runtime_.settings();
            switch (c.kind) {
              case PrefKind::Int:
                // The parser has already refused fractions and numbers outside 32 bits, so this
                // cast loses nothing.
                s.set_int(c.key, static_cast<int32_t>(c.value.number));
                break;
              case PrefKind::Float:
                s.set_float(c.key, static_cast<float>(c.value.number));
                break;
              case PrefKind::String:
                s.set_string(c.key, c.value.text);
                break;
            }
            return "";
          },
          [&](const RecordsCommand& c) -> std::string {
            runtime_.use_records(c.url);
            return "";
          },
          [&](const OfflineCommand& c) -> std::string {
            // The sense is inverted: `offline on` makes the network unreachable.
            runtime_.device().set_network_reachable(!c.offline);
            return "";
          },
          [&](const AdsCommand& c) -> std::string {
            std::string error;
            return runtime_.set_ads_mode(c.mode, error) ? "" : error;
          },
          [&](const LoadCommand& c) -> std::string {
            // Moved before the load, so that lines logged while the scene loads count as "since
            // load" for expect-log.
            log_mark_ = runtime_.log().written();
            std::vector<SceneError> errors;
            if (runtime_.game().load(c.scene, &errors)) return "";
            std::string out;
            // Faults of a scene file name the file; a scene missing from the
            // build is one line of its own.
            for (const auto& e : errors)
              out += (e.file.empty() ? e.message : "load " + c.scene + ": " + e.to_string()) + "\n";
            // A load that failed without listing an error still needs a text, because an empty
            // string would count as success.
            return out.empty() ? "load " + c.scene + ": the scene did not load" : out;
          },
          [&](const FramesCommand& c) -> std::string {
            if (!scene()) return kNoScene;
            for (int32_t i = 0; i < c.count; ++i) frame();
            return "";
          },
          [&](const TapCommand&) -> std::string {
            // Sets a flag and runs no frame, so two taps in a row still make one press.
            tap_next_frame_ = true;
            return "";
          },
          [&](const ClickCommand& c) -> std::string {
            Scene* s = scene();
            if (!s) return kNoScene;
            std::string error;
            SceneObject* o = find_object(*s, c.path, error);
            if (!o) return "click: " + error;
            // The conditions are tested from the outside in, so the message names the first
            // obstacle: no Button, inactive, not interactable, then a binding that does not
            // resolve.
            Button* b = o->get<Button>();
            if (!b) return "click: " + o->path() + " has no Button";
            if (!b->active_and_enabled())
              return "click: the Button on " + o->path() + " is not active";
            if (!b->interactable())
              return "click: the Button on " + o->path() + " is not interactable";
            if (!b->press())
              return "click: the binding of the Button on " + o->path() + " does not resolve";
            return "";
          },
          [&](const TypeCommand& c) -> std::string {
            Scene* s = scene();
            if (!s) return kNoScene;
            std::string error;
            SceneObject* o = find_object(*s, c.path, error);
            if (!o) return "type: " + error;
            TextField* t = o->get<TextField>();
            if (!t) return "type: " + o->path() + " has no TextField";
            if (!t->active_and_enabled())
              return "type: the TextField on " + o->path() + " is not active";
            t->set_text(c.text);
            return "";
          },
          [&](const CallCommand& c) -> std::string {
            Scene* s = scene();
            if (!s) return kNoScene;
            std::string error;
            SceneObject* o = find_object(*s, c.path, error);
            if (!o) return "call: " + error;
            // Looked up before the object's component, to tell an unknown class name from a known
            // class the object lacks.
            if (!s->types().find(c.type)) return "call: no component type '" + c.type + "'";
            Component* comp = o->get(c.type);
            if (!comp) return "call: " + o->path() + " has no " + c.type;
            const OperationInfo* op = comp->type().operation(c.operation);
            if (!op) return "call: " + c.type + " has no public operation '" + c.operation + "'";
            // The argument must match the operation in both directions. An explicit 0 counts as an
            // argument.
            if (op->takes_int && !c.argument)
              return "call: " + c.type + "." + c.operation + " takes a whole number";
            if (!op->takes_int && c.argument)
              return "call: " + c.type + "." + c.operation + " takes no argument";
            // The 0 stands in only for operations that take no number; the others were refused
            // above if it was missing.
            op->call(*comp, c.argument.value_or(0));
            return "";
          },
          [&](const SetCommand& c) -> std::string {
            Scene* s = scene();
            if (!s) return kNoScene;
            Place place;
            std::string error;
            if (!evaluate(*s, c.target, place, error))
              return "set " + c.target.source + ": " + error;
            if (auto err = assign(*s, place, c.value); !err.empty())
              return "set " + c.target.source + ": " + err;
            return "";
          },
          [&](const ExpectCommand& c) -> std::string { return check(c.check); },
          [&](const UntilCommand& c) -> std::string { return run_until(c); },
          [&](const PrintCommand& c) -> std::string {
            Scene* s = scene();
            if (!s) return kNoScene;
            Place place;
            std::string error;
            if (!evaluate(*s, c.path, place, error)) return "print " + c.path.source + ": " + error;
            // Goes to out_, apart from the failures and trace on err_.
            out_ << c.path.source << " = " << format(place) << "\n";
            return "";
          },
          [&](const ExpectLogCommand& c) -> std::string {
            // A line matches only when it equals the text in full; a part of a line is not enough.
            const std::vector<std::string> lines = runtime_.log().lines_after(log_mark_);
            for (const std::string& line : lines)
              if (line == c.text) return "";
            // The min keeps the unsigned subtraction from wrapping if the log's counter is below
            // the mark. With mark 10 and 13 lines written the count is 3.
            const size_t count =
                runtime_.log().written() - std::min(log_mark_, runtime_.log().written());
            std::string got = count == 0 ? "no log line since load"
                                         : std::to_string(count) + " other line" +
                                               (count == 1 ? "" : "s") + " since load, the last " +
                                               quote(lines.back());
            return "expected log line " + quote(c.text) + ", got " + got;
          },
          [&](const ExpectPrefCommand& c) -> std::string {
            const SettingsStore& s = runtime_.settings();
            // The stored value is put into a Place by hand, so it is compared and printed by the
            // same code as a scene value.
            Place place;
            switch (c.kind) {
              case PrefKind::Int:
                place.value = s.get_int(c.key);
                break;
              case PrefKind::Float:
                place.value = s.get_float(c.key);
                break;
              case PrefKind::String:
                place.value = s.get_string(c.key);
                break;
            }
            if (holds(place, c.op, c.value)) return "";
            return expected(std::string("pref ") + pref_kind_text(c.kind) + " " + c.key, c.op,
                            c.value) +
                   ", got " + format_actual(place);
          },
          [&](const ExpectSceneCommand& c) -> std::string {
            // Having no scene is an ordinary mismatch here, reported as "got none".
            Scene* s = scene();
            if (s && s->name() == c.scene) return "";
            return "expected scene " + c.scene + ", got " + (s ? s->name() : "none");
          },
          [&](const ScreenshotCommand& c) -> std::string {
            if (!runtime_.screenshot_hook) return "screenshot: no offscreen renderer in this build";
            Scene* s = scene();
            if (!s) return kNoScene;
            std::string error;
            if (!runtime_.screenshot_hook(*s, c.file, {c.width, c.height}, error))
              return "screenshot " + c.file + ": " + error;
            return "";
          },
      },
      body);
}

Status run_file(const std::filesystem::path& file, const RunOptions& options, std::ostream& out,
                std::ostream& err) {
  const std::string name = file.string();
  // Opened as binary, so carriage returns may reach the parser, which treats them as blanks.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << name << ": cannot be read\n";
    return kUnusable;
  }
  std::stringstream text;
  text << in.rdbuf();
  const Script script = parse_script(name, text.str());
  // Tested before anything is built, so a malformed script creates no data directory and no
  // runtime.
  if (!script.errors.empty()) {
    report_parse_errors(script, err);
    return kUnusable;
  }

  RuntimeOptions runtime_options;
  runtime_options.scenes_dir = options.scenes_dir;
  runtime_options.seed = options.seed;
  runtime_options.records_url = options.records_url;
  runtime_options.echo_log = options.verbose;
  runtime_options.register_types = options.register_types;
  runtime_options.make_sprites = options.make_sprites;
  if (options.data_dir) {
    std::error_code ec;
    std::filesystem::create_directories(*options.data_dir, ec);
    if (ec) {
      err << name << ": cannot create the data directory " << options.data_dir->string() << ": "
          << ec.message() << "\n";
      return kUnusable;
    }
    runtime_options.data_dir = options.data_dir;
  }
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(runtime_options), error);
  if (!runtime) {
    err << name << ": " << error << "\n";
    return kUnusable;
  }
  runtime->report_hashes(options.hash_every, &out);
  // The verbose option serves twice: it echoes the runtime's log and, here, each command before it
  // runs.
  return Interpreter(*runtime, out, err, options.verbose).run(script);
}

}  // namespace orbit::scenario
