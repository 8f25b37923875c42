// orbithop-records as a process: flags, start-up failures, signals and a
// restart, run from the built binary exactly as an operator would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "http_client.h"

extern char** environ;

namespace records::test {
namespace {

namespace fs = std::filesystem;

const std::string kBase = "/KORVU/Tiko_Brum_1.0/";

// A running orbithop-records with its stderr captured.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all = {ORBIT_RECORDS_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    err_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(err_);
  }

  // Reads stderr until `text` shows up or the child closes it (or 20 s pass).
  bool wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (stderr_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{err_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(err_, buf, sizeof buf);
      if (n <= 0) return false;
      stderr_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  std::uint16_t port() {
    if (!wait_for("listening on 127.0.0.1:")) return 0;
    std::size_t at = stderr_.find("listening on 127.0.0.1:") + 23;
    return static_cast<std::uint16_t>(std::stoi(stderr_.substr(at)));
  }

  // Exit status, after reading all of stderr.
  int wait_exit() {
    wait_for("\x01never");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void signal(int sig) { ::kill(pid_, sig); }
  const std::string& stderr_text() const { return stderr_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string stderr_;
};

class RecordsProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orbit-records-proc-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> args() const {
    return {"--listen",  "127.0.0.1:0",
            "--db",      "sqlite:" + (dir_ / "records.db").string(),
            "--threads", "2"};
  }

  fs::path dir_;
};

TEST_F(RecordsProcessTest, StopsCleanlyOnSignalsAndKeepsRecordsAcrossRestart) {
  std::string token;
  {
    Child server(args());
    std::uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.stderr_text();
    HttpClient client(port);
    HttpReply reg = client.post(kBase + "registration.php",
                                form({{"username", "anna"}, {"active_index", "0"}}));
    ASSERT_EQ(reg.status, 200u);
    token = reg.body;
    ASSERT_EQ(client
                  .post(kBase + "insert_level_record.php", form({{"username", "anna"},
                                                                 {"record", "7.1"},
                                                                 {"level_index", "3"},
                                                                 {"token", token}}))
                  .status,
              200u);
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait_exit(), 0) << server.stderr_text();
    const std::string& log = server.stderr_text();
    EXPECT_NE(log.find("POST /KORVU/Tiko_Brum_1.0/insert_level_record.php 200"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(token), std::string::npos) << "the token must never be logged";
    EXPECT_EQ(log.find("record=7.1"), std::string::npos) << "form bodies must never be logged";
  }
  Child again(args());
  std::uint16_t port = again.port();
  ASSERT_NE(port, 0) << again.stderr_text();
  HttpClient client(port);
  EXPECT_EQ(client.get(kBase + "get_level_raiting.php?level_index=3").body, "anna/7.1/");
  EXPECT_EQ(client
                .post(kBase + "insert_edless_record.php",
                      form({{"username", "anna"}, {"edless_record", "4"}, {"token", token}}))
                .status,
            200u);
  again.signal(SIGINT);
  EXPECT_EQ(again.wait_exit(), 0) << again.stderr_text();
}

TEST_F(RecordsProcessTest, BadFlagsExitWith2AndOneLine) {
  const std::string db = "sqlite:" + (dir_ / "records.db").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--nope"},
      {"--listen", "127.0.0.1:8723"},
      {"--db", db, "--threads", "0"},
      {"--db", db, "--board-size", "ten"},
      {"--db", db, "--rate-limit", "-1"},
      {"--db", db, "--listen", "127.0.0.1"},
      {"--db", db, "--listen", "127.0.0.1:70000"},
      {"--db", db, "--threads"},
  };
  for (const auto& argv : cases) {
    Child child(argv);
    EXPECT_EQ(child.wait_exit(), 2) << argv[0];
    const std::string& err = child.stderr_text();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "records.db")) << "a refused command line creates nothing";
}

TEST_F(RecordsProcessTest, UnusableStoreIsReportedAndLeftUntouched) {
  fs::create_directories(dir_ / "a-directory");
  const std::string garbage = "this is not an SQLite database, and must stay as it is\n";
  std::ofstream(dir_ / "notes.txt") << garbage;
  const struct {
    std::string db, message;
  } cases[] = {
      {"sqlite:" + (dir_ / "a-directory").string(), "sqlite:"},
      {"sqlite:" + (dir_ / "missing-dir" / "records.db").string(), "unable to open"},
      {"sqlite:" + (dir_ / "notes.txt").string(), "not a database"},
      {"mysql://localhost/records", "--db must be sqlite:PATH or postgresql://..."},
  };
  for (const auto& c : cases) {
    Child child({"--listen", "127.0.0.1:0", "--db", c.db});
    EXPECT_EQ(child.wait_exit(), 1) << c.db;
    const std::string& err = child.stderr_text();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  std::ifstream in(dir_ / "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

}  // namespace
}  // namespace records::test
