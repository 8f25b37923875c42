// The endless hero's routines: submitting a score, fetching the board and
// the player's place on it, for the endless board and for the day's.
#include "endless/endless_routines.h"

#include "endless/eless_player_script.h"
#include "engine/log.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "records/board_place.h"
#include "records/daily_course.h"
#include "records/submission.h"
#include "records/wire.h"
#include "storage/stored_keys.h"

namespace orbit::records {

// Builds the endless hero's records requests and applies their replies. A submission marks its
// record pending while the request is built, settles it on a final answer and then has the owner
// fetch its records again. A board fetch takes a number from the owner's board_status at
// construction and shows it again with the reply, which decides whether that reply may still be
// drawn. Place lookups carry no such number: their reply replaces board_place and redraws the
// board.
insert_edless_record::insert_edless_record(eless_player_script& owner, int32_t score)
    : OwnedExchangeRoutine(owner, Method::post), score_(score) {}

std::unique_ptr<WebRequest> insert_edless_record::build_request() {
  // The mark goes into the settings before the request exists, so it is still there if no reply
  // ever comes back.
  mark_endless_record_pending(settings());
  return http().post_form(
      exchange_address(services().build.records_url, kInsertEndlessRecordScript),
      endless_record_form(settings(), score_, settings().get_string(keys::edless_record_run)));
}

void insert_edless_record::success_action(const WebRequest&) {
  // Settled with the score this routine carries, before the owner fetches the records again.
  settle_endless_record(settings(), score_);
  log().write("insert edless record");
  owner().get_records();
}

void insert_edless_record::failure_action(const WebRequest& failed) {
  // A true result means the failure was a final refusal and has been dealt with; any other failure
  // falls through to the common handling and stays pending.
  if (!settle_refused_endless_record(failed, settings(), log(), score_))
    ExchangeRoutine::failure_action(failed);
  owner().get_records();
}

GetRecords<eless_player_script>::GetRecords(eless_player_script& owner)
    : OwnedExchangeRoutine(owner, Method::get),
      fetch_(owner.board_status.fetching({owner.content.get()})) {}

// Needs no day or player name; the fetch number stays in the routine and is not sent.
std::unique_ptr<WebRequest> GetRecords<eless_player_script>::build_request() {
  return http().get(exchange_address(services().build.records_url, kEndlessRatingScript));
}

void GetRecords<eless_player_script>::success_action(const WebRequest& reply) {
  // The check comes before response is touched. If fetch A starts before fetch B but B is drawn
  // first, A's reply ends here and B's pieces stay.
  if (!owner().board_status.answered(fetch_, {owner().content.get()})) return;
  owner().response = split_reply(reply.text());
  owner().DrawRaitings();
}

void GetRecords<eless_player_script>::failure_action(const WebRequest& failed) {
  ExchangeRoutine::failure_action(failed);
  // response keeps its earlier pieces; only the board's status learns of the failure.
  owner().board_status.failed({owner().content.get()});
}

GetEndlessPlace::GetEndlessPlace(eless_player_script& owner)
    : OwnedExchangeRoutine(owner, Method::get) {}

std::unique_ptr<WebRequest> GetEndlessPlace::build_request() {
  return http().get(place_address(services().build.records_url, std::nullopt,
                                  settings().get_string(keys::username)));
}

void GetEndlessPlace::success_action(const WebRequest& reply) {
  // A reply with an HTTP error can arrive here too. Its text is not parsed, and the old place is
  // cleared instead of being left beside a new board.
  owner().board_place = reply.http_error() ? std::nullopt : parse_place(reply.text());
  owner().DrawRaitings();
}

// Day, score and run are held by the routine, so building and settling use the same values even if
// the hero has since begun another run.
InsertDailyRecord::InsertDailyRecord(eless_player_script& owner, int64_t day, int32_t score,
                                     std::string run)
    : OwnedExchangeRoutine(owner, Method::post), day_(day), score_(score), run_(std::move(run)) {}

std::unique_ptr<WebRequest> InsertDailyRecord::build_request() {
  mark_daily_record_pending(settings(), run_);
  return http().post_form(exchange_address(services().build.records_url, kInsertDailyRecordScript),
                          daily_record_form(settings(), date_text(day_), score_, run_));
}

void InsertDailyRecord::success_action(const WebRequest&) {
  settle_daily_record(settings(), day_, score_);
  log().write("insert daily record");
  owner().get_records();
}

void InsertDailyRecord::failure_action(const WebRequest& failed) {
  // A final refusal is settled just as a success is, since sending the same score again would gain
  // nothing.
  if (refused_for_good(failed)) {
    settle_daily_record(settings(), day_, score_);
    log().write("insert daily record: refused (" + std::to_string(failed.status()) +
                "): " + failed.text());
  } else {
    ExchangeRoutine::failure_action(failed);
  }
  // Reached from both branches, so the board is fetched even when the score stays pending.
  owner().get_records();
}

GetDailyRecords::GetDailyRecords(eless_player_script& owner, int64_t day)
    : OwnedExchangeRoutine(owner, Method::get),
      day_(day),
      fetch_(owner.board_status.fetching({owner.content.get()})) {}

std::unique_ptr<WebRequest> GetDailyRecords::build_request() {
  // The day was fixed at construction, so a fetch for a run begun before midnight still asks for
  // that run's day.
  return http().get(daily_rating_address(services().build.records_url, date_text(day_)));
}

void GetDailyRecords::success_action(const WebRequest& reply) {
  // Daily and endless fetches take their numbers from the same board_status, so this also orders
  // replies across the two boards.
  if (!owner().board_status.answered(fetch_, {owner().content.get()})) return;
  owner().response = split_reply(reply.text());
  owner().DrawRaitings();
}

void GetDailyRecords::failure_action(const WebRequest& failed) {
  ExchangeRoutine::failure_action(failed);
  owner().board_status.failed({owner().content.get()});
}

GetDailyPlace::GetDailyPlace(eless_player_script& owner, int64_t day)
    : OwnedExchangeRoutine(owner, Method::get), day_(day) {}

std::unique_ptr<WebRequest> GetDailyPlace::build_request() {
  return http().get(daily_place_address(services().build.records_url, date_text(day_),
                                        settings().get_string(keys::username)));
}

void GetDailyPlace::success_action(const WebRequest& reply) {
  // As on the endless board, an HTTP error means no place, and the redraw then removes the old
  // one.
  owner().board_place = reply.http_error() ? std::nullopt : parse_place(reply.text());
  owner().DrawRaitings();
}

}  // namespace orbit::records
