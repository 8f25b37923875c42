// The level table's rules (what `orbithop-sim check` reports for a level),
// over the small level scene in fixtures/scenes: level index 0 is the
// shipped first level, level index 1 a four-planet course, the other roots
// empty placeholders.
#include "content/level_table.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>

#include "bodies/planet_script.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"
#include "level/gameplay_validation.h"
#include "solver/level_run.h"

namespace orbit {
namespace {

// One row of the table: `change` breaks, or leaves alone, a level scene that has just been loaded,
// and `fault` is the whole report expected afterwards. Each row gets its own LevelRun, so no
// change carries over into another row.
struct TableCase {
  const char* name;
  std::function<void(gameplay_script&, Scene&)> change;
  // Compared with the complete report, not searched for in it, so a change that causes a second
  // fault must spell out both, joined by "; ".
  const char* fault;  // "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TableCase. It makes a failing case print its name instead of the struct's raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.name;
}

// Nothing is checked here: `stage` must lie inside the level's planet list, and the entry there
// must carry a planet_script.
planet_script& planet(gameplay_script& g, int32_t level, size_t stage) {
  return *level_planets(g, level)[stage]->get<planet_script>();
}

class LevelTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(LevelTable, ReportsWhatTheLevelsLack) {
  solver::LevelRun run({ORBIT_LEVEL_FIXTURES, 0, solver::kReplaySeed});
  ASSERT_TRUE(run.ok()) << run.error();
  gameplay_script& g = run.game();
  // The change comes after loading and before the check, with no frame run in between. The run
  // opens level index 0, yet rows may alter other levels, since the check covers them all through
  // the one script.
  GetParam().change(g, run.runtime().scene());
  EXPECT_EQ(level_table_faults(g), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTable,
    ::testing::Values(
        TableCase{"AsShipped", [](gameplay_script&, Scene&) {}, ""},
        TableCase{
            "PlanetsShort", [](gameplay_script& g, Scene&) { g.Level_1_Planets.pop_back(); },
            "level index 0: Level_1_Planets has no planet for stage 2 up to the final stage 2"},
        TableCase{"PosesShort",
                  [](gameplay_script& g, Scene&) { g.Level_2_camera_positions.pop_back(); },
                  "level index 1: Level_2_camera_positions has no pose for stage 3 up to the final "
                  "stage 3"},
        TableCase{"PoseUnset",
                  [](gameplay_script& g, Scene&) { g.Level_1_camera_positions[1] = nullptr; },
                  "level index 0: Level_1_camera_positions has no pose for stage 1 up to the final "
                  "stage 2"},
        TableCase{"NoStartMarker",
                  [](gameplay_script& g, Scene&) { g.levels_start_position.resize(1); },
                  "level index 1: levels_start_position has no marker"},
        TableCase{"StillPlanetNumberedAtItsStage",
                  [](gameplay_script& g, Scene&) { planet(g, 0, 1).number = 1; },
                  "level index 0: Level_1_Planets[1] is a still planet numbered 1: its number must "
                  "be above its stage 1"},
        TableCase{"MovingPlanetNumberedAtItsStage",
                  [](gameplay_script& g, Scene&) {
                    // The same number as in the row above, which is a fault for a still planet;
                    // the moving flag alone makes it acceptable.
                    planet(g, 0, 1).number = 1;
                    planet(g, 0, 1).moving_planet = true;
                  },
                  ""},
        TableCase{
            "EntryWithoutPlanetScript",
            [](gameplay_script& g, Scene&) {
              // Overwriting the last entry keeps the list at four, stages 0 to 3, so the report is
              // about the missing component and not about a short list.
              g.Level_2_Planets[3] = g.Level_2_camera_positions[0];
            },
            "level index 1: Level_2_Planets[3] (Levels/Level_2/pose) carries no planet_script"},
        TableCase{"PlaceholderRootGivenAChild",
                  [](gameplay_script& g, Scene& scene) {
                    // An empty root is exempt, as the AsShipped row shows. One child ends that,
                    // and the bare planet and pose lists are then reported from stage 0.
                    scene.create_object("rock", g.Levels[2].get());
                  },
                  "level index 2: Level_3_Planets has no planet for stage 0 up to the final stage "
                  "6; level index 2: Level_3_camera_positions has no pose for stage 0 up to the "
                  "final stage 6"}),
    [](const ::testing::TestParamInfo<TableCase>& tested) {
      // Becomes part of the test's name, so every row needs a unique name made of letters, digits
      // or underscores.
      return std::string(tested.param.name);
    });

// The game's fifteen levels and the landings each takes (final stage + 1):
// the one table the controller, the menu, the stored keys and the level
// generator all read.
TEST(LevelTable, HoldsTheFifteenLevelsAndTheirFinalStages) {
  EXPECT_EQ(level_table::kLevelCount, 15);
  EXPECT_EQ(level_table::kLastLevel, 14);
  // Indexed by level: entry 2 is 6, so that level takes seven landings, stages 0 to 6.
  const std::array<int32_t, 15> final_stages = {2,  3, 6,  11, 19, 19, 13, 23,
                                                14, 9, 19, 24, 17, 14, 19};
  EXPECT_EQ(level_table::kFinalStage, final_stages);
}

}  // namespace
}  // namespace orbit
