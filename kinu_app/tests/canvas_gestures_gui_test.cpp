// The canvas gestures in the studio's own frames, with the pointer injected through the raw-input
// hook: a mouse stroke drawn over the stage, then selected with a marquee and dragged.
#include <gtest/gtest.h>

#include <optional>

#include "app/app.hpp"
#include "app/view_states.hpp"
#include "doc/stage_clip.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "eval.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

// The temporary configuration directory is a member of the fixture, so it exists before the test
// body builds the app and outlives that app.
struct CanvasGesturesGui : testing::WindowTest {
  testing::TempConfigDir config{"canvas-gestures"};
};

prefs::Prefs modern_prefs() {
  prefs::Prefs prefs;
  prefs.workspace = prefs::WorkspaceKind::Modern;
  prefs.workspace_settled = true;
  prefs.show_home = false;
  prefs.object_drawing = true;
  return prefs;
}

TEST_F(CanvasGesturesGui, AStrokeDrawnWithTheMouseIsSelectedAndDraggedOnTheStage) {
  App app(modern_prefs());
  app.add_document(app.first_untitled_document());
  app.views().tool_state.tool = tools::ToolKind::Brush;
  // Screen points of stage points, known once the canvas has laid out and fitted the stage.
  std::optional<ui::Vec2> a, b, c, corner, far, grab, to;
  std::size_t steps_after_stroke = 0;
  std::vector<core::ElementId> selected_after_marquee;
  std::string label_after_drag;
  // This dereferences the last canvas rectangle, so it may be called only after a frame has laid
  // out the canvas.
  const auto screen = [&](core::Pt p) {
    return doc::stage_to_screen(app.active_doc().view, doc::last_canvas_rect()->min, p);
  };
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    // The points are filled together in frame 8 by the draw callback and the first event is due in
    // frame 10, so nothing is sent before they are known.
    if (!a) return;
    using testing::move_to;
    using testing::primary;
    if (frame == 10) in.events.insert(in.events.end(), {move_to(*a), primary(*a, true)});
    if (frame == 11) in.events.push_back(move_to(*b));
    if (frame == 12) in.events.push_back(move_to(*c));
    if (frame == 13) in.events.push_back(primary(*c, false));
    if (frame == 20) in.events.insert(in.events.end(), {move_to(*corner), primary(*corner, true)});
    if (frame == 21) in.events.push_back(move_to(*far));
    if (frame == 22) in.events.push_back(primary(*far, false));
    // If frame 25 found no point on the stroke, the drag is skipped instead of reading an empty
    // optional, and the checks after the run fail.
    if (!grab) return;
    if (frame == 30) in.events.insert(in.events.end(), {move_to(*grab), primary(*grab, true)});
    if (frame == 31) in.events.push_back(move_to(*to));
    if (frame == 32) in.events.push_back(primary(*to, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    if (frame == 8) {
      a = screen({700, 500});
      b = screen({900, 520});
      c = screen({1100, 500});
      corner = screen({600, 400});
      far = screen({1200, 600});
    }
    // The tool changes between the release in frame 13 and the next press in frame 20, so no
    // gesture is in progress when it does.
    if (frame == 15) {
      steps_after_stroke = app.active_doc().history.undo_steps().size();
      app.views().tool_state.tool = tools::ToolKind::Selection;
    }
    if (frame == 25) {
      selected_after_marquee = app.active_doc().selection;
      // A point on the stroke at the middle of its box, found by the element picking.
      const doc::DocSession& s = app.active_doc();
      if (const auto box = doc::active_selection_bounds(s)) {
        const double x = (box->x0 + box->x1) / 2;
        // The stroke bends from y = 500 to 520 and back, so the centre of its box may miss the
        // paint. Walking down the middle column in steps of 0.5 finds a height where the element
        // really is picked.
        for (double y = box->y0; y <= box->y1; y += 0.5) {
          if (core::element_at_point(s.history.document(), s.edit_context, s.current_frame, x, y,
                                     0.5)) {
            grab = screen({x, y});
            to = screen({x, y + 200});
            break;
          }
        }
      }
    }
    if (frame == 35 && !app.active_doc().history.undo_steps().empty()) {
      label_after_drag = app.active_doc().history.undo_steps().back().label;
    }
    // The run must last beyond frame 35, where the label of the drag's step is read.
    return frame < 36;
  };
  run("canvas gestures", script);
  EXPECT_EQ(steps_after_stroke, 1u);
  ASSERT_EQ(selected_after_marquee.size(), 1u);
  EXPECT_EQ(label_after_drag, "Transform");
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 2u);
  const auto box = doc::active_selection_bounds(app.active_doc());
  ASSERT_TRUE(box);
  // The stroke began near y = 500 and should now lie near 700. A limit of 600 leaves room for the
  // brush width and the fitting.
  EXPECT_GT(box->y0, 600) << "the stroke moved down by 200 stage units";
}

}  // namespace
}  // namespace kinu::app
