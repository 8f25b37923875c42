// The device side of level records: a won run's time replaces the stored
// best only when strictly lower (or when none is stored), the label shows
// the best, and the rating board is drawn from the reply's pieces into both
// containers, at most ten rows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/components/text_label.h"
#include "level/level_scene.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using testing::LevelScene;

// Two parts of the controller are tested without playing a run: RecordManagment, which compares
// level_time with the stored best, and DrawLevelRaitings, which turns the pieces in response into
// rows. The tests fill those fields by hand, call the method and read the store or the labels.
// Times are stored in full but shown with one decimal, so a best of 3.47 reads "3.5".
struct BestCase {
  float stored;  // 0: none
  float run;
  float kept;
  const char* shown;
};

void PrintTo(const BestCase& c, std::ostream* os) {
  *os << "stored " << c.stored << ", run " << c.run;
}

class GameplayBestTime : public ::testing::TestWithParam<BestCase> {};

TEST_P(GameplayBestTime, IsReplacedOnlyByAStrictlyFasterRun) {
  const BestCase c = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  // For the case without a best the key is left unset, so that the absence of a record is tested
  // and not a stored zero.
  if (c.stored != 0) s.settings().set_float(keys::level_record(0), c.stored);
  s.game().level_time = c.run;
  s.game().RecordManagment(0);
  EXPECT_FLOAT_EQ(s.settings().get_float(keys::level_record(0)), c.kept);
  EXPECT_EQ(s.object("UI/my_level_record").get<TextLabel>()->text(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Runs, GameplayBestTime,
                         ::testing::Values(BestCase{0, 3.47f, 3.47f, "3.5"},
                                           BestCase{3.47f, 5.0f, 3.47f, "3.5"},
                                           BestCase{3.47f, 3.47f, 3.47f, "3.5"},
                                           BestCase{3.47f, 3.37f, 3.37f, "3.4"}));

// Builds a reply already split into pieces, with name and value in turn: two entries give player0,
// 10.5, player1, 11.5. A slash at the end of the reply leaves one more, empty piece.
std::vector<std::string> pieces(int entries, bool trailing_slash) {
  std::vector<std::string> out;
  for (int i = 0; i < entries; ++i) {
    out.push_back("player" + std::to_string(i));
    out.push_back(std::to_string(10 + i) + ".5");
  }
  if (trailing_slash) out.push_back("");
  return out;
}

struct BoardCase {
  std::vector<std::string> response;
  size_t rows;
};

void PrintTo(const BoardCase& c, std::ostream* os) {
  *os << c.response.size() << " pieces";
}

class GameplayBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(GameplayBoard, DrawsOneRowPerCompleteEntryInBothContainers) {
  const BoardCase c = GetParam();
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.response = c.response;
  g.DrawLevelRaitings();
  for (const char* board : {"UI/raiting_system/board_1", "UI/raiting_system/board_2"}) {
    SceneObject& content = s.object(board);
    ASSERT_EQ(content.child_count(), c.rows) << board;
    for (size_t i = 0; i < c.rows; ++i) {
      SceneObject& row = content.child(i);
      // The order in a row is the reverse of the reply: entry i has its name at piece 2i, shown by
      // child 1, and its value at 2i + 1, shown by child 0.
      EXPECT_EQ(row.child(1).get<TextLabel>()->text(), c.response[2 * i]);
      EXPECT_EQ(row.child(0).get<TextLabel>()->text(), c.response[2 * i + 1]);
      EXPECT_EQ(row.transform().local_scale(), (Vec3{1.69f, 1.17f, 1.0f}));
    }
  }
}

// The row count is half the number of pieces, rounded down and held at ten. So 24 pieces give 10
// rows, 7 pieces with the empty last one give 3, 5 pieces give 2, and a single piece gives none,
// whether it is a name or empty.
INSTANTIATE_TEST_SUITE_P(Replies, GameplayBoard,
                         ::testing::Values(BoardCase{pieces(12, false), 10},
                                           BoardCase{pieces(3, true), 3},
                                           BoardCase{{"a", "1.0", "b", "2.0", "c"}, 2},
                                           BoardCase{{"alone"}, 0}, BoardCase{{""}, 0}));

TEST(GameplayBoard, ANewReplyReplacesTheOldRowsAtTheEndOfTheFrame) {
  LevelScene s;
  ASSERT_TRUE(s.ok());
  gameplay_script& g = s.game();
  g.response = pieces(4, false);
  g.DrawLevelRaitings();
  s.frame();
  g.response = pieces(2, false);
  g.DrawLevelRaitings();
  // Removed rows leave the container only at the end of the frame, so the 4 old and 2 new rows are
  // counted together here. Code that indexes the children straight after a redraw would meet the
  // old rows too.
  EXPECT_EQ(s.object("UI/raiting_system/board_1").child_count(), 6u) << "old rows stand until then";
  s.frame();
  EXPECT_EQ(s.object("UI/raiting_system/board_1").child_count(), 2u);
  EXPECT_EQ(s.object("UI/raiting_system/board_2").child_count(), 2u);
}

}  // namespace
}  // namespace orbit
