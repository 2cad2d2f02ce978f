// The application with one document and the canvas's pointer handler, for gesture tests: the
// view is the identity (screen point = stage point) and each call is one frame of pointer input
// whose effects are applied at once.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "canvas/pointer.hpp"
#include "ui/window.hpp"

namespace kinu::app::testing {

struct CanvasRig {
  App app;
  ui::WindowFrame window;
  ui::Context ctx;
  Outbox out;
  canvas::CanvasState state;
  DocView view;
  ui::ScreenRect area{{0, 0}, {200, 200}};  // the stage area of the frames

  CanvasRig(core::Document doc, Prefs prefs) : app(std::move(prefs)) {
    app.add_document(std::move(doc));
    ctx.set_frame(window);
    view.zoom = 1.0;
    view.pan = {0, 0};
  }
  DocSession& doc() { return app.active_doc_mut(); }
  const core::Document& document() { return doc().history.document(); }
  const std::vector<core::UndoEntry>& steps() { return doc().history.undo_steps(); }
  std::vector<std::string> notices() const {
    std::vector<std::string> texts;
    for (const Notice& n : app.messages) texts.push_back(n.text);
    return texts;
  }

  template <class F>
  void with_scope(F&& f) {
    const FeatureContext fc = app.feature_context(ctx, out);
    canvas::CanvasScope scope{fc, app.tool_state, state, view, {0, 0}};
    f(scope);
    app.apply_effects(ctx, out.take());
  }
  void frame(const canvas::PointerFrame& f) {
    with_scope([&](canvas::CanvasScope& c) { canvas::canvas_pointer_press(c, f); });
  }
  // A frame with the pointer over the stage at `at`.
  canvas::PointerFrame at_point(core::Pt at, ui::Modifiers keys) const {
    canvas::PointerFrame f;
    f.pointer = ui::Vec2{static_cast<float>(at.x), static_cast<float>(at.y)};
    f.hovered = true;
    f.keys = keys;
    f.area = area;
    return f;
  }
  // The button goes down at `at`; with `twice`, as the second press of a double-click.
  void press(core::Pt at, ui::Modifiers keys = {}, bool twice = false) {
    canvas::PointerFrame f = at_point(at, keys);
    f.primary_went_down = true;
    f.pending_press = f.pointer;
    f.primary_down = true;
    f.double_clicked = twice;
    frame(f);
  }
  void move(core::Pt to, ui::Modifiers keys = {}) {
    canvas::PointerFrame f = at_point(to, keys);
    f.primary_down = true;
    f.moves = {*f.pointer};
    frame(f);
  }
  // The release; `click` as the toolkit reports a click there, `twice` the second of a double-click.
  void release(core::Pt at, ui::Modifiers keys = {}, bool click = false, bool twice = false) {
    canvas::PointerFrame f = at_point(at, keys);
    f.release = f.pointer;
    f.clicked = click;
    f.double_clicked = twice;
    if (click) f.press_origin = f.pointer;
    frame(f);
  }
  void click(core::Pt at, ui::Modifiers keys = {}, bool twice = false) {
    press(at, keys);
    release(at, keys, true, twice);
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
};

}  // namespace kinu::app::testing
