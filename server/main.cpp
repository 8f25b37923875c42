// orbithop-records: the game's online records server. Parses flags, starts
// the server, reopens the access log on SIGHUP, and waits for SIGTERM or
// SIGINT to stop it in order (every accepted write is on disk before the
// process exits with status 0).
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "fd_limit.h"
#include "log.h"
#include "options.h"
#include "records_server.h"

int main(int argc, char** argv) {
  using namespace records;
  auto line = parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (line.exit_status) return *line.exit_status;
  set_log_level(line.log_level);
  std::size_t open_files = raise_open_file_limit();

  // Signals are caught before any thread starts, so none of them can take a
  // signal's default action and kill the process mid-write.
  boost::asio::io_context signals_ctx;
  boost::asio::signal_set signals(signals_ctx, SIGINT, SIGTERM, SIGHUP);
  std::signal(SIGPIPE, SIG_IGN);

  auto server = RecordsServer::start(line.server);
  if (!server) {
    log_line("orbithop-records: " + server.error());
    return 1;
  }
  const ServerOptions& o = line.server;
  std::string host = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
  log_info("orbithop-records: listening on " + host + ":" + std::to_string((*server)->port()) +
           " with " + std::to_string((*server)->threads()) + " threads, store " +
           (o.db.starts_with("sqlite:") ? o.db : std::string("postgresql")) + ", up to " +
           std::to_string((*server)->max_connections()) + " connections (" +
           std::to_string(open_files) + " open files)");

  int caught = 0;
  std::function<void()> wait = [&] {
    signals.async_wait([&](const boost::system::error_code& ec, int signal) {
      if (ec) return;
      if (signal != SIGHUP) {
        caught = signal;
        return;
      }
      if (auto reopened = (*server)->reopen_logs(); !reopened)
        log_line("orbithop-records: " + reopened.error());
      else
        log_info("orbithop-records: access log reopened");
      wait();
    });
  };
  wait();
  signals_ctx.run();

  (*server)->stop();
  log_info(std::string("orbithop-records: stopped on ") +
           (caught == SIGINT ? "SIGINT" : "SIGTERM"));
  return 0;
}
