// The records wire format: number formats, reply splitting and addresses.
#include "records/wire.h"

#include <gtest/gtest.h>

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
