// The level table's rules; see gameplay_validation.h.
#include "level/gameplay_validation.h"

#include <array>

#include "bodies/planet_script.h"
#include "engine/scene_object.h"
#include "level/gameplay_script.h"

namespace orbit {

namespace {

using Field = LevelArrayField;

// Both field tables hold pointers to members of the controller, one per level index, so this one
// lookup serves planets and camera poses alike. The empty list is static because the function
// returns a reference, which must stay valid after an out-of-range call.
const StageList& pick(const gameplay_script& g,
                      const std::array<Field, level_table::kLevelCount>& fields, int32_t level) {
  static const StageList kNone;
  if (level < 0 || level >= level_table::kLevelCount) return kNone;
  return g.*fields[static_cast<size_t>(level)];
}

// The first stage up to `last` the list has no entry for, or -1.
int32_t first_gap(const StageList& list, int32_t last) {
  // The size test comes before the element is read, so a short list is safe to scan: three set
  // entries with a final stage of 4 give gap 3. An unset entry counts as a gap too.
  for (int32_t s = 0; s <= last; ++s)
    if (static_cast<size_t>(s) >= list.size() || !list[static_cast<size_t>(s)]) return s;
  return -1;
}

}  // namespace

const StageList& level_planets(const gameplay_script& g, int32_t level) {
  return pick(g, kLevelPlanetFields, level);
}

const StageList& level_camera_poses(const gameplay_script& g, int32_t level) {
  return pick(g, kLevelCameraPoseFields, level);
}

std::string level_table_faults(const gameplay_script& g) {
  std::vector<std::string> faults;
  for (int32_t level = 0; level < level_table::kLevelCount; ++level) {
    const size_t li = static_cast<size_t>(level);
    const SceneObject* root = li < g.Levels.size() ? g.Levels[li].get() : nullptr;
    if (!root || root->child_count() == 0) continue;

    const int32_t last = level_table::kFinalStage[li];
    // Scene field names count levels from 1 while the index counts from 0, so level index 0 is
    // reported under Level_1_Planets.
    const std::string n = std::to_string(level + 1);
    const std::string which = "level index " + std::to_string(level) + ": ";
    const std::string needs = " up to the final stage " + std::to_string(last);
    const StageList& planets = level_planets(g, level);
    if (const int32_t gap = first_gap(planets, last); gap >= 0)
      faults.push_back(which + "Level_" + n + "_Planets has no planet for stage " +
                       std::to_string(gap) + needs);
    if (const int32_t gap = first_gap(level_camera_poses(g, level), last); gap >= 0)
      faults.push_back(which + "Level_" + n + "_camera_positions has no pose for stage " +
                       std::to_string(gap) + needs);
    if (li >= g.levels_start_position.size() || !g.levels_start_position[li])
      faults.push_back(which + "levels_start_position has no marker");

    // Entries past the final stage are not examined. An unset entry is passed over here, since
    // first_gap has already reported the first one in the list.
    for (size_t s = 0; s < planets.size() && s <= static_cast<size_t>(last); ++s) {
      const SceneObject* planet = planets[s].get();
      if (!planet) continue;
      const planet_script* p = planet->get<planet_script>();
      const std::string entry = which + "Level_" + n + "_Planets[" + std::to_string(s) + "] ";
      // The component must be known to exist before the next branch reads its number. That branch
      // exempts moving planets; a still planet at stage 2 passes with number 3 and is reported
      // with number 2.
      if (!p) {
        faults.push_back(entry + "(" + planet->path() + ") carries no planet_script");
      } else if (!p->moving_planet && p->number <= static_cast<int32_t>(s)) {
        // Its retirement would switch the hero off with it on landing.
        faults.push_back(entry + "is a still planet numbered " + std::to_string(p->number) +
                         ": its number must be above its stage " + std::to_string(s));
      }
    }
  }

  // The separator goes in front of every fault but the first, so an empty fault list yields the
  // empty string that stands for a sound table.
  std::string text;
  for (const std::string& f : faults) text += (text.empty() ? "" : "; ") + f;
  return text;
}

}  // namespace orbit
