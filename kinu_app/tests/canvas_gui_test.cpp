// The canvas panel in the studio's own frames: the stage canvas, rulers, rails and zoom control
// in the accessibility tree; the view actions and the zoom presets moving the stage; the rulers
// turned on without moving the stage; the held-frame hint; Escape during a motion-path pick; and
// pen samples from the pen queue mapped through the view into the stroke in progress.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "pen_samples.hpp"
#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "canvas/panel.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "panels2_fixture.hpp"
#include "pointers/pen_queue.hpp"
#include "ui_harness.hpp"
#include "workspace/frame.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

// Most tests build an App from prefs_for, add a document and hand a FrameScript to run. The
// script's draw returns true while more frames are wanted, and the frame in which it returns false
// has already been drawn in full, so checks tied to the last frame number still run.
struct CanvasGui : testing::WindowTest {
  testing::TempConfigDir config{"canvas"};

  // The ruler flag is written to both workspaces' stage views, so a test gets the setting it asked
  // for whichever workspace it names.
  static prefs::Prefs prefs_for(prefs::WorkspaceKind ws, bool rulers) {
    prefs::Prefs prefs;
    prefs.workspace = ws;
    prefs.workspace_settled = true;
    prefs.show_home = false;
    prefs.stage_view.modern.rulers = rulers;
    prefs.stage_view.classic.rulers = rulers;
    return prefs;
  }
  // Makes an untitled document the active one. The fit tests rely on its stage being 1920 × 1080,
  // so their expected zooms change if that default does.
  static void open(App& app) { app.add_document(app.first_untitled_document()); }
};

// Gives null when the name is not in the accessibility tree of the current frame. Callers copy the
// node into an optional inside the draw callback instead of keeping the pointer for use after the
// run.
const ui::AccessNode* find_node(ui::Context& ctx, std::string_view name) {
  return ctx.access().find(name);
}
using testing::centre_of;

TEST_F(CanvasGui, TheClassicCanvasShowsItsRulersRailsAndZoomControl) {
  App app(prefs_for(prefs::WorkspaceKind::Classic, true));
  open(app);
  std::optional<ui::AccessNode> canvas, top, left, zoom, across, down;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // A later frame overwrites what an earlier one stored, so the bounds checked below come from
    // the last frame in which the node was found, after the layout has had several frames to
    // settle.
    const auto keep = [&](std::optional<ui::AccessNode>& slot, std::string_view name) {
      if (const ui::AccessNode* n = find_node(ctx, name)) slot = *n;
    };
    keep(canvas, "Stage canvas");
    keep(top, "Horizontal ruler");
    keep(left, "Vertical ruler");
    keep(zoom, "Zoom presets");
    keep(across, "Scroll the Stage Across");
    keep(down, "Scroll the Stage Down");
    return frame < 4;
  };
  run("classic canvas", script);
  ASSERT_TRUE(canvas && top && left && zoom && across && down);
  EXPECT_EQ(canvas->role, ui::Role::Canvas);
  EXPECT_EQ(zoom->role, ui::Role::ComboBox);
  // A ruler is 18 points thick: the horizontal one is measured by its height, the vertical one by
  // its width. Tests further down use the same 18 as the offset of the stage area.
  EXPECT_DOUBLE_EQ(top->bounds.bottom - top->bounds.top, 18);
  EXPECT_DOUBLE_EQ(left->bounds.right - left->bounds.left, 18);
  // The stage area starts after the rulers and ends 8 points before the rails' outer edges.
  EXPECT_DOUBLE_EQ(canvas->bounds.left, top->bounds.left);
  EXPECT_DOUBLE_EQ(canvas->bounds.top, left->bounds.top);
  EXPECT_DOUBLE_EQ(across->bounds.bottom - across->bounds.top, 8);
  EXPECT_DOUBLE_EQ(down->bounds.right - down->bounds.left, 8);
  // The rectangle the canvas reports for mapping points has to agree with the bounds it gives to
  // accessibility. Other tests convert stage points with this rectangle, so a difference here
  // would shift their clicks and samples.
  const auto area = doc::last_canvas_rect();
  ASSERT_TRUE(area);
  EXPECT_DOUBLE_EQ(area->min.x, canvas->bounds.left);
  EXPECT_DOUBLE_EQ(area->max.y, canvas->bounds.bottom);
  EXPECT_TRUE(app.active_doc().view_fitted);
}

TEST_F(CanvasGui, ModernHasNoRailsAndTooSmallRulersSayWhy) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, true));
  open(app);
  bool rails = false;
  std::optional<ui::AccessNode> canvas;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The flag is gathered over the frames and never reset, so a rail that showed for a single
    // frame and then vanished would still fail the test.
    rails = rails || find_node(ctx, "Scroll the Stage Across") != nullptr;
    if (const ui::AccessNode* n = find_node(ctx, "Stage canvas")) canvas = *n;
    return frame < 3;
  };
  run("modern canvas", script);
  EXPECT_FALSE(rails);
  ASSERT_TRUE(canvas);
  // With no rails taking up space, the stage area runs right to the far edges of the workspace's
  // central region.
  EXPECT_DOUBLE_EQ(canvas->bounds.right, app.views().workspace_geometry->central.max.x);
  EXPECT_DOUBLE_EQ(canvas->bounds.bottom, app.views().workspace_geometry->central.max.y);

  // A canvas of 72 points or less shows the notice instead of the rulers.
  std::optional<ui::AccessNode> notice;
  bool ruler = false;
  FrameScript small;
  small.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    feature::Outbox out;
    const feature::FeatureContext fc = app.feature_context(ctx, out);
    testing::begin_test_panel(ctx, "small canvas", {{0, 0}, {400, 400}});
    // The rectangle is given by its two corners, so it is 82 - 10 = 72 points wide and 290 high.
    // Width alone is at the limit, which shows that exactly 72 already counts as too small and
    // that one short side is enough.
    canvas::canvas_show(fc, (*app.views().canvas_states)["small"], app.views().tool_state, false,
                        {{10, 10}, {82, 300}});
    testing::end_test_panel(ctx);
    // The canvas is drawn directly here, without app.update, so the script itself has to apply
    // what was left in the outbox, once the panel has been ended.
    apply_effects(app, ctx, out.take());
    if (const ui::AccessNode* n =
            find_node(ctx, "Rulers hidden: the stage area is too small for them"))
      notice = *n;
    ruler = ruler || find_node(ctx, "Horizontal ruler") != nullptr;
    return frame < 3;
  };
  run("small canvas", small);
  ASSERT_TRUE(notice);
  EXPECT_FALSE(ruler);
  EXPECT_EQ(
      notice->description,
      "View \u203a Rulers is on, but the rulers need a stage area wider and taller than 72 points. Make the window "
      "(or the stage area between the panels) larger to show them.");
}

TEST_F(CanvasGui, ADocumentIsFirstFittedOnceTheStageAreaIsWiderThan50Points) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, false));
  open(app);
  // Starts as true so that the later check fails if frame 2 is never reached, rather than passing
  // on an untouched value.
  bool fitted_narrow = true;
  doc::DocView before;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    feature::Outbox out;
    const feature::FeatureContext fc = app.feature_context(ctx, out);
    // Frames up to 2 are 40 points wide, under the limit of 50; from frame 3 on the width is 60,
    // just over it. The height stays at 300, so only the width can hold back the fit.
    const float width = frame < 3 ? 40.0f : 60.0f;
    testing::begin_test_panel(ctx, "narrow canvas", {{0, 0}, {400, 400}});
    canvas::canvas_show(fc, (*app.views().canvas_states)["narrow"], app.views().tool_state, false,
                        {{0, 0}, {width, 300}});
    testing::end_test_panel(ctx);
    apply_effects(app, ctx, out.take());
    // Frame 2 is the last narrow one. The state is read after the effects are applied, so a fit
    // requested in that frame would be seen.
    if (frame == 2) {
      fitted_narrow = app.active_doc().view_fitted;
      before = app.active_doc().view;
    }
    return frame < 4;
  };
  run("narrow canvas", script);
  EXPECT_FALSE(fitted_narrow);
  EXPECT_EQ(before.pan, (ui::Vec2{40, 40})) << "an unfitted view is left as it was made";
  EXPECT_TRUE(app.active_doc().view_fitted);
  // 60 − 64 leaves less than 10 points: 10 across the 1920-unit stage, raised to the smallest zoom.
  EXPECT_DOUBLE_EQ(app.active_doc().view.zoom, 0.02);
}

TEST_F(CanvasGui, ViewActionsMoveTheStageAboutTheCentreOfTheStageArea) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, true));
  open(app);
  struct Seen {
    doc::DocView view;
    ui::ScreenRect area;
  };
  // Entry 0 is the fitted view of frame 3, and entry i + 1 is the view after steps[i]. Four steps
  // therefore give five entries, the last one from frame 7.
  std::vector<Seen> seen;
  const actions::MenuCommand steps[] = {actions::ActionId::ZoomIn, actions::ActionId::ZoomOut,
                                        actions::ActionId::Zoom100, actions::ActionId::ZoomFit};
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    // Frame 3 is fitted; each later frame runs one action before it draws.
    if (frame >= 4 && frame < 4 + static_cast<int>(std::size(steps)))
      app.run_action(steps[frame - 4], &ctx);
    app.update(ctx, wf);
    // The view is recorded after the update, so it includes the action run at the start of the
    // same frame. Calling value() throws if no canvas has been drawn, instead of reading an empty
    // rectangle.
    if (frame >= 3) seen.push_back({app.active_doc().view, doc::last_canvas_rect().value()});
    return frame < 3 + static_cast<int>(std::size(steps));
  };
  run("view actions", script);
  ASSERT_EQ(seen.size(), 1 + std::size(steps));
  const ui::ScreenRect a = seen[0].area;
  // The stage point under the centre is taken once, from the fitted view, and compared after each
  // of the three zooms. Errors that add up over the steps would therefore show as well.
  const core::Pt centre_before = doc::screen_to_stage(seen[0].view, a.min, a.center());
  const double fitted = seen[0].view.zoom;
  // Zooming in multiplies by 1.25 and zooming out undoes exactly that, so the second value is the
  // fitted zoom again. The third is absolute and does not depend on where the zoom started.
  const double expected[] = {fitted * 1.25, fitted, 1.0};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(actions::command_label(steps[i]));
    EXPECT_NEAR(seen[i + 1].view.zoom, expected[i], 1e-12);
    // The stage grows or shrinks about the point under the centre, which stays put.
    const ui::Vec2 c = doc::stage_to_screen(seen[i + 1].view, a.min, centre_before);
    EXPECT_NEAR(c.x, a.center().x, 1e-2);
    EXPECT_NEAR(c.y, a.center().y, 1e-2);
  }
  // Fit in Window: the 1920 × 1080 stage in the area less 32 points on each side, centred.
  const doc::DocView fit = seen[4].view;
  EXPECT_NEAR(fit.zoom, std::min((a.width() - 64) / 1920.0, (a.height() - 64) / 1080.0), 1e-6);
  const ui::Vec2 tl = doc::stage_to_screen(fit, a.min, {0, 0});
  const ui::Vec2 br = doc::stage_to_screen(fit, a.min, {1920, 1080});
  EXPECT_NEAR(tl.x - a.min.x, a.max.x - br.x, 1e-2);
  EXPECT_NEAR(tl.y - a.min.y, a.max.y - br.y, 1e-2);
  // The axis that limits the zoom keeps exactly the 32 point margin; the other has at least as
  // much. Taking the smaller of the two makes the check independent of the window's proportions.
  EXPECT_NEAR(std::min(tl.x - a.min.x, tl.y - a.min.y), 32, 1e-2);
}

TEST_F(CanvasGui, AZoomPresetChosenFromTheControlSetsTheZoom) {
  App app(prefs_for(prefs::WorkspaceKind::Classic, false));
  open(app);
  std::optional<ui::Vec2> control, preset;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    // A click is only sent once its target has been seen in an earlier draw. The control is
    // clicked from frame 4 and the preset from frame 8, which leaves the menu a few frames to open
    // and enter the tree.
    if (control) testing::click_in_frames(frame, in, *control, 4);
    if (preset) testing::click_in_frames(frame, in, *preset, 8);
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The first position found is kept, so press and release land on the same spot even if the
    // node moves or changes while the menu is open.
    if (const ui::AccessNode* n = find_node(ctx, "Zoom presets"); n && !control)
      control = centre_of(*n);
    if (const ui::AccessNode* n = find_node(ctx, "200%"); n && !preset) preset = centre_of(*n);
    return frame < 11;
  };
  run("zoom presets", script);
  ASSERT_TRUE(preset) << "the presets menu opened";
  EXPECT_DOUBLE_EQ(app.active_doc().view.zoom, 2.0);
}

TEST_F(CanvasGui, TurningTheRulersOnKeepsTheStageWhereItWas) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, false));
  open(app);
  app.documents().docs.emplace_back(core::fixture::scene(),
                                    std::nullopt);  // a second document, not shown
  std::optional<ui::Vec2> origin_before, origin_after;
  ui::Vec2 pan_before, other_before;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    // Set before the update, so the rulers first take their space in frame 4. Frame 3 is the last
    // without them, and frame 6 is read after two more frames to catch a stage that drifts later.
    if (frame == 4) app.settings().prefs.stage_view.modern.rulers = true;
    app.update(ctx, wf);
    const auto at = [&] {
      return doc::stage_to_screen(app.active_doc().view, doc::last_canvas_rect()->min, {0, 0});
    };
    if (frame == 3) {
      origin_before = at();
      pan_before = app.active_doc().view.pan;
      other_before = app.documents().docs[1].view.pan;
    }
    if (frame == 6) origin_after = at();
    return frame < 6;
  };
  // The document opened first is made the active one, so the one added at index 1 stays in the
  // background and is never drawn.
  app.documents().active = 0;
  run("rulers on", script);
  ASSERT_TRUE(origin_before && origin_after);
  // The stage origin is drawn at the corner of the stage area plus the pan. The rulers push that
  // corner in by 18 on both axes, so the pan has to lose 18: a pan of 40 becomes 22, and 18 + 22
  // is 40 again.
  EXPECT_EQ(app.active_doc().view.pan, (pan_before - ui::Vec2{18, 18}));
  EXPECT_EQ(app.documents().docs[1].view.pan, (other_before - ui::Vec2{18, 18}))
      << "every open document";
  EXPECT_EQ(*origin_after, *origin_before);
}

TEST_F(CanvasGui, TheHeldFrameHintNamesTheKeyframe) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, false));
  core::Document doc = core::fixture::scene();
  app.add_document(doc);
  doc::DocSession& s = app.active_doc_mut();
  s.active_layer_id = core::LayerId{1};
  // Frames count from 0 in the session but from 1 in the interface, so index 2 is the "Frame 3" of
  // the hint.
  s.current_frame = 2;
  std::optional<ui::AccessNode> hint;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The lookup uses the hint's full text, so finding the node at all is what checks the frame
    // number, the keyframe and the range it holds.
    if (const ui::AccessNode* n =
            find_node(ctx,
                      "Frame 3 holds keyframe 1: a change here changes frames 1\u20135. F6 makes a "
                      "keyframe here (or turn on Auto-Key).")) {
      hint = *n;
    }
    return frame < 3;
  };
  run("held frame", script);
  ASSERT_TRUE(hint);
  const auto area = doc::last_canvas_rect();
  ASSERT_TRUE(area);
  EXPECT_NEAR(hint->bounds.left, area->min.x + 4, 1e-3);
  EXPECT_NEAR(hint->bounds.top, area->min.y + 4, 1e-3);
}

TEST_F(CanvasGui, EscapeCancelsAMotionPathPickAndKeepsTheSelection) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, false));
  app.add_document(core::fixture::scene());
  app.active_doc_mut().selection = {core::ElementId{10}};
  app.views().tool_state.motion_path_pick =
      tools::MotionPathPick{core::TimelineRef::root(), core::LayerId{1}, 0};
  bool picking_at_3 = false;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    if (frame == 4) in.events.push_back(testing::key(ui::Key::Escape, true));
    if (frame == 5) in.events.push_back(testing::key(ui::Key::Escape, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // Shows that the pick lasts through ordinary frames up to the one before the key press, so its
    // end can be put down to Escape.
    if (frame == 3) picking_at_3 = app.views().tool_state.motion_path_pick.has_value();
    return frame < 6;
  };
  run("motion path escape", script);
  EXPECT_TRUE(picking_at_3);
  EXPECT_FALSE(app.views().tool_state.motion_path_pick);
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Info);
  EXPECT_EQ(app.settings().messages.back().text, "Motion-path pick cancelled.");
  // One press of Escape ends the pick only; the element selected beforehand has to be selected
  // still.
  EXPECT_EQ(app.active_doc().selection, (std::vector<core::ElementId>{core::ElementId{10}}));
}

TEST_F(CanvasGui, PenSamplesAreMappedThroughTheViewIntoTheStroke) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, true));
  open(app);
  // The pen queue is reached through free functions and does not belong to the App, so samples
  // left by an earlier test could otherwise end up in this stroke.
  pointers::pen_state_reset();
  constexpr auto raw = testing::pen_sample;
  doc::DocView view;
  ui::ScreenRect area;
  tools::gesture::Stroke seen;
  tools::Gesture after_cancel;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    if (frame == 4) {
      // A stroke the pen started and two moves; its lift ends it (the canvas gesture tests).
      tools::gesture::Stroke stroke;
      stroke.from_pen = true;
      stroke.pen_t0 = 20.0;
      stroke.samples.push_back({0, 0, 0.5f, 0, 0, 0});
      app.views().tool_state.gesture = stroke;
      // View and stage area are saved before the update that takes in the samples, so the expected
      // points are worked out from the mapping in force when the moves arrived.
      view = app.active_doc().view;
      area = *doc::last_canvas_rect();
      pointers::pen_queue_push(raw(600, 400, 20.1, pointers::pen_phase::move, 0.6f));
      pointers::pen_queue_push(raw(640.5, 420.25, 20.2, pointers::pen_phase::move, std::nullopt));
    }
    if (frame == 6)
      pointers::pen_queue_push(raw(650, 430, 20.4, pointers::pen_phase::cancel, std::nullopt));
    app.update(ctx, wf);
    // Copied in the same frame, because the cancel in frame 6 removes the stroke. std::get throws
    // if the gesture is no longer a stroke.
    if (frame == 4) seen = std::get<tools::gesture::Stroke>(app.views().tool_state.gesture);
    if (frame == 6) after_cancel = app.views().tool_state.gesture;
    return frame < 6;
  };
  run("pen samples", script);
  ASSERT_EQ(seen.samples.size(), 3u) << "one sample per move";
  const core::Pt p1 = doc::screen_to_stage(view, area.min, {600, 400});
  const core::Pt p2 = doc::screen_to_stage(view, area.min, {640.5f, 420.25f});
  EXPECT_NEAR(seen.samples[1].x, p1.x, 1e-9);
  EXPECT_NEAR(seen.samples[1].y, p1.y, 1e-9);
  EXPECT_FLOAT_EQ(seen.samples[1].pressure, 0.6f);
  // Times in the stroke are milliseconds since pen_t0, while the queue carries seconds: (20.1 -
  // 20.0) × 1000 = 100.
  EXPECT_NEAR(seen.samples[1].t_ms, 100, 1e-6);
  EXPECT_NEAR(seen.samples[2].x, p2.x, 1e-9);
  EXPECT_NEAR(seen.samples[2].y, p2.y, 1e-9);
  // The second move came without a pressure, and such a sample counts as full pressure.
  EXPECT_FLOAT_EQ(seen.samples[2].pressure, 1.0f);
  EXPECT_TRUE(app.views().tool_state.last_pen_input.has_value());
  // The system took the capture away: the stroke is dropped with its notice, nothing drawn.
  EXPECT_TRUE(tools::gesture_idle(after_cancel));
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(app.settings().messages.back().text,
            "Stroke cancelled by the system (pen capture lost); nothing was drawn.");
  EXPECT_TRUE(app.active_doc().history.undo_steps().empty());
}

TEST_F(CanvasGui, TheStageTextureGuidesAndRulersArePaintedWhereTheViewPutsThem) {
  prefs::Prefs prefs = prefs_for(prefs::WorkspaceKind::Modern, true);
  prefs.dark_theme = true;
  App app(prefs);
  core::Document doc = core::Document::create("Guides", 640, 480, 24, 1);
  doc.stage.guides = {core::Guide{core::GuideAxis::Horizontal, 100},
                      core::Guide{core::GuideAxis::Vertical, 200}};
  app.add_document(doc);
  app.active_doc_mut().view_fitted =
      true;  // zoom 1, the stage origin 40 points into the stage area
  canvas::CanvasState state;
  std::string error;
  const auto image = testing::screenshot_window(
      "canvas pixels", 4,
      [&](int frame, ui::Context& ctx) {
        // The texture is made inside the callback because it needs the window's context. All four
        // texels are the same red, so filtering cannot change the colour wherever it is sampled.
        if (frame == 1) {
          const std::vector<std::uint8_t> red{200, 0, 0, 255, 200, 0, 0, 255,
                                              200, 0, 0, 255, 200, 0, 0, 255};
          state.stage_texture = ctx.textures().load("canvas", 2, 2, red, {});
        }
        feature::Outbox out;
        const feature::FeatureContext fc = app.feature_context(ctx, out);
        testing::begin_test_panel(ctx, "canvas pixels", {{0, 0}, {800, 600}});
        canvas::canvas_show(fc, state, app.views().tool_state, false, {{0, 0}, {800, 600}});
        testing::end_test_panel(ctx);
        apply_effects(app, ctx, out.take());
      },
      &error);
  ASSERT_TRUE(image.has_value()) << error;
  const testing::Pixels px{*image};
  // The stage area (18, 18)–(800, 600) holds the stage texture.
  EXPECT_EQ(px.at(400, 400), (std::array<int, 3>{200, 0, 0}));
  EXPECT_EQ(px.at(8, 400), (std::array<int, 3>{47, 47, 47})) << "the vertical ruler's background";
  EXPECT_LT(px.grey(17, 400), 40) << "the ruler's border line";
  // The guides at stage y 100 and x 200 lie at 18 + 40 + 100 and 18 + 40 + 200.
  const auto guide_near = [&](float x, float y, bool across) {
    int best = 0;
    for (int d = -2; d <= 1; ++d) {
      const auto c =
          across ? px.at(x, y + static_cast<float>(d)) : px.at(x + static_cast<float>(d), y);
      if (c[0] < 60 && c[2] > best) best = c[2];
    }
    return best;
  };
  EXPECT_GT(guide_near(500, 158, true), 150);
  EXPECT_GT(guide_near(258, 300, false), 150);
  EXPECT_LT(guide_near(500, 200, true), 10) << "nothing but the texture elsewhere";
  // The major tick of stage x 0 rises from the ruler's inner edge at screen x 58.
  EXPECT_GE(px.brightest_near(58, 14), 120);
  EXPECT_LE(px.brightest_near(58, 3), 60) << "a major tick is 0.7 of the ruler high";
}

// The canvas state outlives a window, as the application's does in tests that open one window
// after another: the second window draws the stage again rather than through the texture name
// of the first window's closed context.
TEST_F(CanvasGui, AStageKeptPastItsWindowIsDrawnAgainInTheNext) {
  App app(prefs_for(prefs::WorkspaceKind::Modern, false));
  core::Document doc = core::Document::create("Again", 640, 480, 24, 1);
  doc.stage.background = core::Rgba8{0x33, 0x66, 0x99, 255};
  app.add_document(doc);
  app.active_doc_mut().view_fitted =
      true;  // zoom 1, the stage origin 40 points into the stage area
  // Declared outside the loop so that both windows share it; a state made afresh for each window
  // would not exercise the case.
  canvas::CanvasState state;
  const auto draw = [&](int, ui::Context& ctx) {
    feature::Outbox out;
    feature::FeatureContext fc = app.feature_context(ctx, out);
    fc.render_cache = &app.media().render_cache;
    testing::begin_test_panel(ctx, "canvas again", {{0, 0}, {800, 600}});
    canvas::canvas_show(fc, state, app.views().tool_state, false, {{0, 0}, {800, 600}});
    testing::end_test_panel(ctx);
    apply_effects(app, ctx, out.take());
  };
  for (const char* window : {"canvas first", "canvas second"}) {
    SCOPED_TRACE(window);
    std::string error;
    const auto image = testing::screenshot_window(window, 4, draw, &error);
    ASSERT_TRUE(image.has_value()) << error;
    // Without rulers the stage area starts at (0, 0), so this pixel is stage point (260, 260),
    // well inside the 640 × 480 stage.
    EXPECT_EQ(testing::Pixels{*image}.at(300, 300), (std::array<int, 3>{0x33, 0x66, 0x99}))
        << "the stage's background";
  }
}

// A double click on an instance, at a zoom other than 100 %, enters its symbol where it stands,
// in both workspaces; a double click on empty stage inside leaves it, and the view never moves.
TEST_F(CanvasGui, ADoubleClickOnAnInstanceEditsItInPlaceAndTheViewStays) {
  for (const prefs::WorkspaceKind ws :
       {prefs::WorkspaceKind::Modern, prefs::WorkspaceKind::Classic}) {
    SCOPED_TRACE(ws == prefs::WorkspaceKind::Modern ? "Modern" : "Classic");
    App app(prefs_for(ws, false));
    app.add_document(testing::panels_document());
    app.views().tool_state.tool = tools::ToolKind::Selection;
    doc::DocView zoomed;
    zoomed.zoom = 1.5;
    zoomed.pan = {60, 30};
    // The middle of the instance (the Box's 20 × 10 from (100, 50), scaled 0.5 × 2), and a spot of
    // empty stage.
    const core::Pt box_middle{105, 60};
    const core::Pt local_middle{10, 5};
    std::optional<ui::Vec2> on_box, off_box;
    struct Seen {
      core::TimelineRef context;
      std::vector<doc::EditPathEntry> edit_path;
      doc::DocView view;
      bool view_fitted = false;
      std::optional<doc::EditTransform> chain;
    };
    const auto seen = [&app] {
      const doc::DocSession& s = app.active_doc();
      return Seen{s.edit_context, s.edit_path, s.view, s.view_fitted, s.edit_transform()};
    };
    std::optional<Seen> inside, left;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (!on_box) return;
      // Two clicks that start two frames apart on one spot make the double click. The pair on
      // empty stage begins at frame 30, after the state inside the symbol has been read at frame
      // 25.
      for (const int first : {10, 12}) testing::click_in_frames(frame, in, *on_box, first);
      for (const int first : {30, 32}) testing::click_in_frames(frame, in, *off_box, first);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      // The test's own view replaces the first fit, and the document is marked as fitted so that
      // the canvas does not fit it again over these values.
      if (frame == 5) {
        app.active_doc_mut().view = zoomed;
        app.active_doc_mut().view_fitted = true;
      }
      app.update(ctx, wf);
      if (frame == 6) {
        // At zoom 1.5 and pan (60, 30) the box's middle lies 60 + 157.5 = 217.5 across and 30 + 90
        // = 120 down from the corner of the stage area.
        on_box = doc::stage_to_screen(zoomed, doc::last_canvas_rect()->min, box_middle);
        off_box = doc::stage_to_screen(zoomed, doc::last_canvas_rect()->min, {400, 300});
      }
      if (frame == 25) inside = seen();
      if (frame == 45) left = seen();
      return frame < 45;
    };
    run("double click in place", script);
    ASSERT_TRUE(inside && left);

    EXPECT_EQ(inside->context, core::TimelineRef::of(testing::box_symbol));
    ASSERT_EQ(inside->edit_path.size(), 1u);
    const doc::EditPathEntry& entry = inside->edit_path.back();
    EXPECT_TRUE(entry.in_place);
    EXPECT_EQ(entry.layer, testing::shapes_layer);
    EXPECT_EQ(entry.instance, testing::box_instance);
    EXPECT_TRUE(entry.timeline.is_root());
    EXPECT_TRUE(inside->view_fitted) << "the symbol is not fitted into view";
    EXPECT_EQ(inside->view.zoom, zoomed.zoom);
    EXPECT_EQ(inside->view.pan, zoomed.pan);
    // The symbol's content is shown where the instance stood: its middle under the click.
    ASSERT_TRUE(inside->chain);
    doc::DocView in_place = inside->view;
    // With the edit transform in the view, the symbol's own coordinates can be mapped straight to
    // the screen: (10, 5) becomes (100 + 0.5 × 10, 50 + 2 × 5) = (105, 60) on the stage, the point
    // that was clicked.
    in_place.affine = inside->chain->to_stage;
    const ui::Vec2 shown =
        doc::stage_to_screen(in_place, doc::last_canvas_rect()->min, local_middle);
    EXPECT_NEAR(shown.x, on_box->x, 1e-3);
    EXPECT_NEAR(shown.y, on_box->y, 1e-3);

    EXPECT_TRUE(left->context.is_root());
    EXPECT_TRUE(left->edit_path.empty());
    // Leaving the symbol must not bring back an earlier view or fit the stage; zoom and pan are
    // compared exactly because nothing should have written to them.
    EXPECT_EQ(left->view.zoom, zoomed.zoom);
    EXPECT_EQ(left->view.pan, zoomed.pan);
  }
}

}  // namespace
}  // namespace kinu::app
