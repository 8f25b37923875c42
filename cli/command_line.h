// The command line of our programs, on CLI11, in one shape for all of them.
//
// --help prints
//   usage: PROGRAM SYNOPSIS
//     SUMMARY                       (when there is one)
//     --flag VALUE            what it does
//     ...
//   FOOTER                        (when there is one)
// and a bad command line is one line on stderr, "PROGRAM: what is wrong",
// with exit status 2: "unknown option '--fast' (see --help)", "--scene
// needs a value", "unexpected argument 'x'". Values are read as text and
// checked by the program after parsing (or with the readers below), so
// every message names the flag and the value in the program's own words.
//
// A program may also read its flags from a file (config()): TOML or INI
// with the flags' names, without the dashes, as keys ("board-size = 3"), a
// repeatable flag's values as a list. A flag on the command line wins over
// the file; a key that names no flag is an error like an unknown option.
//
// It knows nothing of the game: the records server uses it as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace orbit::cli {

class CommandLine {
 public:
  // `program` names the program, and the command where it has several
  // ("orbithop-sim run"), in the usage line and in every error.
  CommandLine(std::string program, std::string synopsis, std::string summary = "");
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // "--flag VALUE": `out` gets the value (the last one when given twice).
  // `placeholder` is VALUE as --help shows it; `help` may hold line breaks.
  void value(const std::string& name, const std::string& placeholder, const std::string& help,
             std::optional<std::string>& out);
  // "--flag VALUE" that may be given again: `out` gets every value in order.
  void values(const std::string& name, const std::string& placeholder, const std::string& help,
              std::vector<std::string>& out);
  // "--flag" alone.
  void flag(const std::string& name, const std::string& help, bool& out);
  // "--config FILE": the flags' values from FILE, for those not given on
  // the command line.
  void config(const std::string& name, const std::string& placeholder, const std::string& help);
  // What is not an option, in order. Without this, any is an error.
  void operands(const std::string& placeholder, std::vector<std::string>& out);
  // An entry of the help that is no flag of this parser (a row of a table,
  // a flag read elsewhere).
  void note(const std::string& label, const std::string& help);
  // Lines printed after the entries.
  void footer(const std::string& text);

  // Reads the arguments (without the program's name). nullopt: go on;
  // otherwise the program exits with that status: 0 when the help was
  // printed to stdout, 2 when the one-line error was printed to stderr.
  std::optional<int> parse(const std::vector<std::string>& args);
  std::optional<int> parse(int argc, char** argv);

  // Prints "PROGRAM: message" to stderr, line breaks in the message as
  // blanks; returns 2, the status of a bad
  // command line.
  int fail(const std::string& message) const;
  std::string help() const;
  const std::string& program() const { return program_; }

 private:
  struct Entry {
    std::string label;
    std::string help;
  };
  std::string program_, synopsis_, summary_, footer_;
  std::vector<Entry> entries_;
  // The file config() read, as given; "" when none.
  std::string config_file() const;

  std::unique_ptr<CLI::App> app_;
  CLI::Option* config_ = nullptr;
  bool takes_operands_ = false;
};

// "N", a whole number from `min` to `max`; nullopt for anything else
// (signs, blanks, fractions, too many digits).
std::optional<uint64_t> read_count(const std::string& text, uint64_t min, uint64_t max);

// "WxH" with both sides from the given bounds; nullopt for anything else.
struct Size {
  int width, height;
};
std::optional<Size> read_size(const std::string& text, Size min, Size max);

}  // namespace orbit::cli
