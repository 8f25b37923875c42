// The page glue; see web_page.h.
#include "app/web_page.h"

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "backends/render/ui_layout.h"
#include "backends/render/viewport.h"
#include "backends/render/visible_controls.h"
#include "engine/components/text_label.h"
#include "engine/game.h"
#include "engine/scene.h"

extern "C" {

// Text typed into the page's hidden field (a phone's keyboard), handed to
// the game as if SDL had seen it typed.
EMSCRIPTEN_KEEPALIVE void orbit_web_text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The copy stops one byte short of the buffer and the event starts zeroed, so the text ends in a
  // null whatever its length.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

// A key of the phone's keyboard that types nothing: 8 Backspace, 13 Enter.
EMSCRIPTEN_KEEPALIVE void orbit_web_key(int code) {
  // Every code other than 8 becomes Return, so the page must send only the two keys named above.
  const SDL_Keycode sym = code == 8 ? SDLK_BACKSPACE : SDLK_RETURN;
  // A release follows each press, so the key does not stay held down for the game.
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
  }
}
}

namespace orbit::web {
namespace {

// The page may not have set the function, in which case the call does nothing. The !! turns the
// int into a JavaScript boolean.
EM_JS(void, page_want_keyboard, (int wanted), {
  if (Module['orbitWantKeyboard']) Module['orbitWantKeyboard'](!!wanted);
});

// UTF8ToString makes a JavaScript string of its own, so the page's value outlives the C++ buffer.
EM_JS(void, page_show_scene, (const char* name), { Module['orbitScene'] = UTF8ToString(name); });

EM_JS(void, page_show_scene_frames, (double frames), { Module['orbitSceneFrames'] = frames; });

// The first pass is known by the counter still being unset, so that test has to come before the
// increment: a first pass that starts at 1200 and takes 5 ms stores 1205. The log gains an entry
// per pass, so it is kept only while the page asks for it.
EM_JS(void, page_count_frame, (double started, double ms), {
  if (!Module['orbitFrames']) Module['orbitFirstFrameAt'] = started + ms;
  Module['orbitFrames'] = (Module['orbitFrames'] || 0) + 1;
  Module['orbitFrameMs'] = (Module['orbitFrameMs'] || 0) + ms;
  if (Module['orbitRecordFrames'])
    (Module['orbitFrameLog'] = Module['orbitFrameLog'] || []).push([ started, ms ]);
});

EM_JS(void, page_show_planets, (double planets), { Module['orbitPlanets'] = planets; });

EM_JS(void, page_log_press, (int took, const char* control), {
  (Module['orbitPresses'] = Module['orbitPresses'] || [])
      .push({took : !!took, control : UTF8ToString(control)});
});

// The drawing buffer's size: what the window's viewport is made from.
render::Viewport output_viewport() {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#canvas", &w, &h);
  return render::Viewport(w, h);
}

}  // namespace

void count_frame(double started, double ms) {
  page_count_frame(started, ms);
}

void show_planets_reached(int64_t planets) {
  page_show_planets(static_cast<double>(planets));
}

std::string controls_json(Scene& scene) {
  const render::Viewport viewport = output_viewport();
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size("#canvas", &css_w, &css_h);
  // Layout is in drawing-buffer pixels, the result in CSS pixels: with a buffer 1080 wide shown at
  // 540, the factor is 0.5 and a centre at 700 is reported at 350. An empty buffer gives 1, which
  // avoids dividing by zero.
  const double sx = viewport.output_width() > 0 ? css_w / viewport.output_width() : 1;
  const double sy = viewport.output_height() > 0 ? css_h / viewport.output_height() : 1;
  nlohmann::json out = nlohmann::json::array();
  for (const render::VisibleControl& c : render::visible_controls(scene, viewport))
    out.push_back({{"path", c.path}, {"x", c.centre.x * sx}, {"y", c.centre.y * sy}});
  return out.dump();
}

std::string texts_json(Scene& scene) {
  const render::Viewport viewport = output_viewport();
  nlohmann::json out = nlohmann::json::array();
  // A label counts when its centre is inside the picture, even if its edges stick out; at an alpha
  // of 0.05 or less it is left out.
  for (const render::UiNode& node : render::layout_ui(scene, viewport).nodes)
    if (node.label && node.alpha > 0.05f && viewport.area().contains(node.area.centre()))
      out.push_back({{"path", node.object->path()}, {"text", node.label->text()}});
  return out.dump();
}

std::string object_json(Scene& scene, const std::string& path) {
  const SceneObject* object = scene.find_path(path);
  if (!object) return "null";
  const Vec3 at = object->transform().position();
  return nlohmann::json{{"active", object->active_in_scene()}, {"x", at.x}, {"y", at.y}}.dump();
}

// Call this after the window has set its router, since the one found here is the one wrapped. A
// second call would wrap the wrapper and log each press twice.
void watch_presses(Game& game) {
  Game::ControlRouter inner = game.control_router();
  game.set_control_router([inner](Scene& scene, Vec2 at) {
    // The layout is taken before the router runs, because the press may change what is on screen,
    // and the control is looked up in what the player pressed.
    const render::UiLayout before = render::layout_ui(scene, output_viewport());
    const bool took = inner && inner(scene, at);
    // Read before the frame ends: the binding may leave the scene.
    const std::string control = took ? render::pressed_control(before) : "";
    page_log_press(took ? 1 : 0, control.c_str());
    return took;
  });
}

void show_scene(const std::string& name) {
  page_show_scene(name.c_str());
}

void show_scene_frames(uint64_t frames) {
  page_show_scene_frames(static_cast<double>(frames));
}

CanvasSize canvas_size() {
  double w = 0, h = 0;
  CanvasSize size;
  // If the size cannot be read or is under one pixel, the default 540x960 stands. Fractions are
  // cut off: 412.5 becomes 412.
  if (emscripten_get_element_css_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS && w >= 1 &&
      h >= 1) {
    size.width = static_cast<int>(w);
    size.height = static_cast<int>(h);
  }
  return size;
}

void want_keyboard(bool wanted) {
  page_want_keyboard(wanted ? 1 : 0);
}

}  // namespace orbit::web
