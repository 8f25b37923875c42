// Record submission forms and the pending flags.
#include "records/submission.h"

#include "engine/log.h"
#include "engine/settings_store.h"
#include "records/run_field.h"
#include "records/wire.h"
#include "storage/stored_keys.h"

namespace orbit::records {

// Builds the forms for level, endless and daily records and tracks in the settings which bests
// still wait for the server's decision. The mark functions raise a flag; the settle functions
// lower it and empty the stored run, provided the stored best still fits the value decided on.
// After a failed request the settle_refused pair first asks refused_for_good, and touches the
// settings only when no later try can help.
std::vector<FormField> level_record_form(const SettingsStore& settings, const std::string& record,
                                         int32_t level, const std::string& run) {
  std::vector<FormField> form = {{kUsernameField, settings.get_string(keys::username)},
                                 {kRecordField, record},
                                 {kLevelIndexField, format_whole(level)},
                                 {kTokenField, settings.get_string(keys::user_token)}};
  if (!run.empty()) form.push_back({kRunField, run});
  return form;
}

std::vector<FormField> endless_record_form(const SettingsStore& settings, int32_t score,
                                           const std::string& run) {
  std::vector<FormField> form = {{kUsernameField, settings.get_string(keys::username)},
                                 {kEndlessRecordField, format_whole(score)},
                                 {kTokenField, settings.get_string(keys::user_token)}};
  if (!run.empty()) form.push_back({kRunField, run});
  return form;
}

std::vector<FormField> daily_record_form(const SettingsStore& settings, const std::string& date,
                                         int32_t score, const std::string& run) {
  return {{kUsernameField, settings.get_string(keys::username)},
          {kDailyDateField, date},
          {kDailyRecordField, format_whole(score)},
          {kTokenField, settings.get_string(keys::user_token)},
          {kRunField, run}};
}

bool refused_for_good(const WebRequest& failed) {
  // Without a reply there is no status to judge, so this test comes first.
  if (failed.network_error()) return false;
  const long status = failed.status();
  return status >= 400 && status < 500 && status != 408 && status != 429;
}

namespace {

void log_refusal(const WebRequest& failed, Log& log) {
  log.write(failed.error() + "; the server refused the record, it is not sent again");
}

}  // namespace

// True means the refusal was final, not that the flag came down: if a better time was stored
// meanwhile, settle_level_record leaves it up for that one.
bool settle_refused_level_record(const WebRequest& failed, SettingsStore& settings, Log& log,
                                 int32_t level, const std::string& sent_record) {
  if (!refused_for_good(failed)) return false;
  settle_level_record(settings, level, sent_record);
  log_refusal(failed, log);
  return true;
}

bool settle_refused_endless_record(const WebRequest& failed, SettingsStore& settings, Log& log,
                                   int32_t sent_score) {
  if (!refused_for_good(failed)) return false;
  settle_endless_record(settings, sent_score);
  log_refusal(failed, log);
  return true;
}

void mark_level_record_pending(SettingsStore& settings, int32_t level) {
  const std::string key = keys::level_record_pending(level);
  if (settings.get_int(key) != 1) settings.set_int(key, 1);
}

void settle_level_record(SettingsStore& settings, int32_t level, const std::string& sent_record) {
  const std::string key = keys::level_record_pending(level);
  // The stored time is compared as the text that was sent, because sending rounded it: 12.34 goes
  // out as "12.3" and still matches here. If 12.1 was stored while the request was under way, the
  // texts differ and both flag and run stay.
  if (settings.get_int(key) != 0 &&
      format_tenths(settings.get_float(keys::level_record(level))) == sent_record) {
    settings.set_int(key, 0);
    // The run is kept only while its best waits: a long one is not small.
    settings.set_string(keys::level_record_run(level), "");
  }
}

void mark_endless_record_pending(SettingsStore& settings) {
  if (settings.get_int(keys::edless_record_pending) != 1)
    settings.set_int(keys::edless_record_pending, 1);
}

void settle_endless_record(SettingsStore& settings, int32_t sent_score) {
  // Higher scores are better, so a decision on 40 also covers a stored 40 or less, while a stored
  // 45 keeps waiting.
  if (settings.get_int(keys::edless_record_pending) != 0 &&
      settings.get_int(keys::edless_record) <= sent_score) {
    settings.set_int(keys::edless_record_pending, 0);
    settings.set_string(keys::edless_record_run, "");
  }
}

void mark_daily_record_pending(SettingsStore& settings, const std::string& run) {
  // The run is written before the flag goes up, and replaces an older one even if the flag was up
  // already. The caller stores the day and score itself.
  settings.set_string(keys::daily_record_run, run);
  settings.set_int(keys::daily_record_pending, 1);
}

void settle_daily_record(SettingsStore& settings, int64_t day, int32_t sent_score) {
  // Both must match, so a late reply about yesterday's run, or about a score beaten since, cannot
  // clear what still waits.
  if (settings.get_int(keys::daily_record_day) != day ||
      settings.get_int(keys::daily_record) != sent_score)
    return;
  settings.set_int(keys::daily_record_pending, 0);
  settings.set_string(keys::daily_record_run, "");
}

}  // namespace orbit::records
