// A daily run's records as the game exchanges them, against a server on
// loopback: each landing above the day's best sends the day's date, the
// score and its run to the daily exchange; a best of another day is none of
// today's; the endless best is left alone; the board and the place fetched
// are the day's.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(DailyRecords, LandingsAboveTheDaysBestGoToTheDaysBoardWithTheirRun) {
  std::vector<SeenRequest> seen;
  LoopbackServer* server_ptr = nullptr;
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    server_ptr->note([&] { seen.push_back(r); });
    ex.reply(200, "OK", r.method == "POST" ? "new best" : "");
  });
  server_ptr = &server;

  RuntimeOptions options;
  options.register_types = register_game_types;
  options.records_url = server.base();
  HeadlessRuntime runtime(
      std::move(options),
      SceneCatalog::of({{"EdlessModeGameplay", std::filesystem::path(ORBIT_SCENES_DIR) /
                                                   "endless/EdlessModeGameplay.json"}}));
  SettingsStore& settings = runtime.settings();
  settings.set_string(keys::username, "anna");
  settings.set_string(keys::user_token, "secret-1");
  settings.set_int(keys::edless_record, 40);
  // Yesterday's best, higher than anything landed below.
  settings.set_int(keys::daily_record_day, static_cast<int32_t>(kDay - 1));
  settings.set_int(keys::daily_record, 30);
  ASSERT_TRUE(runtime.game().load("EdlessModeGameplay", nullptr, daily_seed(kDay)));
  runtime.frame(false);
  auto& hero = *runtime.scene()
                    .find_path("script")
                    ->get<edless_gameplay_script>()
                    ->player->get<eless_player_script>();
  auto settle = [&] {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (runtime.scene().pending_routines() > 0 && std::chrono::steady_clock::now() < deadline) {
      runtime.frame(false);
      std::this_thread::sleep_for(1ms);
    }
    return runtime.scene().pending_routines() == 0;
  };
  ASSERT_TRUE(settle());
  auto land_with = [&](int32_t count) {
    hero.planet_count = count;
    hero.RecordManagment();
    ASSERT_TRUE(settle());
  };
  land_with(2);
  land_with(2);
  land_with(3);

  std::vector<SeenRequest> posts, gets;
  server.wait_for([&] { return !seen.empty(); });
  for (const SeenRequest& r : server.requests()) (r.method == "POST" ? posts : gets).push_back(r);
  ASSERT_EQ(posts.size(), 2u) << "an equal count sends nothing";
  for (size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].target, "/KORVU/Tiko_Brum_1.0/insert_daily_record.php");
    const std::string head =
        "username=anna&daily_date=2027-01-03&daily_record=" + std::to_string(i + 2) +
        "&token=secret-1&run=1.E." + "4441494c59005155.";
    EXPECT_EQ(posts[i].body.substr(0, head.size()), head) << posts[i].body;
  }
  EXPECT_EQ(settings.get_int(keys::daily_record_day), kDay);
  EXPECT_EQ(settings.get_int(keys::daily_record), 3);
  EXPECT_EQ(settings.get_int(keys::edless_record), 40) << "the endless best is not the day's";
  EXPECT_EQ(settings.get_int(keys::edless_record_pending), 0);
  for (const SeenRequest& r : gets)
    EXPECT_TRUE(r.target == "/KORVU/Tiko_Brum_1.0/get_daily_raiting.php?daily_date=2027-01-03" ||
                r.target ==
                    "/KORVU/Tiko_Brum_1.0/get_daily_place.php?daily_date=2027-01-03&username=anna")
        << r.target;
  EXPECT_GE(gets.size(), 2u);
}

}  // namespace
}  // namespace orbit::records
