// The window's input, from SDL events to what a frame sees.
//
// Presses (left mouse button, a finger, or Space/Enter on a desktop
// keyboard) queue up and are handed out one a frame, so two quick taps
// within one frame time are two taps, not one. A pointer press carries its
// position in output pixels for the control router; a key press has none
// and is always the frame's tap. While a text field has the focus the
// keyboard types into it instead: text input, Backspace, paste (Ctrl+V or
// Cmd+V), and Enter ends the editing. The pointer held down is tracked so
// that buttons under it look pressed.
#pragma once

#include <SDL.h>

#include <deque>
#include <optional>
#include <string>

#include "engine/services.h"

namespace orbit {
class Scene;
}

namespace orbit::window {

class InputCollector {
 public:
  // Scale from window coordinates (mouse events) to output pixels, which
  // differ on high-density displays.
  void set_pointer_scale(float sx, float sy) {
    scale_x_ = sx;
    scale_y_ = sy;
  }
  void set_output_size(int width, int height) {
    output_w_ = width;
    output_h_ = height;
  }

  // Takes one event; false when it is not input (window events, quit...).
  // `typing` says whether a text field has the focus now.
  bool handle(const SDL_Event& event, bool typing);

  // The next frame's press, if one is queued, taken off the queue.
  FrameInput next_frame_input();
  bool has_pending_press() const { return !presses_.empty(); }

  // Typing gathered since the last call, delivered to the scene's focused
  // field (nothing happens when none has the focus).
  void deliver_typing(Scene& scene);
  // Adds pasted text to the typing (line breaks become spaces).
  void paste(const std::string& text);

  std::optional<Vec2> held_pointer() const { return held_; }

 private:
  struct Edit {
    enum class Kind { Text, Backspace, Submit } kind;
    std::string text;
  };

  std::deque<FrameInput> presses_;
  std::deque<Edit> edits_;
  std::optional<Vec2> held_;
  float scale_x_ = 1, scale_y_ = 1;
  int output_w_ = 1, output_h_ = 1;
};

}  // namespace orbit::window
