// The level controller's routines: submitting a best time, fetching a
// level's board and the player's place on it.
#include "level/level_routines.h"

#include "engine/log.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "records/board_place.h"
#include "records/submission.h"
#include "records/wire.h"
#include "storage/stored_keys.h"

namespace orbit::records {

// The time is turned into text once, so the record sent and the one settled later are the same
// string.
InsertRecordToServer::InsertRecordToServer(gameplay_script& owner, int32_t level, float time)
    : OwnedExchangeRoutine(owner, Method::post), level_(level), record_(format_tenths(time)) {}

std::unique_ptr<WebRequest> InsertRecordToServer::build_request() {
  // Marked before the request goes out, so a submission that never gets an answer stays pending.
  mark_level_record_pending(settings(), level_);
  return http().post_form(exchange_address(services().build.records_url, kInsertLevelRecordScript),
                          level_record_form(settings(), record_, level_,
                                            settings().get_string(keys::level_record_run(level_))));
}

void InsertRecordToServer::success_action(const WebRequest&) {
  settle_level_record(settings(), level_, record_);
  log().write("record insert succes");
  // The board of the level on show now, which the new time may have joined.
  owner().start_routine(std::make_unique<GetLevelRaitingNumerator>(owner(), owner().level_index));
  owner().start_routine(std::make_unique<GetLevelPlace>(owner(), owner().level_index));
}

void InsertRecordToServer::failure_action(const WebRequest& failed) {
  // A refusal for good is settled here and ends the matter; other failures get the base class's
  // handling.
  if (!settle_refused_level_record(failed, settings(), log(), level_, record_))
    ExchangeRoutine::failure_action(failed);
}

// The fetch number is taken at construction, so a later fetch is known as newer even if its reply
// comes first.
GetLevelRaitingNumerator::GetLevelRaitingNumerator(gameplay_script& owner, int32_t level)
    : OwnedExchangeRoutine(owner, Method::get),
      level_(level),
      fetch_(owner.board_status.fetching(owner.level_boards())) {}

std::unique_ptr<WebRequest> GetLevelRaitingNumerator::build_request() {
  return http().get(level_rating_address(services().build.records_url, level_));
}

void GetLevelRaitingNumerator::success_action(const WebRequest& reply) {
  // Drops a reply that a newer fetch has overtaken. If level 3 is asked for, then level 4, and
  // level 4 answers first, the late reply for level 3 must not replace its board.
  if (!owner().board_status.answered(fetch_, owner().level_boards())) return;
  // Set before the draw call, so that the boards are drawn from this reply.
  owner().response = split_reply(reply.text());
  owner().DrawLevelRaitings();
}

void GetLevelRaitingNumerator::failure_action(const WebRequest& failed) {
  ExchangeRoutine::failure_action(failed);
  owner().board_status.failed(owner().level_boards());
}

GetLevelPlace::GetLevelPlace(gameplay_script& owner, int32_t level)
    : OwnedExchangeRoutine(owner, Method::get), level_(level) {}

std::unique_ptr<WebRequest> GetLevelPlace::build_request() {
  return http().get(
      place_address(services().build.records_url, level_, settings().get_string(keys::username)));
}

void GetLevelPlace::success_action(const WebRequest& reply) {
  // An error reply arrives here too; it clears the place, so an earlier one does not stay on the
  // board.
  owner().board_place = reply.http_error() ? std::nullopt : parse_place(reply.text());
  owner().DrawLevelRaitings();
}

}  // namespace orbit::records
