// The daily boards against a real server, on SQLite and on PostgreSQL: runs
// of a day's course played in the game headless are replayed by the server
// and kept on that day's board only; a forged score, a run of another course
// and a run sent after its day's grace are refused; yesterday's board stays
// readable; places and the first place's run agree with a ranking worked out
// from the accepted submissions alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "endless/edless_gameplay_script.h"
#include "endless/eless_player_script.h"
#include "endless_autopilot/endless_autopilot.h"
#include "headless/headless_runtime.h"
#include "http_client.h"
#include "records/daily_course.h"
#include "registry/game_types.h"
#include "store_server_fixture.h"

namespace records::test {
namespace {

namespace dc = orbit::records;

const std::string kBase = "/KORVU/Tiko_Brum_1.0/";
// Days since 1970-01-01, so times dc::kSecondsPerDay it is that day's 00:00 UTC. The tests count
// from it: kDay - 1 is yesterday, kDay + 1 tomorrow.
constexpr std::int64_t kDay = 20821;  // 2027-01-03

// A run of a course and the score it reaches at its last frame.
struct Snapshot {
  std::string run;
  int score = 0;
};

// The endless bot on a day's course (or an ordinary one), with the run
// taken as it stands after each of the first `planets` planets: every
// snapshot is a whole run of its own, reaching its own score.
std::vector<Snapshot> play_course(std::optional<std::int64_t> day, int planets) {
  // The seed is a constant, so it is not a source of difference between one call and the next;
  // what tells two courses apart here is the seed handed to load() below.
  orbit::RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.seed = 5;
  options.register_types = orbit::register_game_types;
  std::string error;
  auto rt = orbit::HeadlessRuntime::create(std::move(options), error);
  std::vector<Snapshot> out;
  // Without a day the seed stays empty and the scene loads as an ordinary endless game, which
  // gives the refusal test a run that belongs to no daily course.
  const std::optional<uint64_t> seed =
      day ? std::optional<uint64_t>(dc::daily_seed(*day)) : std::nullopt;
  // The null check comes first, so game() is not called on a runtime that failed to start. Either
  // failure gives an empty vector, not a test failure here: callers must check the size before
  // they index.
  if (!rt || !rt->game().load("EdlessModeGameplay", nullptr, seed)) return out;
  orbit::EndlessAutopilot bot(*rt);
  auto* controller = rt->scene().find_path("script")->get<orbit::edless_gameplay_script>();
  // One game is played on, not restarted for each planet, so a later snapshot continues the
  // earlier one. The loop stops at the first planet the bot does not reach, and the result may
  // then be shorter than `planets`.
  for (int p = 1; p <= planets && bot.play_until(p, 60 * 60 * 20); ++p)
    out.push_back({controller->run_field(),
                   controller->player->get<orbit::eless_player_script>()->planet_count});
  return out;
}

// Played on the first call and kept for the whole process, so the tests on both stores share the
// same runs and the bot plays the course once. The highest index used below is 5.
const std::vector<Snapshot>& today() {
  static const auto played = play_course(kDay, 8);
  return played;
}
const std::vector<Snapshot>& yesterday() {
  static const auto played = play_course(kDay - 1, 3);
  return played;
}

class DailyBoardTest : public StoreServerTest {
 protected:
  // The settings are changed before at(), because its restart is what brings up a server with
  // them. With unproven scores neither accepted nor shown, a score has to be backed by its run to
  // reach a board.
  void SetUp() override {
    StoreServerTest::SetUp();
    options_.accept_unproven = false;
    options_.show_unproven = false;
    at(kDay * dc::kSecondsPerDay + 1800);  // 00:30 UTC: yesterday's board in its grace
  }
  // Restarts the server with its clock at `unix_seconds`.
  void at(std::int64_t unix_seconds) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The skew is the wanted time less the real one, so the clock is shifted and not frozen: it
    // runs on from unix_seconds while the test works. Times chosen near a limit need room for
    // that.
    options_.clock_skew_seconds = unix_seconds - now;
    restart();
  }

  // The reply's body is the token itself. A failed registration is reported by EXPECT, since
  // ASSERT cannot be used in a function that returns a value, and the error text then goes on as
  // the token.
  std::string token_for(const std::string& name) {
    HttpReply reply = client_->post(kBase + "registration.php",
                                    form({{"username", name}, {"active_index", "0"}}));
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return reply.body;
  }
  HttpReply submit(const std::string& name, const std::string& token, std::int64_t day, int score,
                   const std::string& run) {
    return client_->post(kBase + "insert_daily_record.php",
                         form({{"username", name},
                               {"daily_date", dc::date_text(day)},
                               {"daily_record", std::to_string(score)},
                               {"token", token},
                               {"run", run}}));
  }
  std::string board(std::int64_t day) {
    return client_->get(kBase + "get_daily_raiting.php?daily_date=" + dc::date_text(day)).body;
  }
  std::string place(std::int64_t day, const std::string& name) {
    return client_
        ->get(kBase + "get_daily_place.php?daily_date=" + dc::date_text(day) + "&username=" + name)
        .body;
  }
  // With no name the parameter is left out altogether, and the server answers with the first
  // place's run. Names go into the address as they stand, so they must need no URL encoding.
  std::string run_of(std::int64_t day, const std::string& who = "") {
    return client_
        ->get(kBase + "get_daily_run.php?daily_date=" + dc::date_text(day) +
              (who.empty() ? "" : "&username=" + who))
        .body;
  }
};

TEST_P(DailyBoardTest, EachDayHasItsOwnBoardAndYesterdaysStaysReadable) {
  ASSERT_GE(today().size(), 4u);
  ASSERT_GE(yesterday().size(), 2u);
  const std::string anna = token_for("anna"), bob = token_for("bob");
  // Index 3 is the snapshot after the fourth planet and index 1 the one after the second, so
  // anna's score is above bob's and the board's order is known beforehand: anna/4/bob/2/ for
  // scores of 4 and 2.
  const Snapshot& a = today()[3];
  const Snapshot& b = today()[1];
  const Snapshot& y = yesterday()[1];
  EXPECT_EQ(submit("anna", anna, kDay, a.score, a.run).body, "new best");
  EXPECT_EQ(submit("bob", bob, kDay, b.score, b.run).body, "new best");
  // Within the hour after its day, yesterday's board still takes its runs.
  HttpReply late = submit("bob", bob, kDay - 1, y.score, y.run);
  EXPECT_EQ(late.status, 200u) << late.body;
  EXPECT_EQ(late.body, "new best");
  // A lower score with a valid run is not an error: the reply says so and anna keeps her better
  // one, as the board below shows. The run is the one bob sent, so a run is not bound to one
  // player.
  EXPECT_EQ(submit("anna", anna, kDay, b.score, b.run).body, "best unchanged");

  const std::string today_board =
      "anna/" + std::to_string(a.score) + "/bob/" + std::to_string(b.score) + "/";
  const std::string yesterday_board = "bob/" + std::to_string(y.score) + "/";
  EXPECT_EQ(board(kDay), today_board);
  EXPECT_EQ(board(kDay - 1), yesterday_board);
  EXPECT_EQ(board(kDay - 2), "");
  EXPECT_EQ(run_of(kDay), a.run) << "the first place's run, to race";
  EXPECT_EQ(run_of(kDay, "bob"), b.run);
  EXPECT_EQ(run_of(kDay - 2), "no proven run");
  EXPECT_EQ(client_->get(kBase + "get_edless_raiting.php").body, "")
      << "daily runs stay off the endless board";

  // The next day: yesterday's board is closed to runs but readable, also
  // after a restart.
  at((kDay + 1) * dc::kSecondsPerDay + 4000);
  // The clock now stands at 01:06:40 on the day after kDay, past the hour of grace, so both boards
  // are closed. What they show has outlived the restart made by at().
  EXPECT_EQ(board(kDay), today_board);
  EXPECT_EQ(board(kDay - 1), yesterday_board);
}

TEST_P(DailyBoardTest, ForgedOrLateDailyRecordsAreRefusedWithTheirLine) {
  ASSERT_GE(today().size(), 3u);
  ASSERT_GE(yesterday().size(), 1u);
  const std::vector<Snapshot> ordinary = play_course(std::nullopt, 2);
  ASSERT_EQ(ordinary.size(), 2u);
  const std::string anna = token_for("anna");
  const Snapshot& t = today()[2];
  struct Case {
    const char* what;
    std::int64_t day;
    int score;
    std::string run;
    unsigned status;
    std::string line;
  };
  // The clock is still at 00:30 of kDay, as SetUp left it. Yesterday's board is therefore open,
  // and today's run sent to it is refused for its course and not for its date.
  const std::string day = dc::date_text(kDay);
  const std::vector<Case> cases = {
      {"a score above the replay's", kDay, t.score + 5, t.run, 422,
       "the run reaches " + std::to_string(t.score) + " planets, not " +
           std::to_string(t.score + 5)},
      {"today's run named yesterday's", kDay - 1, t.score, t.run, 422,
       "the run is not of the daily course of " + dc::date_text(kDay - 1)},
      {"an ordinary endless run", kDay, ordinary[1].score, ordinary[1].run, 422,
       "the run is not of the daily course of " + day},
      {"a board two days old", kDay - 2, t.score, t.run, 422,
       "the daily board of " + dc::date_text(kDay - 2) + " closed at 01:00 UTC on " +
           dc::date_text(kDay - 1) + "; it takes no more runs"},
      {"tomorrow's board", kDay + 1, t.score, t.run, 422,
       "the daily board of " + dc::date_text(kDay + 1) + " has not opened yet (it is " + day +
           " UTC here)"},
      {"a garbled run", kDay, t.score, "1.E.zz", 400, ""},
      {"no run", kDay, t.score, "", 400, ""},
  };
  for (const Case& c : cases) {
    std::string body = form({{"username", "anna"},
                             {"daily_date", dc::date_text(c.day)},
                             {"daily_record", std::to_string(c.score)},
                             {"token", anna}});
    // The run is added by hand so that the "no run" case sends no such field at all, rather than
    // an empty one.
    if (!c.run.empty()) body += "&run=" + c.run;
    HttpReply reply = client_->post(kBase + "insert_daily_record.php", body);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    // An empty line in a case means that only the status is checked.
    if (!c.line.empty()) {
      EXPECT_EQ(reply.body, c.line) << c.what;
    }
  }
  // Score, day and run are all good here, so the token alone is the reason for the 403.
  EXPECT_EQ(submit("anna", "0123456789abcdef0123456789abcdef", kDay, t.score, t.run).status, 403u);
  // Covers the four days named in the cases: a refused submission must leave nothing behind on its
  // board.
  for (std::int64_t d = kDay - 2; d <= kDay + 1; ++d) EXPECT_EQ(board(d), "") << d;

  // One hour after yesterday's end, its run is late; today's is not.
  at(kDay * dc::kSecondsPerDay + 3600);
  // The clock was set to exactly 01:00:00, so this also pins the edge: the grace is over at its
  // 3600th second, not after it. Today's run is then accepted under the same clock and token.
  const Snapshot& y = yesterday()[0];
  HttpReply late = submit("anna", anna, kDay - 1, y.score, y.run);
  EXPECT_EQ(late.status, 422u);
  EXPECT_EQ(late.body, "the daily board of " + dc::date_text(kDay - 1) +
                           " closed at 01:00 UTC on " + day + "; it takes no more runs");
  late = submit("anna", anna, kDay, t.score, t.run);
  EXPECT_EQ(late.body, "new best");
  EXPECT_EQ(board(kDay - 1), "");
}

TEST_P(DailyBoardTest, PlacesAndTheBoardFollowABruteForceRanking) {
  ASSERT_GE(today().size(), 6u);
  // Submissions in order: who and which snapshot (a score of 1 to 6, ties
  // and improvements among them).
  const std::vector<std::pair<std::string, int>> sent = {
      {"anna", 2}, {"bob", 4},  {"cleo", 2}, {"dan", 0},  {"eve", 5}, {"finn", 4},
      {"gus", 1},  {"hana", 3}, {"ivo", 2},  {"jan", 5},  {"kai", 0}, {"lea", 3},
      {"anna", 5}, {"dan", 1},  {"bob", 3},  {"moss", 4}, {"gus", 0},
  };
  std::map<std::string, std::string> tokens;
  struct Held {
    int score = 0;
    int order = 0;
    int snap = 0;
  };
  // The test's own model of the board, built from the accepted replies: a player's best score, the
  // number of the submission that reached it, and the snapshot sent.
  std::map<std::string, Held> held;
  int order = 0;
  for (const auto& [who, snap] : sent) {
    if (!tokens.count(who)) tokens[who] = token_for(who);
    const Snapshot& s = today()[static_cast<std::size_t>(snap)];
    HttpReply reply = submit(who, tokens[who], kDay, s.score, s.run);
    ASSERT_EQ(reply.status, 200u) << who << ": " << reply.body;
    auto it = held.find(who);
    const bool better = it == held.end() || s.score > it->second.score;
    EXPECT_EQ(reply.body, better ? "new best" : "best unchanged") << who;
    // An improvement takes the number of the new submission, so it ranks behind those who had that
    // score earlier. Anna goes from 3 to 6 at submission 12 and comes after eve (4) and jan (9),
    // who also have 6.
    if (better) held[who] = {s.score, order, snap};
    ++order;
  }
  std::vector<std::pair<std::string, Held>> ranked(held.begin(), held.end());
  // The map hands the players over by name, so they need sorting: higher score first, then the
  // earlier submission. No two players share a submission number, so the order is complete and an
  // unstable sort cannot change it.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.score != b.second.score) return a.second.score > b.second.score;
    return a.second.order < b.second.order;
  });
  std::string top;
  // The board stops at ten. Thirteen players are held here, so gus, dan and kai are left off it
  // but still have a place below.
  for (std::size_t r = 0; r < ranked.size() && r < 10; ++r)
    top += ranked[r].first + "/" + std::to_string(ranked[r].second.score) + "/";
  EXPECT_EQ(board(kDay), top);
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    // A place reads rank/players/score/, then up to two players directly above, nearest first, as
    // name/score/rank/. Bob, fourth with 5, gets 4/13/5/anna/6/3/jan/6/2/; the first place has
    // nobody to add. The inner loop tests r before lowering it, so it ends at index 0.
    std::string want = std::to_string(rank + 1) + "/" + std::to_string(ranked.size()) + "/" +
                       std::to_string(ranked[rank].second.score) + "/";
    for (std::size_t r = rank; r-- > 0 && rank - r <= 2;)
      want += ranked[r].first + "/" + std::to_string(ranked[r].second.score) + "/" +
              std::to_string(r + 1) + "/";
    EXPECT_EQ(place(kDay, ranked[rank].first), want) << ranked[rank].first;
  }
  EXPECT_EQ(place(kDay, "nobody"), "not ranked");
  // After a restart a tie still ranks after every earlier one.
  at(kDay * dc::kSecondsPerDay + 1900);
  const Snapshot& lowest = today()[0];
  ASSERT_EQ(submit("nora", token_for("nora"), kDay, lowest.score, lowest.run).body, "new best");
  // Nora ties with kai at the lowest score and must come last, 14/14/. An order of arrival that
  // began again with the restart could put her before him.
  const std::string count = std::to_string(ranked.size() + 1);
  EXPECT_TRUE(place(kDay, "nora").starts_with(count + "/" + count + "/")) << place(kDay, "nora");
  // Anna leads on points today, yet yesterday's board does not know her: places are kept by day,
  // as boards are.
  EXPECT_EQ(place(kDay - 1, "anna"), "not ranked");
  EXPECT_EQ(run_of(kDay), today()[static_cast<std::size_t>(ranked[0].second.snap)].run);
}

TEST_P(DailyBoardTest, BadQueriesAreRefusedWithTheirLine) {
  struct Case {
    std::string path;
    std::string line;
  };
  // 2027-02-30 has the right shape but is no day of the calendar, while 3.1.2027 names a real day
  // in the wrong shape; both get the same line. The place query carries a good date, so only the
  // name is at fault.
  for (const Case& c : std::vector<Case>{
           {"get_daily_raiting.php", "daily_date is missing"},
           {"get_daily_raiting.php?daily_date=2027-02-30",
            "daily_date is not a date written YYYY-MM-DD"},
           {"get_daily_place.php?daily_date=2027-01-03", "username is missing"},
           {"get_daily_run.php?daily_date=3.1.2027", "daily_date is not a date written YYYY-MM-DD"},
       }) {
    HttpReply reply = client_->get(kBase + c.path);
    EXPECT_EQ(reply.status, 400u) << c.path;
    EXPECT_EQ(reply.body, c.line) << c.path;
  }
}

// Every TEST_P above runs once for each store, and both must give the same replies, down to the
// wording.
INSTANTIATE_TEST_SUITE_P(Store, DailyBoardTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace records::test
