// The game program's side of the page (web/shell.html, web/pre.js): the
// canvas size the page chose, the phone's on-screen keyboard, and saving
// the settings folder to the browser's persistent storage after a write.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orbit::web {

struct CanvasSize {
  int width = 540, height = 960;
};
// The canvas's size in CSS pixels, which the page keeps at 9:16 inside the
// viewport; the window's drawing size is this times the device pixel ratio.
CanvasSize canvas_size();

// Whether the game is taking text (called when that changes). The page then keeps a hidden text
// field focused (and focuses it again on the next press, which phones need to show their keyboard);
// what is typed there reaches the game as text input.
void want_keyboard(bool wanted);

// Tells the page which scene is up (Module.orbitScene), for tests and the
// page's own use.
void show_scene(const std::string& name);

// Adds one pass of the loop to the page's counters (Module.orbitFrames,
// Module.orbitFrameMs: passes and milliseconds spent in them), which a
// measurement reads.
void count_frame(double ms);

// Watches the files of the settings folder the game replaces (the settings
// file, on every write, and each level's ghost file, on a new best), and has
// the page save the folder to persistent storage when one changed. Checked
// once a frame: a write is saved within the frame.
class StoredFileWatch {
 public:
  explicit StoredFileWatch(std::vector<std::filesystem::path> files);
  void check();

 private:
  struct Seen {
    std::filesystem::path file;
    struct stat stat {};
    bool exists = false;
  };
  std::vector<Seen> files_;
};

}  // namespace orbit::web
