// The game window: an SDL window and renderer, and the loop that runs the
// game's frames in it.
//
// One pass of the loop: poll SDL events (input, window changes); when the
// window is minimised, hidden or has lost the focus, wait, with the frame clock
// stopped and sound held, so nothing catches up on return; otherwise measure
// the frame time (clamped to 0.1 s), run the game's frame (it draws through
// the draw hook; while the house interstitial is up the frame itself pauses
// the game and gives presses to the ad), put the interstitial on top,
// present, and keep to 60
// frames a second: vsync when the display runs at 60 Hz and vsync holds,
// else a sleep-based limiter. F11 toggles fullscreen; closing the window
// ends the loop.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/render/viewport.h"
#include "engine/services.h"

namespace orbit {

class Game;
class Log;
class Scene;
class SpriteSource;
class HouseAdProvider;
class DeferredAudioOutput;

namespace window {

// Whether there is a display to open a window on. A desktop without an X or
// Wayland display would otherwise get SDL's invisible offscreen driver.
bool display_available(std::string& why);

// The sprites the active components of a scene name in their fields: what
// its next frame draws. The window makes them before that frame; a caller
// may make them earlier, for example while the window opens.
std::vector<std::string> sprites_in(Scene& scene);

struct WindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "Orbit Hop";
  // Draw this many frames at a fixed 1/60 s, save the window's picture as a
  // PNG, and stop.
  std::optional<std::filesystem::path> screenshot;
  int screenshot_frames = 1;
  // Shrink a window taller than the display to fit it. A browser page sizes
  // its canvas itself.
  bool fit_display = true;
  // While minimised or unfocused, each pass waits for events (a tenth of a
  // second at most). A loop the browser drives must return at once instead.
  bool wait_when_paused = true;
};

struct FrameHooks {
  // Before each game frame, with its frame time.
  std::function<void(float dt)> before_frame;
  // When set, gives each frame's input in place of the player's (autoplay).
  std::function<FrameInput(Scene&)> autoplay;
};

class GameWindow {
 public:
  // Starts SDL video and opens the window; nullptr (error says why) when it
  // cannot.
  static std::unique_ptr<GameWindow> open(const WindowOptions& options, std::string& error);
  ~GameWindow();
  // When the window was opened smaller than asked, to fit the screen: one
  // line saying so (asked, opened and the room there was); "" otherwise.
  const std::string& shrunk_note() const { return shrunk_note_; }
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Runs the game until the window closes (or the screenshot is written).
  // `ads` and `audio` may be null. Returns the program's exit status.
  int run(Game& game, const SpriteSource& sprites, Log& log, HouseAdProvider* ads,
          DeferredAudioOutput* audio, const FrameHooks& hooks);

  // The loop in pieces, for a caller that owns the loop (the browser calls
  // each pass): start, then step once per pass until it returns false,
  // then finish, which returns the exit status. run() is these three with
  // the 60-per-second pacing between passes.
  void start(Game& game, const SpriteSource& sprites, Log& log, HouseAdProvider* ads,
             DeferredAudioOutput* audio, const FrameHooks& hooks);
  bool step();
  int finish();

  // Whether the window takes typed text now (a text field has the focus),
  // which is when a phone shows its keyboard.
  bool text_input_active() const;

 private:
  struct Session;
  // The SDL window, its renderer and the input read from its events.
  struct Handles;

  GameWindow();
  void pace();
  void refresh_viewport();
  void update_text_input(Scene* scene);
  bool save_screenshot(Log& log);

  WindowOptions options_;
  std::string shrunk_note_;
  std::unique_ptr<Handles> sdl_;
  bool vsync_ = false;
  render::Viewport viewport_;
  bool typing_ = false;
  std::unique_ptr<Session> session_;
};

}  // namespace window
}  // namespace orbit
