// The application with one document and the canvas's pointer handler, for gesture tests: the
// view is the identity (screen point = stage point) and each call is one or more frames whose
// input takes the window's own way, through the toolkit's raw-input hook, its sequencer and the
// library's responses, without a window; the effects of a frame are applied at once.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "canvas/pointer.hpp"
#include "ui/areas.hpp"
#include "ui/response.hpp"
#include "ui/headless.hpp"
#include "ui/window.hpp"

namespace kinu::app::testing {

struct CanvasRig : ui::AppInterface {
  // Frames a sixtieth of a second apart; a new press comes well after the double-click time, so
  // only `double_click` makes one.
  static constexpr double frame_secs = 1.0 / 60;
  static constexpr double press_gap_secs = 1.0;

  ui::HeadlessFrames frames;
  ui::Context& ctx;
  App app;
  feature::Outbox out;
  canvas::CanvasState state;
  doc::DocView view;
  ui::ScreenRect area{{0, 0}, {200, 200}};  // the stage area of the frames
  // The horizontal and the vertical ruler, when the frames show them.
  std::optional<std::pair<ui::ScreenRect, ui::ScreenRect>> rulers;

  CanvasRig(core::Document doc, prefs::Prefs prefs) : ctx(frames.context()), app(std::move(prefs)) {
    app.add_document(std::move(doc));
    view.zoom = 1.0;
    view.pan = {0, 0};
    // The stage's panel exists from the first frame on, so that the next press finds it.
    idle(press_gap_secs);
  }
  doc::DocSession& doc() { return app.active_doc_mut(); }
  const core::Document& document() { return doc().history.document(); }
  const std::vector<core::UndoEntry>& steps() { return doc().history.undo_steps(); }
  std::vector<std::string> notices() const {
    std::vector<std::string> texts;
    for (const notices::Notice& n : app.settings().messages) texts.push_back(n.text);
    return texts;
  }

  template <class F>
  void with_scope(F&& f) {
    const feature::FeatureContext fc = app.feature_context(ctx, out);
    canvas::CanvasScope scope{fc, app.views().tool_state, state, view, area.min};
    f(scope);
    apply_effects(app, ctx, out.take());
  }

  // One frame `secs` after the last, with the window's events and the modifier keys held.
  void frame(std::vector<ui::Event> events, ui::Modifiers keys = {}, double secs = frame_secs) {
    frames.frame(*this, std::move(events), keys, secs);
  }
  void idle(double secs = frame_secs, ui::Modifiers keys = {}) { frame({}, keys, secs); }

  // The button goes down at `at`, a while after anything before.
  void press(core::Pt at, ui::Modifiers keys = {}) {
    frame({moved_to(at), button(at, true, keys)}, keys, press_gap_secs);
  }
  void move(core::Pt to, ui::Modifiers keys = {}) { frame({moved_to(to)}, keys); }
  // The button comes up at `at` (the pointer moves there first when it is elsewhere).
  void release(core::Pt at, ui::Modifiers keys = {}) {
    std::vector<ui::Event> events;
    if (!pointer || *pointer != screen(at)) events.push_back(moved_to(at));
    events.push_back(button(at, false, keys));
    frame(std::move(events), keys);
  }
  void click(core::Pt at, ui::Modifiers keys = {}) {
    press(at, keys);
    release(at, keys);
  }
  // Press, release, press, release, a frame apart: the toolkit makes the second a double-click.
  void double_click(core::Pt at, ui::Modifiers keys = {}) {
    click(at, keys);
    frame({button(at, true, keys)}, keys);
    frame({button(at, false, keys)}, keys);
  }
  // Press, four moves on the way and the release.
  void drag(core::Pt from, core::Pt to, ui::Modifiers keys = {}) {
    press(from, keys);
    for (int i = 1; i <= 4; ++i) {
      const double t = i / 4.0;
      move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, keys);
    }
    release(to, keys);
  }
  // A key pressed and let go, with the modifiers held around it.
  void key(ui::Key k, ui::Modifiers keys = {}) {
    frame({ui::KeyEvent{k, std::nullopt, true, false, keys}}, keys);
    frame({ui::KeyEvent{k, std::nullopt, false, false, keys}}, keys);
  }

  // The application's key handling, then the canvas's stage widget, the rulers and the pointer
  // handler, in a panel over the whole window.
  void update(ui::Context& c, ui::WindowFrame&) override {
    app.handle_keys(c, c.input().events);
    ui::begin_panel(c, "canvas_rig", c.screen_rect());
    const ui::Id panel = ui::make_id("stage_canvas");
    const ui::Response stage = ui::interact(c, area, panel, ui::Sense::click_and_drag());
    std::optional<canvas::RulerInput> ruler_input;
    if (rulers) ruler_input = canvas::ruler_widgets(c, panel, rulers->first, rulers->second);
    const canvas::PointerFrame f = canvas::read_pointer_frame(c, stage, area, ruler_input);
    with_scope([&](canvas::CanvasScope& scope) { canvas::canvas_pointer_press(scope, f); });
    ui::end_panel(c);
  }

 private:
  std::optional<ui::Vec2> pointer;
  static ui::Vec2 screen(core::Pt p) {
    return ui::Vec2{static_cast<float>(p.x), static_cast<float>(p.y)};
  }
  ui::Event moved_to(core::Pt at) {
    pointer = screen(at);
    return ui::PointerMovedEvent{*pointer};
  }
  static ui::Event button(core::Pt at, bool down, ui::Modifiers keys) {
    return ui::PointerButtonEvent{screen(at), ui::PointerButton::Primary, down, keys};
  }
};

}  // namespace kinu::app::testing
