// Scene file faults: each is reported with file, object path and field, and
// none of them crashes or half-loads a scene.
#include <gtest/gtest.h>

#include "engine/physics.h"
#include "engine/scene.h"
#include "recorder.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

struct BadScene {
  const char* what;
  const char* json;
  const char* expected_message;
};

class SceneFileFaults : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneFileFaults, AreReportedWithWhereAndWhat) {
  const BadScene& c = GetParam();
  testing::SceneFixture f(c.json, testing::register_recorder);
  EXPECT_FALSE(f.loaded());
  ASSERT_FALSE(f.errors().empty());
  EXPECT_NE(f.error_text().find(c.expected_message), std::string::npos) << f.error_text();
}

INSTANTIATE_TEST_SUITE_P(
    Loader, SceneFileFaults,
    ::testing::Values(
        BadScene{
            "unknown field",
            R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "dealy": 1}]}]})",
            "scene.json: a: Recorder.dealy: unknown field"},
        BadScene{
            "wrong kind",
            R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "delay": "x"}]}]})",
            "a: Recorder.delay: expected a number"},
        BadScene{
            "unresolved reference",
            R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "target": "b/c"}]}]})",
            "a: Recorder.target: reference 'b/c' not found"},
        BadScene{"missing include", R"({"objects": [{"include": "levels/nine.json"}]})",
                 "include 'levels/nine.json' not found"},
        BadScene{"unknown type",
                 R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
                 "unknown component type 'Nope'"},
        BadScene{"bad JSON", R"({"objects": [)", "not valid JSON"},
        BadScene{
            "private field",
            R"({"objects": [{"name": "a", "components": [{"type": "RigidBody2D", "velocity": [1, 0]}]}]})",
            "RigidBody2D.velocity: is not a field a scene file may set"},
        BadScene{
            "bad enum",
            R"({"objects": [{"name": "a", "components": [{"type": "RigidBody2D", "body_type": "floaty"}]}]})",
            "body_type 'floaty' is not dynamic, kinematic or static"},
        BadScene{"unknown top-level key", R"({"generated": "by hand", "objects": []})",
                 "scene.json: unknown key 'generated'"},
        BadScene{"generated_by that is not a text", R"({"generated_by": 1, "objects": []})",
                 "scene.json: \"generated_by\" must be a text"},
        BadScene{
            "fault inside a template",
            R"({"templates": {"t": {"name": "t", "components": [{"type": "Recorder", "target": "./nope"}]}}})",
            "template t"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(Loader, IncludesSpliceObjectsRelativeToTheIncludingFile) {
  testing::SceneFixture f(
      R"({"objects": [{"name": "Levels", "children": [{"include": "level/one.json"}]}]})",
      testing::register_recorder,
      {{"level/one.json", R"({"objects": [{"name": "Level_1", "children": [
                              {"include": "parts/planet.json"}]}]})"},
       {"level/parts/planet.json",
        R"({"objects": [{"name": "planet", "components": [
                              {"type": "Recorder", "target": "Levels/Level_1"}]}]})"}});
  ASSERT_TRUE(f.loaded()) << f.error_text();
  EXPECT_EQ(f.get<testing::Recorder>("Levels/Level_1/planet").target.get(),
            &f.object("Levels/Level_1"));
}

// A generated file opens with a note naming its generator; the scene and
// every file it includes load as if it were not there.
TEST(Loader, AcceptsTheGeneratedByNoteInAFileAndItsIncludes) {
  testing::SceneFixture f(
      R"({"generated_by": "tools/x.py; do not edit", "name": "S", "objects": [
          {"include": "part.json"}]})",
      testing::register_recorder,
      {{"part.json", R"({"generated_by": "tools/x.py; do not edit", "objects": [{"name": "a"}],
                        "templates": {"t": {"name": "t"}}})"}});
  ASSERT_TRUE(f.loaded()) << f.error_text();
  EXPECT_TRUE(f.errors().empty()) << f.error_text();
  EXPECT_EQ(f.object("a").name(), "a");
}

TEST(Loader, AnUnknownKeyOfAnIncludedFileNamesThatFile) {
  testing::SceneFixture f(R"({"objects": [{"include": "part.json"}]})", testing::register_recorder,
                          {{"part.json", R"({"made_by": "me", "objects": []})"}});
  EXPECT_NE(f.error_text().find("part.json: unknown key 'made_by'"), std::string::npos)
      << f.error_text();
}

TEST(Loader, ObjectsInactiveAsLoadedHaveNoLiveBodies) {
  testing::SceneFixture f(R"({"objects": [{"name": "a", "active": false, "components": [
      {"type": "RigidBody2D"}, {"type": "CircleCollider2D"}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  EXPECT_FALSE(f.object("a").active_in_scene());
  EXPECT_FALSE(f.get<RigidBody2D>("a").simulated());
}

}  // namespace
}  // namespace orbit
