// The backdrop kept between frames: a renderer that draws frame after frame
// must show what a renderer drawing that frame alone shows, however the
// backdrop layers change, in the frame they change and after they settle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backends/render/scene_renderer.h"
#include "engine/components/sprite_renderer.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

constexpr int kW = 270, kH = 480;

// A camera over two backdrop layers (an opaque nebula under a sparse star
// field, both larger than the view, the stars turned) and a small lamp.
const char* kScene = R"({"objects": [
  {"name": "cam", "position": [0, 0, -10], "components": [
    {"type": "Camera", "half_height": 5, "background": [0.1, 0.0, 0.2]}]},
  {"name": "nebula", "components": [
    {"type": "SpriteRenderer", "sprite": "nebula_1", "size": [12, 12], "sorting_order": -20}]},
  {"name": "stars", "rotation": 30, "components": [
    {"type": "SpriteRenderer", "sprite": "stars_near", "size": [12, 12], "sorting_order": -10}]},
  {"name": "lamp", "components": [
    {"type": "SpriteRenderer", "sprite": "alarm_light", "size": [1, 1]}]}]})";

// How the backdrop is drawn: composited straight into the pixels of the
// surface the software renderer draws into (which the renderer is told),
// or with SDL's own drawing into a kept target texture, as on a GPU.
enum class Path { Composited, Sdl };
constexpr Path kPaths[] = {Path::Composited, Path::Sdl};
const char* name(Path path) {
  return path == Path::Composited ? "composited" : "SDL's drawing";
}

class Window : public FrameWindow {
 public:
  explicit Window(Path path) : FrameWindow(kW, kH, path == Path::Composited) {}
};

// The frame as a fresh renderer draws it, with nothing kept.
Image alone(Scene& scene, Path path) {
  Window window(path);
  return window.draw(scene);
}

// A few frames drawn, so that the backdrop layers have settled and are kept.
void settle(SceneFixture& f, Window& window) {
  for (int i = 0; i < 3; ++i) {
    f.frame();
    window.draw(f.scene());
  }
}

TEST(Backdrop, FrameAfterFrameTheKeptBackdropShowsWhatADrawingOfThatFrameAloneShows) {
  struct Case {
    const char* change;
    std::function<void(SceneFixture&)> apply;
  };
  const Case cases[] = {
      {"nothing", [](SceneFixture&) {}},
      {"top layer tint",
       [](SceneFixture& f) {
         f.get<SpriteRenderer>("stars").set_tint({1, 0.2f, 0.2f});
       }},
      {"top layer alpha", [](SceneFixture& f) { f.get<SpriteRenderer>("stars").set_alpha(0.4f); }},
      {"bottom layer alpha",
       [](SceneFixture& f) { f.get<SpriteRenderer>("nebula").set_alpha(0.5f); }},
      {"bottom layer sprite",
       [](SceneFixture& f) { f.get<SpriteRenderer>("nebula").set_sprite({"nebula_3"}); }},
      {"bottom layer moved",
       [](SceneFixture& f) {
         f.object("nebula").transform().set_position({0.5f, 0.25f, 0});
       }},
      {"top layer turned",
       [](SceneFixture& f) {
         f.object("stars").transform().set_rotation(Quat::from_z_degrees(31));
       }},
      {"top layer switched off", [](SceneFixture& f) { f.object("stars").set_active(false); }},
      {"camera moved",
       [](SceneFixture& f) {
         f.object("cam").transform().set_position({1, 0, -10});
       }},
  };
  // The same layers drawn about their own size, and magnified enough to be
  // composited at half size.
  std::string magnified = kScene;
  for (size_t at; (at = magnified.find("[12, 12]")) != std::string::npos;)
    magnified.replace(at, 8, "[48, 48]");
  const struct {
    const char* what;
    std::string scene;
  } scenes[] = {{"layers at about their size", kScene}, {"layers magnified 4.5 times", magnified}};
  for (const auto& scene : scenes)
    for (const Path path : kPaths)
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(scene.what) + ", " + name(path) + ", " + c.change);
        SceneFixture f(scene.scene);
        ASSERT_TRUE(f.loaded()) << f.error_text();
        Window window(path);
        settle(f, window);
        ASSERT_EQ(window.draw(f.scene()).rgba, alone(f.scene(), path).rgba) << "settled";
        c.apply(f);
        for (int i = 0; i < 3; ++i) {
          f.frame();
          ASSERT_EQ(window.draw(f.scene()).rgba, alone(f.scene(), path).rgba) << "frame " << i;
        }
      }
}

TEST(Backdrop, IsDrawnAgainWhenTheRendererLosesItsTargets) {
  for (const Path path : kPaths) {
    SCOPED_TRACE(name(path));
    SceneFixture f(kScene);
    ASSERT_TRUE(f.loaded()) << f.error_text();
    Window window(path);
    settle(f, window);
    const double steady = window.drawer().screens_filled();
    window.drawer().targets_reset();
    f.frame();
    ASSERT_EQ(window.draw(f.scene()).rgba, alone(f.scene(), path).rgba);
    // The kept picture was drawn again: its own screen of pixels and more.
    EXPECT_GE(window.drawer().screens_filled(), steady + 1);
    f.frame();
    window.draw(f.scene());
    EXPECT_NEAR(window.drawer().screens_filled(), steady, 0.01) << "and kept again after";
  }
}

TEST(Backdrop, ADeviceResetMakesEveryTextureAgain) {
  for (const Path path : kPaths) {
    SCOPED_TRACE(name(path));
    SceneFixture f(kScene);
    ASSERT_TRUE(f.loaded()) << f.error_text();
    Window window(path);
    settle(f, window);
    window.drawer().device_reset();
    for (int i = 0; i < 3; ++i) {
      f.frame();
      ASSERT_EQ(window.draw(f.scene()).rgba, alone(f.scene(), path).rgba) << "frame " << i;
    }
  }
}

// The scene with another camera background, its nebula of another size
// and turned, so that a steady frame could not keep it.
std::string nebula_over(const std::string& background, int size, int turn) {
  std::string scene = kScene;
  auto replace = [&](const std::string& from, const std::string& to) {
    scene.replace(scene.find(from), from.size(), to);
  };
  replace("[0.1, 0.0, 0.2]", background);
  replace(R"("sprite": "nebula_1", "size": [12, 12])", R"("sprite": "nebula_1", "size": [)" +
                                                           std::to_string(size) + ", " +
                                                           std::to_string(size) + "]");
  replace(R"("name": "nebula",)", R"("name": "nebula", "rotation": )" + std::to_string(turn) + ",");
  return scene;
}

TEST(Backdrop, TheBackgroundIsFilledUnlessAnOpaqueLayerHidesAllOfIt) {
  // The view is 10 units tall and 5.6 wide.
  const struct {
    const char* nebula;
    int size, turn;
    bool hides;
  } cases[] = {
      {"12 units, turned 10 degrees", 12, 10, true},
      {"10 units, turned 45 degrees: the view's corners stick out", 10, 45, false},
  };
  for (const Path path : kPaths)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name(path)) + ", " + c.nebula);
      SceneFixture purple(nebula_over("[0.1, 0.0, 0.2]", c.size, c.turn));
      SceneFixture yellow(nebula_over("[0.9, 0.9, 0.1]", c.size, c.turn));
      ASSERT_TRUE(purple.loaded()) << purple.error_text();
      ASSERT_TRUE(yellow.loaded()) << yellow.error_text();
      purple.frame();
      yellow.frame();
      Window on_purple(path), on_yellow(path);
      const bool same = on_purple.draw(purple.scene()).rgba == on_yellow.draw(yellow.scene()).rgba;
      EXPECT_EQ(same, c.hides) << "whether any of the background shows";
      // SDL's drawing fills the background as a screen of its own; hidden,
      // it is not filled, but a nebula one can see through needs it.
      if (!c.hides || path != Path::Sdl) continue;
      const double opaque = on_purple.drawer().screens_filled();
      purple.get<SpriteRenderer>("nebula").set_alpha(0.9f);
      Window translucent(path);
      translucent.draw(purple.scene());
      EXPECT_GE(translucent.drawer().screens_filled(), opaque + 0.99);
    }
}

}  // namespace
}  // namespace orbit::testing
