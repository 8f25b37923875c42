// The place exchanges against a real server on a loopback port, on SQLite and
// on PostgreSQL: every player's rank, count, best and the entries ahead are
// checked against a brute-force ranking of random runs with many ties, and
// bad input is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "http_client.h"
#include "postgres_fixture.h"
#include "records_server.h"
#include "store_server_fixture.h"

namespace records::test {
namespace {

namespace fs = std::filesystem;

// The exchange names are appended straight to this, so it has to keep its trailing slash.
const std::string kBase = "/KORVU/Tiko_Brum_1.0/";

// What the place reply must be, worked out from the accepted runs alone:
// `order` is the order the bests were accepted in (earlier wins a tie).
struct Held {
  std::int64_t value = 0;
  // One counter feeds both boards, so a single board's numbers have gaps; only which of two is
  // smaller matters.
  int order = 0;
};

// Level times are kept as whole tenths of a second, so ties compare exactly: 57 becomes "5.7",
// while an endless score of 57 stays "57". Expects v to be zero or more.
std::string value_text(bool endless, std::int64_t v) {
  return endless ? std::to_string(v) : std::to_string(v / 10) + "." + std::to_string(v % 10);
}

// Builds the whole reply body: rank, number ranked and own value, then up to two players ahead,
// nearest first, each as name, value and rank. With A at 5.0, B at 5.0 but later, and C at 5.2, C
// gets "3/3/5.2/B/5.0/2/A/5.0/1/".
std::string expected_place(bool endless, const std::map<std::string, Held>& held,
                           const std::string& who) {
  auto own = held.find(who);
  if (own == held.end()) return "not ranked";
  std::vector<std::pair<std::string, Held>> ranked(held.begin(), held.end());
  std::sort(ranked.begin(), ranked.end(), [endless](const auto& a, const auto& b) {
    if (a.second.value != b.second.value)
      return endless ? a.second.value > b.second.value : a.second.value < b.second.value;
    // The order numbers within a board differ, so no two entries compare equal and the sort has a
    // single possible result, although std::sort is not stable.
    return a.second.order < b.second.order;
  });
  // Needs no bound, as the lookup above has shown that the name is in the list.
  std::size_t rank = 0;
  while (ranked[rank].first != who) ++rank;
  std::string text = std::to_string(rank + 1) + "/" + std::to_string(ranked.size()) + "/" +
                     value_text(endless, own->second.value) + "/";
  // r is tested before it is lowered, so the loop ends at the front of the list without indexing
  // below zero. From rank 4 it visits 3 and 2, then stops at a distance of 3.
  for (std::size_t r = rank; r-- > 0 && rank - r <= 2;)
    text += ranked[r].first + "/" + value_text(endless, ranked[r].second.value) + "/" +
            std::to_string(r + 1) + "/";
  return text;
}

class PlaceTest : public StoreServerTest {
 protected:
  // Registers the name and returns the reply body, which is the player's token. It uses EXPECT
  // because gtest's ASSERT macros need a function returning void.
  std::string token_for(const std::string& name) {
    HttpReply reply = client_->post(kBase + "registration.php",
                                    form({{"username", name}, {"active_index", "0"}}));
    EXPECT_EQ(reply.status, 200u) << name << ": " << reply.body;
    return reply.body;
  }

  // The level is ignored for the endless board. The name goes into the URL unescaped, so pass only
  // characters that need no escaping.
  HttpReply place(bool endless, const std::string& name, int level = 3) {
    return client_->get(endless ? kBase + "get_edless_place.php?username=" + name
                                : kBase + "get_level_place.php?level_index=" +
                                      std::to_string(level) + "&username=" + name);
  }
};

// Random runs over a narrow range of values, so most bests tie with another;
// every player asks for their place (in another case than they registered,
// as names match ignoring case), and a restart rebuilds the same places.
TEST_P(PlaceTest, RanksAndTiesMatchABruteForceRanking) {
  constexpr int kPlayers = 40;
  // The fixed seed and plain remainders give the same sequence of runs on every platform, so a
  // failure can be repeated.
  std::mt19937 random(1234);
  std::vector<std::pair<std::string, std::string>> players;  // name, token
  for (int i = 0; i < kPlayers; ++i) {
    std::string name = "Player" + std::to_string(i);
    players.emplace_back(name, token_for(name));
  }
  players.emplace_back("Idle", token_for("Idle"));  // registered, never ranked
  std::map<std::string, Held> level, endless;
  int order = 0;
  for (int run = 0; run < 160; ++run) {
    // The remainder stops at index 39, so "Idle" at index 40 is not picked.
    const auto& [name, token] = players[random() % kPlayers];
    if (random() % 2) {
      // Eight possible times shared among up to 40 players make ties unavoidable.
      std::int64_t tenths = 50 + random() % 8;  // 5.0 s .. 5.7 s
      HttpReply r = client_->post(kBase + "insert_level_record.php",
                                  form({{"username", name},
                                        {"record", value_text(false, tenths)},
                                        {"level_index", "3"},
                                        {"token", token}}));
      ASSERT_EQ(r.status, 200u) << r.body;
      auto held = level.find(name);
      // An equal time is not better: the player keeps the earlier order number and with it the
      // place in the tie.
      bool better = held == level.end() || tenths < held->second.value;
      EXPECT_EQ(r.body, better ? "new best" : "best unchanged");
      // An improved best takes a new order number, so it lands behind players who already held
      // that value.
      if (better) level[name] = {tenths, order++};
    } else {
      std::int64_t score = random() % 6;
      HttpReply r = client_->post(
          kBase + "insert_edless_record.php",
          form({{"username", name}, {"edless_record", std::to_string(score)}, {"token", token}}));
      ASSERT_EQ(r.status, 200u) << r.body;
      auto held = endless.find(name);
      // A first score of 0 counts as a best, since the player had none before.
      bool better = held == endless.end() || score > held->second.value;
      if (better) endless[name] = {score, order++};
    }
  }
  // Asks in lower case but expects the names ahead in the spelling they were registered with.
  auto check_all = [&](const char* when) {
    for (const auto& [name, token] : players) {
      std::string asked = name;
      std::transform(asked.begin(), asked.end(), asked.begin(), ::tolower);
      HttpReply l = place(false, asked);
      EXPECT_EQ(l.status, 200u);
      EXPECT_EQ(l.body, expected_place(false, level, name)) << name << " " << when;
      HttpReply e = place(true, asked);
      EXPECT_EQ(e.status, 200u);
      EXPECT_EQ(e.body, expected_place(true, endless, name)) << name << " " << when;
    }
  };
  check_all("while serving");
  // The old server goes before the new one starts, while the expected maps are kept, so the second
  // round can pass only on what the store held.
  server_.reset();
  start();
  check_all("after a restart");
  EXPECT_EQ(place(false, "Player1", 4).body, "not ranked") << "another level's board is empty";
  EXPECT_EQ(place(false, "Nobody").body, "not ranked") << "an unknown name says no more";
}

TEST_P(PlaceTest, BadInputIsRefused) {
  struct Case {
    std::string target;
    unsigned status;
  };
  // "%zz" is no valid escape, and "%2F" decodes to the slash that separates fields in the replies.
  // The last row is the control: a well-formed name gets 200 although this test registers nobody,
  // so the 400s come from the input and not from an absent player.
  const Case cases[] = {
      {kBase + "get_level_place.php?username=anna", 400},
      {kBase + "get_level_place.php?level_index=15&username=anna", 400},
      {kBase + "get_level_place.php?level_index=-1&username=anna", 400},
      {kBase + "get_level_place.php?level_index=x&username=anna", 400},
      {kBase + "get_level_place.php?level_index=2", 400},
      {kBase + "get_edless_place.php", 400},
      {kBase + "get_edless_place.php?username=ab", 400},
      {kBase + "get_edless_place.php?username=a%2Fbcd", 400},
      {kBase + "get_edless_place.php?username=%zz", 400},
      {kBase + "get_edless_place.php?username=anna", 200},
  };
  for (const Case& c : cases) {
    HttpReply r = client_->get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target << ": " << r.body;
    EXPECT_FALSE(r.body.empty()) << c.target;
  }
  HttpReply post = client_->post(kBase + "get_edless_place.php", form({{"username", "anna"}}));
  EXPECT_EQ(post.status, 405u);
  EXPECT_EQ(post.allow, "GET, HEAD");
}

INSTANTIATE_TEST_SUITE_P(Stores, PlaceTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace records::test
