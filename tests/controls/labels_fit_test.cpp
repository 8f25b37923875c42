// Words on screen stay clear of what they could run into: a button's label
// inside its button with room to spare, in every state it can show
// (measured with the font the window draws with, at the phone size, on the
// menu's settings panel with each switch both ways), and the registration's
// server message inside its form, over nothing else.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "backends/render/text.h"
#include "backends/render/ui_layout.h"
#include "build_settings.h"
#include "engine/components/text_label.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"
#include "headless/scenario/interpreter.h"
#include "registry/game_types.h"

namespace orbit {
namespace {

constexpr int kWidth = 540, kHeight = 960;

// The scene's layout at the phone size at the moment `script` leads to.
struct Moment {
  std::unique_ptr<HeadlessRuntime> runtime;
  render::UiLayout layout;
};
Moment reach(const std::string& script) {
  RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.register_types = register_game_types;
  std::string error;
  Moment m{HeadlessRuntime::create(std::move(options), error), {}};
  if (!m.runtime) {
    ADD_FAILURE() << error;
    return m;
  }
  std::stringstream out, err;
  if (scenario::Interpreter(*m.runtime, out, err).run(scenario::parse_script("moment", script)) !=
      scenario::kPassed)
    ADD_FAILURE() << err.str();
  m.layout = render::layout_ui(m.runtime->scene(), render::Viewport(kWidth, kHeight));
  return m;
}

bool overlap(const render::Rect& a, const render::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// Each side of a button keeps at least this share of its width clear.
constexpr float kMargin = 0.07f;

TEST(ButtonLabels, FitTheirButtonsOnTheSettingsPanelInEveryState) {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer(
      SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer);
  Log log;
  render::TextRenderer text(renderer.get(), build::font_path, &log);
  for (const char* state : {"pref int sound_muted 1\npref int ghost_enabled 0\n",
                            "pref int sound_muted 0\npref int ghost_enabled 1\n"}) {
    SCOPED_TRACE(state);
    const Moment m = reach(std::string("ads never\npref string username \"anna\"\n") + state +
                           "load MenuScen\nframes 10\nclick Canvas/MainPanel/SettingsButton\n"
                           "frames 5\n");
    ASSERT_TRUE(m.runtime);
    const render::Viewport viewport(kWidth, kHeight);
    const render::UiLayout& layout = m.layout;
    int checked = 0;
    for (const render::UiNode& node : layout.nodes) {
      if (!node.label || node.label->text().empty()) continue;
      // The button the label is on, or the nearest one it sits in.
      int at = static_cast<int>(&node - layout.nodes.data());
      while (at >= 0 && !layout.nodes[static_cast<size_t>(at)].button)
        at = layout.nodes[static_cast<size_t>(at)].parent;
      if (at < 0) continue;
      const render::UiNode& button = layout.nodes[static_cast<size_t>(at)];
      if (button.object->path().rfind("Canvas/SettingsPanel", 0) != 0) continue;
      const TextLabel& l = *node.label;
      const int pixels =
          static_cast<int>(std::lround(l.size() * viewport.canvas_scale() * node.scale));
      const int width = text.measure(l.text(), pixels, l.bold());
      EXPECT_LE(static_cast<float>(width), button.area.w * (1 - 2 * kMargin))
          << "\"" << l.text() << "\" on " << button.object->path();
      ++checked;
    }
    EXPECT_GT(checked, 3) << "the panel's labelled buttons were found";
  }
}

// With the records server out of reach the form says so in a box that
// keeps clear of the form's border and covers no other text or control.
TEST(RegistrationMessage, StandsInsideTheFormOverNothingElse) {
  const Moment m = reach(
      "records none\nload RegistrationScene\nframes 5\ntype Canvas/Form/NameField Astra\n"
      "frames 1\nclick Canvas/Form/RegistrationButton\nframes 3\n");
  ASSERT_TRUE(m.runtime);
  const render::UiNode* form = nullptr;
  const render::UiNode* message = nullptr;
  for (const render::UiNode& node : m.layout.nodes) {
    if (node.object->path() == "Canvas/Form") form = &node;
    if (node.object->path() == "Canvas/Form/UnreachableTxt") message = &node;
  }
  ASSERT_TRUE(form && message) << "the form and its server message are on the screen";
  // The panel's frame: a thirtieth of its height on each side.
  const float border = form->area.h / 30;
  EXPECT_GE(message->area.x, form->area.x + border);
  EXPECT_GE(message->area.y, form->area.y + border);
  EXPECT_LE(message->area.x + message->area.w, form->area.x + form->area.w - border);
  EXPECT_LE(message->area.y + message->area.h, form->area.y + form->area.h - border);
  const SceneObject& box = *message->object;
  for (const render::UiNode& node : m.layout.nodes) {
    if (node.object == &box || node.object->is_ancestor_of(box) || box.is_ancestor_of(*node.object))
      continue;
    const bool shows = (node.label && !node.label->text().empty()) || node.button || node.field;
    if (shows) {
      EXPECT_FALSE(overlap(node.area, message->area)) << node.object->path();
    }
  }
}

}  // namespace
}  // namespace orbit
