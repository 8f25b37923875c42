// The daily boards' rules; see daily_rules.h.
#include "daily_rules.h"

#include "records/daily_course.h"

namespace records {

namespace dc = orbit::records;

Result<std::int64_t> parse_daily_date(std::string_view text) {
  auto day = dc::parse_date(text);
  if (!day) return fail("daily_date is not a date written YYYY-MM-DD");
  return *day;
}

// The window includes its start and excludes its end: day 1 opens 24 hours after the epoch and
// closes at hour 49.
std::optional<std::string> daily_board_closed(std::int64_t day, std::int64_t now) {
  const std::int64_t opens = day * dc::kSecondsPerDay;
  const std::int64_t closes = opens + dc::kSecondsPerDay + kDailyGraceSeconds;
  if (now < opens)
    return "the daily board of " + dc::date_text(day) + " has not opened yet (it is " +
           dc::date_text(dc::utc_day(now)) + " UTC here)";
  // The 01:00 in this text is kDailyGraceSeconds written out, so the two must change together.
  if (now >= closes)
    return "the daily board of " + dc::date_text(day) + " closed at 01:00 UTC on " +
           dc::date_text(day + 1) + "; it takes no more runs";
  return std::nullopt;
}

// Only the mode and the seed are compared; whether the board still takes runs is left to
// daily_board_closed.
std::optional<std::string> daily_run_problem(const orbit::records::Run& run, std::int64_t day) {
  if (run.mode != dc::RunMode::endless) return "the run is of a level, not of the daily run";
  if (run.seed != dc::daily_seed(day))
    return "the run is not of the daily course of " + dc::date_text(day);
  return std::nullopt;
}

}  // namespace records
