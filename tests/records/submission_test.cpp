// The pending flags of the record submissions: raised before a best is sent,
// lowered only when the server confirmed the value that is still the best,
// and the run kept with a waiting best.
#include "records/submission.h"

#include <gtest/gtest.h>

#include "engine/settings_store.h"
#include "storage/stored_keys.h"

namespace orbit::records {
namespace {

TEST(RecordsPendingFlags, ComeDownOnlyForTheValueThatIsStillTheBest) {
  const struct {
    const char* what;
    float stored;
    const char* confirmed;
    int32_t flag_after;
  } level_cases[] = {
      {"the stored best confirmed", 4.24f, "4.2", 0},
      {"an older time confirmed while a better one waits", 3.9f, "4.2", 1},
  };
  for (const auto& c : level_cases) {
    SCOPED_TRACE(c.what);
    SettingsStore settings = SettingsStore::in_memory();
    settings.set_float(keys::level_record(7), c.stored);
    settings.set_string(keys::level_record_run(7), "1.L7.1.1.9.");
    mark_level_record_pending(settings, 7);
    EXPECT_EQ(settings.get_int(keys::level_record_pending(7)), 1);
    settle_level_record(settings, 7, c.confirmed);
    EXPECT_EQ(settings.get_int(keys::level_record_pending(7)), c.flag_after);
    // The run waits with its best, and goes once the server decided on it.
    EXPECT_EQ(settings.get_string(keys::level_record_run(7)).empty(), c.flag_after == 0);
    EXPECT_EQ(settings.get_int(keys::level_record_pending(6)), 0) << "flags are per level";
  }

  const struct {
    const char* what;
    int32_t stored, confirmed, flag_after;
  } endless_cases[] = {
      {"the stored best confirmed", 7, 7, 0},
      {"an older score confirmed while a higher one waits", 7, 6, 1},
  };
  for (const auto& c : endless_cases) {
    SCOPED_TRACE(c.what);
    SettingsStore settings = SettingsStore::in_memory();
    settings.set_int(keys::edless_record, c.stored);
    settings.set_string(keys::edless_record_run, "1.E.1.1.9.");
    mark_endless_record_pending(settings);
    settle_endless_record(settings, c.confirmed);
    EXPECT_EQ(settings.get_int(keys::edless_record_pending), c.flag_after);
    EXPECT_EQ(settings.get_string(keys::edless_record_run).empty(), c.flag_after == 0);
  }
}

}  // namespace
}  // namespace orbit::records
