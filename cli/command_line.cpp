// The shared command line; see command_line.h.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string_view>

namespace orbit::cli {

namespace {

// Where descriptions start in --help, after two blanks and the label.
constexpr size_t kHelpColumn = 26;

// "--scene: 1 required TEXT missing" names the flag before the colon.
std::string flag_of(const std::string& what) {
  // Without a colon, find gives npos and substr returns the whole text, so the error still says
  // something.
  return what.substr(0, what.find(':'));
}

// Whatever a message holds (a value from the command line or a file, CLI11's
// own words), the error stays one line.
std::string one_line(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// "INI was not able to parse board_sizes" names the key last.
constexpr std::string_view kConfigExtra = "INI was not able to parse ";

}  // namespace

// The CLI11 app is built from the members, not the parameters, which have been moved from by then.
// This relies on program_ and summary_ being declared before app_ in the class.
CommandLine::CommandLine(std::string program, std::string synopsis, std::string summary)
    : program_(std::move(program)),
      synopsis_(std::move(synopsis)),
      summary_(std::move(summary)),
      app_(std::make_unique<CLI::App>(summary_, program_)) {
  // Unknown options are collected and reported in our own words.
  app_->allow_extras(true);
  app_->set_help_flag("-h,--help", "this text");
}

// Defined here, where CLI::App is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
CommandLine::~CommandLine() = default;

void CommandLine::value(const std::string& name, const std::string& placeholder,
                        const std::string& help, std::optional<std::string>& out) {
  // The callback keeps a reference to `out`, so the caller's variable must still exist when
  // parse() runs. A flag that is not given leaves it untouched.
  app_->add_option_function<std::string>(
          name, [&out](const std::string& v) { out = v; }, help)
      ->type_name(placeholder)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  entries_.push_back({name + (placeholder.empty() ? "" : " " + placeholder), help});
}

void CommandLine::values(const std::string& name, const std::string& placeholder,
                         const std::string& help, std::vector<std::string>& out) {
  // One value per flag, so "--trusted-proxy A B" leaves B to be an operand.
  app_->add_option(name, out, help)
      ->type_name(placeholder)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  entries_.push_back({name + " " + placeholder, help});
}

void CommandLine::config(const std::string& name, const std::string& placeholder,
                         const std::string& help) {
  // The empty default means no file is read unless the flag is given. The option is kept because
  // config_file() and the file errors in parse() need it.
  config_ = app_->set_config(name, "", help)->type_name(placeholder);
  // Makes an unknown key throw a ConfigError, which parse() rewords; allow_extras covers the
  // command line only.
  app_->allow_config_extras(CLI::config_extras_mode::error);
  entries_.push_back({name + " " + placeholder, help});
}

void CommandLine::flag(const std::string& name, const std::string& help, bool& out) {
  app_->add_flag(name, out, help)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  entries_.push_back({name, help});
}

void CommandLine::operands(const std::string& placeholder, std::vector<std::string>& out) {
  // A name without dashes makes this positional in CLI11. Unless it is registered, such arguments
  // end up in remaining() and parse() refuses them.
  app_->add_option("operands", out)->type_name(placeholder);
  takes_operands_ = true;
}

void CommandLine::note(const std::string& label, const std::string& help) {
  entries_.push_back({label, help});
}

void CommandLine::footer(const std::string& text) {
  footer_ = text;
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args) {
  // CLI11 takes a vector of arguments last to first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // The exceptions caught below all derive from ParseError, so its handler must stay last or it
    // would swallow the more specific ones.
    app_->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::fputs(help().c_str(), stdout);
    return 0;
  } catch (const CLI::ArgumentMismatch& e) {
    return fail(flag_of(e.what()) + " needs a value");
  } catch (const CLI::FileError&) {
    return fail(config_->get_name() + " cannot read '" + config_file() + "'");
  } catch (const CLI::ConfigError& e) {
    const std::string what = e.what();
    // rfind from position 0 tests for a prefix; what follows the prefix is the key.
    if (what.rfind(kConfigExtra, 0) == 0)
      return fail("unknown key '" + what.substr(kConfigExtra.size()) + "' in '" + config_file() +
                  "' (see --help)");
    return fail("'" + config_file() + "': " + what);
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  }
  // Only the first leftover is reported, since both branches return. A lone "-" counts as an
  // argument, while "-5" is called an unknown option.
  for (const std::string& extra : app_->remaining()) {
    if (extra.size() > 1 && extra[0] == '-')
      return fail("unknown option '" + extra + "' (see --help)");
    return fail("unexpected argument '" + extra + "'");
  }
  return std::nullopt;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  // The min keeps the range valid when argc is 0: it is then empty instead of starting past its
  // end.
  return parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::string CommandLine::config_file() const {
  if (!config_ || config_->results().empty()) return "";
  return config_->results().back();
}

int CommandLine::fail(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), one_line(message).c_str());
  return 2;
}

std::string CommandLine::help() const {
  std::ostringstream out;
  out << "usage: " << program_ << (synopsis_.empty() ? "" : " " + synopsis_) << "\n";
  if (!summary_.empty()) out << "  " << summary_ << "\n";
  const std::string indent(kHelpColumn, ' ');
  for (const Entry& e : entries_) {
    std::string line = "  " + e.label;
    std::istringstream lines(e.help);
    std::string text;
    bool first = true;
    while (std::getline(lines, text)) {
      // Two blanks must remain between label and text, so labels of up to 22 characters share the
      // line. "--scene TEXT" makes 14 with its indent and is padded to 26; a label of 23 gets a
      // line of its own.
      if (first && line.size() + 2 <= kHelpColumn) {
        line.resize(kHelpColumn, ' ');
        out << line << text << "\n";
      } else {
        if (first) out << line << "\n";
        out << indent << text << "\n";
      }
      first = false;
    }
    // An empty help text yields no lines, so the label is still unprinted here.
    if (first) out << line << "\n";
  }
  out << footer_;
  if (!footer_.empty() && footer_.back() != '\n') out << "\n";
  return out.str();
}

std::optional<uint64_t> read_count(const std::string& text, uint64_t min, uint64_t max) {
  // The largest uint64_t has 20 digits. Leading zeros count towards this limit.
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently. After
    // 1844674407370955161 a final 5 just fits, and a 6 is refused.
    if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::optional<Size> read_size(const std::string& text, Size min, Size max) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  // Bounds must not be negative, or the cast turns them into huge numbers. Splitting at the first
  // 'x' leaves "1920x2" as the height of "1080x1920x2", which read_count refuses, as it does the
  // empty width of "x960".
  const auto w = read_count(text.substr(0, x), static_cast<uint64_t>(min.width),
                            static_cast<uint64_t>(max.width));
  const auto h = read_count(text.substr(x + 1), static_cast<uint64_t>(min.height),
                            static_cast<uint64_t>(max.height));
  if (!w || !h) return std::nullopt;
  return Size{static_cast<int>(*w), static_cast<int>(*h)};
}

}  // namespace orbit::cli
