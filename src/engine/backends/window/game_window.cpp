// The game window and its loop; see game_window.h.
#include "backends/window/game_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "backends/render/ad_overlay.h"
#include "backends/render/control_router.h"
#include "backends/render/scene_renderer.h"
#include "backends/render/ui_layout.h"
#include "backends/sound/deferred_audio_output.h"
#include "backends/window/input.h"
#include "build_settings.h"
#include "engine/ads/house_ad_provider.h"
#include "engine/art/png_writer.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/reflection.h"
#include "engine/scene.h"

namespace orbit::window {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFramePeriod = 1.0 / 60.0;
// Frames over which to judge whether vsync really paces the loop (under a
// virtual X server it returns at once).
constexpr int kVsyncProbeFrames = 30;

bool invisible_driver(const char* driver) {
  return driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
}

}  // namespace

std::vector<std::string> sprites_in(Scene& scene) {
  std::vector<std::string> names;
  auto order = scene.walk_order();
  for (const Component* c : *order) {
    if (!c->active_and_enabled()) continue;
    for (const FieldInfo& f : c->type().fields) {
      const Value v = f.get(*c);
      if (const auto* s = v.as<SpriteName>(); s && !s->name.empty()) names.push_back(s->name);
    }
  }
  return names;
}

bool display_available(std::string& why) {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (invisible_driver(forced)) {
    why = std::string("SDL_VIDEODRIVER=") + forced + " shows no window";
    return false;
  }
  const auto set = [](const char* value) { return value && *value; };
  if (!set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY")) && !set(forced)) {
    why = "no X or Wayland display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return false;
  }
#endif
  (void)why;
  return true;
}

struct GameWindow::Handles {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  InputCollector input;
};

GameWindow::GameWindow() : sdl_(std::make_unique<Handles>()) {}

std::unique_ptr<GameWindow> GameWindow::open(const WindowOptions& options, std::string& error) {
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start video: ") + SDL_GetError();
    return nullptr;
  }
  if (invisible_driver(SDL_GetCurrentVideoDriver())) {
    error = std::string("no display: SDL chose its ") + SDL_GetCurrentVideoDriver() + " driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->options_ = options;

  // Portrait at the asked size, shrunk to fit a smaller screen.
  int width = options.width, height = options.height;
  SDL_Rect usable;
  if (options.fit_display && !options.screenshot && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      usable.h > 0 && height > usable.h * 9 / 10) {
    const float k = static_cast<float>(usable.h) * 0.9f / static_cast<float>(height);
    width = static_cast<int>(static_cast<float>(width) * k);
    height = static_cast<int>(static_cast<float>(height) * k);
    w->shrunk_note_ = "window: " + std::to_string(options.width) + "x" +
                      std::to_string(options.height) + " does not fit the screen's " +
                      std::to_string(usable.w) + "x" + std::to_string(usable.h) +
                      " of usable room; opened at " + std::to_string(width) + "x" +
                      std::to_string(height) + " (the picture keeps its 9:16)";
  }
  w->sdl_->window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                       height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->sdl_->window) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->sdl_->window, 180, 320);

  // Vsync only where the display runs at 60 Hz: faster displays would run
  // the game's per-frame speeds faster.
  SDL_DisplayMode mode;
  const bool sixty =
      SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(w->sdl_->window), &mode) == 0 &&
      mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
  Uint32 flags = SDL_RENDERER_ACCELERATED | (sixty ? SDL_RENDERER_PRESENTVSYNC : 0);
  w->sdl_->renderer = SDL_CreateRenderer(w->sdl_->window, -1, flags);
  if (!w->sdl_->renderer)
    w->sdl_->renderer = SDL_CreateRenderer(w->sdl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!w->sdl_->renderer) {
    error = std::string("cannot make a renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info;
  w->vsync_ = SDL_GetRendererInfo(w->sdl_->renderer, &info) == 0 &&
              (info.flags & SDL_RENDERER_PRESENTVSYNC);
  // Desktops start SDL with text input on; it belongs to the focused field.
  SDL_StopTextInput();
  w->refresh_viewport();
  return w;
}

GameWindow::~GameWindow() {
  if (sdl_->renderer) SDL_DestroyRenderer(sdl_->renderer);
  if (sdl_->window) SDL_DestroyWindow(sdl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void GameWindow::refresh_viewport() {
  int ow = 0, oh = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(sdl_->renderer, &ow, &oh);
  SDL_GetWindowSize(sdl_->window, &ww, &wh);
  viewport_ = render::Viewport(ow, oh);
  sdl_->input.set_output_size(ow, oh);
  sdl_->input.set_pointer_scale(ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f,
                                wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1.0f);
}

bool GameWindow::text_input_active() const {
  return SDL_IsTextInputActive() == SDL_TRUE;
}

void GameWindow::update_text_input(Scene* scene) {
  TextField* field = scene ? render::focused_field(*scene) : nullptr;
  const bool typing = field != nullptr;
  if (typing && !typing_) {
    // The on-screen keyboard (where there is one) comes with text input; the
    // rectangle keeps an input method's window beside the field.
    const render::UiLayout layout = render::layout_ui(*scene, viewport_);
    for (const render::UiNode& node : layout.nodes) {
      if (node.field != field) continue;
      int ww = 0, wh = 0;
      SDL_GetWindowSize(sdl_->window, &ww, &wh);
      const float kx =
          static_cast<float>(ww) / static_cast<float>(std::max(viewport_.output_width(), 1));
      const float ky =
          static_cast<float>(wh) / static_cast<float>(std::max(viewport_.output_height(), 1));
      SDL_Rect r{static_cast<int>(node.area.x * kx), static_cast<int>(node.area.y * ky),
                 static_cast<int>(node.area.w * kx), static_cast<int>(node.area.h * ky)};
      SDL_SetTextInputRect(&r);
    }
    SDL_StartTextInput();
  } else if (!typing && typing_) {
    SDL_StopTextInput();
  }
  typing_ = typing;
}

bool GameWindow::save_screenshot(Log& log) {
  Image image;
  image.width = viewport_.output_width();
  image.height = viewport_.output_height();
  image.rgba.assign(static_cast<size_t>(image.width) * image.height, 0);
  if (SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(),
                           image.width * 4) != 0) {
    log.write(std::string("screenshot: cannot read the window: ") + SDL_GetError());
    return false;
  }
  // The window has no use for transparency: what was drawn is opaque.
  for (uint32_t& p : image.rgba) p |= 0xFF000000u;
  const PngWriteResult written = write_png(options_.screenshot->string(), image);
  if (!written.ok) {
    log.write(written.message);
    return false;
  }
  return true;
}

// What one run of the loop keeps from pass to pass.
struct GameWindow::Session {
  Session(SDL_Renderer* renderer, Game& g, const SpriteSource& art, Log& l, HouseAdProvider* a,
          DeferredAudioOutput* au, FrameHooks h)
      : game(g),
        sprites(art),
        drawer(renderer, art, &l, build::font_path),
        log(l),
        ads(a),
        audio(au),
        hooks(std::move(h)) {}

  Game& game;
  const SpriteSource& sprites;
  render::SceneRenderer drawer;
  Log& log;
  HouseAdProvider* ads;
  DeferredAudioOutput* audio;
  FrameHooks hooks;
  // Whether this pass's frame is one paused behind the house interstitial.
  bool ad_up = false;
  // A scene's sprites are made side by side before its first frame draws.
  const Scene* prepared = nullptr;
  uint64_t prepared_frame = 0;
  bool minimised = false, unfocused = false;
  bool limiter = false;
  int frames = 0;
  // A screenshot run that ends before its picture is taken has failed.
  int status = 0;
  Clock::time_point last, probe_start, deadline;
};

int GameWindow::run(Game& game, const SpriteSource& sprites, Log& log, HouseAdProvider* ads,
                    DeferredAudioOutput* audio, const FrameHooks& hooks) {
  start(game, sprites, log, ads, audio, hooks);
  while (step()) pace();
  return finish();
}

void GameWindow::start(Game& game, const SpriteSource& sprites, Log& log, HouseAdProvider* ads,
                       DeferredAudioOutput* audio, const FrameHooks& hooks) {
  session_ = std::make_unique<Session>(sdl_->renderer, game, sprites, log, ads, audio, hooks);
  Session& s = *session_;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl_->renderer, &info) == 0)
    log.write(std::string("window: ") + SDL_GetCurrentVideoDriver() + ", renderer " + info.name +
              (vsync_ ? ", vsync" : ", frame limiter"));
  game.set_control_router(render::make_control_router(viewport_));
  game.set_draw_hook([this](Scene& scene) {
    Session& now = *session_;
    if (&scene != now.prepared || scene.frame_count() < now.prepared_frame)
      now.sprites.prepare(sprites_in(scene));
    now.prepared = &scene;
    now.prepared_frame = scene.frame_count();
    // Behind the ad the game is drawn as it stands, with no pointer held.
    if (now.ad_up)
      now.drawer.draw(scene, viewport_);
    else
      now.drawer.draw(scene, viewport_, {sdl_->input.held_pointer()});
  });
  game.set_ad_press_router([this](AdProvider& shown, Vec2 position) {
    render::press_ad_overlay(shown, viewport_, position);
  });
  s.limiter = !vsync_;
  s.status = options_.screenshot ? 1 : 0;
  s.last = s.probe_start = s.deadline = Clock::now();
}

bool GameWindow::step() {
  Session& s = *session_;
  Game& game = s.game;
  const bool screenshot = options_.screenshot.has_value();
  // Poll input.
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      return false;
    } else if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return false;
        // A browser page sends hidden when its tab or app goes to the
        // background (visibilitychange); a phone's window, minimised.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          s.minimised = true;
          // A phone may end a hidden game without a word.
          game.flush_settings();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          s.minimised = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          s.unfocused = true;
          game.flush_settings();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          s.unfocused = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          refresh_viewport();
          break;
        default:
          break;
      }
    } else if (e.type == SDL_RENDER_TARGETS_RESET) {
      s.drawer.targets_reset();
    } else if (e.type == SDL_RENDER_DEVICE_RESET) {
      s.drawer.device_reset();
    } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
      const bool full = SDL_GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(sdl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      refresh_viewport();
    } else {
      sdl_->input.handle(e, typing_);
    }
  }

  // Paused: the clock stops and sound holds until the window is back.
  if (!screenshot && (s.minimised || s.unfocused)) {
    if (s.audio) s.audio->set_paused(true);
    if (options_.wait_when_paused) SDL_WaitEventTimeout(nullptr, 100);
    s.last = Clock::now();
    s.deadline = s.last;
    return true;
  }
  if (s.audio) s.audio->set_paused(false);

  // Every frame is exactly 1/60 s of game time, paced to the wall clock by
  // vsync or the limiter: a run is then its taps, counted in frames, and the
  // records server can play it again to the same bits. A machine too slow
  // for 60 frames a second plays slower rather than differently.
  const float dt = static_cast<float>(kFramePeriod);
  s.last = Clock::now();
  if (s.hooks.before_frame) s.hooks.before_frame(dt);
  Scene* scene = game.scene();
  update_text_input(scene);

  // While the house interstitial is up the game's frame pauses itself and
  // hands every press to the ad; typing and the autoplay wait with it.
  s.ad_up = game.paused_for_ad();
  if (scene && !s.ad_up) sdl_->input.deliver_typing(*scene);
  FrameInput in = sdl_->input.next_frame_input();
  if (s.hooks.autoplay && scene && !s.ad_up) in = s.hooks.autoplay(*scene);
  if (scene) {
    game.run_frame(dt, in);
  } else {
    SDL_SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_->renderer);
  }
  if (s.ads) render::draw_ad_overlay(s.drawer, viewport_, *s.ads);

  ++s.frames;
  bool running = true;
  if (screenshot && s.frames >= options_.screenshot_frames) {
    s.status = save_screenshot(s.log) ? 0 : 1;
    running = false;
  }
  SDL_RenderPresent(sdl_->renderer);
  s.drawer.end_frame();
  if (s.audio) s.audio->update();
  return running;
}

void GameWindow::pace() {
  Session& s = *session_;
  // Trust vsync only once it has shown that it holds the loop near 60
  // frames a second.
  if (!s.limiter && s.frames == kVsyncProbeFrames) {
    const double mean =
        std::chrono::duration<double>(Clock::now() - s.probe_start).count() / s.frames;
    if (mean < kFramePeriod * 0.8) s.limiter = true;
  }
  if (s.limiter) {
    s.deadline +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFramePeriod));
    const auto after = Clock::now();
    if (s.deadline < after - std::chrono::milliseconds(50))
      s.deadline = after;  // fell behind: no burst
    std::this_thread::sleep_until(s.deadline);
  }
}

int GameWindow::finish() {
  Game& game = session_->game;
  const int status = session_->status;
  // Quit, including SIGTERM and SIGINT, which SDL turns into a quit event.
  game.flush_settings();
  game.set_draw_hook({});
  game.set_control_router({});
  game.set_ad_press_router({});
  if (typing_) SDL_StopTextInput();
  typing_ = false;
  session_.reset();
  return status;
}

}  // namespace orbit::window
