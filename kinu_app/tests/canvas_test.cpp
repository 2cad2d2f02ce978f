// The canvas panel's geometry without a window: the ruler inset and rails, ruler steps and
// ticks, the axis test, the Classic rails' spans, the held-frame hint, the first fit and the
// content matrix, and the pen sample rules (window point, pressure at a lift, capture notices).
#include "canvas/layout.hpp"
#include "canvas/pen_input.hpp"
#include "canvas/view_sync.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "prefs/prefs.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace kinu::app::canvas {
namespace {

using core::Pt;

// Both sides of the area must exceed 72 before the rulers appear: 72 by 500 gets none although it
// is tall, while 73 by 73 gets both. The inset of 18 moves only the stage's left and top edges,
// and the Classic rail of 8 takes from the right and bottom, so 810 by 620 becomes 802 by 612.
TEST(CanvasLayout, RulersNeedMoreThan72PointsAndClassicHasRails) {
  struct Row {
    const char* name;
    ui::ScreenRect canvas;
    bool rulers, classic;
    float inset, rail;
    ui::ScreenRect stage;
  };
  const Row rows[] = {
      {"Modern with rulers", {{10, 20}, {810, 620}}, true, false, 18, 0, {{28, 38}, {810, 620}}},
      {"Classic with rulers", {{10, 20}, {810, 620}}, true, true, 18, 8, {{28, 38}, {802, 612}}},
      {"Modern without rulers", {{10, 20}, {810, 620}}, false, false, 0, 0, {{10, 20}, {810, 620}}},
      {"72 points wide hides them", {{0, 0}, {72, 500}}, true, false, 0, 0, {{0, 0}, {72, 500}}},
      {"73 by 73 shows them", {{0, 0}, {73, 73}}, true, false, 18, 0, {{18, 18}, {73, 73}}},
  };
  for (const Row& row : rows) {
    // Every row runs through the same assertions, so the trace is what tells a reader which row
    // failed.
    SCOPED_TRACE(row.name);
    const CanvasLayout l = canvas_layout(row.canvas, row.rulers, row.classic);
    EXPECT_EQ(l.inset, row.inset);
    EXPECT_EQ(l.rail, row.rail);
    EXPECT_EQ(l.stage, row.stage);
  }
  const CanvasLayout l = canvas_layout({{10, 20}, {810, 620}}, true, false);
  // The two rulers leave out the 18 by 18 corner at (10, 20): the top one starts at x 28 and the
  // left one at y 38, so they never overlap.
  EXPECT_EQ(l.ruler_top, (ui::ScreenRect{{28, 20}, {810, 38}}));
  EXPECT_EQ(l.ruler_left, (ui::ScreenRect{{10, 38}, {28, 620}}));
  EXPECT_EQ(
      rulers_need_room_hover(),
      "View \u203a Rulers is on, but the rulers need a stage area wider and taller than 72 points. Make the window "
      "(or the stage area between the panels) larger to show them.");
}

TEST(CanvasLayout, RulerStepsFollowTheZoom) {
  struct Row {
    double zoom, step;
    int minor;
  };
  // The steps go 1, 2, 5 times a power of ten, with 10, 4 and 5 minors in that order. Zoom 3
  // accepts 20 units, which cover 60 on screen, while zoom 0.5 goes to 200 because 100 units would
  // cover only 50. The last row pins the upper limit of 1e9 for a zoom so small that no step would
  // be wide enough.
  const Row rows[] = {{1, 100, 10},  {0.02, 5000, 5}, {64, 1, 10},
                      {0.5, 200, 4}, {3, 20, 4},      {1e-12, 1e9, 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zoom);
    const RulerStep s = ruler_step(row.zoom);
    EXPECT_EQ(s.step, row.step);
    EXPECT_EQ(s.minor, row.minor);
  }
}

TEST(CanvasLayout, RulerTicksHaveTheirLengthsAndNumbers) {
  // Zoom 1, stage x = 0 at screen 50: ticks every 10 units, majors every 100.
  const std::vector<RulerTick> ticks = ruler_ticks(1, 50, 40, 160);
  // The count is asserted, not just expected, because the checks below index up to 11 and would
  // read past the end of a shorter vector. Both ends of the range count: (160 - 40) / 10 + 1 = 13.
  // Entry i stands for stage 10 * (i - 1), so entry 1 is 0, entry 6 is 50 and entry 11 is 100.
  ASSERT_EQ(ticks.size(), 13u);  // stage -10 … 110
  EXPECT_FLOAT_EQ(ticks.front().at, 40);
  EXPECT_FLOAT_EQ(ticks.front().length, 0.22f);
  EXPECT_FLOAT_EQ(ticks[1].at, 50);
  EXPECT_FLOAT_EQ(ticks[1].length, 0.7f);
  EXPECT_EQ(ticks[1].number, 0);
  EXPECT_FLOAT_EQ(ticks[6].length, 0.4f) << "the middle of a step of 10 minors";
  EXPECT_EQ(ticks[11].number, 100);
  EXPECT_FALSE(ticks[5].number);
  // Negative indices count from the major below them.
  const std::vector<RulerTick> left = ruler_ticks(1, 200, 40, 160);
  ASSERT_EQ(left.size(), 13u);  // stage -160 … -40
  // Entry 6 is stage -160 + 60 = -100, a major. Entry 11 is stage -50, minor index -5, which must
  // count as the fifth minor above -100 to get the middle length; C++'s % gives -5 there, not 5.
  EXPECT_EQ(left[6].number, -100);
  EXPECT_FLOAT_EQ(left[11].length, 0.4f);
  // Steps of 5 minors have no middle tick.
  for (const RulerTick& t : ruler_ticks(0.02, 0, 0, 400)) EXPECT_NE(t.length, 0.4f);
  // More than 4000 indices show none; a scale that is not usable counts as 1.
  EXPECT_TRUE(ruler_ticks(1, 0, 0, 50'000).empty());
  // The ticks of the first call serve as the reference, since that call used zoom 1 with the same
  // origin and range.
  EXPECT_EQ(ruler_ticks(0, 50, 40, 160).size(), ticks.size());
  EXPECT_EQ(ruler_ticks(std::nan(""), 50, 40, 160).size(), ticks.size());
}

TEST(CanvasLayout, OnlyAnUnturnedUnmirroredViewIsAxisAligned) {
  doc::DocView v;
  EXPECT_TRUE(axis_aligned(doc::full_view_matrix(v, {18, 18})));
  v.rotation = 15;
  EXPECT_FALSE(axis_aligned(doc::full_view_matrix(v, {18, 18})));
  // The turn is taken back first, so that the failures below can come only from the affine part.
  v.rotation = 0;
  // Mirroring leaves the off-diagonal terms at zero, so testing those alone would accept this
  // view; the sign of the scale matters too.
  v.affine.a = -1;  // mirrored content
  EXPECT_FALSE(axis_aligned(doc::full_view_matrix(v, {18, 18})));
  v.affine = core::Affine{
      std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 0, 0};  // a turned camera
  EXPECT_FALSE(axis_aligned(doc::full_view_matrix(v, {18, 18})));
}

TEST(CanvasLayout, ClassicRailsSpanTheStageGrownBy733) {
  doc::DocView v;
  v.pan = {100, 50};
  // The offset is how far the grown stage reaches left of the viewport: 733 - 100 = 633. The
  // content is its whole width, 640 + 2 * 733 = 2106, which the expectation below writes as right
  // corner plus offset. Downwards the same sum gives 683 and 1946.
  const RailSpans s = classic_rail_spans(v, {800, 600}, 640, 480, false);
  // Across: corners at 100 − 733 and 100 + 640 + 733.
  EXPECT_FLOAT_EQ(s.across.offset, 633);
  EXPECT_FLOAT_EQ(s.across.content, 1473 + 633);
  EXPECT_FLOAT_EQ(s.across.viewport, 800);
  EXPECT_FLOAT_EQ(s.down.offset, 683);
  EXPECT_FLOAT_EQ(s.down.content, 50 + 480 + 733 + 683);
  const RailSpans around = classic_rail_spans(v, {800, 600}, 640, 480, true);
  // With the last argument true the span starts half a stage width further left, at 100 - 320 -
  // 733, so the offset grows from 633 to 953.
  EXPECT_FLOAT_EQ(around.across.offset, 733 + 320 - 100);
}

TEST(CanvasLayout, TheHeldFrameHintNamesTheFramesFromOne) {
  // Keys at frames 0 and 9 (shown 1 and 10), layer length 20, shown frame 5.
  core::Layer layer = core::Layer::new_default(core::LayerId{1});
  layer.keys[9] = core::fixture::key({});
  layer.length = 20;
  struct Row {
    const char* name;
    bool tween, auto_keyframe;
    std::uint32_t frame;
    bool playing;
    std::optional<std::string> text;
  };
  // Frames in the table count from 0 and the texts from 1, so frame 4 reads as 5. The next key
  // sits at index 9, shown as 10, so without a tween the first key holds frames 1 to 9.
  const Row rows[] = {
      {"tween, Auto-Keyframe off", true, false, 4, false,
       "Frame 5 is between keyframes 1 and 10: a change here changes keyframe 1. F6 makes a keyframe here (or turn on "
       "Auto-Key)."},
      {"tween, Auto-Keyframe on", true, true, 4, false,
       "Frame 5 is between keyframes 1 and 10. Auto-Keyframe: your next change makes frame 5 a keyframe (the tween is "
       "split there)."},
      {"no tween, Auto-Keyframe off", false, false, 4, false,
       "Frame 5 holds keyframe 1: a change here changes frames 1\u20139. F6 makes a keyframe here (or turn on Auto-Key)."},
      {"no tween, Auto-Keyframe on", false, true, 4, false,
       "Frame 5 holds keyframe 1. Auto-Keyframe: your next change makes frame 5 a keyframe."},
      {"on a keyframe", true, false, 0, false, std::nullopt},
      {"during playback", true, false, 4, true, std::nullopt},
      {"past the layer's end", false, false, 25, false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    core::Layer l = layer;
    // The layer copy shares its keyframes through pointers, so the tween goes on a fresh keyframe;
    // set on the shared one, it would leak into the later rows and into the base layer.
    auto key = std::make_shared<core::Keyframe>(*l.keys.at(0));
    if (row.tween) key->tween = core::Tween{};
    l.keys[0] = key;
    EXPECT_EQ(held_frame_hint_text(&l, row.frame, row.playing, row.auto_keyframe), row.text);
  }
  // A tween on the last keyframe span (it runs to the layer's end) reads as a held frame.
  core::Layer last = layer;
  auto key = std::make_shared<core::Keyframe>(*last.keys.at(9));
  key->tween = core::Tween{};
  last.keys[9] = key;
  // Index 12 is shown as 13 and the key at 9 as 10. With no key after it, the span ends at the
  // layer length, 20.
  EXPECT_EQ(
      held_frame_hint_text(&last, 12, false, false),
      "Frame 13 holds keyframe 10: a change here changes frames 10\u201320. F6 makes a keyframe here (or turn on "
      "Auto-Key).");
  core::Layer audio = layer;
  audio.kind = core::LayerKind::Audio;
  EXPECT_EQ(held_frame_hint_text(&audio, 4, false, false), std::nullopt);
  EXPECT_EQ(held_frame_hint_text(nullptr, 4, false, false), std::nullopt);
}

TEST(CanvasView, TheFirstFitCentresTheStageInTheAreaAndItsRails) {
  doc::DocSession s(core::Document::create("Fit", 640, 480, 24, 1), std::nullopt);
  doc::DocView v;
  // A leftover turn shows that the first fit resets the rotation instead of fitting around it.
  v.rotation = 20;
  // A Classic area of 800 × 600 plus the 8-point rails: S = 808 × 608, room 744 × 544.
  first_fit(v, s, {{18, 18}, {818, 618}}, 8);
  EXPECT_DOUBLE_EQ(v.rotation, 0);
  // The tighter direction decides: 744 / 640 is 1.1625 and 544 / 480 about 1.1333, so height wins.
  // The result is above 1, so a stage may be enlarged.
  EXPECT_DOUBLE_EQ(v.zoom, 544.0 / 480.0);
  // Centring is done in the area with its rails, then shifted back by half a rail: across (808 -
  // 725.33) / 2 - 4, about 37.33, and down (608 - 544) / 2 - 4 = 28.
  EXPECT_NEAR(v.pan.x, (808 - v.zoom * 640) / 2 - 4, 1e-3);
  EXPECT_NEAR(v.pan.y, 32 - 4, 1e-3);
}

TEST(CanvasView, ASymbolIsFittedWithItsOriginInViewAndNeverEnlarged) {
  struct Row {
    const char* name;
    double x;  // where the symbol's one path starts, right of its origin
    bool at_own_size;
  };
  const Row rows[] = {{"a small symbol stays at zoom 1", 200, true},
                      {"a wide one is fitted", 5000, false}};
  const ui::ScreenRect area{{0, 0}, {1000, 800}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    core::Document doc = core::fixture::scene();
    // Replacing the first key's content leaves this path to set the symbol's extent there, so the
    // row's x controls the fit.
    doc.symbols.at(core::SymbolId{30})->timeline.layers[0]->keys[0] =
        core::fixture::key({core::fixture::path(33, row.x)});
    // The local variable named doc does not hide the namespace here, because a name before :: is
    // looked up only among namespaces, types and templates.
    doc::DocSession s(doc, std::nullopt);
    // The edit context has to be set before the fit, which measures the timeline being edited;
    // otherwise the main stage would be fitted.
    s.edit_context = core::TimelineRef::of(core::SymbolId{30});
    doc::DocView v;
    v.rotation = 45;
    first_fit(v, s, area, 0);
    EXPECT_DOUBLE_EQ(v.rotation, 0);
    if (row.at_own_size) {
      EXPECT_DOUBLE_EQ(v.zoom, 1.0);
    } else {
      // Showing the origin and x = 5010 together in a width of 1000 needs a zoom below 1000 /
      // 5010, just under 0.2.
      EXPECT_LT(v.zoom, 0.2);
    }
    const ui::Vec2 origin = doc::stage_to_screen(v, area.min, {0, 0});
    EXPECT_TRUE(area.contains(origin)) << origin.x << ", " << origin.y;
    const ui::Vec2 end = doc::stage_to_screen(v, area.min, {row.x + 10, 0});
    EXPECT_TRUE(area.contains(end)) << end.x << ", " << end.y;
  }
}

TEST(CanvasView, TheContentMatrixFollowsCameraPreviewOnTheMainTimeline) {
  core::Document doc = core::Document::create("Cam", 200, 100, 24, 1);
  doc::DocSession plain(doc, std::nullopt);
  EXPECT_EQ(content_matrix(plain, true), core::Affine{}) << "no camera layer";
  EXPECT_EQ(content_matrix(plain, false), core::Affine{});
}

TEST(PenSamples, WindowPointsAndStrokeSamples) {
  pointers::RawPenSample raw;
  raw.x = 300;
  raw.y = 150;
  EXPECT_EQ(pen_window_point(raw, 2), (ui::Vec2{150, 75}));
  // The floor keeps a scale of 0 from dividing by zero: 300 / 0.01 = 30000.
  EXPECT_EQ(pen_window_point(raw, 0), (ui::Vec2{30000, 15000}))
      << "pixels per point count as at least 0.01";

  tools::gesture::Stroke stroke;
  stroke.pen_t0 = 10;
  // This earlier sample, with pressure 0.6, is what the lift below falls back on.
  stroke.samples.push_back({0, 0, 0.6f, 0, 0, 0});
  raw.time = 10.25;
  raw.phase = pointers::pen_phase::move;
  core::PenSample s = stroke_sample(raw, {4, 5}, stroke);
  // A sample that reports no pressure counts as full pressure and one without tilt as upright.
  // Time is in milliseconds since the stroke began: (10.25 - 10) * 1000 = 250.
  EXPECT_EQ(s, (core::PenSample{4, 5, 1.0f, 0, 0, 250}));
  raw.pressure = 0;
  raw.tilt = std::pair{10.0f, -20.0f};
  raw.phase = pointers::pen_phase::lift;
  s = stroke_sample(raw, {4, 5}, stroke);
  EXPECT_FLOAT_EQ(s.pressure, 0.6f) << "a lift without pressure keeps the last one";
  EXPECT_FLOAT_EQ(s.tilt_x, 10);
  EXPECT_FLOAT_EQ(s.tilt_y, -20);
  raw.phase = pointers::pen_phase::move;
  EXPECT_FLOAT_EQ(stroke_sample(raw, {4, 5}, stroke).pressure, 0) << "only the lift replaces it";
  EXPECT_EQ(pen_phase_name(pointers::pen_phase::cancel), "Cancel");
  EXPECT_EQ(pen_phase_name(6), "ButtonUp");
}

TEST(PenSamples, CaptureLossNoticesByGesture) {
  tools::gesture::Stroke pen_stroke;
  pen_stroke.from_pen = true;
  // Copying the pen stroke carries from_pen along, so each variant differs from it in one property
  // only.
  tools::gesture::Stroke eraser_end = pen_stroke;
  eraser_end.eraser_end = true;
  tools::gesture::Stroke raster_eraser = pen_stroke;
  core::RasterBrush erasing;
  erasing.erase = true;
  raster_eraser.brush = tools::stroke_brush::Raster{erasing};
  tools::gesture::EraseObjects pen_objects;
  pen_objects.from_pen = true;
  struct Row {
    const char* name;
    tools::Gesture g;
    std::optional<std::string_view> text;
  };
  const std::string_view drawn =
      "Stroke cancelled by the system (pen capture lost); nothing was drawn.";
  const std::string_view erased =
      "Eraser stroke cancelled by the system (pen capture lost); nothing was erased.";
  const std::string_view drag = "Drag cancelled by the system (pen capture lost); nothing changed.";
  // The pen origin is decided before the wording: a default stroke has no from_pen and gets the
  // general drag text. Among pen strokes, either the eraser end or an erasing raster brush is
  // enough to switch from drawn to erased. The path handle has its own text because its point
  // survives the cancel.
  const Row rows[] = {
      {"a pen stroke", pen_stroke, drawn},
      {"the eraser end", eraser_end, erased},
      {"a raster brush that erases", raster_eraser, erased},
      {"a pen erasing whole objects", pen_objects, erased},
      {"a mouse stroke", tools::gesture::Stroke{}, drag},
      {"a marquee", tools::gesture::Marquee{}, drag},
      {"a pen path handle", tools::gesture::PenPath{},
       "Pen point cut short by the system (pen capture lost). The point stays: Backspace removes it."},
      {"nothing", tools::gesture::Idle{}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(capture_loss_notice(row.g), row.text);
  }
}

}  // namespace
}  // namespace kinu::app::canvas
