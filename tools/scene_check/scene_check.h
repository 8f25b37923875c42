// The scene check: loads every scene of the build the way the game does and
// reports every fault of its files (unknown fields, wrong kinds, unresolved
// references, missing includes, faulty templates), so a broken scene is
// found before anyone plays it.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

namespace orbit {

class TypeRegistry;

// Prints each fault to `out`, one a line, and a summary to `err`. Returns 0
// when there is none, 1 when there is any, 2 when the scene list itself
// cannot be read.
int check_scenes(const std::filesystem::path& scenes_dir,
                 const std::function<void(TypeRegistry&)>& register_types, std::ostream& out,
                 std::ostream& err);

}  // namespace orbit
