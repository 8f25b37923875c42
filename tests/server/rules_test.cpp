// The wire rules that the exchanges cannot show one by one: how a time is
// rounded to tenths, how forms decode, and how the rate limit refills.
#include "rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rate_limiter.h"

namespace records {
namespace {

// A time is held as a whole number of tenths. The hundredths digit alone decides the rounding:
// 7.05 gives 71, while 7.049 gives 70 although it lies just below. Working from the text matters
// because binary floating point has no exact 7.05.
TEST(LevelTime, IsRoundedHalfUpToTenthsFromItsText) {
  const struct {
    const char* text;
    std::int64_t tenths;
  } cases[] = {{"7.1", 71},    {"7.06", 71},  {"7.05", 71},  {"7.049", 70},
               {"7", 70},      {"007.1", 71}, {"0.05", 1},   {"3599.94", 35999},
               {"12.99", 130}, {"0.1", 1},    {"10.95", 110}};
  for (const auto& c : cases) {
    auto tenths = parse_level_tenths(c.text);
    ASSERT_TRUE(tenths.ok()) << c.text << ": " << tenths.error();
    EXPECT_EQ(*tenths, c.tenths) << c.text;
    // The expected text is rebuilt from the same integer, so 1 must print as "0.1" and 130 as
    // "13.0", with the zero kept.
    EXPECT_EQ(format_value(3, *tenths),
              std::to_string(c.tenths / 10) + "." + std::to_string(c.tenths % 10));
  }
  // The first two have a valid form but round out of range: 3599.95 to 36000 tenths and 0.049 to
  // 0. Their neighbours 3599.94 and 0.05 are accepted above. The rest fail on form alone.
  for (const char* refused : {"3599.95", "0.049", "7,1", "+7.1", " 7.1", "7.1 ", "1.2.3", ".5"})
    EXPECT_FALSE(parse_level_tenths(refused).ok()) << refused;
}

TEST(FormDecoding, FollowsUrlEncodingAndRefusesBrokenEscapes) {
  // The input is split at & and = before it is unescaped, so %3D stays inside the name "a=b" and
  // %26 inside the value "c&d". The empty piece between && yields no field, and "flag" without =
  // yields an empty value.
  auto form =
      decode_form("username=x%27+OR+%271%27%3D%271&&flag&empty=&a%3Db=c%26d&username=second");
  ASSERT_TRUE(form.ok());
  const Form expected = {{"username", "x' OR '1'='1"},
                         {"flag", ""},
                         {"empty", ""},
                         {"a=b", "c&d"},
                         {"username", "second"}};
  EXPECT_EQ(*form, expected);
  // Decoding keeps both username fields in order; the lookup picks the first. It returns a
  // pointer, so an absent field (null) differs from an empty one.
  EXPECT_EQ(*form_field(*form, "username"), "x' OR '1'='1") << "the first value counts";
  EXPECT_EQ(form_field(*form, "missing"), nullptr);
  // An escape needs two hex digits, in names as well as in values.
  for (const char* broken : {"a=%", "a=%4", "a=%g0", "%zz=1"})
    EXPECT_FALSE(decode_form(broken).ok()) << broken;
}

TEST(UserName, LookAlikesAreRefusedAndOrdinaryNamesAccepted) {
  const struct {
    std::string name;
    const char* problem;  // nullptr: accepted
  } cases[] = {
      {"Valid01", nullptr},
      {"Val id01", nullptr},
      {"Ren\xC3\xA9"
       "e M\xC3\xBCller",
       nullptr},                                          // "Renée Müller"
      {"\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA", nullptr},  // CJK, three units
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", nullptr},      // Cyrillic
      {"a\xF0\x9F\x9A\x80"
       "b",
       nullptr},  // an emoji: two units
      {" Valid01 ", "username may not start or end with a space"},
      {" Valid01", "username may not start or end with a space"},
      {"Valid01 ", "username may not start or end with a space"},
      {"   ", "username may not be only spaces"},
      // Any space but the ASCII one reads as one, or as nothing.
      {"\xC2\xA0Valid01", "username may not contain spaces other than the ASCII space"},  // NBSP
      {"Val\xC2\xA0id01", "username may not contain spaces other than the ASCII space"},
      {"Val\xE3\x80\x80id01", "username may not contain spaces other than the ASCII space"},
      {"\xE2\x80\x83\xE2\x80\x83\xE2\x80\x83",
       "username may not contain spaces other than the ASCII space"},  // em spaces
      // Default-ignorable characters and the blank braille pattern show
      // nothing: variation selector 16, combining grapheme joiner, the
      // Hangul fillers, Khmer vowel inherent aq.
      {"anna\xEF\xB8\x8F", "username may not contain invisible formatting characters"},
      {"an\xCD\x8Fna", "username may not contain invisible formatting characters"},
      {"anna\xE3\x85\xA4", "username may not contain invisible formatting characters"},
      {"\xE1\x85\x9F"
       "anna",
       "username may not contain invisible formatting characters"},
      {"anna\xE2\xA0\x80", "username may not contain invisible formatting characters"},
      {"an\xE1\x9E\xB4na", "username may not contain invisible formatting characters"},
      {"Val\xE2\x80\x8Bid01", "username may not contain invisible formatting characters"},  // ZWSP
      {"\xE2\x80\x8B\xE2\x80\x8B\xE2\x80\x8B",
       "username may not contain invisible formatting characters"},
      {"abc\xE2\x80\x8D", "username may not contain invisible formatting characters"},  // ZWJ
      {"\xE2\x80\xAE"
       "10tnilaV",
       "username may not contain invisible formatting characters"},  // RLO
      {"ab\xE2\x81\xA6"
       "cd",
       "username may not contain invisible formatting characters"},                         // LRI
      {"\xEF\xBB\xBFValid01", "username may not contain invisible formatting characters"},  // BOM
      {"Vali\xC2\xAD"
       "d01",
       "username may not contain invisible formatting characters"},  // soft hyphen
      {"ab\xE2\x81\xA0"
       "cd",
       "username may not contain invisible formatting characters"},  // word joiner
      {"ab\xF3\xA0\x80\x81"
       "cd",
       "username may not contain invisible formatting characters"},  // tag
      {"ab\xE2\x80\xA8"
       "cd",
       "username may not contain invisible formatting characters"},  // Zl
      {"ab\xE2\x80\xA9"
       "cd",
       "username may not contain invisible formatting characters"},  // Zp
      {"ab\ncd", "username may not contain control characters"},
      {"ab\xC2\x9B"
       "cd",
       "username may not contain control characters"},
      {"  ", "username is shorter than 3 characters"},
      // Lengths count the NFC form: "e" and a combining acute are one unit.
      {"e\xCC\x81"
       "e\xCC\x81",
       "username is shorter than 3 characters"},
  };
  for (const auto& c : cases) {
    auto problem = name_problem(c.name);
    if (!c.problem) {
      EXPECT_FALSE(problem) << testing::PrintToString(c.name) << ": " << *problem;
    } else {
      ASSERT_TRUE(problem) << testing::PrintToString(c.name) << " was accepted";
      EXPECT_EQ(*problem, c.problem) << testing::PrintToString(c.name);
    }
  }
}

// Names that look alike have one key; the stored form is NFC.
TEST(UserName, LookAlikesShareOneKey) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"anna", "ANNA", true},
      {"Am\xC3\xA9lie", "Ame\xCC\x81lie", true},                           // NFC and NFD
      {"anna", "\xD0\xB0nna", true},                                       // Cyrillic a
      {"anna", "\xEF\xBD\x81\xEF\xBD\x8E\xEF\xBD\x8E\xEF\xBD\x81", true},  // fullwidth
      {"PAYPAL", "\xD0\xA0\xD0\x90YPAL", true},                            // Cyrillic capitals
      {"stra\xC3\x9F"
       "e",
       "STRASSE", true},          // full case folding
      {"ann a", "ann  a", true},  // runs of spaces
      {"anna", "anne", false},
      {"anna", "ann a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(name_key(c.a) == name_key(c.b), c.same)
        << testing::PrintToString(c.a) << " " << testing::PrintToString(c.b);
  EXPECT_EQ(normalized_name("Ame\xCC\x81lie"), "Am\xC3\xA9lie");
  EXPECT_EQ(legacy_name_key("AnNa"),
            "\x01"
            "anna");
}

// Keys made again for stored users: a key two old names now share is
// reserved, and each of them keeps its old key, marked.
TEST(UserName, RekeyingKeepsCollidingOldNamesApart) {
  Rekeyed out = rekey_names({{1, "anna", "anna"},
                             {2, "\xD0\xB0nna", "\xD0\xB0nna"},
                             {3, "Bob", "bob"},
                             {4, "ANNA\xEF\xBD\x81", "anna\xEF\xBD\x81"}});
  ASSERT_EQ(out.users.size(), 4u);
  EXPECT_EQ(out.users[0].key,
            "\x01"
            "anna");
  EXPECT_EQ(out.users[1].key, "\x01\xD0\xB0nna");
  EXPECT_EQ(out.users[2].key, name_key("bob"));
  EXPECT_EQ(out.users[3].key, name_key("annaa"));
  EXPECT_EQ(out.reserved, std::vector<std::string>{name_key("anna")});
}

TEST(RateLimit, RefillsEvenlyOverAMinutePerAddress) {
  // The bucket starts full with three tokens. Time is passed in as an argument, so the test needs
  // no sleeping.
  RateLimiter limiter(3);
  auto t0 = RateLimiter::Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", t0));
  EXPECT_FALSE(limiter.allow("10.0.0.1", t0));
  EXPECT_TRUE(limiter.allow("10.0.0.2", t0)) << "each address has its own bucket";
  // After 19 s only 0.95 of a token is back. This refusal must not discard that fraction, or the
  // call at 21 s would fail too.
  EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(19)));
  EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(21))) << "one token per 20 s";
  // The call at 21 s spent a whole token of the 1.05 available, so at 22 s about 0.1 is left.
  EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(22)));
  EXPECT_TRUE(RateLimiter(0).allow("10.0.0.1", t0)) << "0 turns the limit off";
}

}  // namespace
}  // namespace records
