// The stage view's mappings (rotation, the content matrix, a singular view, round trips), zoom
// about a point and about the centre with their clamps, the fit of a stage rectangle, the last
// stage area slot, and the tools' effective-tool rules and gesture names.
#include "doc/stage_view.hpp"
#include "tools/tool_state.hpp"

#include <cmath>
#include <string_view>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using core::Pt;

// Checks how a view turns screen points into stage points and back, how zooming, fitting and
// centring change that view, and two lookup rules of the tools. The mapping tests compare with
// figures worked out by hand. The zoom, fit and centre tests then use the mappings as their
// measure: they take a stage point, change the view and ask where that point lands on screen. A
// fault in stage_to_screen can therefore fail the later tests as well, so look at the mapping
// tests first. The last canvas rectangle is the one piece of state here that outlives a test.
void expect_near(ui::Vec2 a, ui::Vec2 b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}
void expect_near(Pt a, Pt b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

// Rotation is in degrees. The content matrix keeps its default, and the default pan of (40, 40)
// equals that of a new DocView.
doc::DocView view_of(double zoom, double rotation, ui::Vec2 pan = {40, 40}) {
  doc::DocView v;
  v.zoom = zoom;
  v.rotation = rotation;
  v.pan = pan;
  return v;
}

// The steps are undone from the outside in. For the quarter turn, (50, 70) less origin (10, 20)
// and pan (40, 40) is (0, 10); turning back gives (10, 0), and dividing by zoom 2 gives (5, 0).
// The symbol's offset of 5 comes off last and leaves (0, 0). When the view has no inverse, the
// screen point comes back unchanged, without origin or pan taken off.
TEST(StageView, ScreenPointsMapBackToTheStage) {
  struct Row {
    const char* name;
    doc::DocView view;
    ui::Vec2 origin;
    ui::Vec2 screen;
    Pt stage;
  };
  doc::DocView turned = view_of(2, 90);
  doc::DocView inside = turned;
  inside.affine.tx = 5;  // the edited symbol sits 5 units right of the stage origin
  // Zoom 0 collapses the stage to one point, so no inverse exists.
  doc::DocView flat = view_of(0, 0);
  doc::DocView squashed;
  squashed.affine.a = 0;  // a content matrix of zero determinant
  const Row rows[] = {
      {"the initial view", doc::DocView{}, {0, 0}, {140, 50}, {100, 10}},
      {"zoomed and turned a quarter clockwise", turned, {10, 20}, {50, 70}, {5, 0}},
      {"inside a moved symbol", inside, {10, 20}, {50, 70}, {0, 0}},
      {"a view that cannot be inverted", flat, {10, 20}, {50, 70}, {50, 70}},
      {"a content matrix of zero determinant", squashed, {10, 20}, {50, 70}, {50, 70}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_near(doc::screen_to_stage(row.view, row.origin, row.screen), row.stage, 1e-9);
  }
}

TEST(StageView, StagePointsMapToTheScreenScaledTurnedAndPanned) {
  struct Row {
    const char* name;
    doc::DocView view;
    Pt stage;
    ui::Vec2 screen;
  };
  // For the point (3, 1) the content matrix gives (2 * 3, 1 + 7) = (6, 8), and the origin (100,
  // 200) moves that to (106, 208). Applying the matrix after the view would go unnoticed with this
  // zoom of 1 and no rotation only if the origin were zero as well.
  doc::DocView symbol = view_of(1, 0, {0, 0});
  symbol.affine.a = 2;  // an instance scaled twice across
  symbol.affine.ty = 7;
  const Row rows[] = {
      {"the initial view adds the pan", doc::DocView{}, {10, 20}, {110 + 40, 220 + 40}},
      {"zoom 2 doubles the distance from the stage origin",
       view_of(2, 0, {0, 0}),
       {10, 20},
       {120, 240}},
      // Screen y grows downwards: a positive rotation turns +x towards +y, clockwise on screen.
      {"a quarter turn takes +x to +y", view_of(1, 90, {0, 0}), {10, 0}, {100, 210}},
      {"a half turn takes +x to -x", view_of(1, 180, {0, 0}), {10, 0}, {90, 200}},
      {"the content matrix applies before the view", symbol, {3, 1}, {106, 208}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_near(doc::stage_to_screen(row.view, {100, 200}, row.stage), row.screen, 1e-4);
  }
}

TEST(StageView, ScreenToStageToScreenComesBackWithinRounding) {
  // Combines skew, uneven scale and offset with a turned view. Its matrix has determinant 0.94, so
  // it can be inverted; a singular view would return the screen point and could not make the round
  // trip.
  doc::DocView skewed = view_of(3.5, -33);
  skewed.affine = core::Affine{0.8, 0.3, -0.2, 1.1, 12, -4};
  const doc::DocView views[] = {
      doc::DocView{},      view_of(0.02, 0),   view_of(64, 0), view_of(1.7, 15),
      view_of(0.35, -170), view_of(12, 179.5), skewed};
  // Includes a point left of the window, since the mapping has no bounds.
  const ui::Vec2 points[] = {{0, 0}, {13.5f, 900.25f}, {1599, 959}, {-250, 40}};
  for (const doc::DocView& view : views) {
    for (const ui::Vec2 q : points) {
      SCOPED_TRACE(::testing::Message() << "zoom " << view.zoom << " rotation " << view.rotation
                                        << " at " << q.x << ", " << q.y);
      const Pt p = doc::screen_to_stage(view, {64, 48}, q);
      expect_near(doc::stage_to_screen(view, {64, 48}, p), q, 1e-9);
      // And the stage side: the stage point comes back as the float screen point allows.
      const Pt back = doc::screen_to_stage(view, {64, 48}, doc::stage_to_screen(view, {64, 48}, p));
      // A fixed error on screen grows on the stage as the zoom shrinks, so the allowance is
      // divided by the zoom: 0.05 units at zoom 0.02, but about 0.000016 at zoom 64.
      expect_near(back, p, 1e-3 / view.zoom);
    }
  }
}

// The factor multiplies the present zoom, so 0.5 on a view at zoom 2 gives 1. The result is held
// between 0.02 and 64, and a factor that is not a number ends at 0.02.
TEST(StageView, ZoomAboutAPointKeepsThatPointAndTheClamp) {
  struct Row {
    const char* name;
    doc::DocView view;
    double factor;
    double zoom;
  };
  const Row rows[] = {
      {"in by a quarter", doc::DocView{}, 1.25, 1.25},
      {"a factor of 1000 stops at 64", doc::DocView{}, 1000, 64},
      {"a factor of 0.001 stops at 0.02", doc::DocView{}, 0.001, 0.02},
      {"turned views zoom about the point too", view_of(2, 40), 0.5, 1},
      {"not a number counts as the smallest", doc::DocView{}, std::nan(""), 0.02},
  };
  const ui::Vec2 origin{30, 60};
  const ui::Vec2 q{410, 275};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    doc::DocView v = row.view;
    // Must be read before the zoom changes, as it is the reference for the check below.
    const Pt under = doc::screen_to_stage(v, origin, q);
    doc::zoom_about_point(v, origin, q, row.factor);
    EXPECT_DOUBLE_EQ(v.zoom, row.zoom);
    // Holds for the clamped rows too, so the pan has to follow from the zoom actually reached. A
    // pan worked out for 1000 while the zoom stopped at 64 would move the point away from q.
    expect_near(doc::stage_to_screen(v, origin, under), q, 1e-3);
  }
}

TEST(StageView, ZoomAboutTheCentreSetsAnAbsoluteZoom) {
  const ui::ScreenRect area{{100, 50}, {900, 650}};
  doc::DocView v = view_of(0.5, 30, {12, -8});
  // The area's top left corner serves as the origin of the mapping, here and in the fit tests.
  const Pt under = doc::screen_to_stage(v, area.min, area.center());
  // The argument is the new zoom itself: from 0.5 the result is 3, where a factor would have given
  // 1.5.
  doc::zoom_about_centre(v, area, 3);
  EXPECT_DOUBLE_EQ(v.zoom, 3);
  expect_near(doc::stage_to_screen(v, area.min, under), area.center(), 1e-3);
  doc::zoom_about_centre(v, area, 500);
  EXPECT_DOUBLE_EQ(v.zoom, 64);
}

// The smaller of the two ratios wins. For the wide rectangle 900 / 1800 = 0.5 beats 400 / 400 = 1;
// for the tall one 400 / 800 = 0.5 beats 900 / 200 = 4.5. At rotation 90 a 400 by 1800 rectangle
// takes 1800 across, which gives 0.5 again. Width 0 counts as 0.001, so the ratios are 900000 and
// 200000, and the upper limit of 64 applies.
TEST(StageView, FitPutsTheRectangleInTheMiddleAtTheZoomThatFits) {
  struct Row {
    const char* name;
    double rotation;
    core::Rect r;
    double zoom;
  };
  // A 1000 × 500 point area with 50 free on each side leaves 900 × 400.
  const Row rows[] = {
      {"wide rectangle: the width decides", 0, {0, 0, 1800, 400}, 0.5},
      {"tall rectangle: the height decides", 0, {-100, -100, 100, 700}, 0.5},
      {"at rotation 90 width and height trade places", 90, {0, 0, 400, 1800}, 0.5},
      {"a rectangle of width 0 counts as 0.001 wide", 0, {5, 0, 5, 0.002}, 64},
      {"an inverted rectangle too", 0, {10, 10, 0, 0}, 64},
  };
  const ui::ScreenRect area{{200, 100}, {1200, 600}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The starting pan is arbitrary and must be replaced by the fit.
    doc::DocView v = view_of(1, row.rotation, {-300, 77});
    v.affine.tx = 1000;  // ignored by the fit
    doc::fit_rect_in_view(v, area, row.r, 50);
    EXPECT_NEAR(v.zoom, row.zoom, 1e-12);
    // The rectangle is in stage coordinates, outside the edited symbol. The content matrix is
    // cleared for the check, because stage_to_screen would otherwise shift the centre by 1000
    // units first.
    doc::DocView plain = v;
    plain.affine = {};
    const Pt centre{(row.r.x0 + row.r.x1) / 2, (row.r.y0 + row.r.y1) / 2};
    expect_near(doc::stage_to_screen(plain, area.min, centre), area.center(), 1e-3);
  }
}

// Margins of 32 on both sides exceed the 30 by 20 area, so the free space would be negative. With
// 10 assumed in both directions the ratios are 10 / 100 = 0.1 and 10 / 50 = 0.2, and the smaller
// one is used.
TEST(StageView, FitInATinyAreaAssumesTenPointsOfRoom) {
  doc::DocView v;
  doc::fit_rect_in_view(v, ui::ScreenRect{{0, 0}, {30, 20}}, core::Rect{0, 0, 100, 50}, 32);
  EXPECT_DOUBLE_EQ(v.zoom, 0.1);
}

TEST(StageView, CentreStagePointMovesOnlyThePan) {
  const ui::ScreenRect area{{0, 0}, {800, 600}};
  doc::DocView v = view_of(2.5, -60);
  doc::centre_stage_point(v, area, {320, 180});
  EXPECT_DOUBLE_EQ(v.zoom, 2.5);
  EXPECT_DOUBLE_EQ(v.rotation, -60);
  expect_near(doc::stage_to_screen(v, area.min, {320, 180}), area.center(), 1e-3);
}

// The slot is shared by the whole process, so the test empties it first, to be independent of
// earlier tests, and again at the end for later ones. The second store replaces the first.
TEST(StageView, TheLastCanvasRectIsNoneUntilStored) {
  doc::reset_last_canvas_rect();
  EXPECT_EQ(doc::last_canvas_rect(), std::nullopt);
  doc::store_last_canvas_rect({{18, 18}, {900, 700}});
  doc::store_last_canvas_rect({{0, 0}, {640, 480}});
  EXPECT_EQ(doc::last_canvas_rect(), (ui::ScreenRect{{0, 0}, {640, 480}}));
  doc::reset_last_canvas_rect();
}

TEST(Tools, EffectiveToolUnderSpaceAndCtrl) {
  struct Row {
    const char* name;
    tools::ToolKind current;
    // The braces in the rows read Space, Ctrl, Alt.
    tools::ToolKeys keys;
    tools::ToolKind effective;
  };
  // Space is decided before Ctrl, and Alt held with Ctrl cancels the replacement. The Pen goes to
  // Subselection because it works on nodes, while the Brush, the Eraser and the Paint Bucket go to
  // Selection.
  const Row rows[] = {
      {"no keys: the tool itself", tools::ToolKind::Brush, {}, tools::ToolKind::Brush},
      {"Space pans with any tool",
       tools::ToolKind::Zoom,
       {true, false, false},
       tools::ToolKind::Hand},
      {"Space wins over Ctrl", tools::ToolKind::Pen, {true, true, false}, tools::ToolKind::Hand},
      {"Ctrl turns the Pen into Subselection",
       tools::ToolKind::Pen,
       {false, true, false},
       tools::ToolKind::Subselection},
      {"Ctrl turns the Brush into Selection",
       tools::ToolKind::Brush,
       {false, true, false},
       tools::ToolKind::Selection},
      {"Ctrl turns the Eraser into Selection",
       tools::ToolKind::Eraser,
       {false, true, false},
       tools::ToolKind::Selection},
      {"Ctrl turns the Paint Bucket into Selection",
       tools::ToolKind::PaintBucket,
       {false, true, false},
       tools::ToolKind::Selection},
      {"Ctrl with Alt keeps the Pen",
       tools::ToolKind::Pen,
       {false, true, true},
       tools::ToolKind::Pen},
      {"Ctrl never replaces Zoom",
       tools::ToolKind::Zoom,
       {false, true, false},
       tools::ToolKind::Zoom},
      {"Ctrl never replaces Hand",
       tools::ToolKind::Hand,
       {false, true, false},
       tools::ToolKind::Hand},
      {"Ctrl never replaces Free Transform",
       tools::ToolKind::FreeTransform,
       {false, true, false},
       tools::ToolKind::FreeTransform},
      {"Ctrl never replaces Subselection",
       tools::ToolKind::Subselection,
       {false, true, false},
       tools::ToolKind::Subselection},
      {"Alt alone changes nothing",
       tools::ToolKind::Line,
       {false, false, true},
       tools::ToolKind::Line},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tools::effective_tool(row.current, row.keys), row.effective);
  }
}

TEST(Tools, EveryGestureHasItsDiagnosticsName) {
  struct Row {
    tools::Gesture gesture;
    std::string_view name;
  };
  // Several names differ from their types, such as "move" for ObjectPress and "pen_handle" for
  // PenPath, so renaming a type must not change the text.
  const Row rows[] = {
      {tools::gesture::Idle{}, "none"},
      {tools::gesture::Stroke{}, "stroke"},
      {tools::gesture::ShapeDrag{}, "shape"},
      {tools::gesture::Marquee{}, "marquee"},
      {tools::gesture::ObjectPress{}, "move"},
      {tools::gesture::Transform{}, "transform"},
      {tools::gesture::PivotDrag{}, "transformation_point"},
      {tools::gesture::NodeEdit{}, "node"},
      {tools::gesture::Pan{}, "pan"},
      {tools::gesture::EraseStroke{}, "erase"},
      {tools::gesture::EraseObjects{}, "erase_objects"},
      {tools::gesture::PenPath{}, "pen_handle"},
      {tools::gesture::GuideDrag{}, "guide"},
  };
  // Counts the variant's alternatives and not the rows: a new gesture stops the build here, and
  // its row must be added by hand along with the new count.
  static_assert(std::variant_size_v<tools::Gesture> == 13, "every variant has a row");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tools::gesture_diag_name(row.gesture), row.name);
  }
  // A new ToolState must start without a gesture in progress.
  EXPECT_TRUE(tools::gesture_idle(tools::ToolState{}.gesture));
}

}  // namespace
}  // namespace kinu::app
