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
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "postgres_fixture.h"

// posix_spawn takes the environment as an argument, and POSIX leaves it to the program to declare
// this variable. Passing it on lets the server inherit the test's environment.
extern char** environ;

namespace records::test {
namespace {

namespace fs = std::filesystem;

const std::string kBase = "/KORVU/Tiko_Brum_1.0/";

// A running orbithop-records with its stderr captured; `limits` is a shell
// command run before it starts (e.g. "ulimit -n 64").
class Child {
 public:
  // These tests post records without a run: the server keeps and shows
  // them (--accept-unproven --show-unproven) unless `proof_required`.
  explicit Child(const std::vector<std::string>& args, const std::string& limits = "",
                 bool proof_required = false) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all = {ORBIT_RECORDS_BINARY};
    if (!limits.empty())
      all = {"/bin/bash", "-c", limits + " && exec \"$0\" \"$@\"", ORBIT_RECORDS_BINARY};
    if (!proof_required)
      all.insert(all.end(), {"--accept-unproven", "--show-unproven", "--verify-threads", "1"});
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
  bool wait_for(const std::string& text) { return wait_for_ms(text, 20'000); }
  // Searches everything read so far, not only new output, so waiting twice for the same text
  // returns at once the second time. False means that the time ran out, the stream ended or
  // reading failed.
  bool wait_for_ms(const std::string& text, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (stderr_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{err_, POLLIN, 0};
      // Waits in steps of at most 100 ms so that the deadline is looked at regularly. A timeout or
      // an interrupted poll just goes round again.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(err_, buf, sizeof buf);
      if (n <= 0) return false;
      stderr_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  // The tests let the system choose the port, so the server's own start-up line is where to learn
  // it. Returns 0 when that line does not come, which callers check before connecting.
  std::uint16_t port() {
    if (!wait_for("listening on 127.0.0.1:")) return 0;
    // 23 is the length of the text searched for, so `at` points to the first digit, and stoi stops
    // at the first character that is not one.
    std::size_t at = stderr_.find("listening on 127.0.0.1:") + 23;
    return static_cast<std::uint16_t>(std::stoi(stderr_.substr(at)));
  }

  // Exit status, after reading all of stderr.
  int wait_exit() {
    // A text that is not expected in the output, so this reads on until the stream ends or 20 s
    // pass. Emptying the pipe first keeps the child from blocking on a full one while it is being
    // waited for.
    wait_for("\x01never");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The process has been collected and its id may be reused, so the destructor must not signal
    // it.
    pid_ = -1;
    // A death by signal is reported as shells do it, 143 for SIGTERM and 137 for SIGKILL, so that
    // 0 can only be a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Only for a child still running: after wait_exit() or kill9() the id is -1, which kill() takes
  // to mean many processes.
  void signal(int sig) { ::kill(pid_, sig); }
  // Ends the process at once, as a crash or a power cut would.
  void kill9() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Reads what stderr has so far, waiting up to `ms` for more.
  void drain(int ms) { wait_for_ms("\x01never", ms); }
  const std::string& stderr_text() const { return stderr_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  // Only ever appended to, so a test can look for earlier lines after any wait.
  std::string stderr_;
};

class RecordsProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           ("orbit-records-proc-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // Runs after the test body, whose Child objects are gone by then, so no server still uses the
  // folder.
  void TearDown() override { fs::remove_all(dir_); }

  // Port 0 asks the system for a free port. The database path is the same on each call, so a
  // second Child in one test opens the store that the first one left.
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
    // The inner block ends this server before the next one opens the same database.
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
    // wait_exit() also reads the rest of stderr, so the searches below cover the whole log,
    // including what was written while stopping.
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
  // Uses the token from before the restart, so tokens have to survive in the store as well as
  // records.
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
  // The program name and the final newline are added in the check. In the case with a line break
  // in the origin, the two control characters come back as two spaces, so the message stays on one
  // line.
  const struct {
    std::vector<std::string> argv;
    std::string err;  // the whole of stderr
  } cases[] = {
      // The three forms every program of the game shares.
      {{"--nope"}, "unknown option '--nope' (see --help)"},
      {{"--db", db, "--threads"}, "--threads needs a value"},
      {{"--db", db, "stray"}, "unexpected argument 'stray'"},
      {{"--db", db, "--trusted-proxy", "10.0.0.0/8", "fd00::/8"}, "unexpected argument 'fd00::/8'"},
      // The server's own checks of the values.
      {{"--listen", "127.0.0.1:8723"},
       "--db is required, e.g. --db sqlite:records.db (see --help)"},
      {{"--db", db, "--threads", "0"}, "--threads needs a whole number from 1 to 1024, not \"0\""},
      {{"--db", db, "--board-size", "ten"},
       "--board-size needs a whole number from 1 to 1000, not \"ten\""},
      {{"--db", db, "--rate-limit", "-1"},
       "--rate-limit needs a whole number from 0 to 1000000, not \"-1\""},
      {{"--db", db, "--sync-interval", "10001"},
       "--sync-interval needs a whole number from 1 to 10000, not \"10001\""},
      {{"--db", db, "--listen", "127.0.0.1"},
       "--listen needs HOST:PORT, e.g. 127.0.0.1:8723, not \"127.0.0.1\""},
      {{"--db", db, "--listen", "127.0.0.1:70000"},
       "--listen port needs a whole number from 0 to 65535, not \"70000\""},
      {{"--db", db, "--log-level", "debug"},
       "--log-level must be error, warn or info, not \"debug\""},
      {{"--db", db, "--trusted-proxy", "10.0.0.0/33"},
       "--trusted-proxy needs an address or CIDR such as 10.0.0.0/8 or fd00::/8, not "
       "\"10.0.0.0/33\""},
      {{"--db", db, "--access-log", ""}, "--access-log needs FILE, - or off"},
      {{"--db", db, "--allow-origin", "127.0.0.1:8080"},
       "--allow-origin needs http://HOST[:PORT] or https://HOST[:PORT], not \"127.0.0.1:8080\""},
      {{"--db", db, "--allow-origin", "http://127.0.0.1:8080/page"},
       "--allow-origin needs http://HOST[:PORT] or https://HOST[:PORT], not "
       "\"http://127.0.0.1:8080/page\""},
      {{"--db", db, "--allow-origin", "http://a\r\nSet-Cookie: x=1"},
       "--allow-origin needs http://HOST[:PORT] or https://HOST[:PORT], not \"http://a  "
       "Set-Cookie: x=1\""},
      {{"--db", db, "--allow-origin", "http://"},
       "--allow-origin needs http://HOST[:PORT] or https://HOST[:PORT], not \"http://\""},
      {{"--config", (dir_ / "missing.toml").string()},
       "--config cannot read '" + (dir_ / "missing.toml").string() + "'"},
  };
  for (const auto& c : cases) {
    // Names the case by its last argument in any failure below; it needs at least one argument in
    // every row.
    SCOPED_TRACE(c.argv.back());
    Child child(c.argv);
    // 2 is the code for a refused command line or configuration. A store that cannot be used ends
    // with 1, as a later test checks.
    EXPECT_EQ(child.wait_exit(), 2);
    EXPECT_EQ(child.stderr_text(), "orbithop-records: " + c.err + "\n");
  }
  EXPECT_FALSE(fs::exists(dir_ / "records.db")) << "a refused command line creates nothing";
}

// A page served from elsewhere (the browser build) may read the replies only
// when its origin is named; by default no reply carries the header.
TEST_F(RecordsProcessTest, AllowOriginNamesThePageOriginOnEveryReply) {
  // The empty origin stands for leaving the flag out, and then the reply field must be empty too.
  for (const std::string origin : {"", "http://127.0.0.1:8080"}) {
    auto argv = args();
    if (!origin.empty()) argv.insert(argv.end(), {"--allow-origin", origin});
    Child server(argv);
    std::uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.stderr_text();
    HttpClient client(port);
    // Both rounds use the same database, so the names must differ: the origin lengths 0 and 21
    // give "page0" and "page21". A repeated name would be refused.
    HttpReply reg = client.post(
        kBase + "registration.php",
        form({{"username", "page" + std::to_string(origin.size())}, {"active_index", "0"}}));
    EXPECT_EQ(reg.status, 200u);
    EXPECT_EQ(reg.allow_origin, origin);
    // Twice: the second board reply comes from the worker's cache.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(client.get(kBase + "get_level_raiting.php?level_index=0").allow_origin, origin);
    // An address nobody serves, to show that error replies carry the header as well.
    EXPECT_EQ(client.get("/nowhere").allow_origin, origin);
    // This server has to be gone before the next round opens the same database.
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait_exit(), 0) << server.stderr_text();
  }
}

TEST_F(RecordsProcessTest, UnusableStoreIsReportedAndLeftUntouched) {
  fs::create_directories(dir_ / "a-directory");
  const std::string garbage = "this is not an SQLite database, and must stay as it is\n";
  std::ofstream(dir_ / "notes.txt") << garbage;
  // The messages are only fragments to look for, since part of the text may come from SQLite. The
  // unknown scheme in the last row also ends with 1, although it names a flag.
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
    // Counting newlines shows that the failure is reported in a single line, without start-up
    // messages around it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // Compares the whole content, so even a header written by SQLite at the front would show.
  std::ifstream in(dir_ / "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

// Two server processes on one fresh PostgreSQL schema, each started with
// the same flags (`extra` after the shared ones), and a client for each. B
// starts once A listens, as a second server joins one already running.
struct TwoServers {
  explicit TwoServers(const std::vector<std::string>& extra = {})
      : schema(shared_postgres()),
        a(args(extra)),
        port_a(a.port()),
        b(args(extra)),
        port_b(b.port()),
        on_a(port_a),
        on_b(port_b) {}
  // Empty when both are up; else what went wrong, first fault first.
  std::string fault() {
    if (!schema.ok()) return schema.error();
    if (port_a == 0) return "A: " + a.stderr_text();
    if (port_b == 0) return "B: " + b.stderr_text();
    return "";
  }

  Schema schema;
  Child a;
  std::uint16_t port_a;
  Child b;
  std::uint16_t port_b;
  HttpClient on_a, on_b;

 private:
  std::vector<std::string> args(const std::vector<std::string>& extra) const {
    std::vector<std::string> all{"--listen", "127.0.0.1:0", "--db", schema.db(), "--threads", "2"};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  }
};

// Two servers on one PostgreSQL are one service: a user registered on A
// submits through B, and A's board shows B's new best within the bound.
TEST(RecordsScaleOutTest, TwoServersOnOnePostgresShareUsersAndBoards) {
  constexpr int kBoundMs = 50;
  TwoServers two({"--sync-interval", std::to_string(kBoundMs)});
  ASSERT_EQ(two.fault(), "");
  HttpClient &on_a = two.on_a, &on_b = two.on_b;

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

// A fresh token made through one server is the only one any server takes
// from the moment it is handed out: the old one is refused by the other
// server at once, not after its next refresh.
TEST(RecordsScaleOutTest, ATokenReplacedOnOneServerIsRefusedOnTheOtherAtOnce) {
  TwoServers two;
  ASSERT_EQ(two.fault(), "");
  HttpClient &on_a = two.on_a, &on_b = two.on_b;
  const std::string nonce = "00112233445566778899aabbccddeeff";
  auto registration = [&] {
    return on_a.post(kBase + "registration.php",
                     form({{"username", "eve"}, {"registration_nonce", nonce}}));
  };
  auto submit = [&](const std::string& token, const std::string& score) {
    return on_b.post(kBase + "insert_edless_record.php",
                     form({{"username", "eve"}, {"edless_record", score}, {"token", token}}));
  };
  HttpReply first = registration();
  ASSERT_EQ(first.status, 200u) << first.body;
  // B reads the user (and its first token) from the store.
  EXPECT_EQ(submit("wrong", "1").status, 403u);
  HttpReply second = registration();
  ASSERT_EQ(second.status, 200u) << second.body;
  HttpReply old_token = submit(first.body, "2");
  EXPECT_EQ(old_token.status, 403u) << old_token.body;
  HttpReply new_token = submit(second.body, "3");
  EXPECT_EQ(new_token.status, 200u) << new_token.body;
  EXPECT_EQ(new_token.body, "new best");
  EXPECT_EQ(registration().status, 409u) << "the used token spent the nonce on every server";
}

// Names that look alike are one player on every server of a shared store:
// each look-alike of a name registered through A is refused by B, as taken
// or for the character that makes it look alike.
TEST(RecordsScaleOutTest, LookAlikeNamesAreTakenAcrossServers) {
  TwoServers two;
  ASSERT_EQ(two.fault(), "");
  HttpClient &on_a = two.on_a, &on_b = two.on_b;
  const std::string invisible = "username may not contain invisible formatting characters";
  const std::string spaces = "username may not contain spaces other than the ASCII space";
  const struct {
    const char* what;
    std::string first;  // registered through A
    std::string other;  // then through B
    unsigned status;
    std::string body;
  } cases[] = {
      {"NFD of an NFC name", "Am\xC3\xA9lie", "Ame\xCC\x81lie", 409, "username is taken"},
      {"NFC of an NFD name", "Ren\xC3\xA9", "Rene\xCC\x81", 409, "username is taken"},
      {"U+FE0F", "star", "star\xEF\xB8\x8F", 400, invisible},
      {"U+034F", "grapheme",
       "graph\xCD\x8F"
       "eme",
       400, invisible},
      {"U+3164", "filler", "filler\xE3\x85\xA4", 400, invisible},
      {"U+115F", "choseong",
       "\xE1\x85\x9F"
       "choseong",
       400, invisible},
      {"U+2800", "braille", "braille\xE2\xA0\x80", 400, invisible},
      {"U+17B4", "khmer",
       "khm\xE1\x9E\xB4"
       "er",
       400, invisible},
      {"NBSP for a space", "ann a",
       "ann\xC2\xA0"
       "a",
       400, spaces},
      {"U+3000 for a space", "bob b",
       "bob\xE3\x80\x80"
       "b",
       400, spaces},
      {"two spaces for one", "cat c", "cat  c", 409, "username is taken"},
      {"Cyrillic a", "anna", "\xD0\xB0nna", 409, "username is taken"},
      {"Cyrillic capitals", "PAYPAL", "\xD0\xA0\xD0\x90YPAL", 409, "username is taken"},
      {"fullwidth", "dora", "\xEF\xBD\x84\xEF\xBD\x8F\xEF\xBD\x92\xEF\xBD\x81", 409,
       "username is taken"},
      {"full case folding",
       "stra\xC3\x9F"
       "e",
       "STRASSE", 409, "username is taken"},
  };
  for (const auto& c : cases) {
    HttpReply first = on_a.post(kBase + "registration.php", form({{"username", c.first}}));
    ASSERT_EQ(first.status, 200u) << c.what << ": " << first.body;
    HttpReply other = on_b.post(kBase + "registration.php", form({{"username", c.other}}));
    EXPECT_EQ(other.status, c.status) << c.what << ": " << other.body;
    EXPECT_EQ(other.body, c.body) << c.what;
  }
  // The stored and shown form is NFC, whichever form registered it.
  HttpReply nfd = on_b.post(kBase + "registration.php", form({{"username", "Zoe\xCC\x88"}}));
  ASSERT_EQ(nfd.status, 200u) << nfd.body;
  ASSERT_EQ(
      on_a.post(kBase + "insert_edless_record.php",
                form({{"username", "Zo\xC3\xAB"}, {"edless_record", "3"}, {"token", nfd.body}}))
          .status,
      200u);
  EXPECT_EQ(on_a.get(kBase + "get_edless_raiting.php").body, "Zo\xC3\xAB/3/");
}

// Places on two servers over one PostgreSQL agree, for players far below the
// top too: each player registers and posts on one server only, yet the other
// answers the same rank, count and runs ahead within the bound.
TEST(RecordsScaleOutTest, TwoServersOnOnePostgresAgreeOnEveryPlace) {
  TwoServers two({"--board-size", "3", "--sync-interval", "50"});
  ASSERT_EQ(two.fault(), "");
  HttpClient &on_a = two.on_a, &on_b = two.on_b;
  HttpClient* servers[] = {&on_a, &on_b};
  constexpr int kPlayers = 12;
  for (int i = 0; i < kPlayers; ++i) {
    HttpClient& on = *servers[i % 2];
    std::string name = "racer" + std::to_string(i);
    HttpReply reg = on.post(kBase + "registration.php", form({{"username", name}}));
    ASSERT_EQ(reg.status, 200u) << reg.body;
    // Two values per time, so ties are broken by which server's write came first.
    for (const std::string& record : {std::string("59.9"), std::to_string(5 + i / 2) + ".0"}) {
      HttpReply posted = on.post(
          kBase + "insert_level_record.php",
          form(
              {{"username", name}, {"record", record}, {"level_index", "1"}, {"token", reg.body}}));
      ASSERT_EQ(posted.status, 200u) << posted.body;
    }
  }
  auto places = [&](HttpClient& on) {
    std::string all;
    for (int i = 0; i < kPlayers; ++i)
      all += on.get(kBase + "get_level_place.php?level_index=1&username=racer" + std::to_string(i))
                 .body +
             "\n";
    return all;
  };
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string from_a, from_b;
  do {
    from_a = places(on_a);
    from_b = places(on_b);
  } while (from_a != from_b && std::chrono::steady_clock::now() < until);
  EXPECT_EQ(from_a, from_b);
  // racer11 and racer10 both ran 10.0 s; racer10 was first, racer9 ran 9.0 s.
  EXPECT_EQ(on_a.get(kBase + "get_level_place.php?level_index=1&username=racer11").body,
            "12/12/10.0/racer10/10.0/11/racer9/9.0/10/");
  EXPECT_EQ(on_a.get(kBase + "get_level_place.php?level_index=1&username=racer0").body,
            "1/12/5.0/");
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
    // A cluster of its own, since it is crashed below and other tests may be using the shared one.
    cluster = std::make_unique<Cluster>();
    ASSERT_FALSE(cluster->url().empty());
    db = cluster->url();
  }
  // A rate limit of 0 lets the writers submit without being refused. The same arguments serve the
  // restart, so the second server opens the same store.
  const std::vector<std::string> args = {"--listen",  "127.0.0.1:0", "--db",         db,
                                         "--threads", "2",           "--rate-limit", "0"};
  constexpr int kWriters = 8;
  std::vector<std::string> names, tokens;
  // -1 means that nothing was acknowledged. Each writer touches only its own element, so no lock
  // is needed; the list of names is shared and has one.
  std::vector<int> acked_score(kWriters, -1);
  std::vector<std::string> acked_names;
  std::mutex acked_mutex;
  {
    Child server(args);
    std::uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.stderr_text();
    HttpClient client(port);
    for (int i = 0; i < kWriters; ++i) {
      // All names and tokens are in place before the threads start, so the threads can read these
      // vectors without a lock.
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
          // Each writer has a connection of its own, so their requests overlap on the server.
          HttpClient mine(port);
          // Rising scores make each submission a new best and so a real write.
          for (int score = 0; !stop && score < 1'000'000; ++score) {
            HttpReply r = mine.post(kBase + "insert_edless_record.php",
                                    form({{"username", names[i]},
                                          {"edless_record", std::to_string(score)},
                                          {"token", tokens[i]}}));
            // Noted only after the reply has been read. A score whose reply was lost is not
            // counted, as the server had promised nothing about it.
            if (r.status == 200 && r.body == "new best") acked_score[i] = score;
            // The writer's number and the score make the name unique, as in "new3_17", so a
            // refusal cannot come from two writers choosing the same one.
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
    // The server dies before the writers are told to stop, so the kill falls among requests under
    // way. Setting the flag first would let them finish calmly and test much less.
    server.kill9();
    stop = true;
    // Joining must come before the results are read, and before the variables the threads refer to
    // go out of scope.
    for (std::thread& t : threads) t.join();
  }
  if (cluster) {
    // The arguments still hold the address from before the crash, so the restarted cluster has to
    // answer at the same one.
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
    // Scores start at 0, so a last acknowledged score of 41 stands for 42 writes.
    acked_writes += acked_score[i] + 1;
    // The slash ends the name, so a longer name that begins the same way does not match. The score
    // follows directly after it.
    std::size_t at = board.find(names[i] + "/");
    ASSERT_NE(at, std::string::npos) << board;
    int kept = std::stoi(board.substr(at + names[i].size() + 1));
    // More than the acknowledged score is fine: the last write may have been stored while its
    // reply was lost in the kill.
    EXPECT_GE(kept, acked_score[i]) << names[i];
  }
  int found = 0;
  // Registering each name again is the test for it: 409 means that it is taken and so was kept. A
  // lost name would be accepted now and be missing from the count.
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

// Names the variants after their store instead of by number. gtest allows only letters, digits and
// underscores in such a name.
INSTANTIATE_TEST_SUITE_P(Store, RecordsKillTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& tested) { return tested.param; });

// Connects and asks for /healthz; true when the server answers it, false when
// it closes the connection unanswered. The socket stays open in `held`.
bool healthz_answered(std::uint16_t port, boost::asio::io_context& io,
                      std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>>& held) {
  using boost::asio::ip::tcp;
  auto socket = std::make_unique<tcp::socket>(io);
  socket->connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  timeval guard{5, 0};
  ::setsockopt(socket->native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  // Errors in writing and reading land here instead of being thrown, so a connection closed by the
  // server ends the loop and gives false. A failed connect still throws.
  boost::system::error_code ec;
  boost::asio::write(
      *socket, boost::asio::buffer(std::string("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n")), ec);
  std::string got;
  char buf[512];
  // The blank line that ends the header, followed by the body "ok". The reply may arrive in
  // pieces, so the search covers all that has been received.
  while (!ec && got.find("\r\n\r\nok") == std::string::npos) {
    std::size_t n = socket->read_some(boost::asio::buffer(buf), ec);
    got.append(buf, n);
  }
  // Kept on both outcomes, so an answered connection goes on counting against the server's cap
  // until the caller lets go of it.
  held.push_back(std::move(socket));
  return got.find("\r\n\r\nok") != std::string::npos;
}

TEST_F(RecordsProcessTest, RaisesTheOpenFileLimitAndCapsConnectionsBelowIt) {
  Child server(args(), "ulimit -Sn 40 && ulimit -Hn 100");
  std::uint16_t port = server.port();
  ASSERT_NE(port, 0) << server.stderr_text();
  // 100 descriptors after the raise; the default cap keeps half in reserve.
  ASSERT_TRUE(server.wait_for("up to 50 connections (100 open files)")) << server.stderr_text();
  boost::asio::io_context io;
  std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> held;
  int answered = 0;
  // Past the cap each new client is served and the connection idle longest
  // is closed for it, so the server never holds more than it can open.
  for (int i = 0; i < 60; ++i) answered += healthz_answered(port, io, held);
  EXPECT_EQ(answered, 60);
  for (int i = 0; i < 10; ++i) {
    char byte;
    boost::system::error_code ec;
    EXPECT_EQ(held[i]->read_some(boost::asio::buffer(&byte, 1), ec), 0u) << i;
    EXPECT_EQ(ec, boost::asio::error::eof) << i << ": made room for a newer one";
  }
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait_exit(), 0) << server.stderr_text();
}

TEST_F(RecordsProcessTest, OutOfDescriptorsPausesAcceptingAndLogsOnce) {
  // A cap above what the process may open: accept itself fails.
  auto a = args();
  // `ulimit -n` sets the soft and the hard limit together, so the server cannot raise 40 by itself
  // and runs out of descriptors long before 1000 connections.
  a.insert(a.end(), {"--max-connections", "1000"});
  Child server(a, "ulimit -n 40");
  std::uint16_t port = server.port();
  ASSERT_NE(port, 0) << server.stderr_text();
  boost::asio::io_context io;
  std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> held;
  using boost::asio::ip::tcp;
  // One connection served and closed first: UBSan checks a type on first
  // sight through a pipe, which it could not open once descriptors run out.
  ASSERT_TRUE(healthz_answered(port, io, held));
  held.clear();
  // The system completes a connection before the server accepts it, so these connects can succeed
  // while accept is failing. They send nothing and only occupy descriptors or wait in the queue.
  for (int i = 0; i < 50; ++i) {
    held.push_back(std::make_unique<tcp::socket>(io));
    held.back()->connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  }
  server.drain(1500);  // fifteen retries' worth
  const std::string& log = server.stderr_text();
  std::size_t lines = 0;
  // Counts every occurrence by starting each search one past the last. Without the collapsing of
  // repeated messages, each failed retry could add a line.
  for (std::size_t at = log.find("accept: "); at != std::string::npos;
       at = log.find("accept: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
  // Closing the clients lets the server release its descriptors, after which it has to start
  // accepting again unaided.
  held.clear();
  std::vector<std::unique_ptr<tcp::socket>> probe;
  bool answered = false;
  for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
    answered = healthz_answered(port, io, probe);
    // Lets go of the probe after each try, so that failed tries do not use up the descriptors
    // being waited for.
    probe.clear();
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(answered);
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait_exit(), 0) << server.stderr_text();
}

// A file that does not exist reads as empty, so callers can begin polling before the server has
// created it.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(RecordsProcessTest, AccessLogGoesToItsFileAndIsReopenedOnSighup) {
  auto a = args();
  const fs::path log = dir_ / "access.log";
  a.insert(a.end(), {"--access-log", log.string()});
  Child server(a);
  std::uint16_t port = server.port();
  ASSERT_NE(port, 0) << server.stderr_text();
  HttpClient client(port);
  EXPECT_EQ(client.get("/healthz").status, 200u);
  // The reply can reach the client before its log line reaches the file, so this looks again every
  // 20 ms for about two seconds.
  auto wait_for_line = [](const fs::path& path, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (read_file(path).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  EXPECT_TRUE(wait_for_line(log, "127.0.0.1 GET /healthz 200 "));
  // The open file follows the rename, so until the signal is handled the server goes on writing to
  // access.log.1.
  fs::rename(log, dir_ / "access.log.1");  // as logrotate does
  server.signal(SIGHUP);
  // The next request has to wait for this message; sent earlier, it could still be logged to the
  // renamed file.
  ASSERT_TRUE(server.wait_for("access log reopened")) << server.stderr_text();
  EXPECT_EQ(client.get("/metrics").status, 200u);
  EXPECT_TRUE(wait_for_line(log, "GET /metrics 200 "));
  EXPECT_EQ(read_file(dir_ / "access.log.1").find("/metrics"), std::string::npos);
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait_exit(), 0);
  // With a file named for the access log, request lines must not show up on stderr as well.
  EXPECT_EQ(server.stderr_text().find("GET /"), std::string::npos) << server.stderr_text();
}

TEST_F(RecordsProcessTest, QuietLevelAndNoAccessLogWriteNothingInNormalWork) {
  // A free port picked here, since the quiet server does not say where it is.
  boost::asio::io_context io;
  // Binding to port 0 makes the system choose a free port, which is then read back from the
  // socket.
  boost::asio::ip::tcp::acceptor probe(
      io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  std::string port = std::to_string(probe.local_endpoint().port());
  // The port has to be released before the server can bind to it.
  probe.close();
  Child server({"--listen", "127.0.0.1:" + port, "--db", "sqlite:" + (dir_ / "r.db").string(),
                "--log-level", "warn", "--access-log", "off"});
  bool up = false;
  for (int i = 0; i < 200 && !up; ++i) {
    try {
      // Until the server listens, the attempt is expected to throw; each failure waits 25 ms,
      // which gives it about 5 s to start.
      up = HttpClient(static_cast<std::uint16_t>(std::stoi(port))).get("/healthz").status == 200;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ASSERT_TRUE(up);
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait_exit(), 0);
  // Read to its end by wait_exit(), so this covers starting, serving and stopping: none of them
  // may log anything at the warn level.
  EXPECT_EQ(server.stderr_text(), "");
}

TEST_F(RecordsProcessTest, ConfigFileHoldsTheFlagsAndTheCommandLineWins) {
  const fs::path config = dir_ / "records.toml";
  // The stream is a temporary that is closed at the end of the statement, so the file is complete
  // before a server reads it.
  std::ofstream(config) << "# orbithop-records\n"
                        << "listen = \"127.0.0.1:0\"\n"
                        << "db = \"sqlite:" << (dir_ / "records.db").string() << "\"\n"
                        << "threads = 2\n"
                        << "rate-limit = 1\n"
                        << "trusted-proxy = [\"10.0.0.0/8\", \"fd00::/8\"]\n"
                        << "access-log = \"off\"\n";
  // Starts a server from the file plus the given flags, tries two registrations in a row and
  // returns their statuses, which show the rate limit in force.
  auto registrations = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = {"--config", config.string()};
    a.insert(a.end(), extra.begin(), extra.end());
    Child server(a);
    std::uint16_t port = server.port();
    EXPECT_NE(port, 0) << server.stderr_text();
    HttpClient client(port);
    std::vector<unsigned> statuses;
    for (const char* name : {"anna", "bob"})
      statuses.push_back(
          client.post(kBase + "registration.php", form({{"username", name}})).status);
    // The next call registers the same names and needs an empty store; with the old one "anna"
    // would be refused as taken.
    fs::remove(dir_ / "records.db");
    return statuses;
  };
  // The file's limit of 1 lets the first registration through and answers the second with 429. The
  // flag of 0 then overrides the file and both pass.
  EXPECT_EQ(registrations({}), (std::vector<unsigned>{200, 429}));
  EXPECT_EQ(registrations({"--rate-limit", "0"}), (std::vector<unsigned>{200, 200}));

  // A key that is nearly right must be refused by name rather than skipped, with the same exit
  // code as a bad flag.
  std::ofstream(dir_ / "bad.toml") << "db = \"sqlite:x.db\"\nboard_sizes = 3\n";
  Child bad({"--config", (dir_ / "bad.toml").string()});
  EXPECT_EQ(bad.wait_exit(), 2);
  EXPECT_EQ(bad.stderr_text(), "orbithop-records: unknown key 'board_sizes' in '" +
                                   (dir_ / "bad.toml").string() + "' (see --help)\n");
  // A value from the file meets the same checks as one on the command line.
  std::ofstream(dir_ / "zero.toml") << "db = \"sqlite:x.db\"\nthreads = 0\n";
  Child zero({"--config", (dir_ / "zero.toml").string()});
  EXPECT_EQ(zero.wait_exit(), 2);
  EXPECT_EQ(zero.stderr_text(),
            "orbithop-records: --threads needs a whole number from 1 to 1024, not \"0\"\n");
}

TEST_F(RecordsProcessTest, HelpListsEveryFlag) {
  // Child discards stdout, where the help goes, so this run uses popen to capture it.
  FILE* out = ::popen((std::string(ORBIT_RECORDS_BINARY) + " --help").c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  // Asking for help is a success, unlike a refused command line, which ends with 2.
  EXPECT_EQ(::pclose(out), 0);
  // The shape of the game programs' help: usage, summary, one row per flag.
  EXPECT_EQ(text.rfind("usage: orbithop-records --db URL [options]\n"
                       "  the game's online records server\n"
                       "  --listen HOST:PORT      serve here",
                       0),
            0u)
      << text;
  // The leading line break and two spaces tie each flag to the start of a row, so a mention inside
  // another flag's description does not count.
  for (const char* row :
       {"\n  --db URL ", "\n  --board-size N ", "\n  --rate-limit N ", "\n  --name-rate-limit N",
        "\n  --threads N ", "\n  --max-connections N", "\n  --trusted-proxy CIDR",
        "\n  --sync-interval MS ", "\n  --log-level LEVEL ", "\n  --access-log FILE ",
        "\n  --allow-origin ORIGIN", "\n  --config FILE ", "\n  --help "})
    EXPECT_NE(text.find(row), std::string::npos) << row;
}

}  // namespace
}  // namespace records::test
