// Scene file faults: each is reported with file, object path and field, and
// none of them crashes or half-loads a scene.
#include "engine/scene_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/physics.h"
#include "engine/scene.h"
#include "recorder.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

// Something other than a scene file under an include's name (a FIFO, which
// would block the open until a writer came; a folder): refused at once.
TEST(SceneFileFaults, AnIncludeThatIsNoRegularFileIsRefusedAtOnce) {
  std::string name = (std::filesystem::temp_directory_path() / "orbit_include_XXXXXX").string();
  ASSERT_NE(::mkdtemp(name.data()), nullptr);
  const std::filesystem::path dir = name;
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.json");
  for (const char* odd : {"fifo.json", "folder.json"}) {
    const std::string include = (dir / odd).string();
    testing::SceneFixture f(R"({"objects": [{"include": ")" + include + R"("}]})");
    EXPECT_FALSE(f.loaded());
    EXPECT_NE(f.error_text().find("include '" + include + "' is not a regular file"),
              std::string::npos)
        << f.error_text();
  }
  std::filesystem::remove_all(dir);
}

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
        BadScene{"number past a double",
                 R"({"objects": [{"name": "a", "position": [-1e+3080, 0]}]})",
                 "scene.json: not valid JSON"},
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
        // Numbers: refused when the field's type cannot hold them, and for
        // what the physics world takes, outside what Box2D can work with.
        BadScene{"position overflowing a float",
                 R"({"objects": [{"name": "a", "position": [-1e+308, 0]}]})",
                 "scene.json: a: position: x: -1e+308 is beyond the range of a float"},
        BadScene{"position beyond the world",
                 R"({"objects": [{"name": "a", "position": [0, 2e6]}]})",
                 "a: position: y: 2000000.0 is outside -1e+06 to 1e+06"},
        BadScene{"rotation overflowing a float",
                 R"({"objects": [{"name": "a", "rotation": 1e39}]})",
                 "a: rotation: 1e+39 is beyond the range of a float"},
        BadScene{"scale beyond the world", R"({"objects": [{"name": "a", "scale": 1e300}]})",
                 "a: scale: 1e+300 is beyond the range of a float"},
        BadScene{
            "float field overflowing",
            R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "delay": 1e39}]}]})",
            "a: Recorder.delay: 1e+39 is beyond the range of a float"},
        BadScene{
            "whole number beyond int32",
            R"({"objects": [{"name": "a", "components": [{"type": "Button", "argument": 1000000000000}]}]})",
            "a: Button.argument: 1000000000000 is out of range for a whole number"},
        BadScene{
            "whole number beyond int64",
            R"({"objects": [{"name": "a", "components": [{"type": "Button", "argument": 18446744073709551615}]}]})",
            "a: Button.argument: 18446744073709551615 is out of range for a whole number"},
        BadScene{
            "mass of nothing",
            R"({"objects": [{"name": "a", "components": [{"type": "RigidBody2D", "mass": 0}]}]})",
            "a: RigidBody2D.mass: 0 is outside 0.001 to 1e+06"},
        BadScene{
            "negative radius",
            R"({"objects": [{"name": "a", "components": [{"type": "CircleCollider2D", "radius": -1}]}]})",
            "a: CircleCollider2D.radius: -1 is outside 0 to 1e+06"},
        BadScene{
            "box beyond the world",
            R"({"objects": [{"name": "a", "components": [{"type": "BoxCollider2D", "size": [1e7, 1]}]}]})",
            "a: BoxCollider2D.size: x: 10000000.0 is outside 0 to 1e+06"},
        BadScene{
            "collider offset beyond the world",
            R"({"objects": [{"name": "a", "components": [{"type": "CircleCollider2D", "offset": [0, -3e6]}]}]})",
            "a: CircleCollider2D.offset: y: -3000000.0 is outside -1e+06 to 1e+06"},
        BadScene{
            "collider placed beyond the world by its parents",
            R"({"objects": [{"name": "a", "scale": 1e6, "children": [{"name": "b", "position": [1e6, 0],
                     "components": [{"type": "CircleCollider2D"}]}]}]})",
            "a/b: CircleCollider2D: world position (1e+12, 0) is outside -1e+06 to 1e+06"},
        BadScene{"collider scaled beyond the world",
                 R"({"objects": [{"name": "a", "scale": [1e6, 2], "components": [
                     {"type": "BoxCollider2D", "size": [10, 1]}]}]})",
                 "a: BoxCollider2D: size at this object's scale (1e+07) is beyond 1e+06"},
        BadScene{
            "fault inside a template",
            R"({"templates": {"t": {"name": "t", "components": [{"type": "Recorder", "target": "./nope"}]}}})",
            "template t"}),
    [](const auto& tested) {
      std::string name = tested.param.what;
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

// The content hash names every file a scene was built from: another byte in
// an included file is another hash. A cache builds the same scene with the
// same hash and reads no file again.
TEST(Loader, TheContentHashFollowsEveryFileAndACacheKeepsItWithoutReadingAgain) {
  const char* scene = R"({"objects": [{"name": "Levels", "children": [{"include": "one.json"}]}]})";
  const char* one = R"({"objects": [{"name": "Level_1"}]})";
  testing::SceneFixture f(scene, testing::register_recorder, {{"one.json", one}});
  testing::SceneFixture retuned(scene, testing::register_recorder,
                                {{"one.json", R"({"objects": [{"name": "Level_1" }]})"}});
  ASSERT_TRUE(f.loaded() && retuned.loaded());
  const uint64_t hash = f.scene().content_hash();
  EXPECT_NE(retuned.scene().content_hash(), hash);

  SceneFileCache cache;
  for (int build = 0; build < 2; ++build) {
    Scene again("scene", f.runtime().services(), 1);
    EXPECT_TRUE(load_scene_file(again, f.dir() / "scene.json", &cache).empty());
    EXPECT_EQ(again.content_hash(), hash);
    EXPECT_NE(again.find_path("Levels/Level_1"), nullptr);
    std::filesystem::remove(f.dir() / "one.json");  // the cache has it
  }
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

TEST(Loader, AnIncludedNumberPastADoubleIsNotValidJson) {
  testing::SceneFixture f(R"({"objects": [{"include": "level.json"}]})", {},
                          {{"level.json", R"({"objects": [{"name": "a", "rotation": 1e400}]})"}});
  EXPECT_FALSE(f.loaded());
  EXPECT_NE(f.error_text().find("level.json: not valid JSON"), std::string::npos) << f.error_text();
}

TEST(Loader, EveryRefusedNumberIsReported) {
  testing::SceneFixture f(R"({"objects": [
      {"name": "a", "position": [1e39, -1e39, 1e39]},
      {"name": "b", "components": [{"type": "RigidBody2D", "mass": -5},
                                   {"type": "CircleCollider2D", "radius": 1e+308}]}]})");
  EXPECT_FALSE(f.loaded());
  ASSERT_EQ(f.errors().size(), 3u) << f.error_text();
  EXPECT_EQ(f.errors()[0].field, "position");
  EXPECT_EQ(f.errors()[1].field, "RigidBody2D.mass");
  EXPECT_EQ(f.errors()[2].field, "CircleCollider2D.radius");
}

TEST(Loader, NumbersAtTheLimitsLoadAndStep) {
  testing::SceneFixture f(R"({"objects": [
      {"name": "a", "position": [1e6, -1e6], "rotation": -1e30, "components": [
          {"type": "RigidBody2D", "mass": 1e6}, {"type": "CircleCollider2D", "radius": 0}]},
      {"name": "b", "position": [-1e6, 1e6], "components": [
          {"type": "RigidBody2D", "mass": 0.001}, {"type": "BoxCollider2D", "size": [0, 0]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.frames(2);
  EXPECT_EQ(f.get<RigidBody2D>("a").position().x, 1e6f);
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
