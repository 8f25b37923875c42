// The level controller's records against real servers on loopback: which win
// stores and submits what, the submission's form, the two boards drawn from
// the rating reply, the failure paths, and a best whose submission failed
// reaching the board after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/components/text_label.h"
#include "engine/components/ui_vertical_layout.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "records/pending_submissions.h"
#include "records/records_fixtures.h"
#include "records/run_field.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"
#include "support/records_server_process.h"

namespace orbit::records {
namespace {

using orbit::testing::Exchange;
using orbit::testing::LoopbackServer;
using orbit::testing::RecordsServerProcess;
using orbit::testing::SeenRequest;

// The level controller with every reference it checks, a hero, and two
// boards that each hold one row of the scene's own (or none, stacked with
// what they say while empty). The row template is scaled 3 to show that the
// code sets the scale.
std::string level_scene(bool scene_rows = true) {
  using nlohmann::json;
  json objects = json::array();
  json controller = {{"type", "gameplay_script"}};
  auto plain = [&](const std::string& field, json object = json::object()) {
    object["name"] = field;
    objects.push_back(object);
    controller[field] = field;
  };
  auto with = [](const char* type) { return json{{"components", {{{"type", type}}}}}; };
  for (const char* f : {"raiting_system",
                        "stars_1",
                        "theme_1",
                        "theme_2",
                        "theme_3",
                        "theme_4",
                        "MainCamera",
                        "LoseCamera",
                        "next_btn",
                        "start_to_play_btn",
                        "gamepay_indicators",
                        "menu_indicators",
                        "shadow",
                        "internet_lose_window",
                        "lose_System",
                        "last_anim",
                        "last_win_music",
                        "finish_btn",
                        "press_to_start_btn",
                        "loading"})
    plain(f);
  plain("click_sound", with("AudioSource"));
  for (const char* f : {"level_time_txt", "planet_count_txt", "my_level_record"})
    plain(f, with("TextLabel"));
  plain("nebula_1", {{"components", {{{"type", "SpriteRenderer"}, {"sprite", "nebula_a"}}}}});
  plain("lose_camera_nebula",
        {{"components", {{{"type", "SpriteRenderer"}, {"sprite", "nebula_a"}}}}});
  for (const char* f : {"Level_Mode_Records_content", "Level_Mode_Records_content_2"})
    plain(f, scene_rows ? json{{"children", {{{"name", "scene_row"}}}}}
                        : json{{"components",
                                {{{"type", "UiVerticalLayout"},
                                  {"empty_text", "none"},
                                  {"loading_text", "loading"},
                                  {"offline_text", "offline"}}}}});
  controller["level_mode_prefab_raw"] = "row";

  objects.push_back({{"name", "sound"}, {"components", {{{"type", "AudioSource"}}}}});
  objects.push_back({{"name", "effect"}});
  objects.push_back({{"name", "FreeSpace"}});
  objects.push_back({{"name", "hero"},
                     {"position", {0, -9999, 0}},
                     {"components",
                      {{{"type", "RigidBody2D"}, {"body_type", "kinematic"}},
                       {{"type", "Animator"}},
                       {{"type", "player_script"},
                        {"lose_sound", "sound"},
                        {"aha_sound", "sound"},
                        {"blink_sound", "sound"},
                        {"scream_sound", "sound"},
                        {"jump_sound", "sound"},
                        {"flight_effect", "effect"},
                        {"partical_system", "effect"}}}}});
  controller["player"] = "hero";
  objects.push_back({{"name", "GamePlayscript"}, {"components", {controller}}});

  json row = {{"name", "row"},
              {"scale", 3},
              {"children",
               {{{"name", "time"}, {"components", {{{"type", "TextLabel"}}}}},
                {{"name", "name"}, {"components", {{{"type", "TextLabel"}}}}}}}};
  return json{{"objects", objects}, {"templates", {{"row", row}}}}.dump();
}

struct Row {
  std::string name, time;
  bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) {
  *os << "(" << r.name << ", " << r.time << ")";
}

// One level scene under a headless runtime; the controller's start runs in
// the first frame, after the stored values given here are in place.
class LevelScene {
 public:
  explicit LevelScene(const std::string& base, int32_t level = 0,
                      const std::optional<std::filesystem::path>& data_dir = std::nullopt,
                      bool scene_rows = true)
      : fixture(level_scene(scene_rows), register_game_types) {
    if (!fixture.loaded()) {
      ADD_FAILURE() << fixture.error_text();
      return;
    }
    if (data_dir) fixture.runtime().use_settings_dir(*data_dir);
    fixture.runtime().use_records(base);
    settings().set_int(keys::level_index, level);
  }

  gameplay_script& game() { return fixture.get<gameplay_script>("GamePlayscript"); }
  SettingsStore& settings() { return fixture.runtime().settings(); }
  const std::vector<std::string>& log() { return fixture.runtime().log().lines(); }
  int logged(const std::string& line) { return int(std::count(log().begin(), log().end(), line)); }
  void start() { fixture.frame(); }
  bool settle() { return testing::settle(fixture); }
  // A won run of `seconds` on the current level, as the final-stage check
  // reports it.
  void win_in(float seconds) {
    game().level_time = seconds;
    game().RecordManagment(game().level_index);
  }
  std::vector<Row> board(const std::string& path) {
    std::vector<Row> rows;
    SceneObject& content = fixture.object(path);
    for (size_t i = 0; i < content.child_count(); ++i) {
      SceneObject& row = content.child(i);
      if (row.child_count() < 2) {
        rows.push_back({row.name(), ""});
        continue;
      }
      rows.push_back(
          {row.child(1).get<TextLabel>()->text(), row.child(0).get<TextLabel>()->text()});
    }
    return rows;
  }
  // Both boards, checked to be the same; and every row at the board scale.
  std::vector<Row> boards() {
    const std::vector<Row> first = board("Level_Mode_Records_content");
    EXPECT_EQ(board("Level_Mode_Records_content_2"), first) << "the two boards differ";
    for (const char* path : {"Level_Mode_Records_content", "Level_Mode_Records_content_2"}) {
      SceneObject& content = fixture.object(path);
      for (size_t i = 0; i < content.child_count(); ++i) {
        const Vec3 s = content.child(i).transform().local_scale();
        if (content.child(i).name() == "scene_row") continue;
        EXPECT_TRUE(s.x == 1.69f && s.y == 1.17f && s.z == 1.0f) << path << " row " << i;
      }
    }
    return first;
  }

  orbit::testing::SceneFixture fixture;
};

TEST(RecordsLevel, AWinStoresAndSubmitsOnlyABetterTimeAndAlwaysFetchesTheBoard) {
  const struct {
    const char* what;
    int32_t level;
    float stored, run;
    float stored_after;
    const char* sent;  // "" when nothing is submitted
    const char* shown;
  } cases[] = {
      {"first win", 0, 0.0f, 3.47f, 3.47f, "record=3.5&level_index=0", "3.5"},
      {"slower win", 0, 3.47f, 5.0f, 3.47f, "", "3.5"},
      {"equal win", 0, 3.47f, 3.47f, 3.47f, "", "3.5"},
      {"the 7.06 s run of level 3", 3, 0.0f, 7.06f, 7.06f, "record=7.1&level_index=3", "7.1"},
      {"0.1 s faster on level 12", 12, 8.0f, 7.9f, 7.9f, "record=7.9&level_index=12", "7.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(
        [](Exchange& ex, const SeenRequest&) { ex.reply(200, "OK", "anna/3.5/"); });
    LevelScene level(server.base(), c.level);
    level.settings().set_string(keys::username, "anna");
    level.settings().set_string(keys::user_token, "tok-1");
    level.settings().set_float(keys::level_record(c.level), c.stored);
    level.start();
    level.win_in(c.run);
    ASSERT_TRUE(level.settle());

    EXPECT_EQ(level.settings().get_float(keys::level_record(c.level)), c.stored_after);
    EXPECT_EQ(level.game().my_level_record->text(), c.shown);
    const bool submits = *c.sent != '\0';
    std::vector<SeenRequest> posts, gets, places;
    for (const auto& r : server.requests())
      (r.method == "POST"                                          ? posts
       : r.target.find("get_level_place.php") != std::string::npos ? places
                                                                   : gets)
          .push_back(r);
    ASSERT_EQ(posts.size(), submits ? 1u : 0u);
    // A new best is fetched twice: at the win and once the server has it;
    // the player's place goes with each board.
    ASSERT_EQ(gets.size(), submits ? 2u : 1u);
    EXPECT_EQ(places.size(), gets.size());
    for (const auto& get : gets)
      EXPECT_EQ(get.target, "/KORVU/Tiko_Brum_1.0/get_level_raiting.php?level_index=" +
                                std::to_string(c.level));
    if (submits) {
      const SeenRequest& post = posts[0];
      EXPECT_EQ(post.target, "/KORVU/Tiko_Brum_1.0/insert_level_record.php");
      EXPECT_EQ(post.content_type, "application/x-www-form-urlencoded");
      // The run that made the best goes with it, kept only while it waits.
      const std::string head = std::string("username=anna&") + c.sent + "&token=tok-1&run=";
      ASSERT_EQ(post.body.substr(0, head.size()), head);
      const std::string run = post.body.substr(head.size());
      EXPECT_EQ(level.settings().get_string(keys::level_record_run(c.level)), "");
      std::string why;
      const auto parsed = parse_run(run, why);
      ASSERT_TRUE(parsed) << why;
      EXPECT_EQ(parsed->level, c.level);
      EXPECT_EQ(level.logged("record insert succes"), 1);
      EXPECT_EQ(level.settings().get_int(keys::level_record_pending(c.level)), 0);
    }
    EXPECT_EQ(level.boards(), (std::vector<Row>{{"anna", "3.5"}}));
  }
}

TEST(RecordsLevel, BothBoardsShowTheRealServersEntriesUpToTen) {
  RecordsServerProcess server({"--board-size", "20", "--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  testing::Seeder seeder(server.base());
  for (int i = 0; i < 12; ++i) {
    const std::string name = "player_" + std::to_string(i);
    const std::string token = seeder.register_player(name);
    ASSERT_EQ(seeder.level_record(name, token, std::to_string(10 + i) + ".5", 4), 200);
    if (i < 3) {
      ASSERT_EQ(seeder.level_record(name, token, std::to_string(20 + i) + ".0", 5), 200);
    }
  }
  for (int level : {5, 4}) {
    SCOPED_TRACE(level);
    LevelScene scene(server.base(), level);
    scene.start();
    scene.settings().set_float(keys::level_record(level), 1.0f);
    scene.win_in(2.0f);  // slower than the stored best: only the fetch
    ASSERT_TRUE(scene.settle());
    scene.start();  // the scene's own rows leave at the end of the drawing frame
    std::vector<Row> expected;
    const int entries = level == 5 ? 3 : 10;
    for (int i = 0; i < entries; ++i)
      expected.push_back({"player_" + std::to_string(i),
                          std::to_string((level == 5 ? 20 : 10) + i) + (level == 5 ? ".0" : ".5")});
    EXPECT_EQ(scene.game().response.size(), level == 5 ? 7u : 25u);
    EXPECT_EQ(scene.boards(), expected);
  }
}

TEST(RecordsLevel, OddRepliesErrorStatusesAndALostNetwork) {
  std::atomic<int> mode{0};
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    if (r.method == "POST") return ex.reply(500, "Internal Server Error", "could not save");
    switch (mode.load()) {
      case 0:
        return ex.reply(200, "OK", "anna/3.5/bob/4.0/carl");
      case 1:
        return ex.reply(404, "Not Found", "no such/exchange");
      default:
        return ex.hang_up();
    }
  });
  LevelScene level(server.base(), 0);
  level.settings().set_string(keys::username, "anna");
  level.start();

  // Five pieces: the odd last one makes no row.
  level.win_in(5.0f);
  ASSERT_TRUE(level.settle());
  EXPECT_EQ(level.boards(), (std::vector<Row>{{"anna", "3.5"}, {"bob", "4.0"}}));
  ASSERT_EQ(level.log().size(), 1u) << "the failed submission's error text";
  EXPECT_NE(level.log()[0].find("500"), std::string::npos) << level.log()[0];
  EXPECT_EQ(level.logged("record insert succes"), 0);
  EXPECT_EQ(level.settings().get_float(keys::level_record(0)), 5.0f) << "the best stays stored";
  EXPECT_EQ(level.settings().get_int(keys::level_record_pending(0)), 1);

  // A rating answered with an error status is drawn like any reply; the
  // place answered so (a server without the exchange) adds nothing.
  mode = 1;
  level.win_in(6.0f);
  ASSERT_TRUE(level.settle());
  level.start();
  EXPECT_EQ(level.boards(), (std::vector<Row>{{"no such", "exchange"}}));
  EXPECT_EQ(level.log().size(), 1u);

  // A network error is logged and leaves the boards and the reply as they were.
  mode = 2;
  level.win_in(6.0f);
  ASSERT_TRUE(level.settle());
  level.start();
  EXPECT_EQ(level.boards(), (std::vector<Row>{{"no such", "exchange"}}));
  EXPECT_EQ(level.game().response, (std::vector<std::string>{"no such", "exchange"}));
  EXPECT_EQ(level.log().size(), 3u) << "the rating's and the place's network errors";
}

TEST(RecordsLevel, ABestWhoseSubmissionFailedReachesTheBoardAfterARestart) {
  const auto data =
      std::filesystem::temp_directory_path() / ("orbit-records-mend-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  const std::string base = server.base();
  {
    testing::Seeder seeder(base);
    LevelScene first(orbit::testing::closed_base(), 2, data);
    first.settings().set_string(keys::username, "anna");
    first.settings().set_string(keys::user_token, seeder.register_player("anna"));
    first.start();
    first.win_in(4.24f);  // the server cannot be reached
    ASSERT_TRUE(first.settle());
    EXPECT_EQ(first.settings().get_int(keys::level_record_pending(2)), 1);
    EXPECT_FALSE(first.settings().get_string(keys::level_record_run(2)).empty());
    // This scene's runs prove nothing on the shipped levels: the best is
    // sent again as an older game kept it, without a run.
    first.settings().set_string(keys::level_record_run(2), "");
  }
  LevelScene again(base, 2, data);
  // The level scene's start sends the bests still waiting for the server.
  again.start();
  ASSERT_TRUE(again.settle());
  EXPECT_EQ(again.logged("record insert succes"), 1);
  EXPECT_EQ(again.settings().get_int(keys::level_record_pending(2)), 0);
  EXPECT_EQ(testing::Seeder(base).get(level_rating_address(base, 2)), "anna/4.2/");

  // Nothing is waiting any more: the next start sends nothing.
  resubmit_pending_records(again.game());
  EXPECT_EQ(again.fixture.scene().pending_routines(), 0u);
  // The settings writer must be done with the folder before it goes.
  again.settings().flush();
  std::filesystem::remove_all(data);
}

// Whether a best goes on waiting after a failed submission depends on what
// the failure says: refused for good ends it, anything a later try may get
// past keeps it, first submission and resubmission alike.
TEST(RecordsLevel, ARefusedBestIsNotSentAgainAFailedOneIs) {
  std::atomic<int> status{0};
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    if (r.method != "POST") return ex.reply(200, "OK", "");
    if (status == 0) return ex.hang_up();
    ex.reply(status, "Status", "from the script");
  });
  const struct {
    int status;  // 0: no reply at all
    int32_t pending_after;
  } cases[] = {{403, 0}, {400, 0}, {409, 0}, {422, 0}, {404, 0},
               {500, 1}, {503, 1}, {429, 1}, {408, 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    status = c.status;
    LevelScene level(server.base(), 3);
    level.settings().set_string(keys::username, "anna");
    level.start();
    ASSERT_TRUE(level.settle());
    level.fixture.runtime().log().clear();

    level.win_in(4.0f);
    ASSERT_TRUE(level.settle());
    EXPECT_EQ(level.settings().get_int(keys::level_record_pending(3)), c.pending_after);
    ASSERT_EQ(level.log().size(), 1u) << "one line for the failure";
    EXPECT_EQ(level.log()[0].find("not sent again") != std::string::npos, c.pending_after == 0)
        << level.log()[0];

    // The next start sends it again only while it waits; a resubmission
    // refused for good ends it the same way.
    level.settings().set_int(keys::edless_record, 9);
    level.settings().set_int(keys::edless_record_pending, 1);
    resubmit_pending_records(level.game());
    EXPECT_EQ(level.fixture.scene().pending_routines(), c.pending_after == 1 ? 2u : 1u);
    ASSERT_TRUE(level.settle());
    EXPECT_EQ(level.settings().get_int(keys::edless_record_pending), c.pending_after);
    EXPECT_EQ(level.settings().get_int(keys::level_record_pending(3)), c.pending_after);
  }
}

}  // namespace
}  // namespace orbit::records

namespace orbit::records {
namespace {

// The player's place under the top ten, from a real server's place exchange:
// outside the top ten their own row and the gap to the run ahead follow the
// ten rows; inside it their row is highlighted and nothing is added but the gap.
TEST(RecordsLevel, ThePlayersPlaceShowsUnderTheTopTenOrHighlightsTheirRow) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  testing::Seeder seeder(server.base());
  for (int i = 0; i < 14; ++i) {
    const std::string name = "player_" + std::to_string(i);
    ASSERT_EQ(
        seeder.level_record(name, seeder.register_player(name), std::to_string(10 + i) + ".5", 4),
        200);
  }
  const struct {
    const char* who;
    const char* time;
    std::vector<Row> under;  // rows after the top ten (or the ten with the player's)
    int own_row;             // the highlighted row's index
  } cases[] = {
      {"Slow_one", "30.0", {{"#15 of 15 \u00b7 you", "30.0"}, {"6.5 s to pass player_13", ""}}, 10},
      {"Quick_one", "11.0", {{"0.5 s to pass player_0", ""}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    ASSERT_EQ(seeder.level_record(c.who, seeder.register_player(c.who), c.time, 4), 200);
    LevelScene scene(server.base(), 4);
    scene.settings().set_string(keys::username, c.who);
    scene.start();
    scene.settings().set_float(keys::level_record(4), 1.0f);
    scene.win_in(2.0f);  // slower than the stored best: only the fetches
    ASSERT_TRUE(scene.settle());
    scene.start();
    std::vector<Row> rows = scene.boards();
    ASSERT_EQ(rows.size(), 10 + c.under.size());
    EXPECT_EQ(std::vector<Row>(rows.begin() + 10, rows.end()), c.under);
    SceneObject& board = scene.fixture.object("Level_Mode_Records_content");
    for (size_t i = 0; i < board.child_count(); ++i) {
      const Vec3 color = board.child(i).child(1).get<TextLabel>()->color();
      bool lit =
          color.x == gameplay_script::kOwnRowColor.x && color.y == gameplay_script::kOwnRowColor.y;
      EXPECT_EQ(lit, int(i) == c.own_row) << "row " << i;
    }
  }
  // Unranked on this level, or not registered at all: the top ten alone.
  for (const char* who : {"player_0x", ""}) {
    LevelScene scene(server.base(), 4);
    scene.settings().set_string(keys::username, who);
    scene.start();
    scene.settings().set_float(keys::level_record(4), 1.0f);
    scene.win_in(2.0f);
    ASSERT_TRUE(scene.settle());
    scene.start();
    EXPECT_EQ(scene.boards().size(), 10u) << who;
  }
}

// What both empty boards say after a won run: offline when the server
// could not be reached, "none" when it has no times; loading in between.
TEST(RecordsLevel, EmptyBoardsSayOfflineOrNoneAsTheirFetchEnds) {
  RecordsServerProcess real({"--rate-limit", "0"});
  ASSERT_FALSE(real.base().empty()) << real.output();
  struct Case {
    const char* what;
    std::string base;
    const char* says;
  } cases[] = {{"no server", "", "offline"}, {"a server without times", real.base(), "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelScene scene(c.base, 0, std::nullopt, false);
    scene.start();
    scene.win_in(5.0f);
    auto says = [&](const char* board) {
      return scene.fixture.object(board).get<UiVerticalLayout>()->shown_empty_text();
    };
    if (!c.base.empty()) {
      EXPECT_EQ(says("Level_Mode_Records_content"), "loading");
    }
    ASSERT_TRUE(scene.settle());
    scene.start();
    EXPECT_TRUE(scene.boards().empty());
    for (const char* board : {"Level_Mode_Records_content", "Level_Mode_Records_content_2"})
      EXPECT_EQ(says(board), c.says) << board;
  }
}

}  // namespace
}  // namespace orbit::records
