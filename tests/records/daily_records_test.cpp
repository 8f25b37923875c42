// A daily run's records as the game exchanges them, against a server on
// loopback: each landing above the day's best sends the day's date, the
// score and its run to the daily exchange; a best of another day is none of
// today's; the endless best is left alone; the board and the place fetched
// are the day's; a best the server did not take stays pending with its run
// and goes out again at the next start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "endless/edless_gameplay_script.h"
#include "endless/eless_player_script.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "headless/headless_runtime.h"
#include "records/daily_course.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"
#include "support/loopback_server.h"

namespace orbit::records {
namespace {

using orbit::testing::Exchange;
using orbit::testing::LoopbackServer;
using orbit::testing::SeenRequest;
using namespace std::chrono_literals;

constexpr int64_t kDay = 20821;  // 2027-01-03

std::unique_ptr<HeadlessRuntime> daily_runtime(const std::string& records_url) {
  RuntimeOptions options;
  options.register_types = register_game_types;
  options.records_url = records_url;
  return std::make_unique<HeadlessRuntime>(
      std::move(options),
      SceneCatalog::of({{"EdlessModeGameplay", std::filesystem::path(ORBIT_SCENES_DIR) /
                                                   "endless/EdlessModeGameplay.json"}}));
}

// Runs frames until the scene has no exchange left waiting.
bool settle(HeadlessRuntime& runtime) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (runtime.scene().pending_routines() > 0 && std::chrono::steady_clock::now() < deadline) {
    runtime.frame(false);
    std::this_thread::sleep_for(1ms);
  }
  return runtime.scene().pending_routines() == 0;
}

eless_player_script& hero_of(HeadlessRuntime& runtime) {
  return *runtime.scene()
              .find_path("script")
              ->get<edless_gameplay_script>()
              ->player->get<eless_player_script>();
}

// One counted landing of the run, as the hero scores it.
void land_with(HeadlessRuntime& runtime, int32_t count) {
  hero_of(runtime).planet_count = count;
  hero_of(runtime).RecordManagment();
  ASSERT_TRUE(settle(runtime));
}

void register_anna(SettingsStore& settings) {
  settings.set_string(keys::username, "anna");
  settings.set_string(keys::user_token, "secret-1");
}

TEST(DailyRecords, LandingsAboveTheDaysBestGoToTheDaysBoardWithTheirRun) {
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    ex.reply(200, "OK", r.method == "POST" ? "new best" : "");
  });
  auto runtime = daily_runtime(server.base());
  SettingsStore& settings = runtime->settings();
  register_anna(settings);
  settings.set_int(keys::edless_record, 40);
  // Yesterday's best, higher than anything landed below.
  settings.set_int(keys::daily_record_day, static_cast<int32_t>(kDay - 1));
  settings.set_int(keys::daily_record, 30);
  ASSERT_TRUE(runtime->game().load("EdlessModeGameplay", nullptr, daily_seed(kDay)));
  runtime->frame(false);
  ASSERT_TRUE(settle(*runtime));
  land_with(*runtime, 2);
  land_with(*runtime, 2);
  land_with(*runtime, 3);

  std::vector<SeenRequest> posts, gets;
  for (const SeenRequest& r : server.requests()) (r.method == "POST" ? posts : gets).push_back(r);
  ASSERT_EQ(posts.size(), 2u) << "an equal count sends nothing";
  for (size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].target, "/KORVU/Tiko_Brum_1.0/insert_daily_record.php");
    const std::string head =
        "username=anna&daily_date=2027-01-03&daily_record=" + std::to_string(i + 2) +
        "&token=secret-1&run=1.E.4441494c59005155.";
    EXPECT_EQ(posts[i].body.substr(0, head.size()), head) << posts[i].body;
  }
  EXPECT_EQ(settings.get_int(keys::daily_record_day), kDay);
  EXPECT_EQ(settings.get_int(keys::daily_record), 3);
  EXPECT_EQ(settings.get_int(keys::daily_record_pending), 0);
  EXPECT_EQ(settings.get_string(keys::daily_record_run), "");
  EXPECT_EQ(settings.get_int(keys::edless_record), 40) << "the endless best is not the day's";
  EXPECT_EQ(settings.get_int(keys::edless_record_pending), 0);
  EXPECT_GE(gets.size(), 2u);
  for (const SeenRequest& r : gets)
    EXPECT_TRUE(
        r.target == "/KORVU/Tiko_Brum_1.0/get_daily_raiting.php?daily_date=2027-01-03" ||
        r.target ==
            "/KORVU/Tiko_Brum_1.0/get_daily_place.php?daily_date=2027-01-03&username=anna" ||
        r.target == "/KORVU/Tiko_Brum_1.0/get_daily_run.php?daily_date=2027-01-03")
        << r.target << " (the day's board, place, or its first place's run to race)";
}

TEST(DailyRecords, ABestTheServerDidNotTakeGoesOutAgainAtTheNextStart) {
  std::atomic<int> posts{0};
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    if (r.method != "POST") return ex.reply(200, "OK", "");
    if (posts++ == 0) return ex.reply(503, "Service Unavailable", "try again later");
    ex.reply(200, "OK", "new best");
  });
  auto runtime = daily_runtime(server.base());
  SettingsStore& settings = runtime->settings();
  register_anna(settings);
  ASSERT_TRUE(runtime->game().load("EdlessModeGameplay", nullptr, daily_seed(kDay)));
  runtime->frame(false);
  ASSERT_TRUE(settle(*runtime));
  land_with(*runtime, 4);
  EXPECT_EQ(settings.get_int(keys::daily_record_pending), 1);
  const std::string run = settings.get_string(keys::daily_record_run);
  EXPECT_TRUE(run.starts_with("1.E.4441494c59005155.")) << run;

  // The next start, of any day's scene: the best goes out as it was made.
  ASSERT_TRUE(runtime->game().load("EdlessModeGameplay", nullptr, daily_seed(kDay + 1)));
  runtime->frame(false);
  ASSERT_TRUE(settle(*runtime));
  std::vector<SeenRequest> sent;
  for (const SeenRequest& r : server.requests())
    if (r.method == "POST") sent.push_back(r);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, sent[0].body);
  EXPECT_EQ(settings.get_int(keys::daily_record_pending), 0);
  EXPECT_EQ(settings.get_string(keys::daily_record_run), "");
}

}  // namespace
}  // namespace orbit::records
