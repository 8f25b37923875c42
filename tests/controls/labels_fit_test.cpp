// The words on a button stay inside it with room to spare, in every state
// they can show: measured with the font the window draws with, at the phone
// size, on the menu's settings panel with each switch both ways.
#include <SDL.h>
#include <gtest/gtest.h>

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
    RuntimeOptions options;
    options.scenes_dir = ORBIT_SCENES_DIR;
    options.register_types = register_game_types;
    std::string error;
    auto runtime = HeadlessRuntime::create(std::move(options), error);
    ASSERT_TRUE(runtime) << error;
    std::stringstream out, err;
    const std::string script = std::string("ads never\npref string username \"anna\"\n") + state +
                               "load MenuScen\nframes 10\nclick Canvas/MainPanel/SettingsButton\n"
                               "frames 5\n";
    ASSERT_EQ(scenario::Interpreter(*runtime, out, err).run(scenario::parse_script("menu", script)),
              scenario::kPassed)
        << err.str();
    const render::Viewport viewport(kWidth, kHeight);
    const render::UiLayout layout = render::layout_ui(runtime->scene(), viewport);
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

}  // namespace
}  // namespace orbit
