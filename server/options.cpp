// Flag and config-file parsing for orbithop-records on CLI11; see options.h.
#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>

namespace records {
namespace {

Status parse_listen(const std::string& text, ServerOptions& out) {
  std::string example = "--listen needs HOST:PORT, e.g. 127.0.0.1:8723, not \"" + text + "\"";
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return fail(example);
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  std::string digits = text.substr(colon + 1);
  int port = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || port < 0 ||
      port > 65535)
    return fail("--listen port needs a whole number from 0 to 65535, not \"" + digits + "\"");
  out.host = host;
  out.port = static_cast<std::uint16_t>(port);
  return Done{};
}

// The value goes into a reply header as it is: scheme, host and port only,
// so no path, no spaces and no line breaks can reach the header.
bool valid_origin(const std::string& text) {
  std::size_t host = 0;
  if (text.rfind("http://", 0) == 0)
    host = 7;
  else if (text.rfind("https://", 0) == 0)
    host = 8;
  else
    return false;
  if (host == text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(host), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
  });
}

std::string one_line(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

Result<CommandLine> parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  ServerOptions& o = line.server;
  std::string listen, log_level = "info";
  int name_rate_limit = -1;
  std::size_t max_connections = 0;
  int sync_interval_ms = static_cast<int>(o.sync_interval.count());
  std::vector<std::string> proxies;

  CLI::App app("", "orbithop-records");
  app.set_config("--config", "", "Read options from FILE: the flags' names as keys (TOML or INI)")
      ->type_name("FILE");
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.add_option("--listen", listen,
                 "HOST:PORT to serve on (default 127.0.0.1:8723; [::1]:PORT for IPv6)")
      ->type_name("HOST:PORT");
  app.add_option("--db", o.db, "sqlite:PATH (created if absent) or a postgresql:// address")
      ->type_name("URL");
  app.add_option("--board-size", o.board_size, "Entries per rating board (default 10)")
      ->check(CLI::Range(1, 1000))
      ->type_name("N");
  app.add_option("--rate-limit", o.rate_limit,
                 "Registrations and submissions per minute per client address (default 120; 0: "
                 "off)")
      ->check(CLI::Range(0, 1'000'000))
      ->type_name("N");
  app.add_option("--name-rate-limit", name_rate_limit,
                 "Submissions per minute per user name (default: as --rate-limit; 0: off)")
      ->check(CLI::Range(0, 1'000'000))
      ->type_name("N");
  app.add_option("--threads", o.threads, "Worker threads (default: one per core)")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  app.add_option("--max-connections", max_connections,
                 "Open connections at most; more are refused at once (default: the open-file "
                 "limit less a reserve)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{10'000'000}))
      ->type_name("N");
  app.add_option("--trusted-proxy", proxies,
                 "CIDR of a reverse proxy whose X-Forwarded-For names the client (repeatable; "
                 "default none)")
      ->type_name("CIDR")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--sync-interval", sync_interval_ms,
                 "PostgreSQL: boards follow other servers' writes within about this many "
                 "milliseconds (default 50)")
      ->check(CLI::Range(1, 10'000))
      ->type_name("MS");
  app.add_option("--log-level", log_level, "error, warn or info (default info)")
      ->type_name("LEVEL");
  app.add_option("--access-log", o.access_log,
                 "FILE for one line per request (reopened on SIGHUP), - for stderr (default), "
                 "or off")
      ->type_name("FILE");

  app.add_option("--allow-origin", o.allow_origin,
                 "Let pages of this origin (http[s]://HOST[:PORT]) read the replies, e.g. the "
                 "game's web build served elsewhere (default: none)")
      ->type_name("ORIGIN");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    line.help = true;
    line.help_text = app.help();
    return line;
  } catch (const CLI::ParseError& e) {
    return fail(one_line(e.what()) + " (see --help)");
  }

  if (o.db.empty()) return fail("--db is required, e.g. --db sqlite:records.db (see --help)");
  if (!listen.empty())
    if (auto st = parse_listen(listen, o); !st) return Error{st.error()};
  auto level = parse_log_level(log_level);
  if (!level) return Error{level.error()};
  line.log_level = *level;
  o.name_rate_limit = name_rate_limit;
  o.max_connections = max_connections;
  o.sync_interval = std::chrono::milliseconds(sync_interval_ms);
  for (const std::string& text : proxies) {
    auto cidr = parse_cidr(text);
    if (!cidr) return Error{cidr.error()};
    o.trusted_proxies.push_back(*cidr);
  }
  if (!o.allow_origin.empty() && !valid_origin(o.allow_origin))
    return fail(one_line("--allow-origin needs http://HOST[:PORT] or https://HOST[:PORT], not \"" +
                         o.allow_origin + "\""));
  if (o.access_log.empty()) return fail("--access-log needs FILE, - or off");
  return line;
}

}  // namespace records
