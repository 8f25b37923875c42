// The UI canvas: anchoring in letterboxed outputs of any shape, which
// presses reach controls (and which are the frame's tap), and typing into a
// focused text field.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backends/render/control_router.h"
#include "backends/render/viewport.h"
#include "backends/window/input.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/game.h"
#include "render/render_support.h"

namespace orbit::testing {
namespace {

// Counts the presses its operation gets and whether its frames saw a tap.
class press_probe : public Behaviour {
 public:
  // Has to match the "type" and "component" strings in kControls, as "hit" below has to match the
  // buttons' "operation".
  static constexpr const char* type_name = "press_probe";
  static void describe(Reflector<press_probe>& r) {
    r.field("hits", &press_probe::hits)
        .field("tapped_frames", &press_probe::tapped_frames)
        .operation("hit", &press_probe::hit);
  }
  int32_t hits = 0;
  int32_t tapped_frames = 0;
  void hit() { ++hits; }
  void frame() override {
    // Counts frames rather than presses. A press that a button takes should leave this unchanged,
    // which tells a control's press from the game's tap.
    if (tapped()) ++tapped_frames;
  }
};

// Handed to the fixture so that the type is known when a scene naming it is loaded.
void register_probe(TypeRegistry& types) {
  types.add<press_probe>();
}

// Offset, size and bars all scale with the window, so the expected edges are worked out from the
// viewport instead of being fixed numbers.
TEST(UiCanvas, ARectAnchoredTopRightStaysTopRightInEveryWindowShape) {
  SceneFixture f(
      R"({"objects": [{"name": "badge", "components": [{"type": "UiRect", "anchor": [1, 1],
      "pivot": [1, 1], "offset": [-20, -20], "size": [100, 100], "fill": true, "color": [1, 0, 0]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  struct Case {
    int w, h;
  };
  // The reference shape, a taller phone (bars above and below) and a
  // landscape desktop (bars at the sides).
  for (const Case c : {Case{540, 960}, Case{720, 1600}, Case{1280, 720}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const render::Viewport vp(c.w, c.h);
    const Image image = draw(f.scene(), c.w, c.h);
    const float s = vp.canvas_scale();
    // The badge's top right corner in output pixels. At 540x960 the scale is 0.5, giving (530,
    // 10), and the badge covers 480 to 530 across and 10 to 60 down.
    const float right = vp.area().x + vp.area().w - 20 * s, top = vp.area().y + 20 * s;
    EXPECT_TRUE(is_red(image, right - 50 * s, top + 50 * s));
    EXPECT_TRUE(is_red(image, right - 2, top + 2));
    // Just past the right, top and left edges: a badge that is too large or shifted by a few
    // pixels fails one of these.
    EXPECT_FALSE(is_red(image, right + 3, top + 2));
    EXPECT_FALSE(is_red(image, right - 2, top - 3));
    EXPECT_FALSE(is_red(image, right - 100 * s - 3, top + 50 * s));
  }
}

// The anchors and the second row's offset would place the rows elsewhere: the second would be
// centred 560 units down, not 270. Finding it under the first shows that the layout overrides
// them.
TEST(UiCanvas, AVerticalLayoutStacksRowsTopDownInTheOrderTheyWereAdded) {
  // Rows anchored anywhere fall one under the other below the padding.
  SceneFixture f(R"({"objects": [{"name": "board", "components": [
      {"type": "UiRect", "size": [1080, 1920]}, {"type": "UiVerticalLayout", "padding": 100, "spacing": 20}],
    "children": [
      {"name": "first", "components": [{"type": "UiRect", "anchor": [0.5, 0], "size": [200, 100],
        "fill": true, "color": [1, 0, 0]}]},
      {"name": "second", "components": [{"type": "UiRect", "anchor": [0.5, 0.5], "offset": [0, 400],
        "size": [200, 100], "fill": true, "color": [1, 0, 0]}]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  // In pixels the first row covers 50 to 100 and the second 110 to 160, so the samples below
  // alternate between gaps and rows.
  const Image image = draw(f.scene(), 540, 960);  // half the canvas: 0.5 px a unit
  EXPECT_FALSE(is_red(image, 270, 45));           // the padding
  EXPECT_TRUE(is_red(image, 270, 75));            // first: 100..200 from the top
  EXPECT_FALSE(is_red(image, 270, 105));          // the spacing
  EXPECT_TRUE(is_red(image, 270, 135));           // second: 220..320
  EXPECT_FALSE(is_red(image, 270, 170));
}

// A button in the middle of the canvas bound to the probe with an icon drawn
// over it; above it a modal panel that covers a second button bound the same
// way; below it a decorative frame drawn over a third.
constexpr const char* kControls = R"({"objects": [
  {"name": "probe", "components": [{"type": "press_probe"}]},
  {"name": "go", "components": [{"type": "UiRect", "size": [300, 200], "background": "ui_button"},
    {"type": "Button", "target": "probe", "component": "press_probe", "operation": "hit"}],
    "children": [{"name": "icon", "components": [{"type": "UiRect", "size": [90, 90], "background": "icon_play"}]}]},
  {"name": "hidden", "components": [{"type": "UiRect", "offset": [0, 600], "size": [300, 200], "background": "ui_button"},
    {"type": "Button", "target": "probe", "component": "press_probe", "operation": "hit"}]},
  {"name": "cover", "components": [{"type": "UiRect", "offset": [0, 600], "size": [600, 400], "background": "ui_panel",
    "sorting_order": 5, "blocks_presses": true}]},
  {"name": "framed", "components": [{"type": "UiRect", "offset": [0, -600], "size": [300, 200], "background": "ui_button"},
    {"type": "Button", "target": "probe", "component": "press_probe", "operation": "hit"}]},
  {"name": "frame", "components": [{"type": "UiRect", "offset": [0, -600], "size": [600, 400], "background": "ui_panel",
    "sorting_order": 5}]},
  {"name": "group", "components": [{"type": "UiRect", "size": [1080, 1920], "sorting_order": 9}]}
]})";

// Each case expects either one hit or one tap, never both: a press that no button takes is left to
// the game. The full-canvas "group" sorts above everything yet stops no press, as it does not set
// blocks_presses.
TEST(UiCanvas, APressOnAButtonRunsItsOperationAndIsNotTheTap) {
  struct Case {
    const char* what;
    float canvas_x, canvas_y;  // where the press lands, canvas pixels
    bool disable_go;
    int hits, taps;
  };
  // Positions count upwards from the canvas's bottom left corner, as offsets do. The button
  // reaches 150 by 100 units from its centre (540, 960), so 149 and 99 are just inside and 160 is
  // outside.
  const Case cases[] = {
      {"on the button", 540, 960, false, 1, 0},
      {"on its edge", 540 + 149, 960 + 99, false, 1, 0},
      {"beside it", 540 + 160, 960, false, 0, 1},
      {"on the icon drawn over it", 540 + 20, 960 + 20, false, 1, 0},
      {"on a modal panel over a button", 540, 960 + 600, false, 0, 1},
      {"on a decoration drawn over a button", 540, 960 - 600, false, 1, 0},
      {"on that decoration beside the button", 540 + 250, 960 - 600, false, 0, 1},
      {"on a button that is not interactable", 540, 960, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scene for each case starts the counters at zero and keeps a disabled button from
    // carrying over.
    SceneFixture f(kControls, register_probe);
    ASSERT_TRUE(f.loaded()) << f.error_text();
    if (c.disable_go) f.get<Button>("go").set_interactable(false);
    const render::Viewport vp(540, 960);
    // Set before the frame runs, so that this frame's press is offered to the controls first.
    f.runtime().game().set_control_router(render::make_control_router(vp));
    FrameInput in;
    in.pressed = true;
    // Canvas y runs up and output y runs down, hence the subtraction from 1920. The modal panel's
    // y of 1560 lands at (1920 - 1560) * 0.5 = 180 pixels from the top.
    in.press_position = Vec2{vp.area().x + c.canvas_x * vp.canvas_scale(),
                             vp.area().y + (1920 - c.canvas_y) * vp.canvas_scale()};
    f.runtime().game().run_frame(1.0f / 60, in);
    EXPECT_EQ(f.get<press_probe>("probe").hits, c.hits);
    EXPECT_EQ(f.get<press_probe>("probe").tapped_frames, c.taps);
  }
}

SDL_Event text_event(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Text longer than the event's buffer is cut short. strncpy fills the rest with zeros after a
  // shorter text, so the strings used here are terminated.
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  return e;
}

SDL_Event key_event(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

TEST(UiCanvas, AFocusedTextFieldTakesTypedTextAndTheKeysThatEditIt) {
  SceneFixture f(
      R"({"objects": [{"name": "name", "components": [{"type": "UiRect", "size": [800, 140],
      "background": "ui_field"}, {"type": "TextField", "placeholder": "your name"}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  const render::Viewport vp(540, 960);
  auto& field = f.get<TextField>("name");
  window::InputCollector input;

  // Typing before the field has the focus goes nowhere.
  input.handle(text_event("x"), render::focused_field(f.scene()) != nullptr);
  // Delivered while nothing is focused, the "x" must be dropped and not held back; the full
  // comparison further down would show it if it turned up late.
  input.deliver_typing(f.scene());
  EXPECT_EQ(field.text(), "");

  // The field sits in the middle of the canvas, so a press there reaches it and gives it the
  // focus.
  ASSERT_TRUE(render::route_press(f.scene(), vp, vp.area().centre()));
  ASSERT_TRUE(field.focused());
  for (const char* t : {"Zo", "\xC3\xAB", " B"}) input.handle(text_event(t), true);
  // Order matters: the backspace comes between the typed text and the paste, so it must take the
  // "B" and not the pasted "k".
  input.handle(key_event(SDLK_BACKSPACE), true);  // the B
  input.paste("ri\nk");
  input.handle(key_event(SDLK_SPACE), true);  // types (through text input), is no tap
  input.deliver_typing(f.scene());
  // The two-byte letter arrives whole, and the pasted line break has become a space, as the field
  // holds a single line.
  EXPECT_EQ(field.text(), "Zo\xC3\xAB ri k");
  EXPECT_FALSE(input.has_pending_press());

  // Enter ends the editing; a press elsewhere takes the focus away too.
  input.handle(key_event(SDLK_RETURN), true);
  input.deliver_typing(f.scene());
  EXPECT_FALSE(field.focused());
  ASSERT_TRUE(render::route_press(f.scene(), vp, vp.area().centre()));
  // The field covers about 70 to 470 across and 445 to 515 down, so (5, 5) hits no control: the
  // call returns false, and the focus is still cleared.
  EXPECT_FALSE(render::route_press(f.scene(), vp, {5, 5}));
  EXPECT_FALSE(field.focused());
}

// Presses queue up and are handed out one per frame in the order they came, so two within a single
// frame are not merged or lost.
TEST(UiCanvas, SpaceAndEnterAreTapsAndQuickPressesAreOneAFrame) {
  window::InputCollector input;
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 10;
  click.button.y = 20;
  input.set_pointer_scale(2, 2);  // a high-density display
  input.handle(click, false);
  input.handle(key_event(SDLK_SPACE), false);
  SDL_Event repeat = key_event(SDLK_RETURN);
  // Marks the event as coming from a key held down, which must not count as a new press.
  repeat.key.repeat = 1;
  input.handle(repeat, false);

  const FrameInput first = input.next_frame_input();
  EXPECT_TRUE(first.pressed);
  ASSERT_TRUE(first.press_position);
  EXPECT_EQ(*first.press_position, (Vec2{20, 40}));
  const FrameInput second = input.next_frame_input();
  EXPECT_TRUE(second.pressed);
  // A key press has no place on the screen, so the position stays empty.
  EXPECT_FALSE(second.press_position);
  // The third frame is empty, which shows that the repeated Enter was never queued.
  EXPECT_FALSE(input.next_frame_input().pressed);
}

TEST(UiCanvas, LabelsDrawTheirTextInsideTheirRectangle) {
  SceneFixture f(
      R"({"objects": [{"name": "title", "components": [{"type": "UiRect", "anchor": [0, 1],
      "pivot": [0, 1], "size": [540, 200]}, {"type": "TextLabel", "text": "ORBIT", "size": 120, "align": "left",
      "color": [1, 1, 1]}]}]})");
  ASSERT_TRUE(f.loaded()) << f.error_text();
  const Image image = draw(f.scene(), 540, 960);
  // At half scale the 540 by 200 rectangle covers the top left 270 by 100 pixels. It has no fill
  // or background of its own, so bright pixels there come from the text.
  int lit_inside = 0, lit_outside = 0;
  for (int y = 0; y < 960; y += 2)
    for (int x = 0; x < 540; x += 2) {
      // Antialiased glyph edges darker than the midpoint are not counted, on either side of the
      // border.
      if (brightness(image, x, y) < 128) continue;
      (x < 270 && y < 100 ? lit_inside : lit_outside)++;
    }
  // Without this minimum, a label that drew nothing would pass the check for stray pixels.
  EXPECT_GT(lit_inside, 100);
  EXPECT_EQ(lit_outside, 0);
}

}  // namespace
}  // namespace orbit::testing
