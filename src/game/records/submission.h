// What the two record submissions share, whether a best is sent for the
// first time or again on a later start: their forms, and the pending flag
// that keeps a best the server has not confirmed from being lost.
//
// The flag goes up before a best is sent and comes down only when the server
// has decided on the value that is still the stored best: taken it, or
// refused it for good (a value it will never take, a name or token it does
// not know); a decision on an older, worse value leaves it up while a newer
// best is still on its way. A failure that a later try may get past (no
// reply, a timeout, a server error, a rate limit) leaves it up too, so the
// best is sent again at the next start (pending_submissions.h); nothing is
// posted forever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/http.h"

namespace orbit {
class Log;
class SettingsStore;
}  // namespace orbit

namespace orbit::records {

// "username", "record", "level_index", "token", then "run" (the run that made
// the best, records/run_field.h) when there is one.
std::vector<FormField> level_record_form(const SettingsStore& settings, const std::string& record,
                                         int32_t level, const std::string& run);
// "username", "edless_record", "token", then "run" when there is one.
std::vector<FormField> endless_record_form(const SettingsStore& settings, int32_t score,
                                           const std::string& run);
// "username", "daily_date", "daily_record", "token", "run": a daily best is
// never sent without the run that proves it.
std::vector<FormField> daily_record_form(const SettingsStore& settings, const std::string& date,
                                         int32_t score, const std::string& run);

// A refusal that no later try can change: any 4xx but 408 (timeout) and 429
// (too many requests), which ask for a later try.
bool refused_for_good(const WebRequest& failed);
// After a failed submission: a refusal for good settles the value sent and
// writes its one log line (true); any other failure is left to the caller.
bool settle_refused_level_record(const WebRequest& failed, SettingsStore& settings, Log& log,
                                 int32_t level, const std::string& sent_record);
bool settle_refused_endless_record(const WebRequest& failed, SettingsStore& settings, Log& log,
                                   int32_t sent_score);

void mark_level_record_pending(SettingsStore& settings, int32_t level);
// The server took or refused for good `sent_record` ("0.0") for `level`.
void settle_level_record(SettingsStore& settings, int32_t level, const std::string& sent_record);
void mark_endless_record_pending(SettingsStore& settings);
void settle_endless_record(SettingsStore& settings, int32_t sent_score);
// The day's best (keys::daily_record_day, keys::daily_record) goes out with
// `run`, kept with it until the server decided on `sent_score` of `day`.
void mark_daily_record_pending(SettingsStore& settings, const std::string& run);
void settle_daily_record(SettingsStore& settings, int64_t day, int32_t sent_score);

}  // namespace orbit::records
