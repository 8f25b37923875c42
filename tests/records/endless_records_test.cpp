// The endless hero's records against real servers on loopback: the endless
// best's submission rules, the endless board drawn from the rating reply,
// and the failure paths (an error reply shown as a board, a lost network
// that changes nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "endless/eless_player_script.h"
#include "engine/components/text_label.h"
#include "engine/components/ui_vertical_layout.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "records/pending_submissions.h"
#include "records/records_fixtures.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"
#include "support/records_server_process.h"

namespace orbit::records {
namespace {

using orbit::testing::Exchange;
using orbit::testing::LoopbackServer;
using orbit::testing::RecordsServerProcess;
using orbit::testing::SeenRequest;

// The hero with just what it needs, and a board that holds one row from the
// scene; the row template is scaled 2 to show the code sets the scale.
const char* kEndlessScene = R"({
  "objects": [
    {"name": "FreeSpace"},
    {"name": "hero", "components": [
      {"type": "RigidBody2D", "body_type": "kinematic"},
      {"type": "Animator"},
      {"type": "eless_player_script", "intro_canvas": "intro", "planet_count_txt": "count",
       "lose_sound": "sound", "blink_sound": "sound", "planet_indicator": "count",
       "partical_system": "trail", "content": "board/content", "raw_prefab": "row"}]},
    {"name": "intro"},
    {"name": "count", "components": [{"type": "TextLabel"}]},
    {"name": "sound", "components": [{"type": "AudioSource"}]},
    {"name": "trail"},
    {"name": "board", "children": [{"name": "content", "children": [{"name": "scene_row"}]}]}
  ],
  "templates": {
    "row": {"name": "row", "scale": 2, "children": [
      {"name": "rank", "components": [{"type": "TextLabel"}]},
      {"name": "name", "components": [{"type": "TextLabel"}]},
      {"name": "score", "components": [{"type": "TextLabel"}]}]}
  }
})";

// One board line as the player reads it, kept as text. The defaulted comparison lets a test check
// a whole board, its length, order and contents, in a single EXPECT_EQ.
struct Row {
  std::string rank, name, score;
  bool operator==(const Row&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Row; without it a failed comparison prints raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "(" << r.rank << ", " << r.name << ", " << r.score << ")";
}

// GoogleTest builds a new fixture object for each test, so settings, log and scene start fresh. A
// test calls use() before its first frame, because that frame already starts the hero's fetch; the
// saved name, token and best also go in before it wherever a test needs them.
class RecordsEndless : public ::testing::Test {
 protected:
  // Points the game at `base`; the hero's start (first frame) fetches the board.
  void use(const std::string& base) { fixture_.runtime().use_records(base); }
  eless_player_script& hero() { return fixture_.get<eless_player_script>("hero"); }
  SettingsStore& settings() { return fixture_.runtime().settings(); }
  const std::vector<std::string>& log() { return fixture_.runtime().log().lines(); }
  bool has_log(const std::string& line) {
    return std::find(log().begin(), log().end(), line) != log().end();
  }
  // The board's rows once this frame's removals have taken effect.
  std::vector<Row> rows() {
    std::vector<Row> out;
    // Looked up on each call, so the rows are read from the scene as it stands now. Rows replaced
    // during a frame still count until that frame ends, which is why tests run one more frame
    // after settling.
    SceneObject& content = fixture_.object("board/content");
    for (size_t i = 0; i < content.child_count(); ++i) {
      SceneObject& row = content.child(i);
      // The scene's own scene_row has no labels. Reporting it by its name makes a leftover show up
      // as a wrong row in the comparison, where child(2) would reach past its children.
      if (row.child_count() < 3) {
        out.push_back({row.name(), "", ""});
        continue;
      }
      // The labels are read by position, in the order the row template lists them: rank, name,
      // score. Reordering the template's children means changing this too.
      out.push_back({row.child(0).get<TextLabel>()->text(), row.child(1).get<TextLabel>()->text(),
                     row.child(2).get<TextLabel>()->text()});
    }
    return out;
  }
  void register_as(const std::string& name, const std::string& token) {
    settings().set_string(keys::username, name);
    settings().set_string(keys::user_token, token);
  }
  // One counted landing of the run, as the hero scores it.
  void land_with(int32_t count) {
    // Sets the count directly instead of playing a landing, then submits and fetches in that
    // order. It only starts the exchanges; a test must settle before it looks at what the server
    // received or what the board shows.
    hero().planet_count = count;
    hero().RecordManagment();
    hero().get_records();
  }

  orbit::testing::SceneFixture fixture_{kEndlessScene, register_game_types};
};

TEST_F(RecordsEndless, RowsAndRanksComeFromTheReplyInItsOrder) {
  LoopbackServer server(
      [](Exchange& ex, const SeenRequest&) { ex.reply(200, "OK", "anna/12/bob/9/"); });
  // The address has to be in place before the first frame, or the hero's start would fetch from
  // somewhere else.
  use(server.base());
  ASSERT_TRUE(fixture_.loaded()) << fixture_.error_text();
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();  // the scene's own row leaves at the end of the drawing frame

  EXPECT_EQ(server.requests().at(0).method, "GET");
  EXPECT_EQ(server.requests().at(0).target, "/KORVU/Tiko_Brum_1.0/get_edless_raiting.php");
  // The reply is cut at each slash, and the text after the last slash counts as a piece too:
  // "anna/12/bob/9/" gives four values and one empty string.
  EXPECT_EQ(hero().response, (std::vector<std::string>{"anna", "12", "bob", "9", ""}));
  // The reply carries no ranks; they come from the position of each name and score pair, so anna
  // is 1 and bob is 2. The empty fifth piece makes no row.
  EXPECT_EQ(rows(), (std::vector<Row>{{"1", "anna", "12"}, {"2", "bob", "9"}}));
  SceneObject& content = fixture_.object("board/content");
  for (size_t i = 0; i < content.child_count(); ++i) {
    // The template's own scale is 2, so these values can only come from the code that places the
    // row.
    const Vec3 s = content.child(i).transform().local_scale();
    EXPECT_FLOAT_EQ(s.x, 1.23f);
    EXPECT_FLOAT_EQ(s.y, 0.88f);
    EXPECT_FLOAT_EQ(s.z, 1.0f);
  }
}

TEST_F(RecordsEndless, TheRealServersBoardShowsItsTopTenRanked) {
  // A board size of 20 lets the server send all 15 entries, so the cut to ten rows is shown to be
  // the game's own.
  RecordsServerProcess server({"--board-size", "20", "--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  testing::Seeder seeder(server.base());
  for (int i = 0; i < 15; ++i) {
    const std::string name = "player_" + std::to_string(i);
    // Scores rise with the index, from 100 to 114, so the order of arrival is the reverse of the
    // order expected on the board.
    ASSERT_EQ(seeder.endless_record(name, seeder.register_player(name), 100 + i), 200);
  }
  use(server.base());
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();

  // 15 entries of two pieces each make 30, plus the empty one.
  EXPECT_EQ(hero().response.size(), 31u) << "15 entries and the empty piece after the last /";
  const std::vector<Row> board = rows();
  ASSERT_EQ(board.size(), 10u);
  // Best first: k = 0 is rank 1, player_14 with 114, and k = 9 is rank 10, player_5 with 105.
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(board[k], (Row{std::to_string(k + 1), "player_" + std::to_string(14 - k),
                             std::to_string(114 - k)}));
}

TEST_F(RecordsEndless, AnEmptyReplyClearsTheBoard) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  use(server.base());
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();
  // Splitting an empty text still gives one empty piece, so the response has size 1 while the
  // board has no rows.
  EXPECT_EQ(hero().response, std::vector<std::string>{""});
  EXPECT_TRUE(rows().empty());
}

TEST_F(RecordsEndless, AnErrorReplyIsDrawnAsABoardAndALostNetworkChangesNothing) {
  // Atomic because the server's handler reads it while the test changes it. It is flipped after
  // the first exchange has settled, so the first fetch surely gets its 503 reply.
  std::atomic<bool> down{false};
  LoopbackServer server([&](Exchange& ex, const SeenRequest&) {
    if (down) return ex.hang_up();
    ex.reply(503, "Service Unavailable", "busy/1/");
  });
  use(server.base());
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();
  EXPECT_EQ(rows(), (std::vector<Row>{{"1", "busy", "1"}}));
  EXPECT_TRUE(log().empty()) << "a rating GET with an error status is no failure";

  down = true;
  hero().get_records();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();
  // The failed fetch must leave both the drawn rows and the stored response as the previous reply
  // left them; clearing either one before the outcome is known would break this.
  EXPECT_EQ(rows(), (std::vector<Row>{{"1", "busy", "1"}}));
  EXPECT_EQ(hero().response, (std::vector<std::string>{"busy", "1", ""}));
  EXPECT_EQ(log().size(), 1u) << "the error text, once";
}

TEST_F(RecordsEndless, EachLandingAboveTheBestSubmitsItsCountAndEqualOnesNothing) {
  std::vector<std::string> inserts;
  // The handler needs the server's note(), but the server is built from the handler. The pointer
  // bridges that: it is filled in right after construction and before use() gives the game the
  // address, so no request can meet it null.
  LoopbackServer* seen = nullptr;
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    if (r.method == "POST") seen->note([&] { inserts.push_back(r.body); });
    ex.reply(200, "OK", "");
  });
  seen = &server;
  use(server.base());
  register_as("anna", "secret-1");
  // This best is stored without the pending flag, so the hero's start has nothing to send and the
  // first post can come only from a landing.
  settings().set_int(keys::edless_record, 5);
  fixture_.frame();

  land_with(5);
  ASSERT_TRUE(testing::settle(fixture_));
  EXPECT_TRUE(inserts.empty()) << "a count equal to the best sends nothing";
  EXPECT_EQ(settings().get_int(keys::edless_record), 5);

  land_with(6);
  // Checked before settling: the new best is saved at the landing itself and does not wait for the
  // server's answer.
  EXPECT_EQ(settings().get_int(keys::edless_record), 6);
  ASSERT_TRUE(testing::settle(fixture_));
  land_with(7);
  EXPECT_EQ(settings().get_int(keys::edless_record), 7);
  ASSERT_TRUE(testing::settle(fixture_));
  ASSERT_EQ(inserts.size(), 2u);
  // The whole body is compared, so the field names, their order and the token at the end are all
  // part of what is fixed here.
  EXPECT_EQ(inserts[0], "username=anna&edless_record=6&token=secret-1");
  EXPECT_EQ(inserts[1], "username=anna&edless_record=7&token=secret-1");
  EXPECT_EQ(std::count(log().begin(), log().end(), "insert edless record"), 2);
  // The flag is back to 0 once the server has answered 200; left at 1, the best would go out again
  // at the next start.
  EXPECT_EQ(settings().get_int(keys::edless_record_pending), 0);
}

TEST_F(RecordsEndless, ASubmissionTheServerRefusesIsLoggedOnceTheBestStaysAndIsNotSentAgain) {
  LoopbackServer server([](Exchange& ex, const SeenRequest& r) {
    // Every POST is refused whatever its token, while GETs succeed, so the single log entry
    // checked below belongs to the submission.
    if (r.method == "POST") return ex.reply(403, "Forbidden", "unknown user or wrong token");
    ex.reply(200, "OK", "");
  });
  use(server.base());
  register_as("anna", "wrong");
  fixture_.frame();
  land_with(3);
  ASSERT_TRUE(testing::settle(fixture_));
  // A refusal does not roll back the local best: 3 stays saved although no server holds it.
  EXPECT_EQ(settings().get_int(keys::edless_record), 3);
  EXPECT_FALSE(has_log("insert edless record"));
  ASSERT_EQ(log().size(), 1u);
  EXPECT_NE(log()[0].find("not sent again"), std::string::npos) << log()[0];
  EXPECT_EQ(settings().get_int(keys::edless_record_pending), 0) << "a 403 never turns into a 200";
}

TEST_F(RecordsEndless, AcceptedByTheRealServerTheScoreJoinsTheBoard) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  testing::Seeder seeder(server.base());
  // The real server issues the token at registration, so the player must exist there before the
  // landing is submitted.
  register_as("anna", seeder.register_player("anna"));
  use(server.base());
  fixture_.frame();
  land_with(4);
  ASSERT_TRUE(testing::settle(fixture_));
  EXPECT_TRUE(has_log("insert edless record"));
  // Asks the server directly instead of reading the hero's board, which shows that the score was
  // stored and not merely drawn locally.
  EXPECT_EQ(seeder.get(exchange_address(server.base(), kEndlessRatingScript)), "anna/4/");
}

TEST_F(RecordsEndless, AnUnconfirmedBestIsSentAgainOnTheNextStart) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  testing::Seeder seeder(server.base());
  register_as("anna", seeder.register_player("anna"));
  // What a run against an unreachable server left behind.
  settings().set_int(keys::edless_record, 9);
  // The flag, not the record alone, makes the start send the best. No landing happens in this
  // test, so the 9 on the server can come from nowhere else.
  settings().set_int(keys::edless_record_pending, 1);
  use(server.base());
  // The endless hero's start sends the bests still waiting for the server.
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  EXPECT_TRUE(has_log("insert edless record"));
  EXPECT_EQ(settings().get_int(keys::edless_record_pending), 0);
  EXPECT_EQ(seeder.get(exchange_address(server.base(), kEndlessRatingScript)), "anna/9/");
}

}  // namespace
}  // namespace orbit::records

namespace orbit::records {
namespace {

// The endless board with the player's place from a real server: outside the
// top ten their own row and the gap follow; inside it their row is lit.
TEST_F(RecordsEndless, ThePlayersPlaceShowsUnderTheTopTenOrHighlightsTheirRow) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  testing::Seeder seeder(server.base());
  for (int i = 0; i < 12; ++i) {
    const std::string name = "player_" + std::to_string(i);
    ASSERT_EQ(seeder.endless_record(name, seeder.register_player(name), 100 + i), 200);
  }
  const std::string token = seeder.register_player("Me_too");
  // Twelve players hold 100 to 111, so a score of 40 puts this one last, at place 13 of 13 and
  // outside the top ten.
  ASSERT_EQ(seeder.endless_record("Me_too", token, 40), 200);
  register_as("Me_too", token);
  use(server.base());
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();
  std::vector<Row> board = rows();
  ASSERT_EQ(board.size(), 12u);
  EXPECT_EQ(board[10], (Row{"", "#13 of 13 \u00b7 you", "40"}));
  // The gap is counted to the next player above: player_0 has 100, and 100 - 40 = 60.
  EXPECT_EQ(board[11], (Row{"", "60 to pass player_0", ""}));

  // 110 equals player_10's score and is below player_11's 111. The earlier holder of a tied score
  // ranks first, so the new place is third, which is index 2 below.
  ASSERT_EQ(seeder.endless_record("Me_too", token, 110), 200);
  hero().get_records();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();
  board = rows();
  ASSERT_EQ(board.size(), 11u) << "in the top ten: the gap alone follows";
  EXPECT_EQ(board[2], (Row{"3", "Me_too", "110"}));
  EXPECT_EQ(board[10], (Row{"", "tied with player_10, who got there first", ""}));
  // Child 2 is the player's own row and its child 1 is the name label. The row above is checked as
  // well, so colouring every row would not pass.
  SceneObject& content = fixture_.object("board/content");
  EXPECT_EQ(content.child(2).child(1).get<TextLabel>()->color().x,
            eless_player_script::kOwnRowColor.x);
  EXPECT_EQ(content.child(1).child(1).get<TextLabel>()->color().x, 1.0f);
}

// A landing that beats the best sends it first and fetches the board once
// the server has answered, so the board shows the best just sent, however
// slowly the submission is answered.
TEST_F(RecordsEndless, AfterANewBestTheBoardShowsIt) {
  std::string board = "anna/5/";
  LoopbackServer* seen = nullptr;
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    if (r.method == "POST") {
      // The delay separates the two possible orders: a fetch sent alongside the submission would
      // be answered at once with "anna/5/" and the board would keep the 5.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      seen->note([&] { board = "anna/6/"; });
      return ex.reply(200, "OK", "");
    }
    std::string now;
    seen->note([&] { now = board; });
    ex.reply(200, "OK", now);
  });
  seen = &server;
  use(server.base());
  register_as("anna", "secret-1");
  settings().set_int(keys::edless_record, 5);
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));

  // One below the new best: the landing itself raises the count to 6, which beats the saved 5. The
  // contact handler is used instead of land_with because land_with starts its fetch without
  // waiting for the submission.
  hero().planet_count = 5;
  hero().once_1 = false;
  Collision landing;
  landing.object = &fixture_.object("intro");
  hero().on_contact_begin(landing);
  ASSERT_EQ(hero().planet_count, 6);
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();
  EXPECT_EQ(rows(), (std::vector<Row>{{"1", "anna", "6"}}));
}

// Of two fetches in flight, the one started last draws the board, even when
// the earlier one is answered after it.
TEST_F(RecordsEndless, AnOlderReplyArrivingLateDoesNotOverwriteANewerOne) {
  std::atomic<int> gets{0};
  LoopbackServer server([&](Exchange& ex, const SeenRequest&) {
    // The first request is held back for 400 ms, so the second one is answered while it is still
    // in flight.
    if (++gets == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      return ex.reply(200, "OK", "old/1/");
    }
    ex.reply(200, "OK", "new/2/");
  });
  use(server.base());
  fixture_.frame();  // the hero's start: the first fetch
  // Makes sure the start's fetch is the one counted first. Without this wait the second fetch
  // could reach the server earlier and the two replies would change places.
  ASSERT_TRUE(server.wait_for_requests(1));
  hero().get_records();
  ASSERT_TRUE(testing::settle(fixture_));
  fixture_.frame();
  EXPECT_EQ(gets, 2);
  EXPECT_EQ(rows(), (std::vector<Row>{{"1", "new", "2"}}));
}

// What the empty board says: its rows are on their way, the server cannot
// be reached, or nobody has a score yet; never "none" when it only failed.
TEST(EndlessBoardWhileEmpty, SaysLoadingOfflineOrNoScoresAsTheFetchEnds) {
  std::string scene = kEndlessScene;
  const std::string with_row = R"({"name": "content", "children": [{"name": "scene_row"}]})";
  // Swaps the content object for one with the three texts and without scene_row. The searched text
  // must match the scene exactly; if it is not found, replace throws std::out_of_range.
  scene.replace(scene.find(with_row), with_row.size(),
                R"({"name": "content", "components": [{"type": "UiVerticalLayout",
                    "empty_text": "none", "loading_text": "loading", "offline_text": "offline"}]})");
  RecordsServerProcess real({"--rate-limit", "0"});
  ASSERT_FALSE(real.base().empty()) << real.output();
  struct Case {
    const char* what;
    std::string base;
    const char* says;
  } cases[] = {
      {"no server", "", "offline"},
      {"a server without scores", real.base(), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, so the outcome of one fetch cannot colour the text of the next.
    orbit::testing::SceneFixture f{scene, register_game_types};
    ASSERT_TRUE(f.loaded()) << f.error_text();
    f.runtime().use_records(c.base);
    const UiVerticalLayout& board = *f.object("board/content").get<UiVerticalLayout>();
    f.frame();
    // Without a server the fetch fails at once.
    if (!c.base.empty()) {
      EXPECT_EQ(board.shown_empty_text(), "loading");
    }
    ASSERT_TRUE(testing::settle(f));
    f.frame();
    // The board is empty in both cases, so the text alone tells a failed fetch from a reply
    // without scores.
    EXPECT_EQ(f.object("board/content").child_count(), 0u);
    EXPECT_EQ(board.shown_empty_text(), c.says);
  }
}

}  // namespace
}  // namespace orbit::records
