// A board entry's proven run, as the records server's run exchange hands it
// back (the run field's text, or "no proven run"), for the player to race.
// Whatever comes back is read with the run field's own bounds before
// anything plays it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/run_field.h"

namespace orbit::records {

inline constexpr std::string_view kLevelRunScript = "get_level_run.php";
inline constexpr std::string_view kNoProvenRun = "no proven run";

// The run exchange's address for `username`'s run on level `level_index`.
std::string level_run_address(std::string_view base, int32_t level_index,
                              const std::string& username);
// The daily run exchange's address for the first place's run of the day
// `date` ("2027-01-03").
std::string daily_run_address(std::string_view base, std::string_view date);

enum class BoardRunOutcome { run, none, refused, unreadable };

struct BoardRun {
  BoardRunOutcome outcome = BoardRunOutcome::none;
  std::optional<Run> run;  // with BoardRunOutcome::run
  std::string why;         // unreadable: what is wrong with the text
};

// A reply with an error status is refused; "no proven run" is none; any
// other text must be a run of this version within the field's bounds.
BoardRun read_board_run(bool http_error, std::string_view reply);

}  // namespace orbit::records
