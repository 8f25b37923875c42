// What a level is made of, read from the loaded scene: how many stages, the
// hazards among and beside its planets, its fastest spin and longest jump.
// The solver's table uses it to say what each level brings in.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orbit::solver {

class LevelRun;

struct LevelSurvey {
  int32_t stages = 0;
  std::set<float> fuses;  // countdown lengths of its explosive planets, seconds
  int32_t explosive = 0;
  int32_t moving = 0;
  int32_t asteroid_lanes = 0;
  int32_t black_holes = 0;
  float fastest_spin = 0;  // degrees a second
  float longest_jump = 0;  // centre to centre, between planets of consecutive stages
  float typical_jump = 0;  // the median of those
};

LevelSurvey survey_level(LevelRun& run);

// The hazards of `level` that no level in `before` has, then the rest, each
// as a short phrase; the new ones are marked with **.
std::string hazards_text(const LevelSurvey& level, const std::vector<LevelSurvey>& before);

}  // namespace orbit::solver
