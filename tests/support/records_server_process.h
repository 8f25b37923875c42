// The real orbithop-records, run as a child process on a loopback port the
// kernel picks (it listens on port 0 and says which port it got), over an
// SQLite file in a temporary directory, as the game meets it in production.
// It can be stopped and started again on the same file (a restart keeps
// every record) and reports the port it listens on.
//
// The binary is the one built beside this test binary (build/<preset>/).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orbit::testing {

class RecordsServerProcess {
 public:
  // `extra` flags go after the listen address and the store. The game's
  // tests seed boards with records that carry no run and play scenes of
  // their own, whose runs no server can prove: by default the server keeps
  // and shows records without a run (--accept-unproven --show-unproven).
  enum class Proof { legacy, required };
  explicit RecordsServerProcess(std::vector<std::string> extra = {}, Proof proof = Proof::legacy)
      : extra_(std::move(extra)) {
    if (proof == Proof::legacy) {
      extra_.push_back("--accept-unproven");
      extra_.push_back("--show-unproven");
    }
    dir_ =
        std::filesystem::temp_directory_path() /
        ("orbit-records-client-" + std::to_string(::getpid()) + "-" + std::to_string(serial()++));
    std::filesystem::create_directories(dir_);
    start();
  }
  ~RecordsServerProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static std::filesystem::path binary() {
    return std::filesystem::read_symlink("/proc/self/exe")
               .parent_path()
               .parent_path()
               .parent_path() /
           "orbithop-records";
  }

  // Empty while the server is not running.
  std::string base() const {
    return pid_ > 0 && port_ ? "http://127.0.0.1:" + std::to_string(port_) : std::string();
  }
  // What the server has logged so far.
  std::string output() const {
    if (!std::filesystem::exists(binary()))
      return "no records server at " + binary().string() + ": build the orbithop-records target";
    std::ifstream in(dir_ / "server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void start() {
    if (pid_ > 0) return;
    // The server's request log goes to a file, so that it can never fill a
    // pipe nobody reads and stall the server.
    const std::string log_file = (dir_ / "server.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {binary().string(),
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--db",
                                     "sqlite:" + (dir_ / "r.db").string(),
                                     "--threads",
                                     "2",
                                     "--verify-threads",
                                     "1"};
    args.insert(args.end(), extra_.begin(), extra_.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    port_ = 0;
    const std::string marker = "listening on 127.0.0.1:";
    if (pid_ > 0 && wait_for_output(marker)) {
      const std::string text = output();
      port_ = static_cast<uint16_t>(std::stoi(text.substr(text.find(marker) + marker.size())));
    }
  }

  // SIGTERM and wait: every accepted write is on disk afterwards.
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  static int& serial() {
    static int n = 0;
    return n;
  }
  bool wait_for_output(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;  // it gave up (its log says why)
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  std::vector<std::string> extra_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace orbit::testing
