// Test support for the front end: the scene fixture over a few scenes
// written inline, so that scene changes ("MenuScen", "IntroScen",
// "LevelGameplayScene"...) really happen, with every game type registered.
// Scenes a test only leaves for are given as empty scenes; the first scene
// of the list is loaded at once.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "registry/game_types.h"
#include "support/scene_fixture.h"

namespace orbit::testing {

inline const std::string kEmptyScene = R"({"objects": []})";

class ScenesFixture : public SceneFixture {
 public:
  explicit ScenesFixture(std::vector<std::pair<std::string, std::string>> scenes,
                         std::function<void(TypeRegistry&)> register_types = register_game_types)
      : SceneFixture(std::move(scenes), std::move(register_types)) {}
};

}  // namespace orbit::testing
