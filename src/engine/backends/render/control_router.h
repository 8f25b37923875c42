// The hit-testing of presses: which control, if any, a press lands on.
//
// The topmost rectangle under the press decides. When it carries an active,
// interactable Button, the button is pressed (its operation runs now); when
// it carries an active TextField, the field takes the focus and is pressed.
// Either way the press is the control's and is not the frame's tap.
// Drawings that are no control (a button's icon, a frame, a label) let the
// press through to the control beneath them; a rectangle that blocks presses
// (a modal window, a dimmer) stops the search, and the press is a tap.
// Every press moves the text focus: to the field pressed, or away from every
// field.
#pragma once

#include "backends/render/viewport.h"
#include "engine/game.h"
#include "engine/math.h"

namespace orbit {
class TextField;
}

namespace orbit::render {

// Routes one press at `position` (output pixels of `viewport`); true when a
// control took it.
bool route_press(Scene& scene, const Viewport& viewport, Vec2 position);

// A Game::ControlRouter over a viewport that the caller keeps current (the
// window's size changes). `viewport` must outlive the router.
Game::ControlRouter make_control_router(const Viewport& viewport);

// The active TextField that has the focus, or nullptr.
TextField* focused_field(Scene& scene);

}  // namespace orbit::render
