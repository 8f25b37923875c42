// orbithop-records as a process: flags, start-up failures, signals and a
// restart, run from the built binary exactly as an operator would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "postgres_fixture.h"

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
  // Ends the process at once, as a crash or a power cut would.
  void kill9() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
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

// Two servers on one PostgreSQL are one service: a user registered on A
// submits through B, and A's board shows B's new best within the bound.
TEST(RecordsScaleOutTest, TwoServersOnOnePostgresShareUsersAndBoards) {
  Schema schema(shared_postgres());
  ASSERT_TRUE(schema.ok()) << schema.error();
  constexpr int kBoundMs = 50;
  auto args = [&] {
    return std::vector<std::string>{
        "--listen",        "127.0.0.1:0",           "--db", schema.db(), "--threads", "2",
        "--sync-interval", std::to_string(kBoundMs)};
  };
  Child a(args());
  std::uint16_t port_a = a.port();
  ASSERT_NE(port_a, 0) << a.stderr_text();
  Child b(args());
  std::uint16_t port_b = b.port();
  ASSERT_NE(port_b, 0) << b.stderr_text();
  HttpClient on_a(port_a), on_b(port_b);

  HttpReply reg = on_a.post(kBase + "registration.php", form({{"username", "Anna"}}));
  ASSERT_EQ(reg.status, 200u) << reg.body;
  EXPECT_EQ(on_b.post(kBase + "registration.php", form({{"username", "anna"}})).status, 409u)
      << "B knows the name A registered";
  EXPECT_EQ(on_b.post(kBase + "insert_level_record.php", form({{"username", "anna"},
                                                               {"record", "5.0"},
                                                               {"level_index", "2"},
                                                               {"token", "not-" + reg.body}}))
                .status,
            403u);

  struct Step {
    HttpClient* post_on;
    HttpClient* read_on;
    std::string record, board;
  };
  const Step steps[] = {
      {&on_b, &on_a, "7.5", "Anna/7.5/"},  // B accepts A's token; A shows B's best
      {&on_a, &on_b, "6.2", "Anna/6.2/"},  // and the other way round
      {&on_b, &on_a, "6.1", "Anna/6.1/"},
  };
  for (const Step& step : steps) {
    HttpReply posted =
        step.post_on->post(kBase + "insert_level_record.php", form({{"username", "anna"},
                                                                    {"record", step.record},
                                                                    {"level_index", "2"},
                                                                    {"token", reg.body}}));
    ASSERT_EQ(posted.status, 200u) << posted.body;
    EXPECT_EQ(posted.body, "new best");
    auto posted_at = std::chrono::steady_clock::now();
    std::string shown;
    // The bound plus generous room for a loaded, sanitised test machine.
    while (std::chrono::steady_clock::now() < posted_at + std::chrono::seconds(5)) {
      shown = step.read_on->get(kBase + "get_level_raiting.php?level_index=2").body;
      if (shown == step.board) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - posted_at);
    EXPECT_EQ(shown, step.board);
    EXPECT_LT(took.count(), kBoundMs + 1000) << "seen after " << took.count() << " ms";
    RecordProperty("seen_after_ms_" + step.record, static_cast<int>(took.count()));
  }
  // A worse time through A is refused by the store's truth, not A's memory.
  EXPECT_EQ(on_a.post(kBase + "insert_level_record.php", form({{"username", "anna"},
                                                               {"record", "6.15"},
                                                               {"level_index", "2"},
                                                               {"token", reg.body}}))
                .body,
            "best unchanged");
}

// Submissions under load, then kill -9: everything acknowledged is found
// after a restart, on both stores. PostgreSQL is crashed as well (immediate
// shutdown, no checkpoint), so its own commit durability is tested too.
class RecordsKillTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordsKillTest, EveryAcknowledgedWriteSurvivesKill9) {
  fs::path dir = fs::temp_directory_path() / ("orbit-records-kill-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::unique_ptr<Cluster> cluster;
  std::string db = "sqlite:" + (dir / "records.db").string();
  if (GetParam() == "postgresql") {
    cluster = std::make_unique<Cluster>();
    ASSERT_FALSE(cluster->url().empty());
    db = cluster->url();
  }
  const std::vector<std::string> args = {"--listen",  "127.0.0.1:0", "--db",         db,
                                         "--threads", "2",           "--rate-limit", "0"};
  constexpr int kWriters = 8;
  std::vector<std::string> names, tokens;
  std::vector<int> acked_score(kWriters, -1);
  std::vector<std::string> acked_names;
  std::mutex acked_mutex;
  {
    Child server(args);
    std::uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.stderr_text();
    HttpClient client(port);
    for (int i = 0; i < kWriters; ++i) {
      names.push_back("runner" + std::to_string(i));
      HttpReply reg = client.post(kBase + "registration.php", form({{"username", names.back()}}));
      ASSERT_EQ(reg.status, 200u) << reg.body;
      tokens.push_back(reg.body);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) {
      threads.emplace_back([&, i] {
        try {
          HttpClient mine(port);
          for (int score = 0; !stop && score < 1'000'000; ++score) {
            HttpReply r = mine.post(kBase + "insert_edless_record.php",
                                    form({{"username", names[i]},
                                          {"edless_record", std::to_string(score)},
                                          {"token", tokens[i]}}));
            if (r.status == 200 && r.body == "new best") acked_score[i] = score;
            std::string fresh = "new" + std::to_string(i) + "_" + std::to_string(score);
            if (mine.post(kBase + "registration.php", form({{"username", fresh}})).status == 200) {
              std::lock_guard lock(acked_mutex);
              acked_names.push_back(fresh);
            }
          }
        } catch (const std::exception&) {
          // The server died under us: what it acknowledged is what counts.
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server.kill9();
    stop = true;
    for (std::thread& t : threads) t.join();
  }
  if (cluster) {
    ASSERT_TRUE(cluster->crash());
    ASSERT_TRUE(cluster->start());
  }
  Child again(args);
  std::uint16_t port = again.port();
  ASSERT_NE(port, 0) << again.stderr_text();
  HttpClient client(port);
  std::string board = client.get(kBase + "get_edless_raiting.php").body;
  int acked_writes = 0;
  for (int i = 0; i < kWriters; ++i) {
    ASSERT_GE(acked_score[i], 0) << "no submission was acknowledged";
    acked_writes += acked_score[i] + 1;
    std::size_t at = board.find(names[i] + "/");
    ASSERT_NE(at, std::string::npos) << board;
    int kept = std::stoi(board.substr(at + names[i].size() + 1));
    EXPECT_GE(kept, acked_score[i]) << names[i];
  }
  int found = 0;
  for (const std::string& name : acked_names)
    found += client.post(kBase + "registration.php", form({{"username", name}})).status == 409;
  EXPECT_EQ(found, static_cast<int>(acked_names.size()));
  RecordProperty("acknowledged_bests", acked_writes);
  RecordProperty("acknowledged_registrations", static_cast<int>(acked_names.size()));
  RecordProperty("registrations_found", found);
  std::printf("%s: %d bests and %zu registrations acknowledged before kill -9; %d found\n",
              GetParam().c_str(), acked_writes, acked_names.size(), found);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Store, RecordsKillTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace records::test
