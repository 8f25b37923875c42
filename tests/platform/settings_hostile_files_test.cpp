// The settings file as something outside the game may leave it: a FIFO, a
// folder or a symlink loop under its name, no permission to read it, a
// huge file, bytes that are not UTF-8, a folder that cannot be written, a
// full disk. For each: the start neither crashes nor hangs, what can be
// kept is kept, nothing the game could not read is overwritten, and the
// player is told (the store's fault, which the screen shows) when nothing
// will be saved.
//
// Each case opens the store in a child process, so that a hang is cut off
// and reported, and so that the child can drop to an unprivileged user
// (tests run as root, and root reads and writes anything) or have a small
// file size limit in place of a full disk.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/settings_file.h"
#include "engine/settings_store.h"
#include "support/text_file.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

constexpr uid_t kNobody = 65534;
constexpr auto kPatience = std::chrono::seconds(20);

const std::string kGood = R"({"username": {"string": "ann"}, "user_token": {"string": "secret"},)"
                          R"( "edless_record": {"int": 12}})";

// What the child saw, one field a line; log lines last.
struct Seen {
  bool finished = false;
  std::string failure;  // set when the child could not run the case
  std::string fault;
  std::string username, user_token;
  int32_t edless_record = 0;
  int32_t level_index_after_reopen = -1;
  std::vector<std::string> log;
  bool logged(const std::string& part) const {
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};

struct Limits {
  bool unprivileged = false;
  // RLIMIT_FSIZE in bytes; 0: none.
  rlim_t file_size = 0;
};

// Child: open the store, read what the game reads, store a value and flush,
// as a start and a first frame do.
std::string open_and_report(const fs::path& file) {
  Log log(false);
  std::ostringstream out;
  {
    SettingsStore store = SettingsStore::open(file, log);
    out << store.get_string("username") << '\n'
        << store.get_string("user_token") << '\n'
        << store.get_int("edless_record") << '\n';
    store.set_int("level_index", 5);
    store.flush();
    out << store.fault() << '\n';
  }
  out << SettingsStore::open(file, log).get_int("level_index") << '\n';
  for (const auto& line : log.lines()) out << line << '\n';
  return out.str();
}

Seen run_in_child(const fs::path& file, const Limits& limits) {
  Seen seen;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    seen.failure = "pipe";
    return seen;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string report;
    if (limits.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      report = "!cannot drop to an unprivileged user";
    } else {
      if (limits.file_size > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limits.file_size, limits.file_size};
        ::setrlimit(RLIMIT_FSIZE, &r);
      }
      report = open_and_report(file);
    }
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(pipe_fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(pipe_fds[0]);
      seen.failure = "the start hung";
      return seen;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    seen.failure = "the child died (status " + std::to_string(status) + ")";
    return seen;
  }
  if (report.rfind("!", 0) == 0) {
    seen.failure = report.substr(1);
    return seen;
  }
  std::istringstream in(report);
  std::string line;
  std::getline(in, seen.username);
  std::getline(in, seen.user_token);
  std::getline(in, line);
  seen.edless_record = std::stoi(line);
  std::getline(in, seen.fault);
  std::getline(in, line);
  seen.level_index_after_reopen = std::stoi(line);
  while (std::getline(in, line)) seen.log.push_back(line);
  seen.finished = true;
  return seen;
}

struct HostileCase {
  const char* name;
  // Lays out the folder (as the test's own user).
  std::function<void(const fs::path& dir, const fs::path& file)> make;
  Limits limits;
  // What the player keeps and is told.
  std::string username;
  int32_t edless_record;
  const char* fault;  // nullptr: none
  const char* logged;
  // The value stored in the child is there on the next start.
  bool saved;
  // What is left on disk.
  std::function<void(const fs::path& dir, const fs::path& file)> after;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

void expect_untouched(const fs::path& file, const std::string& contents) {
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(read_text(file), contents);
}

const HostileCase kCases[] = {
    {"Fifo",
     [](const fs::path&, const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
     {},
     "",
     0,
     SettingsStore::kUnreadableFault,
     "is not a regular file; left as it is",
     false,
     [](const fs::path&, const fs::path& f) {
       EXPECT_EQ(fs::symlink_status(f).type(), fs::file_type::fifo);
     }},
    {"Directory",
     [](const fs::path&, const fs::path& f) { fs::create_directory(f); },
     {},
     "",
     0,
     SettingsStore::kUnreadableFault,
     "is not a regular file; left as it is",
     false,
     [](const fs::path&, const fs::path& f) { EXPECT_TRUE(fs::is_directory(f)); }},
    {"SymlinkLoop",
     [](const fs::path&, const fs::path& f) { fs::create_symlink(f, f); },
     {},
     "",
     0,
     SettingsStore::kUnreadableFault,
     "cannot be read (Too many levels of symbolic links)",
     false,
     [](const fs::path&, const fs::path& f) { EXPECT_TRUE(fs::is_symlink(f)); }},
    // The backup's values are used for the run; the file keeps every one.
    {"Mode000",
     [](const fs::path& dir, const fs::path& f) {
       write_text(f, kGood);
       write_text(settings_file::backup_of(f), kGood);
       fs::permissions(f, fs::perms::none);
       fs::permissions(dir, fs::perms::all);
     },
     {.unprivileged = true},
     "ann",
     12,
     SettingsStore::kUnreadableFault,
     "cannot be read (Permission denied); left as it is, using the backup",
     false,
     [](const fs::path&, const fs::path& f) {
       fs::permissions(f, fs::perms::owner_read);
       expect_untouched(f, kGood);
     }},
    // Sparse: a hundred megabytes that cost no disk to make.
    {"HundredMegabytes",
     [](const fs::path&, const fs::path& f) {
       write_text(settings_file::backup_of(f), kGood);
       write_text(f, kGood);
       fs::resize_file(f, 100u << 20);
     },
     {},
     "ann",
     12,
     nullptr,
     "holds more than 1048576 bytes; moved it to",
     true,
     [](const fs::path&, const fs::path& f) {
       EXPECT_EQ(fs::file_size(f.string() + ".corrupt"), 100u << 20);
     }},
    {"InvalidUtf8InOneValue",
     [](const fs::path&, const fs::path& f) {
       write_text(f, R"({"username": {"string": "ann"}, "user_token": {"string": "sec)"
                     "\xff"
                     R"(ret"}, "edless_record": {"int": 12}})");
     },
     {},
     "ann",
     12,
     nullptr,
     "not UTF-8 in key \"user_token\"",
     true,
     {}},
    {"InvalidUtf8InTheName",
     [](const fs::path&, const fs::path& f) {
       write_text(f, R"({"username": {"string": "an)"
                     "\xc3\x28"
                     R"(n"}, "user_token": {"string": "secret"}, "edless_record": {"int": 12}})");
     },
     {},
     "an\xef\xbf\xbd(n",
     12,
     nullptr,
     "not UTF-8 in key \"username\"",
     true,
     {}},
    {"ReadOnlyFolder",
     [](const fs::path& dir, const fs::path& f) {
       write_text(f, kGood);
       // No one but root may write in it: neither its owner nor the user
       // the case runs as.
       fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
       fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
     },
     {.unprivileged = true},
     "ann",
     12,
     SettingsStore::kWriteFault,
     "cannot create a temporary file",
     false,
     [](const fs::path&, const fs::path& f) { expect_untouched(f, kGood); }},
    // The write stops short as on a full disk (EFBIG in place of ENOSPC).
    {"FullDisk",
     [](const fs::path&, const fs::path& f) { write_text(f, kGood); },
     {.file_size = 16},
     "ann",
     12,
     SettingsStore::kWriteFault,
     "cannot write",
     false,
     [](const fs::path& dir, const fs::path& f) {
       expect_untouched(f, kGood);
       for (const auto& e : fs::directory_iterator(dir))
         EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos)
             << e.path() << " left behind";
     }},
};

class HostileSettingsFile : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "orbit_hostile_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(HostileSettingsFile, StartsAtOnceKeepsWhatItCanAndSaysWhenNothingIsSaved) {
  const HostileCase& c = GetParam();
  const fs::path file = dir_ / "settings.json";
  c.make(dir_, file);
  const Seen seen = run_in_child(file, c.limits);
  if (seen.failure == "cannot drop to an unprivileged user")
    GTEST_SKIP() << "this case needs a user other than root, and setuid is not allowed here";
  ASSERT_TRUE(seen.finished) << seen.failure;
  EXPECT_EQ(seen.username, c.username);
  EXPECT_EQ(seen.edless_record, c.edless_record);
  EXPECT_EQ(seen.fault, c.fault ? c.fault : "");
  EXPECT_TRUE(seen.logged(c.logged)) << "no log line with: " << c.logged;
  EXPECT_EQ(seen.level_index_after_reopen == 5, c.saved);
  for (const auto& line : seen.log) {
    EXPECT_NE(line.find(file.string()), std::string::npos) << "names the file: " << line;
    EXPECT_EQ(line.find("secret"), std::string::npos) << "logged the secret: " << line;
  }
  if (c.after) c.after(dir_, file);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSettingsFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace orbit
