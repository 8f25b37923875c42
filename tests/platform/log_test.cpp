// The debug log: one line per message, kept in memory and appended to a file.
#include "engine/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/text_file.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

fs::path make_temp_dir() {
  std::string name = (fs::temp_directory_path() / "orbit_log_XXXXXX").string();
  return mkdtemp(name.data());
}

TEST(Log, KeepsEveryLineUntilClearedWithLineBreaksFlattened) {
  Log log(false);
  log.write("planet_explotion");
  log.write("two\nlines\r\nhere");
  log.write("");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"planet_explotion", "two lines  here", ""}));
  log.clear();
  EXPECT_TRUE(log.lines().empty());
  log.write("after");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"after"});
}

TEST(Log, AppendsToTheFileOneLinePerWrite) {
  const fs::path dir = make_temp_dir();
  const fs::path file = dir / "orbithop.log";
  std::ofstream(file) << "from an earlier run\n";
  {
    Log log(false);
    log.write("before the file");
    log.set_file(file);
    log.write("registration succes");
    log.write("a\nb");
    // Read while the log is still open: every line is on disk at once.
    EXPECT_EQ(read_text(file), "from an earlier run\nregistration succes\na b\n");
  }
  fs::remove_all(dir);
}

// A run that logs a line per planet must not grow without end, while the
// file keeps every line and a mark taken by count still finds what followed.
TEST(Log, MemoryKeepsTheRecentLinesAndTheFileKeepsThemAll) {
  const fs::path dir = make_temp_dir();
  const fs::path file = dir / "orbithop.log";
  const size_t total = 5 * Log::kKept + 7;
  {
    Log log(false);
    log.set_file(file);
    size_t mark = 0;
    for (size_t i = 0; i < total; ++i) {
      if (i == total - 3) mark = log.written();
      log.write("planet " + std::to_string(i));
      ASSERT_LT(log.lines().size(), 2 * Log::kKept);
    }
    EXPECT_EQ(log.written(), total);
    EXPECT_GE(log.lines().size(), Log::kKept);
    EXPECT_EQ(log.lines().back(), "planet " + std::to_string(total - 1));
    EXPECT_EQ(log.lines_after(mark),
              (std::vector<std::string>{"planet " + std::to_string(total - 3),
                                        "planet " + std::to_string(total - 2),
                                        "planet " + std::to_string(total - 1)}));
    // A mark older than memory gets what memory still has.
    EXPECT_EQ(log.lines_after(0), log.lines());
    EXPECT_TRUE(log.lines_after(total + 5).empty());
  }
  std::ifstream in(file);
  size_t count = 0;
  for (std::string line; std::getline(in, line); ++count)
    ASSERT_EQ(line, "planet " + std::to_string(count));
  EXPECT_EQ(count, total);
  fs::remove_all(dir);
}

TEST(Log, GoesOnWithoutAFileThatCannotBeOpened) {
  const fs::path dir = make_temp_dir();
  Log log(false);
  log.set_file(dir / "missing" / "orbithop.log");
  log.write("still logged");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"still logged"});
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orbit
