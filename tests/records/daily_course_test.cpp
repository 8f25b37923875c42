// The daily run's calendar: days, dates, seeds and the time left, at the
// edges that matter (midnight, leap days, text that is no date).
#include "records/daily_course.h"

#include <gtest/gtest.h>

namespace orbit::records {
namespace {

TEST(DailyCalendar, DatesAndDaysAgree) {
  struct Case {
    int64_t day;
    const char* date;
  };
  for (const Case& c : {Case{0, "1970-01-01"}, Case{59, "1970-03-01"}, Case{11016, "2000-02-29"},
                        Case{11017, "2000-03-01"}, Case{20821, "2027-01-03"},
                        Case{47540, "2100-02-28"}, Case{47541, "2100-03-01"}}) {
    EXPECT_EQ(date_text(c.day), c.date);
    EXPECT_EQ(parse_date(c.date), c.day) << c.date;
  }
}

TEST(DailyCalendar, TextThatIsNoDateIsRefused) {
  for (const char* text : {"", "2027-02-29", "2100-02-29", "2027-13-01", "2027-00-10", "2027-01-00",
                           "2027-1-03", "02027-01-03", "2027/01/03", "2027-01-03 ", "1969-12-31",
                           "+2027-01-03", "2027-01-0x", "99999-12-31"})
    EXPECT_EQ(parse_date(text), std::nullopt) << '"' << text << '"';
}

TEST(DailyCalendar, TheDayTurnsAtMidnightUtc) {
  struct Case {
    int64_t seconds, day, left;
  };
  for (const Case& c : {Case{0, 0, 86400}, Case{86399, 0, 1}, Case{86400, 1, 86400},
                        Case{20821 * 86400 + 3600, 20821, 82800}, Case{-5, 0, 86400}}) {
    EXPECT_EQ(utc_day(c.seconds), c.day) << c.seconds;
    EXPECT_EQ(seconds_until_next_day(c.seconds), c.left) << c.seconds;
  }
  EXPECT_EQ(time_left_text(1), "0 h 01 min left");
  EXPECT_EQ(time_left_text(86400), "24 h 00 min left");
  EXPECT_EQ(time_left_text(5 * 3600 + 7 * 60 - 30), "5 h 07 min left");
}

TEST(DailyCalendar, ASeedNamesItsDayAndNoOtherSeedNamesOne) {
  for (int64_t day : {int64_t{0}, int64_t{20821}, kDailyDayLimit - 1}) {
    EXPECT_EQ(daily_day(daily_seed(day)), day);
    EXPECT_NE(daily_seed(day), daily_seed(day + 1 < kDailyDayLimit ? day + 1 : 0));
  }
  // What ordinary loads draw (the runtime's seed times the golden ratio,
  // plus the load count) and the tag's neighbours.
  const uint64_t others[] = {1, 0x9E3779B97F4A7C15ull, 0x9E3779B97F4A7C16ull, kDailySeedTag - 1,
                             kDailySeedTag + uint64_t(kDailyDayLimit)};
  for (uint64_t seed : others) EXPECT_EQ(daily_day(seed), std::nullopt) << std::hex << seed;
}

}  // namespace
}  // namespace orbit::records
