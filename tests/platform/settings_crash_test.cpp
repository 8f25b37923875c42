// A process killed at any moment while it stores values leaves a settings
// file that reads back whole: the values of one round, the last written or
// the one before, never a torn or mixed file. The writer is a real child
// process (settings_writer_child) killed with SIGKILL hundreds of times at
// random moments of its write loop.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/log.h"
#include "engine/settings_store.h"

extern char** environ;

namespace orbit {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 300;

// Starts the child, waits for its first round on disk, then kills it after
// `delay`. False if the child never got going.
bool run_and_kill(const fs::path& file, std::chrono::microseconds delay) {
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string binary = ORBIT_SETTINGS_WRITER_CHILD;
  std::string path = file.string();
  char* argv[] = {binary.data(), path.data(), nullptr};
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (!spawned) {
    ::close(out[0]);
    return false;
  }
  char byte = 0;
  const bool busy = ::read(out[0], &byte, 1) == 1;
  ::close(out[0]);
  if (busy) std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return busy;
}

TEST(SettingsCrash, AKillAtAnyMomentLeavesTheOldOrTheNewValuesWhole) {
  std::string name = (fs::temp_directory_path() / "orbit_crash_XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path dir = name;
  const fs::path file = dir / "settings.json";

  std::mt19937 random(13);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  int32_t last = 0;
  int advanced = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ASSERT_TRUE(run_and_kill(file, std::chrono::microseconds(delay_us(random))))
        << "the child at " << ORBIT_SETTINGS_WRITER_CHILD << " did not start writing";

    Log log(false);
    SettingsStore store = SettingsStore::open(file, log);
    ASSERT_TRUE(log.lines().empty()) << log.lines()[0];
    const int32_t counter = store.get_int("counter");
    const std::string text = std::to_string(counter);
    ASSERT_EQ(store.get_string("mirror"), text);
    ASSERT_EQ(store.get_float("float_mirror"), static_cast<float>(counter));
    const std::string padding = store.get_string("padding");
    ASSERT_GE(padding.size(), 8192u);
    ASSERT_EQ(padding.substr(0, text.size() + 1), text + ",");
    ASSERT_EQ(padding.substr(padding.size() - text.size() - 1), text + ",");
    // The child had at least its first round on disk, so nothing goes back.
    ASSERT_GT(counter, last);
    advanced += counter - last;
    last = counter;
  }
  EXPECT_GE(advanced, kKills);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orbit
