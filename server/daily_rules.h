// The daily boards' rules: which day a submission names, whether that
// day's board still takes runs, and whether a run is of that day's course.
// A day is a UTC day, numbered and seeded as the game does it
// (records/daily_course.h); its board takes runs from the day's start until
// an hour after its end, so a run begun before midnight and sent after it
// still counts for the day it began, and stays readable afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/run_field.h"
#include "result.h"

namespace records {

inline constexpr std::int64_t kDailyGraceSeconds = 3600;

// The day of a "daily_date" value ("2027-01-03"), or the 400's line.
Result<std::int64_t> parse_daily_date(std::string_view text);

// Why the board of `day` takes no runs at `now` (seconds since 1970-01-01
// UTC): not begun, or closed; nothing while it is open.
std::optional<std::string> daily_board_closed(std::int64_t day, std::int64_t now);

// Why `run` is no run of `day`'s daily course; nothing when it is one.
std::optional<std::string> daily_run_problem(const orbit::records::Run& run, std::int64_t day);

}  // namespace records
