// orbithop-records: the game's online records server. Parses flags, starts
// the server, and waits for SIGTERM or SIGINT to stop it in order (every
// accepted write is on disk before the process exits with status 0).
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "log.h"
#include "options.h"
#include "records_server.h"

int main(int argc, char** argv) {
  using namespace records;
  auto line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!line) {
    log_line("orbithop-records: " + line.error());
    return 2;
  }
  if (line->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // Signals are caught before any thread starts, so none of them can take a
  // signal's default action and kill the process mid-write.
  boost::asio::io_context signals_ctx;
  boost::asio::signal_set signals(signals_ctx, SIGINT, SIGTERM);
  std::signal(SIGPIPE, SIG_IGN);

  auto server = RecordsServer::start(line->server);
  if (!server) {
    log_line("orbithop-records: " + server.error());
    return 1;
  }
  const ServerOptions& o = line->server;
  std::string host = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
  log_line("orbithop-records: listening on " + host + ":" + std::to_string((*server)->port()) +
           " with " + std::to_string((*server)->threads()) + " threads, store " +
           (o.db.starts_with("sqlite:") ? o.db : std::string("postgresql")));

  int caught = 0;
  signals.async_wait([&](const boost::system::error_code& ec, int signal) {
    if (!ec) caught = signal;
  });
  signals_ctx.run();

  (*server)->stop();
  log_line(std::string("orbithop-records: stopped on ") +
           (caught == SIGINT ? "SIGINT" : "SIGTERM"));
  return 0;
}
