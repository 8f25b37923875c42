// The game program's side of the page (web/shell.html, web/pre.js): the
// canvas size the page chose, the phone's on-screen keyboard, and what a
// test or a measurement reads off the page (the scene, the frames,
// the controls and texts in sight, the presses the controls took, and
// where an object is).
#pragma once

#include <cstdint>
#include <string>

namespace orbit {
class Game;
class Scene;
}  // namespace orbit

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

// Tells the page which scene is up (Module.orbitScene) and how many frames
// it has run (Module.orbitSceneFrames), for tests and the page's own use.
void show_scene(const std::string& name);
void show_scene_frames(uint64_t frames);

// Adds one pass of the loop to the page's counters (Module.orbitFrames,
// Module.orbitFrameMs: passes and milliseconds spent in them), which a
// measurement reads, and when the first pass ended (Module.orbitFirstFrameAt,
// milliseconds since the page's navigation). While the page sets
// Module.orbitRecordFrames, each pass
// is also logged in Module.orbitFrameLog as [start, ms] (the page's clock,
// milliseconds), so a measurement can take percentiles of both the passes
// and the gaps between them.
void count_frame(double started, double ms);

// The generated planets the endless bot has reached (Module.orbitPlanets).
void show_planets_reached(int64_t planets);

// The controls a player sees in the scene as it is drawn now, as JSON:
// [{"path": ..., "x": ..., "y": ...}], centres in CSS pixels from the
// canvas's top-left corner.
std::string controls_json(Scene& scene);

// The texts a player reads in the scene as it is drawn now, as JSON:
// [{"path": ..., "text": ...}], the labels laid out inside the picture and
// not faded out, in drawing order.
std::string texts_json(Scene& scene);

// One object of the scene, as JSON: {"active": ..., "x": ..., "y": ...},
// whether it is active in the scene (so drawn, for a sprite) and its world
// position; null when the scene has no object at `path`.
std::string object_json(Scene& scene, const std::string& path);

// Wraps the game's control router (set by the window) so that every press
// is logged on the page (Module.orbitPresses: {took, control}), the control
// being the one that shows it was pressed.
void watch_presses(Game& game);

}  // namespace orbit::web
