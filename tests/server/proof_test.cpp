// Proven boards against a real server, on SQLite and on PostgreSQL: runs
// played in the game headless (as the game stores them with a best) are
// replayed by the server; an honest best is kept with its replayed time,
// also one set on the third start of a level; every forged record is
// refused with its line and none reaches a board; records without a run are
// refused, or kept unproven and off the boards; two servers on one
// PostgreSQL agree; the proven run of a board entry is there for anyone to
// race.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "endless_autopilot/endless_autopilot.h"
#include "engine/settings_store.h"
#include "headless/headless_runtime.h"
#include "http_client.h"
#include "levels/played_runs.h"
#include "records/number_format.h"
#include "records/run_field.h"
#include "records_server.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"
#include "store_server_fixture.h"

namespace records::test {
namespace {

using orbit::records::RunEvent;

// Every request path starts with this prefix, and the helpers append the endpoint name and, for
// reads, the query.
const std::string kBase = "/KORVU/Tiko_Brum_1.0/";

// Played once for the whole program: the game is the slow part.
const orbit::played::Played& first_run_of_level_0() {
  // The static is filled on first use and shared by every later test. If the level isn't won,
  // value_or leaves an empty Played, so callers check that run is not empty before relying on it.
  static const auto played = [] {
    std::vector<RunEvent> events;
    EXPECT_TRUE(orbit::played::win_from(0, events));
    // win_from has to come first, since it fills the events that play_to_win then plays on level
    // 0.
    return orbit::played::play_to_win(0, events, 0).value_or(orbit::played::Played{});
  }();
  return played;
}

const orbit::played::Played& third_start_of_level_0() {
  static const auto played = [] {
    std::vector<RunEvent> events;
    // Two losses before the win put the best on the third start, so the run also covers what
    // happened before the winning start.
    EXPECT_TRUE(orbit::played::lose_then_win(0, 2, events));
    return orbit::played::play_to_win(0, events, 0).value_or(orbit::played::Played{});
  }();
  return played;
}

// The run text and score exactly as the game stored them. Both keep their defaults, an empty run
// and 0, when the scene could not be loaded.
struct EndlessPlayed {
  std::string run;
  int score = 0;
};

const EndlessPlayed& endless_run() {
  static const auto played = [] {
    orbit::RuntimeOptions options;
    options.scenes_dir = ORBIT_SCENES_DIR;
    // The seed is fixed, so the run doesn't depend on a fresh random one. No test hardcodes the
    // score; each compares the server's answer with the score read back below.
    options.seed = 77;
    options.register_types = orbit::register_game_types;
    std::string error;
    auto rt = orbit::HeadlessRuntime::create(std::move(options), error);
    EndlessPlayed out;
    // A runtime or scene that fails gives score 0 here, which the callers catch with ASSERT_GT.
    if (!rt || !rt->game().load("EdlessModeGameplay")) return out;
    orbit::EndlessAutopilot bot(*rt);
    bot.play_until(8, 60 * 60 * 20);
    // Run and score come from the game's own settings, not from the bot, so the server is sent
    // what a player's game would hold.
    out.run = rt->settings().get_string(orbit::keys::edless_record_run);
    out.score = rt->settings().get_int(orbit::keys::edless_record);
    return out;
  }();
  return played;
}

class RecordsProofTest : public StoreServerTest {
 protected:
  // The base fixture has to be set up first. The options are then changed, and restart() brings up
  // a server that uses them; a test that alters options_ later must restart again too.
  void SetUp() override {
    StoreServerTest::SetUp();
    // The server as deployed: proven records only.
    options_.accept_unproven = false;
    options_.show_unproven = false;
    restart();
  }

  // Registers the player and returns the whole reply body as the token that the insert requests
  // carry. A failed registration is reported, but the test goes on with whatever body came back.
  std::string token_for(const std::string& name) {
    HttpReply reply = client_->post(kBase + "registration.php",
                                    form({{"username", name}, {"active_index", "0"}}));
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return reply.body;
  }
  HttpReply level(const std::string& name, const std::string& token, const std::string& record,
                  const std::string& index, const std::optional<std::string>& run) {
    std::string body =
        form({{"username", name}, {"record", record}, {"level_index", index}, {"token", token}});
    // nullopt leaves the field out altogether, which differs from sending an empty run. The text
    // is appended as it is, outside form(), so a run passed here must not need escaping; the
    // literal ones below hold only letters, digits and dots.
    if (run) body += "&run=" + *run;
    return client_->post(kBase + "insert_level_record.php", body);
  }
  HttpReply endless(const std::string& name, const std::string& token, int score,
                    const std::optional<std::string>& run) {
    std::string body =
        form({{"username", name}, {"edless_record", std::to_string(score)}, {"token", token}});
    if (run) body += "&run=" + *run;
    return client_->post(kBase + "insert_edless_record.php", body);
  }
  // Only the body is returned, as name/value/ pairs in rank order, so an error reply shows up as a
  // mismatch with the expected board text.
  std::string board(int level) {
    return client_->get(kBase + "get_level_raiting.php?level_index=" + std::to_string(level)).body;
  }
  std::string endless_board() { return client_->get(kBase + "get_edless_raiting.php").body; }
  HttpReply proven_run(const std::string& query) {
    // The endpoint is chosen by how the query begins: "level_index=0&username=bob" goes to the
    // level runs, "username=anna" to the endless ones. A level query must therefore put
    // level_index first.
    return client_->get(
        kBase + (query.starts_with("level_index") ? "get_level_run.php?" : "get_edless_run.php?") +
        query);
  }
};

// Uses the game's own formatter, so the time sent, the board text and the refusal lines can be
// compared as strings.
std::string shown(float time) {
  return orbit::format_tenths(time);
}

TEST_P(RecordsProofTest, AnHonestBestIsKeptWithItsReplayedTimeAlsoOnTheThirdStart) {
  const auto& first = first_run_of_level_0();
  const auto& third = third_start_of_level_0();
  ASSERT_FALSE(first.run.empty());
  ASSERT_FALSE(third.run.empty());
  const std::string anna = token_for("anna"), bob = token_for("bob");

  HttpReply reply = level("anna", anna, shown(first.best), "0", first.run);
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, "new best");
  reply = level("bob", bob, shown(third.best), "0", third.run);
  EXPECT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(reply.body, "new best");
  // Which start was faster is not assumed. The lower time ranks first, and on equal times anna
  // does, because her record was sent first.
  const bool bob_first = third.best < first.best;
  EXPECT_EQ(board(0), bob_first ? "bob/" + shown(third.best) + "/anna/" + shown(first.best) + "/"
                                : "anna/" + shown(first.best) + "/bob/" + shown(third.best) + "/");

  const auto& run = endless_run();
  ASSERT_GT(run.score, 0);
  reply = endless("anna", anna, run.score, run.run);
  EXPECT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(endless_board(), "anna/" + std::to_string(run.score) + "/");

  // A copied run proves the same time, and ties rank after the earlier one.
  const std::string carol = token_for("carol");
  EXPECT_EQ(level("carol", carol, shown(first.best), "0", first.run).body, "new best");
  const std::string shown_board = board(0);
  // Only the order of anna and carol is checked, since bob's place among them depends on his own
  // time.
  EXPECT_LT(shown_board.find("anna/"), shown_board.find("carol/")) << shown_board;

  // Anyone may race a board entry: its proven run, as it was sent.
  EXPECT_EQ(proven_run("level_index=0&username=bob").body, third.run);
  EXPECT_EQ(proven_run("level_index=0&username=ANNA").body, first.run) << "names match as keys";
  EXPECT_EQ(proven_run("username=anna").body, run.run);
  // A valid level without a run for the player gets a plain text answer, while the two queries
  // after the next one are malformed: level 15 is past the last index, 14, and the other lacks a
  // username.
  EXPECT_EQ(proven_run("level_index=1&username=anna").body, "no proven run");
  EXPECT_EQ(proven_run("level_index=0&username=nobody").body, "no proven run");
  EXPECT_EQ(proven_run("level_index=15&username=anna").status, 400u);
  EXPECT_EQ(proven_run("level_index=0").status, 400u);

  // Kept through a restart, as proven.
  restart();
  EXPECT_NE(board(0).find("anna/" + shown(first.best)), std::string::npos);
  EXPECT_EQ(endless_board(), "anna/" + std::to_string(run.score) + "/");
}

TEST_P(RecordsProofTest, EveryForgedRecordIsRefusedWithItsLineAndNoneReachesABoard) {
  const auto& honest = first_run_of_level_0();
  const auto& run = endless_run();
  ASSERT_FALSE(honest.run.empty());
  ASSERT_GT(run.score, 0);
  const std::string token = token_for("mallory");
  std::string why;
  // Parsing the honest run lets each forgery change one thing and be encoded again, so it is still
  // a well-formed run and must be refused by what it proves, not by its syntax.
  auto parsed = orbit::records::parse_run(honest.run, why);
  ASSERT_TRUE(parsed) << why;
  orbit::records::Run losing = *parsed;
  // Without its taps the run keeps its other events and its end frame, but no longer wins.
  std::erase_if(losing.events, [](const RunEvent& e) { return e.kind == RunEvent::Kind::tap; });
  orbit::records::Run retuned = *parsed;
  // Flipping the low eight bits always gives a different value, whatever the content was.
  retuned.content ^= 0xff;
  // Far past the 4 KiB of the other exchanges' forms.
  orbit::records::Run long_run = retuned;
  long_run.end = orbit::records::kMaxRunFrames;
  // Adds 15000 taps, at frames 1000, 1002 and so on up to 30998. As a copy of retuned it must be
  // refused for its content, which shows that a long body is still read and parsed.
  for (int32_t f = 1000; f < 31000; f += 2) long_run.events.push_back({RunEvent::Kind::tap, f});
  // One byte over the limit, so the length is refused before the text matters.
  const std::string too_long(orbit::records::kMaxRunBytes + 1, '1');

  // The statuses split by cause: 400 when the run is missing or can't be read, 422 when it is
  // readable but doesn't prove the record. The line is looked for as a part of the reply, so "run:
  // " alone is enough for the truncated run.
  const struct {
    const char* what;
    std::string record, index;
    std::optional<std::string> run;
    unsigned status;
    std::string line;
  } level_cases[] = {
      {"a time below what the taps give", "0.1", "0", honest.run, 422,
       "the run gives " + shown(honest.best) + " s, not 0.1 s"},
      {"the taps of another level", shown(honest.best), "1", honest.run, 422,
       "the run wins level_index 0, not 1"},
      {"taps that lose", shown(honest.best), "0", encode_run(losing), 422,
       "the run does not win a level in its last frame"},
      {"a truncated run", shown(honest.best), "0", honest.run.substr(0, honest.run.size() / 2), 400,
       "run: "},
      {"a garbled run", shown(honest.best), "0", "1.L0.zz.12.34.5t", 400, "run: the run's seed"},
      {"a tap at the last frame a count holds", shown(honest.best), "0",
       "1.L0.1.1.36000.2147483647t", 400, "run: the run's events"},
      {"a run on other content", shown(honest.best), "0", encode_run(retuned), 422,
       "other level content"},
      {"a long run on other content", shown(honest.best), "0", encode_run(long_run), 422,
       "other level content"},
      {"a run past its bytes", shown(honest.best), "0", too_long, 400, "run: the run is longer"},
      {"no run at all", shown(honest.best), "0", std::nullopt, 400,
       "the record carries no run to prove it"},
      {"an endless run as a level record", "1.0", "0", run.run, 422,
       "the run is of endless mode, not of a level"},
  };
  for (const auto& c : level_cases) {
    HttpReply reply = level("mallory", token, c.record, c.index, c.run);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    EXPECT_NE(reply.body.find(c.line), std::string::npos) << c.what << ": " << reply.body;
    EXPECT_EQ(reply.body.find('\n'), std::string::npos) << c.what << ": one line";
  }

  // With a replayed score of 8, for example, the first case claims 13 and expects "the run reaches
  // 8 planets, not 13".
  const struct {
    const char* what;
    int score;
    std::optional<std::string> run;
    unsigned status;
    std::string line;
  } endless_cases[] = {
      {"a score above the replayed one", run.score + 5, run.run, 422,
       "the run reaches " + std::to_string(run.score) + " planets, not " +
           std::to_string(run.score + 5)},
      {"999999 with no run", 999999, std::nullopt, 400, "the record carries no run"},
      {"a level run as an endless record", 3, honest.run, 422,
       "the run is of a level, not of endless mode"},
  };
  for (const auto& c : endless_cases) {
    HttpReply reply = endless("mallory", token, c.score, c.run);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    EXPECT_NE(reply.body.find(c.line), std::string::npos) << c.what << ": " << reply.body;
  }
  // Levels 0 and 1 are the only ones the cases above sent records for.
  EXPECT_EQ(board(0), "");
  EXPECT_EQ(board(1), "");
  EXPECT_EQ(endless_board(), "");
  restart();
  EXPECT_EQ(board(0), "") << "nothing forged was stored either";
  EXPECT_EQ(endless_board(), "");
}

TEST_P(RecordsProofTest, RecordsWithoutARunAreKeptUnprovenOnlyWhenAskedAndShownOnlyWhenAsked) {
  const auto& honest = first_run_of_level_0();
  ASSERT_FALSE(honest.run.empty());
  // Only accepting is switched on; show_unproven stays false from SetUp, so the two options are
  // tested apart.
  options_.accept_unproven = true;
  restart();
  const std::string anna = token_for("anna"), old = token_for("old");
  // An old game's record, kept but off the board.
  HttpReply reply = level("old", old, "1.0", "0", std::nullopt);
  EXPECT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(reply.body, "new best");
  EXPECT_EQ(board(0), "");
  // A proven best is shown beside it, and replaces an unproven one of its
  // own player whatever their values.
  EXPECT_EQ(level("anna", anna, "0.5", "0", std::nullopt).body, "new best");
  EXPECT_EQ(level("anna", anna, shown(honest.best), "0", honest.run).body, "new best");
  EXPECT_EQ(board(0), "anna/" + shown(honest.best) + "/");
  // An unproven record never replaces a proven one.
  EXPECT_EQ(level("anna", anna, "0.2", "0", std::nullopt).body, "best unchanged");
  EXPECT_EQ(proven_run("level_index=0&username=old").body, "no proven run");
  EXPECT_EQ(proven_run("level_index=0&username=anna").body, honest.run);

  options_.show_unproven = true;
  restart();
  // Old's row was stored all along and now appears. Anna is listed once, with her proven time, so
  // neither her 0.5 nor her 0.2 has survived.
  EXPECT_EQ(board(0), "old/1.0/anna/" + shown(honest.best) + "/");
  options_.show_unproven = false;
  options_.accept_unproven = false;
  restart();
  EXPECT_EQ(board(0), "anna/" + shown(honest.best) + "/");
}

// A store written before runs were proven: its rows stay, unproven.
TEST(RecordsProofMigration, RowsStoredBeforeAreKeptMarkedUnproven) {
  // The process id keeps test programs running at the same time out of each other's store.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orbit-records-migrate-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "records.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // These tables have no place for a run, and the version rows stop at 2. The level time is stored
  // in tenths, so the 1 in level_bests must come back as 0.1.
  const char* before = R"sql(
CREATE TABLE schema_version (version INTEGER NOT NULL);
CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,
                    token_hash TEXT NOT NULL);
CREATE TABLE level_bests (user_id INTEGER NOT NULL REFERENCES users(id),
  level_index INTEGER NOT NULL CHECK (level_index BETWEEN 0 AND 14), tenths INTEGER NOT NULL,
  seq INTEGER NOT NULL, PRIMARY KEY (user_id, level_index));
CREATE TABLE endless_bests (user_id INTEGER PRIMARY KEY REFERENCES users(id),
  score INTEGER NOT NULL, seq INTEGER NOT NULL);
CREATE TABLE registration_nonces (user_id INTEGER PRIMARY KEY REFERENCES users(id),
  nonce_hash TEXT NOT NULL);
INSERT INTO schema_version VALUES (1), (2);
INSERT INTO users VALUES (1, 'old', 'old', 'x');
INSERT INTO level_bests VALUES (1, 0, 1, 1);
INSERT INTO endless_bests VALUES (1, 999999, 2);
)sql";
  ASSERT_EQ(sqlite3_exec(db, before, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // The handle is closed before a server opens the same file.
  sqlite3_close(db);

  ServerOptions options;
  options.db = "sqlite:" + file;
  // Port 0 lets the system pick a free one, which port() then reports.
  options.port = 0;
  options.verify_threads = 1;
  // The first pass starts on the old tables, the second on the store the first server left behind.
  // Each server is destroyed at the end of its pass, so the two never share the file.
  for (const bool show : {false, true}) {
    options.show_unproven = show;
    auto server = RecordsServer::start(options);
    ASSERT_TRUE(server.ok()) << server.error();
    HttpClient client((*server)->port());
    EXPECT_EQ(client.get(kBase + "get_level_raiting.php?level_index=0").body,
              show ? "old/0.1/" : "");
    EXPECT_EQ(client.get(kBase + "get_edless_raiting.php").body, show ? "old/999999/" : "");
  }
  std::filesystem::remove_all(dir);
}

// Each RecordsProofTest case runs once per store, while the played runs above are shared between
// both.
INSTANTIATE_TEST_SUITE_P(Store, RecordsProofTest, ::testing::Values("sqlite", "postgresql"));

TEST(RecordsProofScaleOut, TwoServersOnOnePostgresAgreeOnWhatIsProven) {
  // Declared before the servers, so it is destroyed after them and its database outlives their use
  // of it.
  Schema schema(shared_postgres());
  ASSERT_TRUE(schema.ok()) << schema.error();
  ServerOptions options;
  options.db = schema.db();
  options.port = 0;
  options.threads = 2;
  options.rate_limit = 0;
  options.verify_threads = 1;
  auto a = RecordsServer::start(options);
  ASSERT_TRUE(a.ok()) << a.error();
  auto b = RecordsServer::start(options);
  ASSERT_TRUE(b.ok()) << b.error();
  HttpClient to_a((*a)->port()), to_b((*b)->port());

  const auto& honest = first_run_of_level_0();
  ASSERT_FALSE(honest.run.empty());
  // Registered through server a only; the first record goes to b, which can accept the token only
  // by way of the shared database.
  const std::string token =
      to_a.post(kBase + "registration.php", form({{"username", "anna"}, {"active_index", "0"}}))
          .body;
  // The honest run goes with every record, so a claim of 0.1 can fail only because the replay
  // gives another time.
  auto post = [&](HttpClient& to, const std::string& record) {
    return to.post(
        kBase + "insert_level_record.php",
        form({{"username", "anna"}, {"record", record}, {"level_index", "0"}, {"token", token}}) +
            "&run=" + honest.run);
  };
  // Registered on one, proven on the other; forged on either, refused.
  EXPECT_EQ(post(to_b, shown(honest.best)).body, "new best");
  EXPECT_EQ(post(to_a, "0.1").status, 422u);
  EXPECT_EQ(post(to_b, "0.1").status, 422u);
  const std::string expected = "anna/" + shown(honest.best) + "/";
  for (HttpClient* to : {&to_a, &to_b}) {
    std::string got;
    // A record proven on one server may take a moment to show on the other's board, so each is
    // polled up to 100 times with 20 ms pauses, about two seconds. A match ends the loop early,
    // and the check after it reports the last board seen.
    for (int i = 0; i < 100 && got != expected; ++i) {
      got = to->get(kBase + "get_level_raiting.php?level_index=0").body;
      if (got != expected) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(to->get(kBase + "get_level_run.php?level_index=0&username=anna").body, honest.run);
  }
}

}  // namespace
}  // namespace records::test
