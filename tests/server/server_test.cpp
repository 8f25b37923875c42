// The records exchanges, tested against a real server on a loopback port,
// with the real store behind it: every case on SQLite and on PostgreSQL (a
// throwaway cluster, or the database ORBIT_TEST_POSTGRES names; each test
// works in a schema of its own there, see postgres_fixture.h).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "postgres_fixture.h"
#include "records_server.h"
#include "store_server_fixture.h"
#include "tokens.h"

namespace records::test {
namespace {

namespace fs = std::filesystem;

// Drives a running server over HTTP and judges it by the status, headers and text that come back.
// The fixture class wraps each records exchange in a helper: a test registers names to get tokens,
// submits values with those tokens, then reads a board as flat "name/value/" text. The client,
// server and options come from the base fixture, and changed options take effect only once the
// test calls restart(). A restart also serves as the check that an answer comes from the store and
// not from memory. The whole suite runs once for each store named at the end.
const std::string kBase = "/KORVU/Tiko_Brum_1.0/";

class RecordsServerTest : public StoreServerTest {
 protected:
  // Hands back the whole reply and checks nothing itself, so tests can use it for refusals as well
  // as for successes.
  HttpReply register_user(const std::string& name) {
    return client_->post(kBase + "registration.php",
                         form({{"username", name}, {"active_index", "0"}}));
  }

  // Registers `name` and returns its token.
  std::string token_for(const std::string& name) {
    HttpReply reply = register_user(name);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
    // registration the caller therefore goes on with the refusal text as its token, and the
    // inserts that follow fail too; the first failure is the one to read.
    EXPECT_EQ(reply.status, 200u) << name << ": " << reply.body;
    return reply.body;
  }

  // Registers the runs' users in reverse order, so that registration order
  // can never pass for submission order.
  template <std::size_t N>
  std::map<std::string, std::string> register_reversed(
      const std::pair<std::string, std::string> (&runs)[N]) {
    std::map<std::string, std::string> tokens;
    // The condition compares i before lowering it, so the unsigned index runs from N - 1 down to 0
    // and stops without a further pass. With five runs the order is 4, 3, 2, 1, 0, which registers
    // the first submitter last.
    for (std::size_t i = N; i-- > 0;) tokens[runs[i].first] = token_for(runs[i].first);
    return tokens;
  }

  // Record and level are passed as text, so that tests can send values such as "1e3", "7." or an
  // empty string exactly as written.
  HttpReply insert_level(const std::string& name, const std::string& record,
                         const std::string& level, const std::string& token) {
    return client_->post(
        kBase + "insert_level_record.php",
        form({{"username", name}, {"record", record}, {"level_index", level}, {"token", token}}));
  }

  // The path and the field both carry the spelling "edless", which is what the server answers to;
  // changing it on one side only breaks the exchange.
  HttpReply insert_endless(const std::string& name, const std::string& score,
                           const std::string& token) {
    return client_->post(kBase + "insert_edless_record.php",
                         form({{"username", name}, {"edless_record", score}, {"token", token}}));
  }

  // A level with no records still answers 200, with an empty body, so callers compare against ""
  // for an empty board.
  std::string level_board(int level) {
    HttpReply reply =
        client_->get(kBase + "get_level_raiting.php?level_index=" + std::to_string(level));
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return reply.body;
  }

  std::string endless_board() {
    HttpReply reply = client_->get(kBase + "get_edless_raiting.php");
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return reply.body;
  }
};

TEST_P(RecordsServerTest, RegistrationAnswersATokenThatOwnsTheName) {
  HttpReply reply = register_user("anna");
  ASSERT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(reply.content_type, "text/plain; charset=utf-8");
  // 32 random bytes in unpadded base64url.
  ASSERT_EQ(reply.body.size(), 43u);
  // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters with no padding. The
  // cast below matters because isalnum is undefined for a negative char, which a stray byte above
  // 0x7F could be.
  for (char c : reply.body)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
  EXPECT_NE(token_for("bob"), reply.body);

  EXPECT_EQ(insert_level("anna", "7.1", "3", reply.body).status, 200u);
  EXPECT_EQ(insert_endless("anna", "12", reply.body).status, 200u);
  EXPECT_EQ(level_board(3), "anna/7.1/");
  EXPECT_EQ(endless_board(), "anna/12/");
}

// A registration whose reply was lost is tried again with the same nonce:
// the server hands out a fresh token, which replaces the one nobody got,
// also after a restart. Any other nonce, or none, finds the name taken; and
// once a token of the name has been used, the nonce is spent.
TEST_P(RecordsServerTest, ARetriedRegistrationWithItsNonceGetsAFreshToken) {
  // The body is put together by hand, without escaping, so names and nonces passed here must hold
  // no "&", "=", "+", "%" or spaces. An empty nonce still sends the field, which is a different
  // case from register_user, where the field is absent.
  auto register_with = [&](const std::string& name, const std::string& nonce) {
    return client_->post(kBase + "registration.php",
                         "username=" + name + "&active_index=0&registration_nonce=" + nonce);
  };
  // Exactly 32 hex digits, the shortest length accepted, with both letter cases present.
  const std::string nonce = "0123456789abcdef0123456789ABCDEF";
  HttpReply lost = register_with("anna", nonce);
  ASSERT_EQ(lost.status, 200u) << lost.body;
  // The retry spells the name in capitals: the nonce has to be matched against the stored user
  // that the name's key finds, not against the exact spelling.
  HttpReply retry = register_with("ANNA", nonce);
  ASSERT_EQ(retry.status, 200u) << retry.body;
  EXPECT_EQ(retry.body.size(), 43u);
  EXPECT_NE(retry.body, lost.body);
  // The first value has the right length and form and differs in its leading digit, so it is
  // refused for not matching and not for being malformed.
  for (const std::string other : {"f123456789abcdef0123456789abcdef", ""}) {
    HttpReply refused = register_with("anna", other);
    EXPECT_EQ(refused.status, 409u) << other;
    EXPECT_EQ(refused.body, "username is taken");
  }
  EXPECT_EQ(register_user("anna").status, 409u);
  // A name registered without a nonce cannot be taken over with one.
  token_for("bob");
  EXPECT_EQ(register_with("bob", nonce).status, 409u);

  restart();
  // The third registration with this nonce. Its token replaces the one from the retry, just as
  // that one replaced the first, so only the newest can submit.
  HttpReply after = register_with("anna", nonce);
  ASSERT_EQ(after.status, 200u) << after.body;
  EXPECT_EQ(insert_endless("anna", "6", retry.body).status, 403u) << "the lost token is replaced";
  EXPECT_EQ(insert_endless("anna", "6", after.body).status, 200u);
  // That submission spent the nonce, also across a restart, even for a
  // submission that changed no best.
  EXPECT_EQ(register_with("anna", nonce).status, 409u);
  restart();
  EXPECT_EQ(register_with("anna", nonce).status, 409u);
  ASSERT_EQ(register_with("carl", nonce).status, 200u);
  HttpReply carl = register_with("carl", nonce);
  ASSERT_EQ(carl.status, 200u);
  EXPECT_EQ(insert_endless("carl", "0", carl.body).status, 200u);
  EXPECT_EQ(insert_endless("carl", "0", carl.body).body, "best unchanged");
  EXPECT_EQ(register_with("carl", nonce).status, 409u);
}

// A nonce short enough to guess later could take the name over; so could
// one of a form nobody documented.
TEST_P(RecordsServerTest, ANonceOfFewerThan16BytesIsRefused) {
  // In order: too short and not hex; 31 digits, one below the minimum; 32 characters of which the
  // last is no hex digit; and 32 digits with a space between them. All get the same reason.
  for (const char* nonce :
       {"n0nce", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdeg",
        "0123456789abcdef 0123456789abcdef"}) {
    HttpReply reply = client_->post(kBase + "registration.php",
                                    form({{"username", "dana"}, {"registration_nonce", nonce}}));
    EXPECT_EQ(reply.status, 400u) << nonce;
    EXPECT_EQ(reply.body,
              "registration_nonce must be 32 to 128 hex digits (16 random bytes or more)");
  }
  EXPECT_EQ(register_user("dana").status, 200u) << "none of them took the name";
}

TEST_P(RecordsServerTest, TakenNameIsRefusedInAnyAsciiCase) {
  // Registered with a capital, so that the lower-case and mixed spellings below must meet it
  // through the key and not by equal text.
  token_for("Anna");
  for (const char* again : {"Anna", "anna", "ANNA", "aNnA"}) {
    HttpReply reply = register_user(again);
    EXPECT_EQ(reply.status, 409u) << again;
    EXPECT_EQ(reply.body, "username is taken");
  }
  // Only ASCII letters fold: a different letter is a different name.
  EXPECT_EQ(register_user("Änna").status, 200u);
}

TEST_P(RecordsServerTest, NamesAreCheckedWithAReason) {
  // Lengths are counted in UTF-16 units. Twelve of these make 24 units, exactly the limit, while
  // thirteen make 26 and are refused, although both would pass a limit of 24 code points.
  const std::string emoji = "\xF0\x9F\x9A\x80";  // one code point, two UTF-16 units
  std::string twelve_emoji, thirteen_emoji;
  for (int i = 0; i < 12; ++i) twelve_emoji += emoji;
  thirteen_emoji = twelve_emoji + emoji;
  struct Case {
    std::string name;
    unsigned status;
    std::string reason;
  };
  // All cases run against one server, so the accepted names must differ from each other or a later
  // one would get 409. The name with a zero byte is built with an explicit length: from a plain
  // literal the string would end at "ab" and be refused for its length instead.
  const Case cases[] = {
      {"abc", 200, ""},
      {std::string(24, 'b'), 200, ""},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 200, ""},  // three characters in six bytes
      {twelve_emoji, 200, ""},
      {"x y", 200, ""},
      {"Valid01", 200, ""},
      {" Valid01 ", 400, "username may not start or end with a space"},
      {"   ", 400, "username may not be only spaces"},
      {"\xEF\xBB\xBFValid01", 400, "username may not contain invisible formatting characters"},
      {"ab", 400, "username is shorter than 3 characters"},
      {"\xC3\xA9\xC3\xA9", 400, "username is shorter than 3 characters"},
      {std::string(25, 'c'), 400, "username is longer than 24 characters"},
      {thirteen_emoji, 400, "username is longer than 24 characters"},
      {"ab/cd", 400, "username may not contain \"/\""},
      {"ab\tcd", 400, "username may not contain control characters"},
      {std::string("ab\0cd", 5), 400, "username may not contain control characters"},
      {"abc\x7F", 400, "username may not contain control characters"},
      {"ab\xC2\x85", 400, "username may not contain control characters"},
      {"ab\xFF", 400, "username is not valid UTF-8"},
      {"\xC0\xAF"
       "abc",
       400, "username is not valid UTF-8"},                    // overlong "/"
      {"ab\xED\xA0\x80", 400, "username is not valid UTF-8"},  // a lone surrogate
      {"abc\xE2\x82", 400, "username is not valid UTF-8"},     // cut short
  };
  for (const Case& c : cases) {
    HttpReply reply = register_user(c.name);
    EXPECT_EQ(reply.status, c.status) << testing::PrintToString(c.name) << ": " << reply.body;
    // The body of an accepted registration is a random token, so there is a fixed text to compare
    // only for refusals.
    if (c.status != 200) {
      EXPECT_EQ(reply.body, c.reason) << testing::PrintToString(c.name);
    }
  }
  // A field that is not sent at all has a reason of its own, apart from those for a bad name.
  EXPECT_EQ(client_->post(kBase + "registration.php", "active_index=0").body,
            "username is missing");
}

TEST_P(RecordsServerTest, ValuesAreCheckedWithAReason) {
  std::string token = token_for("anna");
  const std::string bad_time = "record must be a time above 0 and below 3600 seconds";
  const std::string not_time = "record must be a time in seconds such as 7.1";
  const std::string bad_level = "level_index must be a whole number from 0 to 14";
  struct LevelCase {
    std::string record, level;
    unsigned status;
    std::string reason;
  };
  // Two kinds of refusal are told apart. Text that is not a plain decimal, such as "-1" or "7.",
  // gets the format reason. A well-formed time is first rounded to tenths and then checked for
  // range, so "0.04" becomes 0.0 and "3599.96" becomes 3600.0, and both get the range reason. The
  // two accepted rows sit on the ends of both ranges: 3599.9 and 0.1 seconds, levels 0 and 14.
  const LevelCase level_cases[] = {
      {"3599.9", "0", 200, ""},        {"0.1", "14", 200, ""},        {"0.0", "3", 400, bad_time},
      {"0", "3", 400, bad_time},       {"0.04", "3", 400, bad_time},  {"3600", "3", 400, bad_time},
      {"3599.96", "3", 400, bad_time}, {"-1", "3", 400, not_time},    {"abc", "3", 400, not_time},
      {"", "3", 400, not_time},        {"1e3", "3", 400, not_time},   {"7.", "3", 400, not_time},
      {"7.1", "15", 400, bad_level},   {"7.1", "-1", 400, bad_level}, {"7.1", "x", 400, bad_level},
      {"7.1", "", 400, bad_level},
  };
  for (const LevelCase& c : level_cases) {
    HttpReply reply = insert_level("anna", c.record, c.level, token);
    EXPECT_EQ(reply.status, c.status) << c.record << " / " << c.level << ": " << reply.body;
    if (c.status != 200) {
      EXPECT_EQ(reply.body, c.reason) << c.record << " / " << c.level;
    }
  }
  EXPECT_EQ(level_board(0), "anna/3599.9/");
  EXPECT_EQ(level_board(14), "anna/0.1/");
  // Each row aimed at level 3 was refused, so an entry here would mean that a refused value had
  // been stored.
  EXPECT_EQ(level_board(3), "");

  const std::string bad_score = "edless_record must be a whole number from 0 to 1000000";
  // The long row of nines does not fit in 64 bits and must be refused rather than wrap into the
  // range. Both ends, 0 and 1000000, are accepted, and as the higher score wins, only the second
  // remains on the board.
  const struct {
    std::string score;
    unsigned status;
  } endless_cases[] = {
      {"1000001", 400}, {"-1", 400},     {"1.5", 400}, {"", 400}, {"99999999999999999999999", 400},
      {"0", 200},       {"1000000", 200}};
  for (const auto& c : endless_cases) {
    HttpReply reply = insert_endless("anna", c.score, token);
    EXPECT_EQ(reply.status, c.status) << c.score << ": " << reply.body;
    if (c.status != 200) {
      EXPECT_EQ(reply.body, bad_score) << c.score;
    }
  }
  EXPECT_EQ(endless_board(), "anna/1000000/");

  // Each body leaves out one field and keeps the rest valid, token included, so the reason can
  // only be about the field that is absent.
  const struct {
    std::string body, reason;
  } missing[] = {
      {form({{"username", "anna"}, {"level_index", "3"}, {"token", token}}), "record is missing"},
      {form({{"username", "anna"}, {"record", "7.1"}, {"token", token}}), "level_index is missing"},
      {form({{"record", "7.1"}, {"level_index", "3"}, {"token", token}}), "username is missing"},
  };
  for (const auto& c : missing) {
    HttpReply reply = client_->post(kBase + "insert_level_record.php", c.body);
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(reply.body, c.reason);
  }
}

TEST_P(RecordsServerTest, InsertsNeedTheOwnersToken) {
  std::string anna = token_for("anna");
  std::string bob = token_for("bob");
  // Every row gets the same status and text, so the reply does not tell an unknown name from a
  // wrong token. The real token with one character added shows that the whole token is compared
  // and not just its start; the other user's token shows that being valid is not enough, it has to
  // belong to the name sent.
  const struct {
    const char* what;
    std::string body;
  } level_cases[] = {
      {"no token", form({{"username", "anna"}, {"record", "5.0"}, {"level_index", "1"}})},
      {"empty token",
       form({{"username", "anna"}, {"record", "5.0"}, {"level_index", "1"}, {"token", ""}})},
      {"wrong token",
       form(
           {{"username", "anna"}, {"record", "5.0"}, {"level_index", "1"}, {"token", anna + "x"}})},
      {"other user's token",
       form({{"username", "anna"}, {"record", "5.0"}, {"level_index", "1"}, {"token", bob}})},
      {"hash instead of token", form({{"username", "anna"},
                                      {"record", "5.0"},
                                      {"level_index", "1"},
                                      {"token", std::string(64, 'a')}})},
      {"unknown user",
       form({{"username", "carol"}, {"record", "5.0"}, {"level_index", "1"}, {"token", anna}})},
  };
  for (const auto& c : level_cases) {
    HttpReply reply = client_->post(kBase + "insert_level_record.php", c.body);
    EXPECT_EQ(reply.status, 403u) << c.what;
    EXPECT_EQ(reply.body, "unknown user or wrong token") << c.what;
  }
  const struct {
    const char* what;
    std::string body;
  } endless_cases[] = {
      {"no token", form({{"username", "anna"}, {"edless_record", "9"}})},
      {"other user's token", form({{"username", "anna"}, {"edless_record", "9"}, {"token", bob}})},
      {"unknown user", form({{"username", "carol"}, {"edless_record", "9"}, {"token", bob}})},
  };
  for (const auto& c : endless_cases)
    EXPECT_EQ(client_->post(kBase + "insert_edless_record.php", c.body).status, 403u) << c.what;
  // Read before the accepted insert below, so that a row written by one of the refused requests
  // would show up here.
  EXPECT_EQ(level_board(1), "");
  EXPECT_EQ(endless_board(), "");
  // The owner's own token, in a different letter case of the name, is fine.
  EXPECT_EQ(insert_level("ANNA", "5.0", "1", anna).status, 200u);
  // The request said "ANNA" but the board shows "anna": the name is displayed as it was
  // registered, whatever spelling a submission uses.
  EXPECT_EQ(level_board(1), "anna/5.0/");
}

TEST_P(RecordsServerTest, LevelBoardRanksAscendingWithTiesByEarlierSubmission) {
  const std::pair<std::string, std::string> runs[] = {
      {"una", "9.5"}, {"dos", "7.06"}, {"tres", "9.5"}, {"cuatro", "10"}, {"cinco", "9.45"}};
  // Registration runs from cinco back to una, while the loop below submits from una to cinco. The
  // three times tied at 9.5 can come out as una, tres, cinco only if submission order decides.
  auto tokens = register_reversed(runs);
  for (const auto& [name, record] : runs)
    ASSERT_EQ(insert_level(name, record, "3", tokens[name]).status, 200u);
  // 7.06 is kept as 7.1 and 9.45 as 9.5, which ties with the earlier two.
  EXPECT_EQ(level_board(3), "dos/7.1/una/9.5/tres/9.5/cinco/9.5/cuatro/10.0/");
  // The records above went to level 3; another level's board must not pick them up.
  EXPECT_EQ(level_board(4), "");
}

TEST_P(RecordsServerTest, EndlessBoardRanksDescendingWithTiesByEarlierSubmission) {
  const std::pair<std::string, std::string> runs[] = {
      {"una", "12"}, {"dos", "30"}, {"tres", "12"}, {"cuatro", "0"}, {"cinco", "31"}};
  auto tokens = register_reversed(runs);
  for (const auto& [name, score] : runs)
    ASSERT_EQ(insert_endless(name, score, tokens[name]).status, 200u);
  // Scores sort downwards, but ties still go to the earlier submission: una comes before tres at
  // 12. A score of 0 is a real entry and takes the last place.
  EXPECT_EQ(endless_board(), "cinco/31/dos/30/una/12/tres/12/cuatro/0/");
}

TEST_P(RecordsServerTest, OnlyEachUsersBestCounts) {
  // Bob registers first but anna submits first, so her place above him at equal times cannot come
  // from the order of registration.
  std::string bob = token_for("bob");
  std::string anna = token_for("anna");
  ASSERT_EQ(insert_level("anna", "9.0", "2", anna).body, "new best");
  ASSERT_EQ(insert_level("bob", "9.0", "2", bob).body, "new best");
  // Worse or equal changes nothing, and an equal time keeps anna's earlier place.
  for (const char* record : {"9.5", "9.0", "9.04"}) {
    // Of the three, "9.04" is the subtle one: it rounds to 9.0 and so equals the stored best. If
    // an equal time were stored as new, anna would get a later submission and drop below bob.
    HttpReply reply = insert_level("anna", record, "2", anna);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, "best unchanged") << record;
  }
  EXPECT_EQ(level_board(2), "anna/9.0/bob/9.0/");
  EXPECT_EQ(insert_level("bob", "8.9", "2", bob).body, "new best");
  EXPECT_EQ(level_board(2), "bob/8.9/anna/9.0/");

  ASSERT_EQ(insert_endless("anna", "20", anna).body, "new best");
  ASSERT_EQ(insert_endless("bob", "20", bob).body, "new best");
  EXPECT_EQ(insert_endless("anna", "20", anna).body, "best unchanged");
  // Here the smaller number is the worse one, the reverse of the level boards.
  EXPECT_EQ(insert_endless("anna", "3", anna).body, "best unchanged");
  EXPECT_EQ(endless_board(), "anna/20/bob/20/");
  EXPECT_EQ(insert_endless("bob", "21", bob).body, "new best");
  EXPECT_EQ(endless_board(), "bob/21/anna/20/");
}

TEST_P(RecordsServerTest, BoardShowsOnlyTheTopEntries) {
  // The server from the fixture's setup already runs with the default size, so the restart is
  // needed before the new size counts.
  options_.board_size = 3;
  restart();
  std::map<std::string, std::string> tokens;
  for (const char* name : {"una", "dos", "tres", "cuatro"}) tokens[name] = token_for(name);
  const std::pair<std::string, std::string> runs[] = {
      {"una", "4.0"}, {"dos", "3.0"}, {"tres", "2.0"}, {"cuatro", "5.0"}};
  for (const auto& [name, record] : runs) insert_level(name, record, "0", tokens[name]);
  // Cuatro's 5.0 is the fourth best and falls outside the cut of three.
  EXPECT_EQ(level_board(0), "tres/2.0/dos/3.0/una/4.0/");
  // A player below the cut who improves enters the board.
  insert_level("cuatro", "1.0", "0", tokens["cuatro"]);
  // With 1.0 cuatro moves from outside the cut to the top, and una, third until now, is pushed
  // off.
  EXPECT_EQ(level_board(0), "cuatro/1.0/tres/2.0/dos/3.0/");
}

TEST_P(RecordsServerTest, NamesAreStoredAndShownLiterally) {
  // Each name would come back changed, or do harm, if it were mishandled on the way: quotes and
  // "--" in SQL; "&", "=", "+" and "%20" in form decoding; multi-byte text; and double spaces,
  // which the key may fold but the shown name must keep.
  const std::string names[] = {"x' OR '1'='1", "'); DROP TABLE users;--", "a&b=c+d%20e",
                               "\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xA7\xE3\x81\x99",
                               "in  two  spaces"};
  std::string expected;
  int score = 100;
  for (const std::string& name : names) {
    // The registration happens while the arguments are evaluated, so the name exists before its
    // score is posted.
    ASSERT_EQ(insert_endless(name, std::to_string(score), token_for(name)).status, 200u) << name;
    // Scores fall from 100 by one for each name, so the board's order is the order of the array
    // and the expected text can simply be appended. The decrement comes after use, which keeps the
    // number equal to the score just posted.
    expected += name + "/" + std::to_string(score--) + "/";
  }
  EXPECT_EQ(endless_board(), expected);
  restart();
  EXPECT_EQ(endless_board(), expected);
  // The stored key still matches in another letter case after the restart, quotes included.
  EXPECT_EQ(register_user("X' or '1'='1").status, 409u);
}

// SQL run straight on the test's store, as an operator's tool would.
std::string run_sql_on(const std::string& db, const std::string& sql) {
  // Returns an empty string on success and the database's message on failure, for either store.
  // PostgreSQL goes through the fixture's helper; SQLite is opened directly below.
  if (!db.starts_with("sqlite:")) return run_sql(db, sql);
  sqlite3* handle = nullptr;
  std::string error;
  // substr(7) drops the "sqlite:" prefix and leaves the file path. The message is copied at once
  // because it belongs to the handle, and a failed open usually still yields a handle, which is
  // why the close below runs on every path.
  if (sqlite3_open(db.substr(7).c_str(), &handle) != SQLITE_OK) error = sqlite3_errmsg(handle);
  char* message = nullptr;
  // Skipped if the open failed. sqlite3_exec runs the statements one after another and stops at
  // the first error; the message it allocates has to be released with sqlite3_free, which accepts
  // null.
  if (error.empty() && sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    error = message ? message : "failed";
  sqlite3_free(message);
  sqlite3_close(handle);
  return error;
}

// A store from before name keys were skeletons: names kept under their old
// keys (ASCII case folded), some of which now look alike. The migration
// keys them again; the old players keep their rows and their tokens, and no
// new name may take a key two of them share.
TEST_P(RecordsServerTest, NamesFromBeforeKeepWorkingAndTheirLookAlikesStayTaken) {
  // Client and server go first, so that no server is working on the store while its tables are
  // changed underneath; start() further down then opens it as an old store.
  client_.reset();
  server_.reset();
  const bool sqlite = GetParam() == "sqlite";
  // Builds one row of VALUES. User n owns the token "token" plus n, stored as its hash as the
  // server would keep it. Names go into the SQL unescaped, so they must not contain a single
  // quote.
  auto row = [](int id, const std::string& name, const std::string& key) {
    return "(" + std::to_string(id) + ", '" + name + "', '" + key + "', '" +
           token_hash("token" + std::to_string(id)) + "')";
  };
  // Both show the same name but differ in bytes: one precomposed letter against "e" with a
  // combining accent. Their old keys differed as well, so both could exist side by side.
  const std::string nfc = "Am\xC3\xA9lie", nfd = "Ame\xCC\x81lie";
  // Takes the store back a step: drops the newer tables and deletes the version rows, which makes
  // the next start migrate again. The version to cut at differs between the stores. Rows inserted
  // with explicit ids do not advance a PostgreSQL sequence, so setval moves it to 5 and the next
  // registration gets 6 instead of clashing with an existing id.
  std::string downgrade = std::string("DROP TABLE daily_bests; DROP TABLE reserved_name_keys; ") +
                          "DELETE FROM schema_version WHERE version >= " + (sqlite ? "4" : "5") +
                          "; INSERT INTO users (id, name, name_key, token_hash) VALUES " +
                          row(1, "anna", "anna") + ", " + row(2, "\xD0\xB0nna", "\xD0\xB0nna") +
                          ", " + row(3, nfc, "am\xC3\xA9lie") + ", " +
                          row(4, nfd, "ame\xCC\x81lie") + ", " + row(5, "Bob", "bob") + ";" +
                          (sqlite ? "" : " SELECT setval('users_id_seq', 5);");
  ASSERT_EQ(run_sql_on(options_.db, downgrade), "");
  start();

  for (int round = 0; round < 2; ++round) {  // after the migration, and after a restart
    // Both spellings "anna" and "ANNA" must lead to user 1, while the Cyrillic look-alike leads to
    // user 2. The accented pair, 3 and 4, must stay apart too, though their new keys would be
    // equal.
    const std::pair<std::string, int> old_players[] = {{"anna", 1}, {"ANNA", 1}, {"\xD0\xB0nna", 2},
                                                       {nfc, 3},    {nfd, 4},    {"bob", 5}};
    for (const auto& [name, id] : old_players) {
      // Scores are 1 to 5 in the first round and 11 to 15 in the second, so each player improves
      // after the restart and the final board shows the second round's values.
      HttpReply posted =
          insert_endless(name, std::to_string(10 * round + id), "token" + std::to_string(id));
      EXPECT_EQ(posted.status, 200u) << round << " " << name << ": " << posted.body;
    }
    // token2 is valid, but for the Cyrillic look-alike; sharing a new key must not let one of the
    // two submit as the other.
    EXPECT_EQ(insert_endless("anna", "99", "token2").status, 403u) << "each keeps its own token";
    for (const char* look_alike : {"Anna", "\xEF\xBD\x81nna", "\xD0\xB0NNA", "AM\xC3\x89LIE",
                                   "B\xD0\xBE"
                                   "b"}) {
      // Fullwidth, Cyrillic and upper-case spellings of the old names. Those that look like anna
      // or the accented name meet a reserved key, and the one like Bob meets an ordinary taken
      // key.
      HttpReply taken = register_user(look_alike);
      EXPECT_EQ(taken.status, 409u) << round << " " << look_alike << ": " << taken.body;
    }
    // "anna0" and "anna1" resemble no old name, which shows that registration still works after
    // the migration and that only the shared key itself is blocked.
    EXPECT_EQ(register_user("anna" + std::to_string(round)).status, 200u);
    restart();
  }
  // Names appear byte for byte as the old rows held them; the decomposed one is not rewritten to
  // the composed form. The names registered in the loop have no score and so do not appear.
  EXPECT_EQ(endless_board(), "Bob/15/" + nfd + "/14/" + nfc + "/13/\xD0\xB0nna/12/anna/11/");
}

TEST_P(RecordsServerTest, OversizedBodyIsRefusedWith413) {
  // The other fields and separators add 33 bytes, so this body has 3933 bytes and stays under the
  // 4096 allowed. It also shows that an unknown field is ignored.
  std::string padding(3900, 'p');
  HttpReply fits =
      client_->post(kBase + "registration.php",
                    form({{"username", "anna"}, {"active_index", "0"}, {"pad", padding}}));
  EXPECT_EQ(fits.status, 200u) << fits.body;

  std::string big = form({{"username", "bob"}, {"pad", std::string(5 * 1024, 'p')}});
  HttpReply refused = client_->post(kBase + "registration.php", big);
  EXPECT_EQ(refused.status, 413u);
  EXPECT_EQ(refused.body, "request body is larger than 4 KiB");
  EXPECT_EQ(register_user("bob").status, 200u) << "nothing of the refused request was kept";
}

TEST_P(RecordsServerTest, MalformedRequestsAreRefused) {
  namespace http = boost::beast::http;
  const std::string form_type = "application/x-www-form-urlencoded";
  // Three groups: an unknown path gives 404, a known path with the wrong method gives 405 and
  // lists the allowed ones in the Allow header, and a request that cannot be read gives 400. A
  // broken escape is refused in the query string as it is in a body.
  const struct {
    http::verb method;
    std::string target, body, content_type;
    unsigned status;
    std::string allow;
  } cases[] = {
      {http::verb::get, "/", "", "", 404, ""},
      {http::verb::get, kBase + "nope.php", "", "", 404, ""},
      {http::verb::get, "/KORVU/registration.php", "", "", 404, ""},
      {http::verb::get, kBase + "registration.php", "", "", 405, "POST"},
      {http::verb::put, kBase + "insert_level_record.php", "", "", 405, "POST"},
      {http::verb::post, kBase + "get_edless_raiting.php", "", form_type, 405, "GET, HEAD"},
      {http::verb::post, "/healthz", "", form_type, 405, "GET, HEAD"},
      {http::verb::post, kBase + "registration.php", "username=%zzanna", form_type, 400, ""},
      {http::verb::post, kBase + "registration.php", "username=anna%4", form_type, 400, ""},
      {http::verb::post, kBase + "registration.php", "{\"username\":\"anna\"}", "application/json",
       400, ""},
      {http::verb::get, kBase + "get_level_raiting.php", "", "", 400, ""},
      {http::verb::get, kBase + "get_level_raiting.php?level_index=15", "", "", 400, ""},
      {http::verb::get, kBase + "get_level_raiting.php?level_index=%", "", "", 400, ""},
  };
  for (const auto& c : cases) {
    HttpReply reply = client_->send(c.method, c.target, c.body, c.content_type);
    EXPECT_EQ(reply.status, c.status) << c.target << " " << c.body;
    EXPECT_EQ(reply.allow, c.allow) << c.target;
    EXPECT_FALSE(reply.body.empty()) << c.target;
    EXPECT_EQ(reply.body.find('\n'), std::string::npos) << "one-line reason for " << c.target;
  }
}

TEST_P(RecordsServerTest, RestartKeepsUsersTokensAndBoards) {
  // Bob registers first here as well, so his later place in the tie below comes from his later
  // submission.
  std::string bob = token_for("bob");
  std::string anna = token_for("anna");
  insert_level("anna", "5.5", "7", anna);
  insert_endless("bob", "40", bob);
  restart();
  EXPECT_EQ(level_board(7), "anna/5.5/");
  EXPECT_EQ(endless_board(), "bob/40/");
  EXPECT_EQ(register_user("ANNA").status, 409u);
  EXPECT_EQ(insert_level("anna", "6.0", "7", anna).body, "best unchanged");
  // Submission order carries across the restart: bob's tie comes after anna.
  EXPECT_EQ(insert_level("bob", "5.5", "7", bob).body, "new best");
  EXPECT_EQ(level_board(7), "anna/5.5/bob/5.5/");
  // After the restart a token is still bound to its own name, not merely known to the server.
  EXPECT_EQ(insert_level("anna", "5.0", "7", bob).status, 403u);
}

TEST_P(RecordsServerTest, ConcurrentWritesKeepEachUsersBest) {
  constexpr int kUsers = 6, kRuns = 30;
  std::vector<std::string> tokens;
  // Done before any thread starts, so the threads only read this vector.
  for (int u = 0; u < kUsers; ++u) tokens.push_back(token_for("racer" + std::to_string(u)));
  // The start value lies above any time drawn below, so the first run always replaces it. The
  // vector has its full size from the start and each thread writes only its own element, so no
  // lock is needed.
  std::vector<int> best(kUsers, 1 << 30);
  std::vector<std::thread> threads;
  for (int u = 0; u < kUsers; ++u) {
    // The index is captured by value because the loop goes on changing it while the thread runs;
    // everything else outlives the threads, which are joined below.
    threads.emplace_back([&, u] {
      // Each thread has its own client, so the requests reach the server over separate
      // connections. Seeding with the index gives each racer the same times on every run.
      HttpClient client(server_->port());
      std::mt19937 rng(u);
      for (int i = 0; i < kRuns; ++i) {
        // Gives 10 to 509 tenths, that is 1.0 to 50.9 seconds. The text below is built from whole
        // numbers, so 437 becomes "43.7" and no rounding can part the local best from the stored
        // one.
        int tenths = 10 + static_cast<int>(rng() % 500);
        best[u] = std::min(best[u], tenths);
        std::string record = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        client.post(kBase + "insert_level_record.php",
                    form({{"username", "racer" + std::to_string(u)},
                          {"record", record},
                          {"level_index", "5"},
                          {"token", tokens[u]}}));
      }
    });
  }
  // The same name registered from several connections at once: one wins.
  std::atomic<int> accepted{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      HttpClient client(server_->port());
      if (client.post(kBase + "registration.php", form({{"username", "rush"}})).status == 200)
        ++accepted;
    });
  }
  // All threads must have ended before the counter and the local bests are read.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(accepted.load(), 1);

  // The board holds each racer once, at their best, best first.
  std::string board = level_board(5);
  std::map<std::string, int> shown;
  int previous = 0;
  for (std::size_t at = 0; at < board.size();) {
    // Walks the flat text one name and value at a time. In "racer3/1.4/" the first slash is at 6
    // and the second at 10, so the value is "1.4"; dropping its last two characters leaves "1",
    // and 1 * 10 + 4 gives 14 tenths.
    std::size_t slash = board.find('/', at), end = board.find('/', slash + 1);
    ASSERT_NE(end, std::string::npos) << board;
    std::string value = board.substr(slash + 1, end - slash - 1);
    int tenths = std::stoi(value.substr(0, value.size() - 2)) * 10 + (value.back() - '0');
    EXPECT_GE(tenths, previous) << board;
    previous = tenths;
    // emplace reports false if the name was already there, which would mean the same racer is
    // listed twice.
    EXPECT_TRUE(shown.emplace(board.substr(at, slash - at), tenths).second) << board;
    at = end + 1;
  }
  std::map<std::string, int> expected;
  for (int u = 0; u < kUsers; ++u) expected["racer" + std::to_string(u)] = best[u];
  EXPECT_EQ(shown, expected);
  restart();
  // Compares the whole text, so the order among equal times has to survive the restart too.
  EXPECT_EQ(level_board(5), board);
}

TEST_P(RecordsServerTest, RateLimitAnswers429) {
  // Three requests a minute means one comes back every 20 seconds, so the test counts on finishing
  // before the first refill.
  options_.rate_limit = 3;
  restart();
  std::string token = token_for("anna");
  EXPECT_EQ(register_user("ab").status, 400u) << "refused requests count too";
  EXPECT_EQ(insert_endless("anna", "5", token).status, 200u);
  // The fourth counted request: the registration, the refused registration and the first score
  // used up the three. The limit spans the exchanges, so the registration after this one is
  // refused as well.
  HttpReply limited = insert_endless("anna", "6", token);
  EXPECT_EQ(limited.status, 429u);
  EXPECT_EQ(limited.body, "too many requests; try again later");
  EXPECT_EQ(register_user("bob").status, 429u);
  EXPECT_EQ(endless_board(), "anna/5/") << "reads are not limited";
}

TEST_P(RecordsServerTest, HealthAndMetricsAnswer) {
  HttpReply health = client_->get("/healthz");
  EXPECT_EQ(health.status, 200u);
  EXPECT_EQ(health.body, "ok");
  // One accepted and one refused registration, which explains the numbers below: one each for 200
  // and 409, two timed requests, but a single user and a single store write.
  token_for("anna");
  register_user("ANNA");
  HttpReply metrics = client_->get("/metrics");
  EXPECT_EQ(metrics.status, 200u);
  EXPECT_EQ(metrics.content_type, "text/plain; version=0.0.4; charset=utf-8");
  // Each expected line ends with its newline, so a count of 1 cannot match the start of 10 or 12.
  for (const char* line : {"records_requests_total{exchange=\"registration\",status=\"200\"} 1\n",
                           "records_requests_total{exchange=\"registration\",status=\"409\"} 1\n",
                           "records_requests_total{exchange=\"healthz\",status=\"200\"} 1\n",
                           "records_request_duration_seconds_count{exchange=\"registration\"} 2\n",
                           "records_users 1\n", "records_store_writes_total 1\n"})
    EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;
}

TEST_P(RecordsServerTest, StalledConnectionsAreClosed) {
  options_.request_timeout = std::chrono::milliseconds(300);
  restart();
  using boost::asio::ip::tcp;
  // Each text stops at a different stage of a request. The last one announces 20 bytes of body and
  // sends 9, so the server is left waiting for the other 11.
  const std::string stalls[] = {
      "",                                  // idle keep-alive
      "GET /healthz HTTP/1.1\r\nHost: a",  // header never ends
      "POST " + kBase +
          "registration.php HTTP/1.1\r\nHost: a\r\n"  // body never comes
          "Content-Length: 20\r\n\r\nusername=",
  };
  for (const std::string& sent : stalls) {
    // A plain socket is used because these bytes are deliberately not a complete request.
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server_->port()));
    boost::asio::write(socket, boost::asio::buffer(sent));
    // Our own guard, far above the server's: a server that never closes
    // fails the test instead of hanging it.
    timeval guard{10, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    char buf[256];
    boost::system::error_code ec;
    std::size_t n = socket.read_some(boost::asio::buffer(buf), ec);
    // Nothing may arrive before the close: a stalled connection is dropped without a reply.
    // Whether the close shows as an end of stream or as a reset does not matter.
    EXPECT_EQ(n, 0u) << testing::PrintToString(sent);
    EXPECT_TRUE(ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset)
        << testing::PrintToString(sent) << ": " << ec.message();
  }
  // Closing the stalled connections must leave the server able to answer others.
  EXPECT_EQ(client_->get("/healthz").status, 200u);
}

// The parameter is also what the migration test compares with to choose its SQL, so the spelling
// matters there. It doubles as the test's name suffix, which googletest limits to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Store, RecordsServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& tested) { return tested.param; });

}  // namespace
}  // namespace records::test
