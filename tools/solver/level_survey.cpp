// Reading a level's make-up from its scene; see level_survey.h.
#include "solver/level_survey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bodies/asteroid_script.h"
#include "bodies/black_hole_script.h"
#include "bodies/planet_script.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"
#include "solver/level_run.h"

namespace orbit::solver {

namespace {

// A fastest spin faster by this share than every earlier level's, or a
// typical jump longer by this much than every earlier level's typical
// jump, counts as something new. Typical, not longest: a level that
// stretches a few jumps round its black holes brings in the holes, not
// longer jumps.
constexpr float kFasterSpin = 1.25f;
// Added to the earlier maximum, not multiplied like the spin share: after a typical jump of 5, a
// level's own must exceed 5.8.
constexpr float kLongerJump = 0.8f;

// %g drops trailing zeros, so 3 gives "3 s fuses" and 2.5 gives "2.5 s fuses".
std::string fuse_text(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s fuses", static_cast<double>(seconds));
  return text;
}

}  // namespace

// Counts hazards among the direct children of the level's root only, then measures jumps by
// walking the stages in order.
LevelSurvey survey_level(LevelRun& run) {
  LevelSurvey s;
  gameplay_script& game = run.game();
  s.stages = run.final_stage() + 1;
  SceneObject* root = game.Levels[static_cast<size_t>(run.level())].get();
  // With no root the loop is skipped and the hazard counts stay zero.
  for (size_t i = 0; root && i < root->child_count(); ++i) {
    SceneObject& child = root->child(i);
    if (const planet_script* p = child.get<planet_script>()) {
      // The speed is in degrees per physics step and its sign is the direction; 2 a step at 0.02 s
      // steps would be 100 a second.
      s.fastest_spin = std::max(s.fastest_spin, std::fabs(p->speed) / kFixedStep);
      if (p->explosive_planet) {
        ++s.explosive;
        s.fuses.insert(p->save_explosion_time);
      }
      if (p->moving_planet) ++s.moving;
    }
    if (child.get<asteroid_script>()) ++s.asteroid_lanes;
    if (child.get<black_hole_script>()) ++s.black_holes;
  }
  std::vector<float> jumps;
  SceneObject* previous = nullptr;
  for (int32_t stage = 0; stage < s.stages; ++stage) {
    SceneObject* planet = run.planet(stage);
    if (previous && planet) {
      const Vec3 d = planet->transform().position() - previous->transform().position();
      jumps.push_back(std::hypot(d.x, d.y));
    }
    // A missing planet is stored as null too, so no jump is measured across the gap.
    previous = planet;
  }
  if (!jumps.empty()) {
    std::sort(jumps.begin(), jumps.end());
    s.longest_jump = jumps.back();
    // With an even count this takes the upper of the two middle jumps: 2, 3, 5, 6 gives 5.
    s.typical_jump = jumps[jumps.size() / 2];
  }
  return s;
}

// Merges the earlier levels into maxima, flags and a fuse set, then sorts each hazard present into
// new or known.
std::string hazards_text(const LevelSurvey& level, const std::vector<LevelSurvey>& before) {
  std::vector<std::string> fresh, known;
  auto note = [&](bool present, bool seen, const std::string& what) {
    if (present) (seen ? known : fresh).push_back(what);
  };
  float spin_before = 0, jump_before = 0;
  bool moving = false, rocks = false, holes = false;
  std::set<float> fuses;
  for (const LevelSurvey& b : before) {
    spin_before = std::max(spin_before, b.fastest_spin);
    jump_before = std::max(jump_before, b.typical_jump);
    moving |= b.moving > 0;
    rocks |= b.asteroid_lanes > 0;
    holes |= b.black_holes > 0;
    fuses.insert(b.fuses.begin(), b.fuses.end());
  }
  // The set ascends, so walking it backwards names the longest fuse first. A fuse is known only if
  // exactly the same length came before.
  for (auto it = level.fuses.rbegin(); it != level.fuses.rend(); ++it)
    note(true, fuses.count(*it) > 0, fuse_text(*it));
  note(level.moving > 0, moving, "moving planets");
  note(level.asteroid_lanes > 0, rocks, "asteroid lanes");
  note(level.black_holes > 0, holes, "black holes");
  // With no earlier level both maxima are 0, and nearly any spin or jump would pass as new.
  if (!before.empty()) {
    note(level.fastest_spin > spin_before * kFasterSpin, false, "faster spins");
    note(level.typical_jump > jump_before + kLongerJump, false, "longer jumps");
  }
  std::string text;
  for (const std::string& f : fresh) text += (text.empty() ? "" : ", ") + ("**" + f + "**");
  for (const std::string& k : known) text += (text.empty() ? "" : ", ") + k;
  return text.empty() ? "none" : text;
}

}  // namespace orbit::solver
