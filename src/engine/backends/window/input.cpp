// SDL events to frame input and typing; see input.h.
#include "backends/window/input.h"

#include "backends/render/control_router.h"
#include "engine/components/text_field.h"

namespace orbit::window {

namespace {

// Presses beyond this many waiting frames are dropped: a stalled frame must
// not turn into a burst of taps afterwards.
constexpr size_t kMaxQueuedPresses = 4;

}  // namespace

bool InputCollector::handle(const SDL_Event& event, bool typing) {
  auto queue_press = [this](std::optional<Vec2> at) {
    // With four presses waiting a fifth is dropped, though the callers below have already set
    // `held_`, so the pointer still counts as down.
    if (presses_.size() >= kMaxQueuedPresses) return;
    FrameInput in;
    in.pressed = true;
    in.press_position = at;
    presses_.push_back(in);
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
      // Touches arrive as finger events; SDL's mouse copies of them would
      // count every touch twice.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
        return true;
      // Mouse events come in window coordinates: at a scale of 2, a click at x = 100 lands on
      // output pixel 200.
      const Vec2 at{static_cast<float>(event.button.x) * scale_x_,
                    static_cast<float>(event.button.y) * scale_y_};
      held_ = at;
      queue_press(at);
      return true;
    }
    case SDL_MOUSEMOTION:
      // Motion only moves a pointer already down; hovering must not start a hold.
      if (held_ && event.motion.which != SDL_TOUCH_MOUSEID)
        held_ = Vec2{static_cast<float>(event.motion.x) * scale_x_,
                     static_cast<float>(event.motion.y) * scale_y_};
      return true;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
        held_.reset();
      return true;
    case SDL_FINGERDOWN: {
      // SDL gives finger positions as fractions of the window, so 0.5 across a 1080-pixel output
      // is 540.
      const Vec2 at{event.tfinger.x * static_cast<float>(output_w_),
                    event.tfinger.y * static_cast<float>(output_h_)};
      held_ = at;
      queue_press(at);
      return true;
    }
    case SDL_FINGERMOTION:
      if (held_)
        held_ = Vec2{event.tfinger.x * static_cast<float>(output_w_),
                     event.tfinger.y * static_cast<float>(output_h_)};
      return true;
    case SDL_FINGERUP:
      held_.reset();
      return true;
    case SDL_TEXTINPUT:
      if (typing) edits_.push_back({Edit::Kind::Text, event.text.text});
      return true;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      // Returning from this branch keeps Space and Enter from also queuing a tap. Key repeats are
      // let through here, so a held Backspace goes on deleting.
      if (typing) {
        if (key == SDLK_BACKSPACE)
          edits_.push_back({Edit::Kind::Backspace, {}});
        else if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
          edits_.push_back({Edit::Kind::Submit, {}});
        else if (key == SDLK_v && (event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
          if (char* clip = SDL_GetClipboardText()) {
            paste(clip);
            SDL_free(clip);
          }
        }
        return true;
      }
      // Holding the key down is one press, not a stream of them.
      if (event.key.repeat) return true;
      if (key == SDLK_SPACE || key == SDLK_RETURN || key == SDLK_KP_ENTER)
        queue_press(std::nullopt);
      return true;
    }
    default:
      return false;
  }
}

FrameInput InputCollector::next_frame_input() {
  FrameInput in;
  if (!presses_.empty()) {
    in = presses_.front();
    presses_.pop_front();
  }
  // Judged after the pop: with two presses queued and the pointer already up, the first frame
  // reads held and the second does not.
  in.held = held_.has_value() || !presses_.empty();
  return in;
}

void InputCollector::paste(const std::string& text) {
  std::string line;
  // Replaced one for one, so a "\r\n" pair becomes two spaces.
  for (char c : text) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  edits_.push_back({Edit::Kind::Text, line});
}

void InputCollector::deliver_typing(Scene& scene) {
  if (edits_.empty()) return;
  TextField* field = render::focused_field(scene);
  for (const Edit& e : edits_) {
    // Submit clears `field`, so edits queued after it go nowhere: from "ab", Submit, "c", the
    // field receives only "ab".
    if (!field) break;
    switch (e.kind) {
      case Edit::Kind::Text:
        field->type_input(e.text);
        break;
      case Edit::Kind::Backspace:
        field->backspace();
        break;
      case Edit::Kind::Submit:
        field->set_focused(false);
        field = nullptr;
        break;
    }
  }
  // Cleared even when no field had the focus, so old typing cannot turn up in a field focused
  // later.
  edits_.clear();
}

}  // namespace orbit::window
