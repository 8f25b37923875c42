// The endless hero's exchanges with the records server: submitting a new
// best and fetching the endless board, run as the records client's
// insert_edless_record and GetRecords routines owned by this hero. An
// accepted rating reply becomes `response` and the board (DrawRaitings); a
// failed fetch is logged and, before any reply came, leaves the board saying
// it is offline; a submission's answer, either way, fetches the board again.
// A daily run does the same with the day's board (records/daily_course.h).
// All belong to the endless scene and are abandoned with it.
#include <memory>

#include "endless/edless_gameplay_script.h"
#include "endless/eless_player_script.h"
#include "endless/endless_routines.h"
#include "engine/settings_store.h"
#include "storage/stored_keys.h"

namespace orbit {

void eless_player_script::submit_edless_record(int32_t score) {
  const edless_gameplay_script* run = controller();
  settings().set_string(keys::edless_record_run, run ? run->run_field() : std::string());
  ++submissions_started_;
  start_routine(std::make_unique<records::insert_edless_record>(*this, score));
}

void eless_player_script::submit_daily_record(int64_t day, int32_t score) {
  const edless_gameplay_script* run = controller();
  if (!run || settings().get_string(keys::username).empty()) return;
  ++submissions_started_;
  start_routine(std::make_unique<records::InsertDailyRecord>(*this, day, score, run->run_field()));
}

void eless_player_script::fetch_daily_board(int64_t day) {
  start_routine(std::make_unique<records::GetDailyRecords>(*this, day));
  if (!settings().get_string(keys::username).empty())
    start_routine(std::make_unique<records::GetDailyPlace>(*this, day));
}

void eless_player_script::fetch_edless_board() {
  start_routine(std::make_unique<records::GetRecords<eless_player_script>>(*this));
  if (!settings().get_string(keys::username).empty())
    start_routine(std::make_unique<records::GetEndlessPlace>(*this));
}

}  // namespace orbit
