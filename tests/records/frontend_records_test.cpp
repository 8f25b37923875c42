// The front end's exchanges against real servers on loopback: registration
// (the server's secret kept with the accepted name, a taken name refused, a
// server that is down, failing or silent telling the player so)
// and the menu's record holder from the endless rating, including a reply
// too short for both labels and a scene left while the fetch waits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>

#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/components/text_label.h"
#include "engine/game.h"
#include "engine/http.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "frontend/menu_script.h"
#include "frontend/registration_script.h"
#include "records/records_fixtures.h"
#include "records/registration_token.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"
#include "support/records_server_process.h"

namespace orbit::records {
namespace {

using orbit::testing::Exchange;
using orbit::testing::LoopbackServer;
using orbit::testing::RecordsServerProcess;
using orbit::testing::SeenRequest;

// Each reference in the script's entry names another object in this scene, so renaming an object
// means changing the matching value too. The message objects start inactive, so a later shown() on
// one of them proves that something switched it on. The button targets the registration object's
// Registration operation, which lets a test go through button().press() as well as call the script
// directly. The "..." label is what the button should read while a reply is awaited.
const char* kRegistrationScene = R"({
  "objects": [
    {"name": "registration", "components": [
      {"type": "registration_script", "min_limit_txt": "min_limit", "already_txt": "already",
       "username": "field", "clic_sound": "sound", "registration_btn": "button",
       "loading": "loading", "internet_lose_window": "offline", "unreachable_txt": "unreachable",
       "waiting_label": "..."}]},
    {"name": "min_limit", "active": false},
    {"name": "already", "active": false},
    {"name": "unreachable", "active": false},
    {"name": "field", "components": [{"type": "TextField"}]},
    {"name": "sound", "components": [{"type": "AudioSource"}]},
    {"name": "button", "components": [{"type": "Button", "target": "registration",
      "component": "registration_script", "operation": "Registration"},
      {"type": "TextLabel", "text": "Start"}]},
    {"name": "loading", "active": false},
    {"name": "offline", "active": false}
  ]
})";

// Every test gets a fresh scene and runtime, because the fixture is a member. The scene has no
// records address of its own choosing for the test: each test calls use_records before it
// registers a name.
class RecordsRegistration : public ::testing::Test {
 protected:
  // Skips the button and calls the script directly, so it works even when an earlier refusal has
  // hidden the button. It returns after the scene has settled, so callers can check the outcome at
  // once; a test that must look at the form mid-request cannot use it. A failed ASSERT here leaves
  // only this helper, and the calling test goes on.
  void register_name(const std::string& name) {
    fixture_.get<TextField>("field").set_text(name);
    fixture_.get<registration_script>("registration").Registration();
    ASSERT_TRUE(testing::settle(fixture_));
  }
  SettingsStore& settings() { return fixture_.runtime().settings(); }
  bool shown(const std::string& path) { return fixture_.object(path).active_in_scene(); }
  const std::vector<std::string>& log() { return fixture_.runtime().log().lines(); }
  // Compares whole lines, so the expected text has to match exactly, spelling included; a fragment
  // of a line is not found.
  bool has_log(const std::string& line) {
    return std::find(log().begin(), log().end(), line) != log().end();
  }

  Button& button() { return fixture_.get<Button>("button"); }

  orbit::testing::SceneFixture fixture_{kRegistrationScene, register_game_types};
};

TEST_F(RecordsRegistration, AnAcceptedNameIsStoredWithTheServersSecret) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  fixture_.runtime().use_records(server.base());
  fixture_.frame();
  register_name("anna");

  EXPECT_EQ(settings().get_string(keys::username), "anna");
  // The secret is made by the server, so the test reads it back from the settings and uses that
  // value for the log check and the later submissions.
  const std::string token = settings().get_string(keys::user_token);
  EXPECT_GE(token.size(), 32u);
  EXPECT_TRUE(has_log("registration succes"));
  EXPECT_TRUE(shown("loading"));
  EXPECT_FALSE(shown("already"));
  for (const auto& line : log()) EXPECT_EQ(line.find(token), std::string::npos) << "logged secret";

  // The secret is what lets the server take this player's records.
  testing::Seeder seeder(server.base());
  EXPECT_EQ(seeder.endless_record("anna", token, 3), 200);
  // Same name as the accepted call, with a wrong secret and a higher score, so the 403 is not down
  // to an unknown player.
  EXPECT_EQ(seeder.endless_record("anna", "guess", 4), 403);
}

// Only a refusal of the name says so; a server that is down or failing says
// it cannot be reached and leaves the button there to try again.
TEST_F(RecordsRegistration, ARefusedNameShowsAlreadyAndAFailingServerShowsCantReach) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  ASSERT_FALSE(testing::Seeder(server.base()).register_player("anna").empty());
  LoopbackServer failing([](Exchange& ex, const SeenRequest& r) {
    if (r.body.find("username=bad") != std::string::npos)
      ex.reply(400, "Bad Request", "invalid name");
    else
      ex.reply(503, "Service Unavailable", "down for maintenance");
  });
  const struct {
    std::string base, name, logged;
    bool refused;
  } cases[] = {
      {server.base(), "ANNA", "409", true},
      {failing.base(), "bad name", "400", true},
      {failing.base(), "carl", "503", false},
      {orbit::testing::closed_base(), "bert", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture_.runtime().use_records(c.base);
    fixture_.runtime().log().clear();
    fixture_.get<registration_script>("registration").OnPressField();
    register_name(c.name);
    EXPECT_EQ(shown("already"), c.refused);
    EXPECT_EQ(shown("unreachable"), !c.refused);
    EXPECT_EQ(shown("button") && button().interactable(), !c.refused) << "try again at once";
    EXPECT_EQ(fixture_.get<TextLabel>("button").text(), "Start");
    EXPECT_EQ(settings().get_string(keys::username), "");
    EXPECT_EQ(settings().get_string(keys::user_token), "");
    // A refusal ends the registration; a failure keeps its nonce for the retry.
    EXPECT_EQ(settings().get_string(keys::registration_nonce).empty(), c.refused);
    ASSERT_EQ(log().size(), 1u) << "the error text, once";
    EXPECT_NE(log()[0].find(c.logged), std::string::npos) << log()[0];
  }
}

// A 200 whose body is not a secret of the records server (a captive
// portal's page, an error text, a cut or padded secret) is not stored as
// the player's secret: the player is told the server cannot be reached,
// the body stays out of the log, and the nonce is kept, so the next try
// against the real server gets the name with a secret of its own.
TEST_F(RecordsRegistration, AReplyThatIsNoSecretIsNotStoredAsOne) {
  const std::string good(43, 'a');
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"a web page", "<html><body>Log in to the hotel network</body></html>"},
      {"too short", "abc123"},
      {"cut", good.substr(0, 20)},
      {"with a line break", good + "\n"},
      {"padded", good + "="},
      {"bytes outside the alphabet", good.substr(0, 40) + "\xff/\x01"},
      {"a megabyte", std::string(1 << 20, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer odd([&](Exchange& ex, const SeenRequest&) { ex.reply(200, "OK", c.body); });
    fixture_.runtime().use_records(odd.base());
    fixture_.runtime().log().clear();
    fixture_.get<registration_script>("registration").OnPressField();
    register_name("Erin");
    EXPECT_EQ(settings().get_string(keys::username), "");
    EXPECT_EQ(settings().get_string(keys::user_token), "");
    EXPECT_TRUE(shown("unreachable"));
    EXPECT_TRUE(shown("button") && button().interactable());
    EXPECT_FALSE(settings().get_string(keys::registration_nonce).empty());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find("is not a secret of the records server"), std::string::npos)
        << log()[0];
    if (!c.body.empty()) {
      EXPECT_EQ(log()[0].find(c.body), std::string::npos) << "logged the reply";
    }
  }
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  fixture_.runtime().use_records(server.base());
  register_name("Erin");
  EXPECT_EQ(settings().get_string(keys::username), "Erin");
  EXPECT_TRUE(looks_like_token(settings().get_string(keys::user_token)));
}

// A name that is not UTF-8 (set by a script: typing cannot make one) could
// not be stored as it stands: it is refused before anything is sent.
TEST_F(RecordsRegistration, ANameThatIsNotUtf8IsRefusedAtTheForm) {
  LoopbackServer never([](Exchange& ex, const SeenRequest&) { ex.reply(200, "OK", "x"); });
  fixture_.runtime().use_records(never.base());
  register_name("Er\xffin");
  EXPECT_TRUE(shown("already"));
  EXPECT_EQ(settings().get_string(keys::username), "");
  EXPECT_TRUE(never.requests().empty());
  auto& field = fixture_.get<TextField>("field");
  field.set_text("");
  field.type_input("Er\xffi\xc3\xa9n\xe2\x82");
  EXPECT_EQ(field.text(), "Eri\xc3\xa9n") << "typed bytes that are not UTF-8 are dropped";
}

// A server that takes the connection and never answers: the button waits
// for the reply patience (shortened here from kReplyPatience), then the
// player is told the server cannot be reached, the transfer is cut off and
// the form works again, with the same nonce, against a server that answers.
TEST_F(RecordsRegistration, AServerThatNeverAnswersIsGivenUpOnAndTheRetryWorks) {
  int left = 0;  // guarded by the server's lock, through note()
  LoopbackServer* self = nullptr;
  LoopbackServer silent([&](Exchange& ex, const SeenRequest&) {
    if (ex.wait_until_client_leaves()) self->note([&] { ++left; });
    ex.hang_up();
  });
  self = &silent;
  fixture_.runtime().use_records(silent.base());
  fixture_.frame();
  auto& script = fixture_.get<registration_script>("registration");
  script.reply_patience = 1.5;
  // The patience runs on the clock the runtime hands the game: here the
  // frames' own time, so frames short of 1.5 s of it still wait, however
  // long they take, and no test waits for the wall clock.
  fixture_.runtime().services().clock = [this] { return fixture_.scene().time(); };
  fixture_.get<TextField>("field").set_text("Dora");
  ASSERT_TRUE(button().press());
  const double sent = fixture_.scene().time();
  ASSERT_TRUE(silent.wait_for_requests(1));
  const std::string first_body = silent.requests()[0].body;
  fixture_.frames(85);
  EXPECT_TRUE(shown("button"));
  EXPECT_FALSE(button().interactable()) << "still waiting";
  EXPECT_EQ(fixture_.get<TextLabel>("button").text(), "...");
  EXPECT_FALSE(shown("unreachable"));
  EXPECT_FALSE(shown("already"));
  ASSERT_TRUE(testing::run_until(fixture_, [&] { return shown("unreachable"); }));
  EXPECT_GE(fixture_.scene().time() - sent, 1.5);
  EXPECT_LT(fixture_.scene().time() - sent, 1.5 + 2 * fixture_.runtime().frame_time);
  EXPECT_TRUE(button().interactable());
  EXPECT_EQ(fixture_.get<TextLabel>("button").text(), "Start");
  EXPECT_EQ(fixture_.scene().pending_routines(), 0u) << "the request is dropped";
  EXPECT_TRUE(silent.wait_for([&] { return left == 1; })) << "the connection was closed";
  EXPECT_TRUE(has_log("registration: no reply from the records server in 1.5 s"));
  EXPECT_EQ(settings().get_string(keys::username), "");
  const std::string nonce = settings().get_string(keys::registration_nonce);
  EXPECT_NE(first_body.find(nonce), std::string::npos);

  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  fixture_.runtime().use_records(server.base());
  ASSERT_TRUE(button().press());
  ASSERT_TRUE(testing::settle(fixture_));
  EXPECT_EQ(settings().get_string(keys::username), "Dora");
  EXPECT_FALSE(settings().get_string(keys::user_token).empty());
  EXPECT_TRUE(has_log("registration succes"));
}

TEST_F(RecordsRegistration, TheStoredNameIsTheOneSentWhateverTheFieldHoldsAtTheReply) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  fixture_.runtime().use_records(server.base());
  fixture_.frame();
  fixture_.get<TextField>("field").set_text("Alice");
  // No frame runs between this call and the change of text below, so the form changes while the
  // request is still unanswered.
  fixture_.get<registration_script>("registration").Registration();
  // The player taps the field and types another name before the reply.
  fixture_.get<registration_script>("registration").OnPressField();
  fixture_.get<TextField>("field").set_text("Bobby");
  ASSERT_TRUE(testing::settle(fixture_));

  EXPECT_EQ(settings().get_string(keys::username), "Alice");
  const std::string token = settings().get_string(keys::user_token);
  EXPECT_EQ(settings().get_string(keys::registration_nonce), "") << "answered for good";
  // A later submission with the stored pair is the player's own.
  testing::Seeder seeder(server.base());
  EXPECT_EQ(seeder.endless_record(settings().get_string(keys::username), token, 3), 200);
  // The secret belongs to Alice, so the name typed later cannot use it.
  EXPECT_EQ(seeder.endless_record("Bobby", token, 3), 403);
}

// Sends a request on to the real server and returns its raw reply.
std::string forward(const std::string& base, const SeenRequest& r) {
  // Takes the digits after the last colon, so a base ending in ":8080" gives 8080. Without a port,
  // stoi would throw or return some other number.
  const int port = std::stoi(base.substr(base.rfind(':') + 1));
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  std::string reply;
  // If the connection fails or the request is not sent whole, the reply stays empty; the socket is
  // closed on every one of these paths.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // Only the content type is carried over from the original headers; the length is recomputed
    // from the body. "Connection: close" is needed because the loop below reads until the server
    // ends the stream, and a connection kept open would leave it waiting.
    const std::string request = r.method + " " + r.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                "Content-Type: " + r.content_type +
                                "\r\nContent-Length: " + std::to_string(r.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + r.body;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      // recv returns 0 when the server closes and -1 on an error. Either ends the loop, keeping
      // what has arrived so far.
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  return reply;
}

// The server completes a registration whose reply never reaches the game
// (a proxy drops it). The game's next try of the same registration ends
// with the name and a secret the server accepts; another install trying
// the same name still finds it taken.
TEST_F(RecordsRegistration, ARegistrationWhoseReplyWasLostSucceedsWhenTriedAgain) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  // Atomic because the test changes or reads these while the proxy's handler uses them.
  std::atomic<bool> drop{true};
  std::atomic<int> completed{0};
  LoopbackServer proxy([&](Exchange& ex, const SeenRequest& r) {
    // Forwards before looking at `drop`, so the real server completes the registration even when
    // the game gets no reply.
    const std::string reply = forward(server.base(), r);
    // The 12 characters compared are exactly "HTTP/1.1 200"; an empty reply simply does not match.
    if (reply.compare(0, 12, "HTTP/1.1 200") == 0) ++completed;
    if (drop) return ex.hang_up();
    // The forwarded text already has its status line and headers, so it goes out raw; ex.reply
    // would wrap it in a second set.
    ex.send(reply);
    ex.hang_up();
  });
  fixture_.runtime().use_records(proxy.base());
  fixture_.frame();
  register_name("Alice");
  EXPECT_EQ(completed, 1) << "the server registered the name";
  EXPECT_TRUE(shown("unreachable"));
  EXPECT_EQ(settings().get_string(keys::username), "");
  // The name is kept beside the nonce while the outcome is unknown, and keys::username stays empty
  // until the server's answer arrives.
  EXPECT_EQ(settings().get_string(keys::registration_name), "Alice");
  const std::string nonce = settings().get_string(keys::registration_nonce);
  EXPECT_EQ(nonce.size(), 32u);
  for (const auto& line : log()) EXPECT_EQ(line.find(nonce), std::string::npos) << "logged nonce";

  drop = false;
  fixture_.get<registration_script>("registration").OnPressField();
  register_name("Alice");
  // The second 200 came for a name the server had already registered, which the unchanged nonce
  // makes possible.
  EXPECT_EQ(completed, 2);
  EXPECT_TRUE(has_log("registration succes"));
  EXPECT_EQ(settings().get_string(keys::username), "Alice");
  const std::string token = settings().get_string(keys::user_token);
  EXPECT_EQ(settings().get_string(keys::registration_nonce), "");

  testing::Seeder seeder(server.base());
  EXPECT_EQ(seeder.endless_record("Alice", token, 3), 200);
  // An empty result means no secret was handed out. The record sent before and the one sent after
  // this attempt show that it did not replace Alice's secret.
  EXPECT_EQ(seeder.register_player("alice"), "") << "still taken for everyone else";
  EXPECT_EQ(seeder.endless_record("Alice", token, 4), 200) << "and the secret still holds";
}

// The menu with every slot, label and panel its start needs.
std::string menu_scene() {
  using nlohmann::json;
  json objects = json::array();
  // `objects` collects the scene's objects themselves, while these three collect only names, which
  // the menu's entry then refers to in the same order.
  json blocks = json::array(), buttons = json::array(), records = json::array();
  // There are 16 blocks and 16 buttons but only 15 record labels in the next loop, so the two
  // loops cannot be merged as they stand.
  for (int i = 0; i < 16; ++i) {
    objects.push_back({{"name", "block_" + std::to_string(i)}});
    objects.push_back({{"name", "button_" + std::to_string(i)}, {"active", false}});
    blocks.push_back("block_" + std::to_string(i));
    buttons.push_back("button_" + std::to_string(i));
  }
  for (int i = 0; i < 15; ++i) {
    // The brace depth matters to nlohmann::json: a list of string-keyed pairs becomes an object,
    // and the extra pair of braces around it makes an array of one component. Dropping a pair
    // would turn "components" into an object.
    objects.push_back(
        {{"name", "best_" + std::to_string(i)}, {"components", {{{"type", "TextLabel"}}}}});
    records.push_back("best_" + std::to_string(i));
  }
  for (const char* name :
       {"levels", "main", "endless", "nebula_e", "nebula_l", "hero", "offline", "loading"})
    objects.push_back({{"name", name}});
  // The known starting text lets a test tell a label that was left alone from one that was
  // overwritten.
  for (const char* name : {"holder_name", "holder_score", "my_best"})
    objects.push_back(
        {{"name", name}, {"components", {{{"type", "TextLabel"}, {"text", "scene text"}}}}});
  objects.push_back({{"name", "sound"}, {"components", {{{"type", "AudioSource"}}}}});
  // The keys are menu_script's own field names, odd spellings included, and the values are names
  // of objects pushed above.
  objects.push_back({{"name", "menu"},
                     {"components",
                      {{{"type", "menu_script"},
                        {"level_enviroment", "levels"},
                        {"main_enviroment", "main"},
                        {"edless_runner_enviroment", "endless"},
                        {"edless_recordsmen_name", "holder_name"},
                        {"edless_recordsmen_score", "holder_score"},
                        {"my_edless_record_txt", "my_best"},
                        {"mouse_click_sound", "sound"},
                        {"endelss_mode_nebula", "nebula_e"},
                        {"level_mode_nebula", "nebula_l"},
                        {"tiko_brum_for_endess", "hero"},
                        {"internet_lose_window", "offline"},
                        {"loading", "loading"},
                        {"level_blocks", blocks},
                        {"level_records", records},
                        {"level_buttons", buttons}}}}});
  return json{{"objects", objects}}.dump();
}

// The menu's fetch starts with its first frame, so each test gives the runtime its server address
// before calling frame().
class RecordsMenuHolder : public ::testing::Test {
 protected:
  std::string label(const std::string& path) { return fixture_.get<TextLabel>(path).text(); }
  menu_script& menu() { return fixture_.get<menu_script>("menu"); }
  const std::vector<std::string>& log() { return fixture_.runtime().log().lines(); }

  orbit::testing::SceneFixture fixture_{menu_scene(), register_game_types};
};

TEST_F(RecordsMenuHolder, ShowsTheTopEntryOfTheRealServersEndlessBoard) {
  RecordsServerProcess server({"--rate-limit", "0"});
  ASSERT_FALSE(server.base().empty()) << server.output();
  testing::Seeder seeder(server.base());
  // The lower score goes in first, so Ann at the head of the board shows an order by score and not
  // by arrival.
  ASSERT_EQ(seeder.endless_record("Bob", seeder.register_player("Bob"), 40), 200);
  ASSERT_EQ(seeder.endless_record("Ann", seeder.register_player("Ann"), 57), 200);
  fixture_.runtime().use_records(server.base());
  ASSERT_TRUE(fixture_.loaded()) << fixture_.error_text();
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));

  // The reply is split at each slash and ends with one, which leaves the empty last piece: two
  // entries give 2 * 2 + 1 = 5 pieces.
  EXPECT_EQ(menu().response, (std::vector<std::string>{"Ann", "57", "Bob", "40", ""}));
  EXPECT_EQ(label("holder_name"), "Ann");
  EXPECT_EQ(label("holder_score"), "57");
  EXPECT_TRUE(log().empty());
}

TEST_F(RecordsMenuHolder, AOnePieceReplySetsTheNameKeepsTheScoreAndIsReleased) {
  // "solo" holds no slash, so it splits into a single piece: there is a name but nothing for the
  // score.
  LoopbackServer server([](Exchange& ex, const SeenRequest&) { ex.reply(200, "OK", "solo"); });
  fixture_.runtime().use_records(server.base());
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  EXPECT_EQ(label("holder_name"), "solo");
  EXPECT_EQ(label("holder_score"), "scene text");
  EXPECT_EQ(log().size(), 1u) << "one line names the missing piece";
  // A reply that cannot fill both labels must still give its transfer back, or it would stay
  // counted as in flight.
  EXPECT_EQ(fixture_.runtime().services().http->in_flight(), 0u);
}

TEST_F(RecordsMenuHolder, ANetworkErrorIsLoggedAndTheLabelsStay) {
  fixture_.runtime().use_records(orbit::testing::closed_base());
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  EXPECT_EQ(label("holder_name"), "scene text");
  EXPECT_EQ(label("holder_score"), "scene text");
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(RecordsMenuHolder, LeavingTheSceneWhileTheFetchWaitsReleasesItAndTouchesNothing) {
  // Counts requests across both menus; atomic, as the handler can be serving one while another
  // arrives or the test reads it.
  std::atomic<int> served{0};
  bool first_left = false;
  LoopbackServer* seen = nullptr;
  LoopbackServer server([&](Exchange& ex, const SeenRequest&) {
    // The increment returns the old value, so only the first request is held; the second, from the
    // reloaded menu, gets an answer.
    if (served++ == 0) {
      // The first menu's fetch: held until its client gives up on it.
      if (ex.wait_until_client_leaves()) seen->note([&] { first_left = true; });
      return ex.hang_up();
    }
    ex.reply(200, "OK", "next/2/");
  });
  seen = &server;
  fixture_.runtime().use_records(server.base());
  fixture_.frame();
  // The first fetch must have reached the server before the scene is reloaded. Otherwise the new
  // menu's request could be the one that is held.
  ASSERT_TRUE(server.wait_for_requests(1));
  ASSERT_EQ(fixture_.scene().pending_routines(), 1u);

  // Loads the same scene again, which replaces the old menu while its routine is still waiting.
  ASSERT_TRUE(fixture_.runtime().game().load("TestScene"));
  EXPECT_TRUE(server.wait_for([&] { return first_left; })) << "the request was released";
  // The new menu needs a frame of its own to start its fetch; settling then carries that fetch to
  // its end.
  fixture_.frame();
  ASSERT_TRUE(testing::settle(fixture_));
  EXPECT_EQ(label("holder_name"), "next") << "only the new menu's own fetch drew";
  // Exactly two requests: the abandoned fetch is not repeated, and the new menu asks once.
  EXPECT_EQ(served.load(), 2);
  // Giving up on a fetch by leaving is not a network error, so nothing is logged for it.
  EXPECT_TRUE(fixture_.runtime().log().lines().empty());
}

}  // namespace
}  // namespace orbit::records
