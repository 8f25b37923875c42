// The page glue; see web_page.h.
#include "app/web_page.h"

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

extern "C" {

// Text typed into the page's hidden field (a phone's keyboard), handed to
// the game as if SDL had seen it typed.
EMSCRIPTEN_KEEPALIVE void orbit_web_text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

// A key of the phone's keyboard that types nothing: 8 Backspace, 13 Enter.
EMSCRIPTEN_KEEPALIVE void orbit_web_key(int code) {
  const SDL_Keycode sym = code == 8 ? SDLK_BACKSPACE : SDLK_RETURN;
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

EM_JS(void, page_want_keyboard, (int wanted), {
  if (Module['orbitWantKeyboard']) Module['orbitWantKeyboard'](!!wanted);
});

EM_JS(void, page_save_storage, (), {
  if (Module['orbitSaveStorage']) Module['orbitSaveStorage']();
});

EM_JS(void, page_show_scene, (const char* name), { Module['orbitScene'] = UTF8ToString(name); });

EM_JS(void, page_count_frame, (double ms), {
  Module['orbitFrames'] = (Module['orbitFrames'] || 0) + 1;
  Module['orbitFrameMs'] = (Module['orbitFrameMs'] || 0) + ms;
});

}  // namespace

void count_frame(double ms) {
  page_count_frame(ms);
}

void show_scene(const std::string& name) {
  page_show_scene(name.c_str());
}

CanvasSize canvas_size() {
  double w = 0, h = 0;
  CanvasSize size;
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

StoredFileWatch::StoredFileWatch(std::vector<std::filesystem::path> files) {
  for (auto& file : files) {
    Seen seen{std::move(file)};
    seen.exists = ::stat(seen.file.c_str(), &seen.stat) == 0;
    files_.push_back(std::move(seen));
  }
}

void StoredFileWatch::check() {
  bool any = false;
  for (Seen& seen : files_) {
    struct stat now {};
    const bool exists = ::stat(seen.file.c_str(), &now) == 0;
    // The game writes a new file and renames it over the old one: a new
    // inode each time, whatever the clock's resolution.
    const bool changed = exists != seen.exists || (exists && (now.st_ino != seen.stat.st_ino ||
                                                              now.st_size != seen.stat.st_size ||
                                                              now.st_mtime != seen.stat.st_mtime));
    if (!changed) continue;
    seen.exists = exists;
    seen.stat = now;
    any = true;
  }
  if (any) page_save_storage();
}

}  // namespace orbit::web
