// Flag parsing for orbithop-records; see options.h.
#include "options.h"

#include <charconv>

namespace records {

const char* const kUsage =
    "usage: orbithop-records --listen HOST:PORT --db sqlite:PATH|postgresql://...\n"
    "                        [--board-size N] [--rate-limit N] [--threads N] [--sync-interval MS]\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:8723; [::1]:PORT for IPv6)\n"
    "  --db URL            sqlite:PATH (created if absent) or a postgresql:// address\n"
    "  --board-size N      entries per rating board, 1-1000 (default 10)\n"
    "  --rate-limit N      registrations and submissions per minute per address (default 120;\n"
    "                      0 turns the limit off)\n"
    "  --threads N         worker threads, 1-1024 (default: one per core)\n"
    "  --sync-interval MS  PostgreSQL: boards follow other servers' writes within about this\n"
    "                      bound, 1-10000 (default 50)\n"
    "  --help              this text\n";

namespace {

Result<int> parse_int(const std::string& flag, const std::string& text, int min, int max) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
    return fail(flag + " needs a whole number from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not \"" + text + "\"");
  return value;
}

Status parse_listen(const std::string& text, ServerOptions& out) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0)
    return fail("--listen needs HOST:PORT, e.g. 127.0.0.1:8723, not \"" + text + "\"");
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  auto port = parse_int("--listen port", text.substr(colon + 1), 0, 65535);
  if (!port) return Error{port.error()};
  out.host = host;
  out.port = static_cast<std::uint16_t>(*port);
  return Done{};
}

}  // namespace

Result<CommandLine> parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      line.help = true;
      continue;
    }
    bool takes_value = flag == "--listen" || flag == "--db" || flag == "--board-size" ||
                       flag == "--rate-limit" || flag == "--threads" || flag == "--sync-interval";
    if (!takes_value) return fail("unknown flag \"" + flag + "\" (see --help)");
    if (i + 1 >= args.size()) return fail(flag + " needs a value (see --help)");
    const std::string& value = args[++i];
    if (flag == "--listen") {
      if (auto st = parse_listen(value, line.server); !st) return Error{st.error()};
    } else if (flag == "--db") {
      line.server.db = value;
    } else if (flag == "--sync-interval") {
      auto ms = parse_int(flag, value, 1, 10'000);
      if (!ms) return Error{ms.error()};
      line.server.sync_interval = std::chrono::milliseconds(*ms);
    } else {
      auto n = flag == "--board-size"   ? parse_int(flag, value, 1, 1000)
               : flag == "--rate-limit" ? parse_int(flag, value, 0, 1'000'000)
                                        : parse_int(flag, value, 1, 1024);
      if (!n) return Error{n.error()};
      (flag == "--board-size"   ? line.server.board_size
       : flag == "--rate-limit" ? line.server.rate_limit
                                : line.server.threads) = *n;
    }
  }
  if (!line.help && line.server.db.empty())
    return fail("--db is required, e.g. --db sqlite:records.db (see --help)");
  return line;
}

}  // namespace records
