// The canvas tools in the studio's own frames: the previews while their gestures are held (the
// marquee, the eraser's swept area, the Pen path with its nodes, rubber band and hint, the brush
// ring) and the Pen path's buttons in the tool options. With KINU_PREVIEW_SHOTS set to a folder,
// the preview images are written there to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/stage_clip.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "stage_fixture.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;
using testing::move_to;
using testing::primary;

// The config directory is a member, so it exists before a test body starts and goes only after the
// body has ended, when the App made in it is already destroyed.
struct CanvasToolsGui : testing::WindowTest {
  testing::TempConfigDir config{"canvas-tools"};
};

// An eraser of 60 sweeps a band wide enough to sample at its middle, yet narrow enough to leave
// the far corner of the test's square untouched.
prefs::Prefs tools_gui_prefs() {
  prefs::Prefs prefs = testing::modern_studio_prefs();
  prefs.eraser_size = 60;
  return prefs;
}

// Does nothing unless the environment variable is set. A failed write marks the test as failed but
// lets it go on.
void keep(const char* name, const ui::WindowImage& image) {
  const char* dir = std::getenv("KINU_PREVIEW_SHOTS");
  if (dir == nullptr) return;
  EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / name, image));
}

TEST_F(CanvasToolsGui, EachPreviewShowsWhileItsGestureIsHeld) {
  App app(tools_gui_prefs());
  core::Document doc = app.first_untitled_document();
  core::shared_layer_mut(doc.root.layers[0]).keys[0] =
      fixture::key_of({fixture::square(5, 1000, 500, 500, {200, 30, 30, 255})});
  // Ids handed out from here on start at 100, clear of the square's 5.
  doc.next_id = 100;
  app.add_document(doc);
  app.views().tool_state.tool = tools::ToolKind::Selection;
  // Uses the view and the canvas rectangle as they are at the time of the call, so it may only be
  // called once a frame has drawn the canvas.
  const auto screen = [&](core::Pt p) {
    return doc::stage_to_screen(app.active_doc().view, doc::last_canvas_rect()->min, p);
  };
  std::optional<ui::Vec2> m0, m1, e0, e1, p0, p1, p2, hover, ring;
  std::optional<ui::WindowImage> marquee, eraser, pen, brush;
  std::optional<tools::PenPathDraft> drawn;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    // The nine points are filled in together at frame 8, so m0 stands for them all; before that
    // there is nowhere to send the pointer.
    if (!m0) return;
    switch (frame) {
      case 10: in.events.insert(in.events.end(), {move_to(*m0), primary(*m0, true)}); break;
      case 11: in.events.push_back(move_to(*m1)); break;
      // The release waits until after the screenshot request of frame 13; the eraser's at frame 24
      // follows its request at 23 in the same way.
      case 14: in.events.push_back(primary(*m1, false)); break;
      case 20: in.events.insert(in.events.end(), {move_to(*e0), primary(*e0, true)}); break;
      case 21: in.events.push_back(move_to(*e1)); break;
      case 24: in.events.push_back(primary(*e1, false)); break;
      case 30: in.events.insert(in.events.end(), {move_to(*p0), primary(*p0, true)}); break;
      case 31: in.events.push_back(primary(*p0, false)); break;
      case 33: in.events.insert(in.events.end(), {move_to(*p1), primary(*p1, true)}); break;
      case 34: in.events.push_back(primary(*p1, false)); break;
      // A press and drag pulls out the third node's handles.
      case 36: in.events.insert(in.events.end(), {move_to(*p2), primary(*p2, true)}); break;
      case 37: in.events.push_back(move_to(*p2 + ui::Vec2{60, 0})); break;
      case 38: in.events.push_back(primary(*p2 + ui::Vec2{60, 0}, false)); break;
      // The pointer rests with no button down and far from the first node, so the rubber band runs
      // from the third node to it instead of closing the path.
      case 40: in.events.push_back(move_to(*hover)); break;
      case 50: in.events.push_back(move_to(*ring)); break;
      default: break;
    }
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The image arrives through a callback that writes to the test's own optional by reference, so
    // that optional has to outlive the run.
    const auto shot = [&](std::optional<ui::WindowImage>& into) {
      wf.request_screenshot([&into](ui::WindowImage image) { into = std::move(image); });
    };
    // The update above has drawn the canvas by now, which the conversion to screen points needs.
    // The first press follows at frame 10.
    if (frame == 8) {
      m0 = screen({200, 150});
      m1 = screen({700, 450});
      e0 = screen({1100, 600});
      e1 = screen({1400, 900});
      p0 = screen({200, 700});
      p1 = screen({500, 600});
      p2 = screen({700, 900});
      hover = screen({300, 950});
      ring = screen({900, 300});
    }
    if (frame == 13) shot(marquee);
    if (frame == 19) app.views().tool_state.tool = tools::ToolKind::Eraser;
    if (frame == 23) shot(eraser);
    if (frame == 29) app.views().tool_state.tool = tools::ToolKind::Pen;
    if (frame == 43) {
      shot(pen);
      // Copied while the path is still open: choosing the Brush at frame 46 ends it, and the
      // checks after the run need its nodes.
      drawn = app.views().tool_state.pen_path;
    }
    if (frame == 46) app.views().tool_state.tool = tools::ToolKind::Brush;
    if (frame == 53) shot(brush);
    // The last screenshot is requested at frame 53, so a few more frames run for its image to
    // arrive.
    return frame < 56;
  };
  run("canvas previews", script);
  ASSERT_TRUE(marquee && eraser && pen && brush);
  keep("marquee.png", *marquee);
  keep("eraser.png", *eraser);
  keep("pen.png", *pen);
  keep("brush.png", *brush);

  // The marquee's outline is the accent blue; its inside only tinted.
  const testing::Pixels mq{*marquee};
  const ui::Vec2 top_mid{(m0->x + m1->x) / 2, m0->y};
  const auto edge = mq.at(top_mid.x, top_mid.y);
  EXPECT_GT(edge[2], 200) << "blue outline";
  // White has a high blue value too; only the lead of blue over red tells the outline from the
  // bare stage.
  EXPECT_GT(edge[2] - edge[0], 80);
  // The eraser's sweep shows the white stage over the red square where it passed.
  const testing::Pixels er{*eraser};
  const ui::Vec2 mid = (*e0 + *e1) / 2.0f;
  // The square is (200, 30, 30), so a grey above 240 means that it no longer covers this point.
  EXPECT_GT(er.grey(mid.x, mid.y), 240);
  // This point is inside the square but about 280 stage units from the eraser's diagonal, so it
  // must still be red.
  const auto untouched = er.at(screen({1450, 550}).x, screen({1450, 550}).y);
  EXPECT_GT(untouched[0], 150);
  EXPECT_LT(untouched[1], 80);
  // The Pen: three nodes, the last filled blue, the others white, the hint drawn.
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->nodes.size(), 3u);
  const testing::Pixels pn{*pen};
  EXPECT_GT(pn.grey(p0->x, p0->y), 240) << "a white node square";
  const auto last = pn.at(p2->x, p2->y);
  EXPECT_GT(last[2], 200);
  EXPECT_LT(last[0], 120);
  EXPECT_TRUE(drawn->nodes[2].ho != (core::Pt{}));
  // Choosing the Brush finished the path open.
  EXPECT_FALSE(app.views().tool_state.pen_path);
  // The brush ring under the resting pointer: dark and light rings around it.
  const testing::Pixels br{*brush};
  // The radius in screen points is half the brush size times the zoom: size 20 at zoom 0.5 gives
  // 5. The sample is taken at least 1 point out, so it never falls on the centre itself.
  const float r =
      static_cast<float>(app.settings().prefs.brush.size * app.active_doc().view.zoom * 0.5);
  EXPECT_LT(br.darkest_near(ring->x + std::max(r, 1.0f), ring->y), 200);
}

TEST_F(CanvasToolsGui, ThePenPathButtonsOfTheToolOptionsCloseThePath) {
  App app(tools_gui_prefs());
  app.add_document(app.first_untitled_document());
  app.views().tool_state.tool = tools::ToolKind::Pen;
  const doc::DocSession& s = app.active_doc();
  // The draft is put straight into the tool state, without clicks. It carries the session, layer
  // and frame of the active document, so it counts as a path being drawn there.
  app.views().tool_state.pen_path =
      tools::PenPathDraft{s.edit_context,
                          s.session_id,
                          *s.active_layer_id,
                          s.current_frame,
                          {{0, {100, 100}, {}, {}, 1.0f}, {1, {400, 100}, {}, {}, 1.0f}}};
  std::optional<ui::Vec2> close_at;
  bool path_line = false;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    // If the button was not found, no click is sent; the run still ends and the check on close_at
    // reports it.
    if (!close_at) return;
    if (frame == 20)
      in.events.insert(in.events.end(), {move_to(*close_at), primary(*close_at, true)});
    if (frame == 21) in.events.push_back(primary(*close_at, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The accessibility tree is read after the update, when the tool options of this frame are in
    // it. The button's centre becomes the place to click ten frames later.
    if (frame == 10) {
      path_line = ctx.access().find("Drawing a path: 2 points.", ui::Role::Label) != nullptr;
      if (const ui::AccessNode* n = ctx.access().find("Close path", ui::Role::Button)) {
        close_at = ui::Vec2{static_cast<float>((n->bounds.left + n->bounds.right) / 2),
                            static_cast<float>((n->bounds.top + n->bounds.bottom) / 2)};
      }
    }
    return frame < 26;
  };
  run("pen path buttons", script);
  EXPECT_TRUE(path_line);
  ASSERT_TRUE(close_at) << "the Close path button shows";
  EXPECT_FALSE(app.views().tool_state.pen_path);
  // Closing has to go through the history as one undo step, not merely clear the draft.
  const auto& steps = app.active_doc().history.undo_steps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps.back().label, "Pen Path");
}

}  // namespace
}  // namespace kinu::app
