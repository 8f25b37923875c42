// The records wire format: number formats, reply splitting and addresses.
#include "records/wire.h"

#include <gtest/gtest.h>

#include <cmath>

#include "records/board_place.h"

namespace orbit::records {
namespace {

TEST(RecordsWire, TimesAreWrittenWithOneRoundedDecimal) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {7.06f, "7.1"},       {3.47f, "3.5"},    {2.34f, "2.3"},       {5.0f, "5.0"},
      {0.0f, "0.0"},        {0.04f, "0.0"},    {0.05f, "0.1"},       {7.25f, "7.3"},
      {9.96f, "10.0"},      {99.95f, "100.0"}, {1234.56f, "1234.6"}, {0.5f, "0.5"},
      {3599.94f, "3599.9"}, {-1.25f, "-1.3"},  {-0.04f, "0.0"},      {1e7f, "10000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_tenths(c.value), c.text) << c.value;
}

// A known bucket must name the very text format_tenths writes: the time
// label is rewritten only when the bucket changes.
TEST(RecordsWire, TenthsBucketsAgreeWithTheFormattedText) {
  const auto text_of = [](int64_t tenths) {
    const int64_t whole = (tenths < 0 ? -tenths : tenths) / 10;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(whole) + "." +
           std::to_string((tenths < 0 ? -tenths : tenths) % 10);
  };
  int checked = 0;
  const auto check = [&](float v) {
    if (const auto bucket = tenths_bucket(v)) {
      ++checked;
      ASSERT_EQ(format_tenths(v), text_of(*bucket)) << v;
    }
  };
  // A level clock as the game runs it, well past an hour.
  float clock = 0;
  for (int step = 0; step < 250000; ++step) check(clock += 0.02f);
  // Every float around interval edges, both signs.
  for (float edge : {0.05f, 0.25f, 7.25f, 99.95f, 1234.55f, 3599.95f, -1.25f, -0.05f}) {
    float v = edge;
    for (int i = 0; i < 200; ++i) v = std::nextafter(v, -1e9f);
    for (int i = 0; i < 400; ++i) check(v = std::nextafter(v, 1e9f));
  }
  EXPECT_GT(checked, 200000);
  EXPECT_FALSE(tenths_bucket(std::nanf("")));
  EXPECT_FALSE(tenths_bucket(INFINITY));
}

TEST(RecordsWire, WholeNumbersAreDecimalWithoutGrouping) {
  EXPECT_EQ(format_whole(0), "0");
  EXPECT_EQ(format_whole(1234567), "1234567");
  EXPECT_EQ(format_whole(-3), "-3");
}

TEST(RecordsWire, RepliesSplitAtEverySlashKeepingEmptyPieces) {
  using Pieces = std::vector<std::string>;
  const struct {
    const char* reply;
    Pieces pieces;
  } cases[] = {
      {"", {""}},
      {"anna", {"anna"}},
      {"anna/12/bob/9/", {"anna", "12", "bob", "9", ""}},
      {"a/1.5/b/2.0/c/3.1/", {"a", "1.5", "b", "2.0", "c", "3.1", ""}},
      {"a//b", {"a", "", "b"}},
      {"/", {"", ""}},
      {"HTTP error page", {"HTTP error page"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_reply(c.reply), c.pieces) << c.reply;
}

TEST(RecordsWire, AddressesArePrefixedAndTheLevelRatingCarriesItsIndex) {
  EXPECT_EQ(exchange_address("http://h:1", kRegistrationScript),
            "http://h:1/KORVU/Tiko_Brum_1.0/registration.php");
  EXPECT_EQ(level_rating_address("http://h:1", 12),
            "http://h:1/KORVU/Tiko_Brum_1.0/get_level_raiting.php?level_index=12");
}

}  // namespace
}  // namespace orbit::records

namespace orbit::records {
namespace {

// Place replies: what parses, what reads as no place (an older server's 404
// text, "not ranked", a cut reply), and the two lines the boards show.
TEST(RecordsPlace, RepliesParseOrReadAsNoPlace) {
  auto place = parse_place("1532/10234/14.2/Ann/13.9/1531/Bob/13.5/1530/");
  ASSERT_TRUE(place);
  EXPECT_EQ(own_place_label(*place), "#1,532 of 10,234 \u00b7 you");
  EXPECT_EQ(pass_line(*place, false), "0.3 s to pass Ann");
  ASSERT_EQ(place->ahead.size(), 2u);
  EXPECT_EQ(place->ahead[1].rank, 1530);
  auto tie = parse_place("2/2/7/Zed/7/1/");
  ASSERT_TRUE(tie);
  EXPECT_EQ(pass_line(*tie, true), "tied with Zed, who got there first");
  auto first = parse_place("1/1/42/");
  ASSERT_TRUE(first);
  EXPECT_EQ(pass_line(*first, true), "");
  for (const char* odd : {"not ranked", "no such exchange", "", "3/2/1.0/", "1/1/1.0",
                          "2/2/1.0/Ann/0.9/", "2/2/1.0/Ann/0.9/2/", "x/2/1.0/"})
    EXPECT_FALSE(parse_place(odd)) << odd;
  EXPECT_EQ(place_address("http://h", 3, "Ann B"),
            "http://h/KORVU/Tiko_Brum_1.0/get_level_place.php?level_index=3&username=Ann+B");
  EXPECT_TRUE(is_own_name("ANN", "ann"));
  EXPECT_FALSE(is_own_name("Ann", ""));
}

// Numbers past what 64 bits hold, and gaps between them that would
// overflow: no place, or no gap line, and never a wrapped figure.
TEST(RecordsPlace, NumbersTooLargeForTheBoardReadAsNoPlaceOrNoGap) {
  for (const char* odd : {"1/1/1000000000000000001.1/", "1/1/922337203685477580.8/",
                          "99999999999999999999/99999999999999999999/1.0/"})
    EXPECT_FALSE(parse_place(odd)) << odd;
  EXPECT_TRUE(parse_place("1/1/922337203685477580.7/")) << "the largest whole tenths";
  const auto far = parse_place("2/2/9223372036854775807/Ann/-9223372036854775808/1/");
  ASSERT_TRUE(far);
  EXPECT_EQ(pass_line(*far, true), "");
  EXPECT_EQ(pass_line(*far, false), "");
}

}  // namespace
}  // namespace orbit::records
