// The wire rules that the exchanges cannot show one by one: how a time is
// rounded to tenths, how forms decode, and how the rate limit refills.
#include "rules.h"

#include <gtest/gtest.h>

#include "rate_limiter.h"

namespace records {
namespace {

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
    EXPECT_EQ(format_value(3, *tenths),
              std::to_string(c.tenths / 10) + "." + std::to_string(c.tenths % 10));
  }
  for (const char* refused : {"3599.95", "0.049", "7,1", "+7.1", " 7.1", "7.1 ", "1.2.3", ".5"})
    EXPECT_FALSE(parse_level_tenths(refused).ok()) << refused;
}

TEST(FormDecoding, FollowsUrlEncodingAndRefusesBrokenEscapes) {
  auto form =
      decode_form("username=x%27+OR+%271%27%3D%271&&flag&empty=&a%3Db=c%26d&username=second");
  ASSERT_TRUE(form.ok());
  const Form expected = {{"username", "x' OR '1'='1"},
                         {"flag", ""},
                         {"empty", ""},
                         {"a=b", "c&d"},
                         {"username", "second"}};
  EXPECT_EQ(*form, expected);
  EXPECT_EQ(*form_field(*form, "username"), "x' OR '1'='1") << "the first value counts";
  EXPECT_EQ(form_field(*form, "missing"), nullptr);
  for (const char* broken : {"a=%", "a=%4", "a=%g0", "%zz=1"})
    EXPECT_FALSE(decode_form(broken).ok()) << broken;
}

TEST(RateLimit, RefillsEvenlyOverAMinutePerAddress) {
  RateLimiter limiter(3);
  auto t0 = RateLimiter::Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", t0));
  EXPECT_FALSE(limiter.allow("10.0.0.1", t0));
  EXPECT_TRUE(limiter.allow("10.0.0.2", t0)) << "each address has its own bucket";
  EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(19)));
  EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(21))) << "one token per 20 s";
  EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(22)));
  EXPECT_TRUE(RateLimiter(0).allow("10.0.0.1", t0)) << "0 turns the limit off";
}

}  // namespace
}  // namespace records
