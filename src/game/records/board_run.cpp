// The run exchange's address and reply; see board_run.h.
#include "records/board_run.h"

#include "engine/http.h"
#include "records/wire.h"

namespace orbit::records {

// Builds the two query addresses for a proven run and sorts the answer into one of four outcomes.
// The error flag is tested first, then the exact no-run text, and only what remains goes to
// parse_run, which also fills in the reason when it finds no run.
std::string level_run_address(std::string_view base, int32_t level_index,
                              const std::string& username) {
  return exchange_address(base, kLevelRunScript) + "?" +
         url_encode_form(
             {{kLevelIndexField, format_whole(level_index)}, {kUsernameField, username}});
}

std::string daily_run_address(std::string_view base, std::string_view date) {
  return exchange_address(base, kDailyRunScript) + "?" +
         url_encode_form({{kDailyDateField, std::string(date)}});
}

BoardRun read_board_run(bool http_error, std::string_view reply) {
  BoardRun out;
  if (http_error) {
    out.outcome = BoardRunOutcome::refused;
    return out;
  }
  // The default outcome is already none, so out goes back unchanged.
  if (reply == kNoProvenRun) return out;
  out.run = parse_run(reply, out.why);
  out.outcome = out.run ? BoardRunOutcome::run : BoardRunOutcome::unreadable;
  return out;
}

}  // namespace orbit::records
