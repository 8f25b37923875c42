// Object model rules: removal after the frame (children too), references
// that read empty afterwards, keep-world re-parenting, find by name and
// templates whose fields can be written before the copy starts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene.h"
#include "recorder.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

using testing::Recorder;

// destroy() only schedules the removal: references and find() keep working until frame() has run.
// The child was never destroyed by name, yet its reference reads empty along with the root's.
TEST(Removal, TakesEffectAfterTheFrameAndTakesChildren) {
  testing::SceneFixture f(R"({"objects": [{"name": "root", "children": [{"name": "kid"}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  Ref<SceneObject> root(f.object("root"));
  Ref<SceneObject> kid(f.object("root/kid"));
  f.scene().destroy(*root);
  EXPECT_TRUE(root) << "still there until the frame ends";
  EXPECT_EQ(f.scene().find("kid"), kid.get());
  f.frame();
  EXPECT_FALSE(root);
  EXPECT_FALSE(kid);
  EXPECT_EQ(f.scene().find("kid"), nullptr);
  EXPECT_EQ(f.scene().live_object_count(), 0u);
}

// The parent is moved, turned and scaled, so the child's local values have to be recomputed for
// its world pose to stay. Undoing a's offset, 90 degree turn and scale of 2 takes b from (3, 4) to
// a local (2, 3.5), with a local scale of 0.5.
TEST(Reparenting, KeepsTheWorldPoseByDefault) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "a", "position": [10, 0, 0], "rotation": 90, "scale": 2},
    {"name": "b", "position": [3, 4, 1], "rotation": 30}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  SceneObject& b = f.object("b");
  b.set_parent(&f.object("a"));
  EXPECT_NEAR(b.transform().position().x, 3, 1e-4);
  EXPECT_NEAR(b.transform().position().y, 4, 1e-4);
  EXPECT_NEAR(b.transform().position().z, 1, 1e-4);
  EXPECT_NEAR(b.transform().rotation().z_degrees(), 30, 1e-3);
  EXPECT_NEAR(b.transform().lossy_scale().x, 1, 1e-5);
  // Moving the parent now carries the child.
  f.object("a").transform().set_position({11, 0, 0});
  // The parent went from x = 10 to 11, so the child goes from 3 to 4.
  EXPECT_NEAR(b.transform().position().x, 4, 1e-4);

  // Without keep_world the local values stay as they are and become the world pose, since there is
  // no parent left to apply.
  b.set_parent(nullptr, /*keep_world=*/false);
  EXPECT_EQ(b.transform().position(), b.transform().local_position());
}

// Putting a under its own child would close the hierarchy into a loop, so the call leaves the
// parents as they were.
TEST(Reparenting, RefusesToMoveAnObjectUnderItself) {
  testing::SceneFixture f(R"({"objects": [{"name": "a", "children": [{"name": "b"}]}]})");
  f.object("a").set_parent(&f.object("a/b"));
  EXPECT_EQ(f.object("a/b").parent(), &f.object("a"));
}

// The t under x comes first but is hidden by its inactive parent, so the one under y wins. With y
// switched off as well, only the root t is left.
TEST(Find, ReturnsTheFirstActiveObjectInHierarchyOrder) {
  testing::SceneFixture f(R"({"objects": [
    {"name": "x", "active": false, "children": [{"name": "t"}]},
    {"name": "y", "children": [{"name": "t", "tag": "second"}]},
    {"name": "t", "tag": "third"}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  ASSERT_NE(f.scene().find("t"), nullptr);
  EXPECT_EQ(f.scene().find("t")->tag(), "second");
  f.object("y").set_active(false);
  EXPECT_EQ(f.scene().find("t")->tag(), "third");
  // Answers are remembered: every change that can move the answer must be seen.
  f.object("x").set_active(true);
  EXPECT_EQ(f.scene().find("t"), &f.object("x/t"));
  // y is still inactive here, so once x's child has a new name the answer falls to the third t.
  f.object("x/t").set_name("renamed");
  EXPECT_EQ(f.scene().find("t")->tag(), "third");
  EXPECT_EQ(f.scene().find("renamed"), &f.object("x/renamed"));
  f.object("y").set_active(true);
  // Moved behind the root tagged third, this object loses its place although it is active. It
  // becomes the answer again only when that root has been destroyed and the frame has ended.
  f.object("y/t").set_parent(nullptr);  // now the last root
  EXPECT_EQ(f.scene().find("t")->tag(), "third");
  f.scene().destroy(*f.scene().find("t"));
  f.frame();
  EXPECT_EQ(f.scene().find("t")->tag(), "second");
  EXPECT_EQ(f.scene().find("nobody"), nullptr);
}

TEST(Templates, CopiesAreRootsWhoseFieldsAreSetBeforeTheyStart) {
  testing::SceneFixture f(R"({
    "templates": {"probe": {"name": "probe", "position": [1, 2, 3],
                            "components": [{"type": "Recorder", "target": "."}],
                            "children": [{"name": "part"}]}},
    "objects": [{"name": "maker", "components": [{"type": "Recorder"}]}]})",
                          testing::register_recorder);
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.frame();
  Recorder::take();
  SceneObject* copy = f.scene().instantiate(f.scene().template_ref("probe"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), nullptr);
  EXPECT_EQ(copy->transform().position(), (Vec3{1, 2, 3}));
  auto* rec = copy->get<Recorder>();
  EXPECT_EQ(rec->target.get(), copy) << "\".\" in a template is the copy itself";
  // The copy's components start in the next frame, not inside instantiate(), which leaves the
  // caller this window to write fields. The pending call counted below depends on this value being
  // in place before the start.
  rec->delay = 0.25f;
  EXPECT_FALSE(rec->started());
  f.frame();
  EXPECT_TRUE(rec->started());
  EXPECT_EQ(f.scene().pending_calls(), 1u) << "the delay written after instantiate was seen";
  ASSERT_NE(copy->find_child("part"), nullptr);
}

}  // namespace
}  // namespace orbit
