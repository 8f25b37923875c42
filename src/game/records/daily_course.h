// The daily run's calendar: one course a UTC day, the same for every player.
// A day is its number since 1970-01-01 (UTC) and its date text
// "YYYY-MM-DD"; its course is the endless course drawn from the day's seed,
//   seed = 0x4441494C59000000 + day    ("DAILY" in ASCII, then the day)
// so the seed names the day it belongs to, a run's seed (run_field.h) tells
// the records server which day's board it is for, and no server is needed
// to begin a daily run. Nothing here reads a clock: the caller hands the
// time the device's clock gave (Services::utc_clock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbit::records {

inline constexpr int64_t kSecondsPerDay = 86400;
// Days 0 to 2^24 - 1: until the year 47,900.
inline constexpr int64_t kDailyDayLimit = int64_t{1} << 24;
inline constexpr uint64_t kDailySeedTag = 0x4441494C59000000ull;

// The UTC day of a time in seconds since 1970-01-01 UTC (earlier: day 0).
int64_t utc_day(int64_t unix_seconds);
// Seconds from `unix_seconds` until the next day's course (1 to 86,400).
int64_t seconds_until_next_day(int64_t unix_seconds);

uint64_t daily_seed(int64_t day);
// The day a daily seed belongs to; none for a seed that is no day's.
std::optional<int64_t> daily_day(uint64_t seed);

// "2027-01-03".
std::string date_text(int64_t day);
// The day of a date text exactly as date_text writes it, of a day from 0
// to kDailyDayLimit - 1; none for anything else.
std::optional<int64_t> parse_date(std::string_view text);

// "5 h 07 min left", "0 h 01 min left": the time until the next course,
// rounded up to the minute.
std::string time_left_text(int64_t seconds);

}  // namespace orbit::records
