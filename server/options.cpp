// Flag and config-file parsing for orbithop-records on the programs' shared
// command line; see options.h.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "cli/command_line.h"

namespace records {
namespace {

// Turns the program's arguments into a CommandLine, either with checked server options or with the
// exit status to stop with. parse_command_line registers the flags, lets the shared parser fill in
// their raw text, and only then converts and checks the values one after another. The first bad
// value ends the work through one refuse helper, so at most one error is reported. parse_listen
// and valid_origin check the two values whose form is particular to this server. The options are
// complete only when no exit status is set.
Status parse_listen(const std::string& text, ServerOptions& out) {
  std::string example = "--listen needs HOST:PORT, e.g. 127.0.0.1:8723, not \"" + text + "\"";
  // Splits at the last colon because an IPv6 host has colons of its own: "[::1]:8723" gives
  // "[::1]" and "8723". A text without a colon, or with nothing before it, is refused.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return fail(example);
  std::string host = text.substr(0, colon);
  // The brackets only separate the address from the port, so "[::1]" is stored as "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  std::string digits = text.substr(colon + 1);
  int port = -1;
  // from_chars stops at the first character that is no digit, so "87x" is caught by comparing end
  // with the end of the text. It also accepts a minus sign, hence the test for a negative port,
  // and reports numbers too big for an int through ec.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || port < 0 ||
      port > 65535)
    return fail("--listen port needs a whole number from 0 to 65535, not \"" + digits + "\"");
  // Written only after every check has passed, so a refused text leaves the host and port as they
  // were.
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

}  // namespace

// Callers have to look at exit_status before using server, since an early return hands back
// options that are only partly filled in.
CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  ServerOptions& o = line.server;
  orbit::cli::CommandLine cli("orbithop-records", "--db URL [options]",
                              "the game's online records server");
  // Kept as optional text so that a flag not given can be told from one given, and the defaults in
  // ServerOptions survive. They are declared before the parse because it fills them in and the
  // checks below read them.
  std::optional<std::string> listen, db, board_size, rate_limit, name_rate_limit, threads,
      max_connections, max_per_address, ipv6_prefix, sync_interval, log_level, access_log,
      allow_origin, scenes, verify_threads, verify_queue, clock_skew;
  std::vector<std::string> proxies;
  cli.value("--listen", "HOST:PORT", "serve here (default 127.0.0.1:8723; [::1]:PORT for IPv6)",
            listen);
  cli.value("--db", "URL", "sqlite:PATH (created if absent) or a postgresql:// address", db);
  cli.value("--board-size", "N", "entries per rating board, 1 to 1000 (default 10)", board_size);
  cli.value("--rate-limit", "N",
            "registrations and submissions per minute per client\naddress (default 120; 0: off)",
            rate_limit);
  cli.value("--name-rate-limit", "N",
            "submissions per minute per user name (default: as\n--rate-limit; 0: off)",
            name_rate_limit);
  cli.value("--threads", "N", "worker threads, 1 to 1024 (default: one per core)", threads);
  cli.value("--max-connections", "N",
            "open connections at most; more are refused at once\n(default: the open-file limit "
            "less a reserve)",
            max_connections);
  cli.value("--max-connections-per-address", "N",
            "open connections per client address (an IPv6 client\nis its network, see "
            "--ipv6-prefix); 0: no cap\n(default 64; trusted proxies have none)",
            max_per_address);
  cli.value("--ipv6-prefix", "BITS",
            "rate limits and the per-address cap count an IPv6\nclient as its network of "
            "this many leading bits,\n1 to 128 (default 64)",
            ipv6_prefix);
  cli.values("--trusted-proxy", "CIDR",
             "a reverse proxy whose X-Forwarded-For names the client\n(repeatable; default none)",
             proxies);
  cli.value("--sync-interval", "MS",
            "PostgreSQL: boards follow other servers' writes within\nabout this many "
            "milliseconds, 1 to 10000 (default 50)",
            sync_interval);
  cli.value("--log-level", "LEVEL", "error, warn or info (default info)", log_level);
  cli.value("--access-log", "FILE",
            "one line per request to FILE (reopened on SIGHUP), - for\nstderr (default), or off",
            access_log);
  cli.value("--allow-origin", "ORIGIN",
            "let pages of this origin (http[s]://HOST[:PORT]) read the\nreplies, e.g. the game's "
            "web build served elsewhere\n(default: none)",
            allow_origin);
  cli.value("--scenes", "DIR",
            "the game's scenes, on which submitted runs are replayed\n(default: $ORBIT_SCENES_DIR, "
            "else the scenes the server\nwas built with)",
            scenes);
  cli.value("--verify-threads", "N",
            "threads that replay submitted runs, 1 to 1024 (default:\nhalf the cores)",
            verify_threads);
  cli.value("--verify-queue", "N",
            "runs waiting for a replay at most; more are answered 503\nat once, 1 to 100000 "
            "(default 256)",
            verify_queue);
  cli.value("--clock-skew", "SECONDS",
            "move the clock the daily boards close by (their day's\nend and the hour's grace) by "
            "this many seconds, + or -\n(default 0)",
            clock_skew);
  // The two switches need no conversion, so they are bound straight to the server options.
  cli.flag("--accept-unproven",
           "keep records sent without a run (older games), marked\nunproven; refused otherwise",
           o.accept_unproven);
  cli.flag("--show-unproven", "show unproven bests on the boards too (default: proven\nonly)",
           o.show_unproven);
  cli.config("--config", "FILE",
             "read the flags from FILE (TOML or INI, the flags' names\nas keys, a repeatable "
             "flag's values as a list); the\ncommand line wins");
  cli.note("--help", "this text");
  if (auto status = cli.parse(args)) {
    line.exit_status = status;
    return line;
  }

  // Sets the exit status on the shared line and returns a copy of it. Checks can return its result
  // directly, while count ignores the result and relies on the status it leaves behind.
  auto refuse = [&](const std::string& message) {
    line.exit_status = cli.fail(message);
    return line;
  };
  // A whole number within bounds, or the one line that says which are allowed.
  auto count = [&](const std::optional<std::string>& text, const char* flag, std::uint64_t min,
                   std::uint64_t max, auto& out) {
    // A flag that was not given counts as success and leaves the default in out.
    if (!text) return true;
    const auto n = orbit::cli::read_count(*text, min, max);
    if (!n) {
      refuse(std::string(flag) + " needs a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", not \"" + *text + "\"");
      return false;
    }
    // The cast narrows to the field's own type without a check, so the max passed for a flag has
    // to fit that type.
    out = static_cast<std::remove_reference_t<decltype(out)>>(*n);
    return true;
  };
  // count assigns plain integers, so the interval passes through an int. Starting from the present
  // value keeps the default when the flag is absent.
  int sync_interval_ms = static_cast<int>(o.sync_interval.count());
  // The || chain stops at the first failure: with both --board-size 0 and --threads 0, only the
  // board size is reported. refuse has set the exit status by then, so returning line is enough.
  if (!count(board_size, "--board-size", 1, 1000, o.board_size) ||
      !count(rate_limit, "--rate-limit", 0, 1'000'000, o.rate_limit) ||
      !count(name_rate_limit, "--name-rate-limit", 0, 1'000'000, o.name_rate_limit) ||
      !count(threads, "--threads", 1, 1024, o.threads) ||
      !count(max_connections, "--max-connections", 1, 10'000'000, o.max_connections) ||
      !count(max_per_address, "--max-connections-per-address", 0, 10'000'000, o.max_per_address) ||
      !count(ipv6_prefix, "--ipv6-prefix", 1, 128, o.ipv6_limit_prefix) ||
      !count(sync_interval, "--sync-interval", 1, 10'000, sync_interval_ms) ||
      !count(verify_threads, "--verify-threads", 1, 1024, o.verify_threads) ||
      !count(verify_queue, "--verify-queue", 1, 100'000, o.verify_queue))
    return line;
  o.sync_interval = std::chrono::milliseconds(sync_interval_ms);
  if (clock_skew) {
    // The sign is taken off first and only the digits are read, within 0 to 1000000000: "-30"
    // becomes 30 with back set, and ends as -30.
    const bool back = clock_skew->starts_with('-');
    const auto n = orbit::cli::read_count(clock_skew->substr(back ? 1 : 0), 0, 1'000'000'000);
    if (!n)
      return refuse(
          "--clock-skew needs a whole number of seconds from -1000000000 to "
          "1000000000, not \"" +
          *clock_skew + "\"");
    // Converted to a signed type before the minus, because negating an unsigned number would wrap.
    o.clock_skew_seconds = back ? -static_cast<std::int64_t>(*n) : static_cast<std::int64_t>(*n);
  }

  // An empty value is refused like a missing one.
  if (!db || db->empty())
    return refuse("--db is required, e.g. --db sqlite:records.db (see --help)");
  o.db = *db;
  if (listen)
    if (auto st = parse_listen(*listen, o); !st) return refuse(st.error());
  // The default goes through the same parser as a given level, so there is one path for both.
  auto level = parse_log_level(log_level.value_or("info"));
  if (!level) return refuse(level.error());
  line.log_level = *level;
  // Kept in the order given; the first one that does not parse ends the whole command line.
  for (const std::string& text : proxies) {
    auto cidr = parse_cidr(text);
    if (!cidr) return refuse(cidr.error());
    o.trusted_proxies.push_back(*cidr);
  }
  if (allow_origin) o.allow_origin = *allow_origin;
  // An empty origin skips the check and means the same as leaving the flag out.
  if (!o.allow_origin.empty() && !valid_origin(o.allow_origin))
    return refuse("--allow-origin needs http://HOST[:PORT] or https://HOST[:PORT], not \"" +
                  o.allow_origin + "\"");
  if (scenes) o.scenes_dir = *scenes;
  if (access_log) o.access_log = *access_log;
  // Tests the resulting option and not the flag, so an empty file name is refused wherever it came
  // from.
  if (o.access_log.empty()) return refuse("--access-log needs FILE, - or off");
  return line;
}

}  // namespace records
