// Resubmission of unconfirmed bests.
#include "records/pending_submissions.h"

#include "content/level_table.h"
#include "engine/log.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "records/daily_course.h"
#include "records/exchange_routine.h"
#include "records/submission.h"
#include "records/wire.h"
#include "storage/stored_keys.h"

namespace orbit::records {
namespace {

// The stored best of one level, sent again. It touches no state of its
// owner, so any script may start it.
class ResubmitLevelRecord final : public ExchangeRoutine {
 public:
  ResubmitLevelRecord(Behaviour& owner, int32_t level)
      : ExchangeRoutine(owner, Method::post), level_(level) {}

 private:
  std::unique_ptr<WebRequest> build_request() override {
    // The formatted text is kept in record_ so that settling names exactly the value that was
    // sent, even if a newer best is stored while the request is on its way.
    record_ = format_tenths(settings().get_float(keys::level_record(level_)));
    return http().post_form(
        exchange_address(services().build.records_url, kInsertLevelRecordScript),
        level_record_form(settings(), record_, level_,
                          settings().get_string(keys::level_record_run(level_))));
  }
  // A POST gets here only without a network error and without an error status; the reply's text is
  // not looked at.
  void success_action(const WebRequest&) override {
    settle_level_record(settings(), level_, record_);
    log().write("record insert succes");
  }
  void failure_action(const WebRequest& failed) override {
    // When the settle call returns false, the failure was not dealt with there, and the base class
    // logs the error text instead.
    if (!settle_refused_level_record(failed, settings(), log(), level_, record_))
      ExchangeRoutine::failure_action(failed);
  }

  int32_t level_;
  std::string record_;
};

// Sends the stored endless best again, in the same steps as the level routine but with a whole
// number, so the score needs no formatting before it is kept.
class ResubmitEndlessRecord final : public ExchangeRoutine {
 public:
  explicit ResubmitEndlessRecord(Behaviour& owner) : ExchangeRoutine(owner, Method::post) {}

 private:
  std::unique_ptr<WebRequest> build_request() override {
    // Read once and used for both the form and the settling, so the two cannot disagree if the
    // stored best changes in between.
    score_ = settings().get_int(keys::edless_record);
    return http().post_form(
        exchange_address(services().build.records_url, kInsertEndlessRecordScript),
        endless_record_form(settings(), score_, settings().get_string(keys::edless_record_run)));
  }
  void success_action(const WebRequest&) override {
    settle_endless_record(settings(), score_);
    log().write("insert edless record");
  }
  void failure_action(const WebRequest& failed) override {
    if (!settle_refused_endless_record(failed, settings(), log(), score_))
      ExchangeRoutine::failure_action(failed);
  }

  int32_t score_ = 0;
};

// The day's best of a daily run; a board closed meanwhile refuses it for
// good, which settles it too.
class ResubmitDailyRecord final : public ExchangeRoutine {
 public:
  explicit ResubmitDailyRecord(Behaviour& owner) : ExchangeRoutine(owner, Method::post) {}

 private:
  std::unique_ptr<WebRequest> build_request() override {
    // The day comes from the settings, not from a clock: a best made yesterday is still sent under
    // yesterday's date, and the same day and score are settled afterwards.
    day_ = settings().get_int(keys::daily_record_day);
    score_ = settings().get_int(keys::daily_record);
    return http().post_form(
        exchange_address(services().build.records_url, kInsertDailyRecordScript),
        daily_record_form(settings(), date_text(day_), score_,
                          settings().get_string(keys::daily_record_run)));
  }
  void success_action(const WebRequest&) override {
    settle_daily_record(settings(), day_, score_);
    log().write("insert daily record");
  }
  void failure_action(const WebRequest& failed) override {
    // A failure that is not final is only logged. Nothing is settled here, so the stored best
    // remains for a later start to send.
    if (!refused_for_good(failed)) return ExchangeRoutine::failure_action(failed);
    // A final refusal is settled just like a success, because sending the same run again would
    // only be refused again.
    settle_daily_record(settings(), day_, score_);
    log().write("insert daily record: refused (" + std::to_string(failed.status()) +
                "): " + failed.text());
  }

  int64_t day_ = 0;
  int32_t score_ = 0;
};

}  // namespace

// Only checks which bests are due and starts a routine for each. The values themselves are read
// again in build_request, so a routine is handed nothing but its owner and, for levels, the level
// number. Calling this while earlier resubmissions are still waiting would start second ones,
// since no check for running routines is made.
void resubmit_pending_records(Behaviour& owner) {
  SettingsStore& settings = owner.settings();
  for (int32_t level = 0; level < level_table::kLevelCount; ++level) {
    // A flag without a best to send has nothing to resubmit.
    if (settings.get_int(keys::level_record_pending(level)) != 0 &&
        settings.get_float(keys::level_record(level)) > 0.0f)
      owner.start_routine(std::make_unique<ResubmitLevelRecord>(owner, level));
  }
  // A score of 0 counts as no best, so a raised flag alone sends nothing; the daily test below
  // follows the same rule.
  if (settings.get_int(keys::edless_record_pending) != 0 &&
      settings.get_int(keys::edless_record) > 0)
    owner.start_routine(std::make_unique<ResubmitEndlessRecord>(owner));
  if (settings.get_int(keys::daily_record_pending) != 0 && settings.get_int(keys::daily_record) > 0)
    owner.start_routine(std::make_unique<ResubmitDailyRecord>(owner));
}

}  // namespace orbit::records
