// The level table as the scene sets it, read from outside the controller:
// each level's planet array and camera poses by level index, and the scene
// check's rule for them.
//
// A level the scene builds must reach its final stage: a planet and a
// camera pose for every stage from 0 to the final one, its root and its
// start marker, and its still planets numbered past the stage their landing
// gives (or they retire with the hero on them). A level without a root, or
// whose root holds nothing, is a placeholder (a test scene may build one or
// two levels, or none) and is not checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ref.h"

namespace orbit {

class SceneObject;
class gameplay_script;

using StageList = std::vector<Ref<SceneObject>>;

// Level index 0-14; an empty list for any other.
const StageList& level_planets(const gameplay_script& g, int32_t level);
const StageList& level_camera_poses(const gameplay_script& g, int32_t level);

// "" when the table is sound, else every fault found, "; " between them.
std::string level_table_faults(const gameplay_script& g);

}  // namespace orbit
