// How repeated log messages collapse into one line with a count.
#include "log.h"

#include <gtest/gtest.h>

namespace records {
namespace {

TEST(RepeatedMessages, AreWrittenOnceAndCountedPerInterval) {
  using namespace std::chrono_literals;
  RepeatFilter filter(10s);
  auto t0 = RepeatFilter::Clock::now();
  using Lines = std::vector<std::string>;
  EXPECT_EQ(filter.add("store: database is locked", t0), Lines{"store: database is locked"});
  for (int i = 1; i <= 41; ++i)
    EXPECT_EQ(filter.add("store: database is locked", t0 + i * 10ms), Lines{});
  EXPECT_EQ(filter.add("accept: Too many open files", t0 + 1s),
            Lines{"accept: Too many open files"})
      << "another message is not held back";
  EXPECT_EQ(filter.flush(t0 + 9s), Lines{});
  EXPECT_EQ(filter.flush(t0 + 10s),
            Lines{"store: database is locked (repeated 41 more times in 10 s)"});
  EXPECT_EQ(filter.flush(t0 + 11s), Lines{}) << "a message seen once needs no count";
  // After its interval a message is new again.
  EXPECT_EQ(filter.add("store: database is locked", t0 + 12s), Lines{"store: database is locked"});
}

}  // namespace
}  // namespace records
