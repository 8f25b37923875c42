// Runs scenario scripts on a headless runtime: the commands one after the
// other, stopping at the first that fails, since later commands build on
// what earlier ones did.
//
// Exit status: 0 when every command ran and every check held; 1 when a
// check failed or a command could not be carried out (a missing object, a
// scene that does not load, no active Button to click...); 2 when the
// script cannot be run at all (an unreadable file, a malformed line, no
// scene list). Every message is one line "FILE:LINE: what", and a failed
// check reads "FILE:LINE: expected PATH OP VALUE, got ACTUAL".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "headless/headless_runtime.h"
#include "headless/scenario/script.h"

namespace orbit::scenario {

enum Status : int { kPassed = 0, kFailed = 1, kUnusable = 2 };

class Interpreter {
 public:
  // `out` gets what `print` writes; `err` every failure. With `trace`, each
  // command is echoed to `err` before it runs.
  Interpreter(HeadlessRuntime& runtime, std::ostream& out, std::ostream& err, bool trace = false);

  Status run(const Script& script);

 private:
  // "" when the command did its work, else why not.
  std::string execute(const CommandBody& body);
  std::string check(const Check& c);
  std::string run_until(const UntilCommand& c);
  void frame();
  Scene* scene();

  HeadlessRuntime& runtime_;
  std::ostream& out_;
  std::ostream& err_;
  bool trace_;
  bool tap_next_frame_ = false;
  // Log lines before this index were written before the last `load`.
  size_t log_mark_ = 0;
};

struct RunOptions {
  std::filesystem::path scenes_dir;
  uint64_t seed = 1;
  std::optional<std::filesystem::path> data_dir;
  std::string records_url;  // empty: none
  bool verbose = false;
  std::function<void(TypeRegistry&)> register_types;
  SpriteSourceFactory make_sprites;
};

// Reads, checks and runs one script file in a fresh runtime.
Status run_file(const std::filesystem::path& file, const RunOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace orbit::scenario
