// The daily run's calendar; see daily_course.h. Civil dates by the
// proleptic Gregorian calendar, in whole numbers only.
#include "records/daily_course.h"

#include <cstdio>

namespace orbit::records {

namespace {

// Days since 1970-01-01 of a civil date (month 1-12).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years run from March here, so January and February count to the year before and a leap day
  // falls at the very end, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0: 1 March gives 2 / 5 = 0, and 1 January, as month 10,
  // gives 1532 / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days. For 1970-01-01, 4 * 146097 + 135080 is 719468, so the
  // result is 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year, month, day;
};

Civil civil_from_days(int64_t z) {
  z += 719468;
  // Integer division truncates toward zero; the shift for negative z makes it round down, which
  // keeps doe from 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2), m, d};
}

}  // namespace

int64_t utc_day(int64_t unix_seconds) {
  return unix_seconds < 0 ? 0 : unix_seconds / kSecondsPerDay;
}

int64_t seconds_until_next_day(int64_t unix_seconds) {
  if (unix_seconds < 0) return kSecondsPerDay;
  // Exactly at midnight the remainder is 0 and a whole day is left, so the result is never 0.
  return kSecondsPerDay - unix_seconds % kSecondsPerDay;
}

uint64_t daily_seed(int64_t day) {
  // The remainder fits the tag's 24 zero bits, so adding it cannot carry into the tag.
  return kDailySeedTag + uint64_t(day < 0 ? 0 : day % kDailyDayLimit);
}

std::optional<int64_t> daily_day(uint64_t seed) {
  if ((seed & ~uint64_t(kDailyDayLimit - 1)) != kDailySeedTag) return std::nullopt;
  return int64_t(seed - kDailySeedTag);
}

std::string date_text(int64_t day) {
  const Civil c = civil_from_days(day);
  char text[64];  // room for any three long longs, as the compiler checks
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(c.year),
                static_cast<long long>(c.month), static_cast<long long>(c.day));
  return text;
}

std::optional<int64_t> parse_date(std::string_view text) {
  // The dashes are found from the end because years past 9999 have five digits. The length test
  // comes first, as it keeps these indexes in range.
  if (text.size() < 10 || text[text.size() - 3] != '-' || text[text.size() - 6] != '-')
    return std::nullopt;
  auto digits = [](std::string_view part, int64_t& out) {
    if (part.empty() || part.size() > 5) return false;
    out = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  int64_t y = 0, m = 0, d = 0;
  if (!digits(text.substr(0, text.size() - 6), y) || !digits(text.substr(text.size() - 5, 2), m) ||
      !digits(text.substr(text.size() - 2), d))
    return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // A day past the month's end rolls over: 2027-02-30 becomes the day of 2 March, whose text then
  // differs from the input.
  const int64_t day = days_from_civil(y, m, d);
  // Canonical only: no 2027-02-30, no year written with extra zeros.
  if (day < 0 || day >= kDailyDayLimit || date_text(day) != text) return std::nullopt;
  return day;
}

std::string time_left_text(int64_t seconds) {
  // Adding 59 rounds up: 1 second gives 60 / 60 = 1 minute, and 60 seconds give 119 / 60 = 1.
  const int64_t minutes = (seconds < 0 ? 0 : seconds + 59) / 60;
  char text[40];
  std::snprintf(text, sizeof text, "%lld h %02lld min left", static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

}  // namespace orbit::records
