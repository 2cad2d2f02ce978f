// The canvas tools through the pointer handler on small documents: the shape tools with and
// without Shift, the Pen's path closed on its first node or finished by a double-click, its keys
// and automatic finish, the paint bucket over a small gap and a leak with its gap markers, the
// eyedropper on paths, paint pixels and bitmaps, guides and the previews' geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "canvas/pointer.hpp"
#include "canvas/tool_presses.hpp"
#include "canvas/tool_previews.hpp"
#include "gestures/gesture_command.hpp"
#include "gestures/guide_snap.hpp"
#include "gestures/pen_tool.hpp"
#include "path.hpp"
#include "prefs/tool_options.hpp"
#include "canvas_rig.hpp"
#include "stage_fixture.hpp"
#include "ui/window.hpp"

namespace kinu::app {
namespace {

using core::Pt;

constexpr core::Rgba8 tool_red{200, 30, 30, 255};
constexpr core::Rgba8 blue{20, 40, 220, 255};
constexpr ui::Modifiers shift_held{false, false, true};

// Takes the path by value, so the caller's path keeps its own id and can be used again with
// another.
core::SharedElement element_of(core::VectorPath p, std::uint64_t id) {
  p.id = core::ElementId{id};
  return std::make_shared<core::Element>(core::Element{std::move(p)});
}

// An open or closed polyline stroked 2 wide in black.
core::VectorPath stroked(std::vector<Pt> points, bool closed) {
  // The nodes get their index as id and empty handles, so each side is a straight line. There is
  // no fill, and the stroke reaches 1 unit to either side of the points.
  core::VectorPath p;
  core::Contour c;
  c.closed = closed;
  for (std::size_t i = 0; i < points.size(); ++i)
    c.nodes.push_back({static_cast<std::uint32_t>(i), points[i], {}, {}, 1.0f});
  p.contours.push_back(std::move(c));
  p.stroke = tools::shape_stroke_style({0, 0, 0, 255}, 2.0);
  return p;
}

// A 200 × 200 stage with one drawing layer holding the elements, next id 100.
core::Document document_with(core::ElementList elements) {
  // The elements sit in the key at frame 0 of the first layer. The ids the tests choose themselves
  // (5, 7, 60, 61, 70) must stay below the next id of 100, or new elements could clash with them.
  core::Document doc = core::Document::create("Tools", 200, 200, 24, 1);
  core::shared_layer_mut(doc.root.layers[0]).keys[0] = fixture::key_of(std::move(elements));
  doc.next_id = 100;
  return doc;
}

// With object drawing on, a finished Pen path becomes one element; the test of a closed path turns
// it off to get fill and outline as two. The guide tests rely on the Modern workspace, as they set
// only its stage view.
prefs::Prefs tools_prefs() {
  prefs::Prefs p;
  p.workspace = prefs::WorkspaceKind::Modern;
  p.object_drawing = true;
  return p;
}

// A document and the test preferences under the canvas's pointer handler.
struct ToolsRig : testing::CanvasRig {
  explicit ToolsRig(core::Document doc = document_with({}), prefs::Prefs prefs = tools_prefs())
      : CanvasRig(std::move(doc), std::move(prefs)) {}
  // Looks the key up anew on each call, so a call after a click or a release sees what that
  // gesture committed.
  const core::ElementList& elements() {
    return document().root.layers[0]->keyframe_at(0)->key->elements;
  }
  // Press, moves, and the command the gesture stands for just before the release.
  std::optional<core::Command> drag_to_release(Pt from, Pt to, ui::Modifiers keys) {
    // The moves stop at a quarter, half, three quarters and the whole of the way: from (10, 10) to
    // (4, 30) they pass (8.5, 15), (7, 20) and (5.5, 25). The last move is already at the end
    // point, so the gesture is complete before the release.
    press(from, keys);
    for (int i = 1; i <= 4; ++i) {
      const double t = i / 4.0;
      move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, keys);
    }
    // The command has to be asked for before the release, which puts the gesture back to idle and
    // leaves nothing to read. It comes back empty when the drag stands for no edit.
    auto command = gestures::gesture_to_command(
        gestures::GestureCommandInput{app.views().tool_state, app.settings().prefs, &doc(), 0});
    release(to, keys);
    return command;
  }
};

void expect_same_rect(const core::Rect& r, const core::Rect& want) {
  EXPECT_NEAR(r.x0, want.x0, 1e-9);
  EXPECT_NEAR(r.y0, want.y0, 1e-9);
  EXPECT_NEAR(r.x1, want.x1, 1e-9);
  EXPECT_NEAR(r.y1, want.y1, 1e-9);
}

void expect_pt(Pt p, Pt want, double eps = 1e-9) {
  EXPECT_NEAR(p.x, want.x, eps);
  EXPECT_NEAR(p.y, want.y, eps);
}

// Compares the kind first, as std::get throws on the wrong one. A failed ASSERT here leaves only
// this function, so the calling test goes on with its own checks.
void expect_shape(const core::ShapeKind& got, const core::ShapeKind& want) {
  ASSERT_EQ(got.shape.index(), want.shape.index());
  if (const auto* w = std::get_if<core::ShapeKind::Rectangle>(&want.shape)) {
    expect_same_rect(std::get<core::ShapeKind::Rectangle>(got.shape).rect, w->rect);
  } else if (const auto* w = std::get_if<core::ShapeKind::Ellipse>(&want.shape)) {
    expect_same_rect(std::get<core::ShapeKind::Ellipse>(got.shape).rect, w->rect);
  } else if (const auto* w = std::get_if<core::ShapeKind::Line>(&want.shape)) {
    const auto& g = std::get<core::ShapeKind::Line>(got.shape);
    expect_pt(g.from, w->from);
    // The end point gets a looser tolerance than the start, since with Shift it is calculated from
    // a length and an angle.
    expect_pt(g.to, w->to, 1e-6);
  } else {
    // The last branch takes whatever is not a rectangle, ellipse or line to be a polygon; a new
    // kind of shape needs a branch of its own before this one.
    const auto& g = std::get<core::ShapeKind::Polygon>(got.shape);
    const auto& p = std::get<core::ShapeKind::Polygon>(want.shape);
    expect_pt(g.center, p.center);
    EXPECT_NEAR(g.radius, p.radius, 1e-9);
    EXPECT_EQ(g.sides, p.sides);
    EXPECT_NEAR(g.rotation, p.rotation, 1e-9);
    EXPECT_EQ(g.star_ratio, p.star_ratio);
  }
}

// Shape tools

TEST(CanvasTools, EachShapeToolsDragWithAndWithoutShift) {
  // The drag from (50, 50) to (90, 70) is hypot(40, 20) = 44.72 long. Turned onto the 45° line at
  // the same length, it goes 44.72 × 0.7071 = 31.62 along each axis and ends at (81.62, 81.62).
  const double r45 = std::hypot(40.0, 20.0) * std::numbers::sqrt2 / 2.0;
  struct Row {
    const char* name;
    tools::ToolKind tool;
    bool star;
    Pt from, to;
    ui::Modifiers keys;
    core::ShapeKind want;
  };
  using K = core::ShapeKind;
  // With Shift the longer side sets both and the direction is kept: (10, 10) to (4, 30) is 6 left
  // and 20 down, so the square runs 20 to the left, to x = -10. Lines turn to the nearest multiple
  // of 45° and keep their length: 27° goes to 45°, 14° to 0°. A polygon has the press as its
  // centre and the drag's length as its radius, and its rotation counts clockwise from straight
  // up: up is 0, right 90, left 270. Shift changes nothing there, since those drags already lie on
  // an axis.
  const Row rows[] = {
      {"rectangle",
       tools::ToolKind::Rectangle,
       false,
       {10, 10},
       {4, 30},
       {},
       {K::Rectangle{{4, 10, 10, 30}}}},
      {"square with Shift",
       tools::ToolKind::Rectangle,
       false,
       {10, 10},
       {4, 30},
       shift_held,
       {K::Rectangle{{-10, 10, 10, 30}}}},
      {"oval",
       tools::ToolKind::Oval,
       false,
       {20, 20},
       {60, 40},
       {},
       {K::Ellipse{{20, 20, 60, 40}}}},
      {"circle with Shift",
       tools::ToolKind::Oval,
       false,
       {20, 20},
       {60, 40},
       shift_held,
       {K::Ellipse{{20, 20, 60, 60}}}},
      {"line", tools::ToolKind::Line, false, {50, 50}, {90, 70}, {}, {K::Line{{50, 50}, {90, 70}}}},
      {"line at 27° with Shift",
       tools::ToolKind::Line,
       false,
       {50, 50},
       {90, 70},
       shift_held,
       {K::Line{{50, 50}, {50 + r45, 50 + r45}}}},
      {"line at 14° with Shift",
       tools::ToolKind::Line,
       false,
       {50, 50},
       {90, 60},
       shift_held,
       {K::Line{{50, 50}, {50 + std::hypot(40.0, 10.0), 50}}}},
      {"polygon dragged up",
       tools::ToolKind::Polygon,
       false,
       {100, 100},
       {100, 80},
       {},
       {K::Polygon{{100, 100}, 20, 5, 0, {}}}},
      {"polygon ignores Shift",
       tools::ToolKind::Polygon,
       false,
       {100, 100},
       {120, 100},
       shift_held,
       {K::Polygon{{100, 100}, 20, 5, 90, {}}}},
      {"star",
       tools::ToolKind::Polygon,
       true,
       {100, 100},
       {100, 80},
       {},
       {K::Polygon{{100, 100}, 20, 5, 0, 0.5}}},
      {"star with Shift",
       tools::ToolKind::Polygon,
       true,
       {100, 100},
       {80, 100},
       shift_held,
       {K::Polygon{{100, 100}, 20, 5, 270, 0.5}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a rig of its own, so that the counts of one step and one element below hold
    // for this drag alone.
    ToolsRig r;
    r.app.views().tool_state.tool = row.tool;
    r.app.settings().prefs.polygon_star = row.star;
    const auto command = r.drag_to_release(row.from, row.to, row.keys);
    // Stops the test before an empty command is dereferenced; the trace above names the row that
    // failed.
    ASSERT_TRUE(command);
    const auto& draw = std::get<core::Command::DrawShape>(command->kind);
    expect_shape(draw.shape, row.want);
    // The release commits that shape as one step and one new element.
    ASSERT_EQ(r.steps().size(), 1u);
    EXPECT_EQ(r.elements().size(), 1u);
    EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
  }
}

TEST(CanvasTools, ATinyShapeDragCommitsNothing) {
  ToolsRig r;
  r.app.views().tool_state.tool = tools::ToolKind::Rectangle;
  // The drag is 90 high but only 0.25 wide: one side that is too small is enough to refuse the
  // shape.
  EXPECT_FALSE(r.drag_to_release({10, 10}, {10.25, 100}, {}));
  EXPECT_TRUE(r.steps().empty());
  r.app.views().tool_state.tool = tools::ToolKind::Oval;
  // This drag is large enough, but a shape with neither fill nor stroke would be invisible, so it
  // gives no command either.
  r.app.settings().prefs.shape_use_fill = r.app.settings().prefs.shape_use_stroke = false;
  EXPECT_FALSE(r.drag_to_release({10, 10}, {60, 60}, {}));
  EXPECT_TRUE(r.steps().empty());
  // Both refusals are silent: an accidental click with a shape tool must not raise a notice.
  EXPECT_TRUE(r.notices().empty());
}

TEST(CanvasTools, AShapeStartsAndEndsOnGuidesWithinReach) {
  ToolsRig r;
  auto doc = r.document();
  doc.stage.guides = {{core::GuideAxis::Vertical, 20}, {core::GuideAxis::Horizontal, 50}};
  // The document is replaced by a fresh session that already holds the guides, so they are in
  // place without adding an undo step.
  r.app.documents().docs[0] = doc::DocSession(doc, std::nullopt);
  r.app.settings().prefs.stage_view.modern.snap_to_guides = true;
  r.app.settings().prefs.stage_view.modern.show_guides = true;
  r.app.views().tool_state.tool = tools::ToolKind::Rectangle;
  // The press at x = 16 is 4 from the vertical guide and moves to 20, while its y = 10 is 40 from
  // the horizontal one and stays. The release at y = 54 is 4 from that guide and moves to 50,
  // while x = 80 stays. Each axis snaps by itself.
  const auto command = r.drag_to_release({16, 10}, {80, 54}, {});
  ASSERT_TRUE(command);
  expect_same_rect(std::get<core::ShapeKind::Rectangle>(
                       std::get<core::Command::DrawShape>(command->kind).shape.shape)
                       .rect,
                   {20, 10, 80, 50});
}

// The Pen

TEST(CanvasTools, APenPathClosedOnItsFirstNodeAddsFillAndOutlineAsOneStep) {
  prefs::Prefs prefs = tools_prefs();
  // Without object drawing the closed path is added as two elements, the fill first and the
  // outline after it.
  prefs.object_drawing = false;
  prefs.fill_color = blue;
  ToolsRig r(document_with({}), prefs);
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 20});
  r.click({80, 20});
  r.click({80, 80});
  ASSERT_TRUE(r.app.views().tool_state.pen_path);
  EXPECT_EQ(r.app.views().tool_state.pen_path->nodes.size(), 3u);
  // The nodes live in the tool state while the path is being drawn; the history learns of it only
  // when it is finished.
  EXPECT_TRUE(r.steps().empty());
  // The press on the first node closes at the release.
  r.press({20, 20});
  // The press alone only marks the gesture. The path stays open until the release, which does the
  // closing.
  const auto* g = std::get_if<tools::gesture::PenPath>(&r.app.views().tool_state.gesture);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->close_on_release);
  r.release({20, 20});

  EXPECT_FALSE(r.app.views().tool_state.pen_path);
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Pen Path");
  ASSERT_EQ(r.elements().size(), 2u);
  const auto& fill = std::get<core::VectorPath>(r.elements()[0]->type);
  const auto& outline = std::get<core::VectorPath>(r.elements()[1]->type);
  EXPECT_FALSE(fill.stroke);
  ASSERT_TRUE(fill.fill);
  EXPECT_EQ(std::get<core::Paint::Solid>(fill.fill->kind).color, blue);
  EXPECT_TRUE(outline.stroke);
  EXPECT_FALSE(outline.fill);
  // Closing sets the flag on the contour and adds no fourth node on top of the first, so both
  // elements keep three nodes.
  for (const core::VectorPath* p : {&fill, &outline}) {
    ASSERT_EQ(p->contours.size(), 1u);
    EXPECT_TRUE(p->contours[0].closed);
    ASSERT_EQ(p->contours[0].nodes.size(), 3u);
    expect_pt(p->contours[0].nodes[2].p, {80, 80});
  }
  // Both new elements are selected, in the order in which they lie in the layer, so the two halves
  // can be moved together.
  const std::vector<core::ElementId> both{r.elements()[0]->id(), r.elements()[1]->id()};
  EXPECT_EQ(r.doc().selection, both);
  EXPECT_TRUE(r.notices().empty());
}

TEST(CanvasTools, APenDoubleClickFinishesAnOpenPathWithTheClickedPointOnce) {
  ToolsRig r;
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 20});
  r.click({80, 20});
  // The first of the two clicks places the third node and the second finishes the path. A count of
  // four nodes below would mean that the second click had placed one too.
  r.double_click({80, 80});
  EXPECT_FALSE(r.app.views().tool_state.pen_path);
  ASSERT_EQ(r.elements().size(), 1u);
  const auto& path = std::get<core::VectorPath>(r.elements()[0]->type);
  EXPECT_FALSE(path.contours[0].closed);
  EXPECT_EQ(path.contours[0].nodes.size(), 3u);
  // A path left open gets the stroke alone, whatever the fill colour is.
  EXPECT_FALSE(path.fill);
  EXPECT_TRUE(path.stroke);
}

TEST(CanvasTools, APenDragShapesTheNewNodesHandlesAndShiftPlacesAt45Degrees) {
  ToolsRig r;
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 20});
  // At 40° from the last node with Shift: the node lands on the 45° line at the same distance.
  const double d = 50.0;
  // The press lands at about (58.30, 52.14), which is 50 from the first node at 40°. The nearest
  // multiple of 45° is 45° itself, so the node goes to 20 + 50 × 0.7071 = 55.36 on both axes.
  const double a = 40.0 * std::numbers::pi / 180.0;
  r.press({20 + d * std::cos(a), 20 + d * std::sin(a)}, shift_held);
  // Seen from the new node, (120, 60) lies about 4° off the horizontal, so the handle snaps to 0°
  // and points straight right. The node itself stays where the press put it.
  r.move({120, 60}, shift_held);
  r.release({120, 60}, shift_held);
  const auto& nodes = r.app.views().tool_state.pen_path->nodes;
  ASSERT_EQ(nodes.size(), 2u);
  const double k = d * std::numbers::sqrt2 / 2.0;
  expect_pt(nodes[1].p, {20 + k, 20 + k}, 1e-4);
  // The handle follows the pointer, snapped to 45° as well, the in-handle opposite.
  EXPECT_NEAR(std::atan2(nodes[1].ho.y, nodes[1].ho.x), 0.0, 1e-9);
  expect_pt(nodes[1].hi, {-nodes[1].ho.x, -nodes[1].ho.y});
  // The gesture ends with the release but the path goes on: the draft outlives the single presses
  // that build it.
  EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
}

TEST(CanvasTools, ThePensKeysAndItsAutomaticFinish) {
  ToolsRig r;
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  // Each part of this test starts from a path of its own and leaves none behind, so the next click
  // begins a new one. The notices pile up, which is why only the latest is compared.
  r.click({20, 20});
  // Ctrl+Backspace is not the path's; Backspace with one node left cancels.
  r.key(ui::Key::Backspace, {false, true, false, false, true});
  ASSERT_TRUE(r.app.views().tool_state.pen_path);
  r.key(ui::Key::Backspace);
  EXPECT_FALSE(r.app.views().tool_state.pen_path);
  EXPECT_EQ(r.notices().back(), "Pen path cancelled: no points left.");

  r.click({20, 20});
  r.key(ui::Key::Escape);
  EXPECT_FALSE(r.app.views().tool_state.pen_path);
  EXPECT_EQ(r.notices().back(), "Pen path cancelled; nothing was added.");

  r.click({20, 20});
  // Setting the tool does not end the path by itself here; the automatic finish is called by hand
  // after it. With one node there is no line to add, so the path is dropped with a notice.
  r.app.views().tool_state.tool = tools::ToolKind::Brush;
  r.app.pen_path_auto_finish(r.ctx);
  EXPECT_EQ(r.notices().back(), "A pen path needs at least two points; nothing was added.");

  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 20});
  r.click({60, 20});
  r.app.views().tool_state.tool = tools::ToolKind::Brush;
  r.app.pen_path_auto_finish(r.ctx);
  // Two nodes are enough, and the path is added as an element instead of being lost with the
  // change of tool.
  EXPECT_EQ(r.notices().back(), "Pen path with 2 points added because another tool was chosen.");
  EXPECT_EQ(r.elements().size(), 1u);

  // The tool options' Close path on a two-point path adds it closed.
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 100});
  r.click({60, 100});
  // The panel does not change the document itself. It puts its request in an outbox, and applying
  // the effects taken from there carries it out, which is the route the test follows.
  feature::Outbox panel;
  panel.pen_path_commit(gestures::PenCommitMode::Closed);
  apply_effects(r.app, r.ctx, panel.take());
  ASSERT_EQ(r.elements().size(), 2u);
  EXPECT_TRUE(std::get<core::VectorPath>(r.elements()[1]->type).contours[0].closed);
}

TEST(CanvasTools, APenClickNearTheLastNodeAddsNothing) {
  ToolsRig r;
  // Clicks are given in screen points and nodes are kept in stage units, so at zoom 2 each screen
  // distance is halved on the stage.
  r.view.zoom = 2.0;
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 20});  // stage (10, 10)
  r.click({28, 20});  // 8 screen points from the last node at zoom 2: no new node
  EXPECT_EQ(r.app.views().tool_state.pen_path->nodes.size(), 1u);
  // At 9 screen points the click is past the reach of the last node and places a new one at stage
  // (14.5, 10).
  r.click({29, 20});
  EXPECT_EQ(r.app.views().tool_state.pen_path->nodes.size(), 2u);
  // A click without a press of its own on the last node: first its out-handle goes, then the
  // notice.
  r.app.views().tool_state.pen_path->nodes.back().ho = {5, 0};
  // This press is given in stage units and goes straight to the Pen's function, with the zoom
  // passed beside it. It lies exactly on the second node.
  const gestures::PenPress on_last{{14.5, 10}, false, false, false};
  // The first call uses the press up on removing the out-handle and says nothing. Only when there
  // is no handle left to remove does the next call give the notice.
  EXPECT_TRUE(gestures::pen_add_node(r.app.views().tool_state, r.doc(), on_last, 2.0,
                                     r.app.settings().prefs)
                  .notices.empty());
  EXPECT_EQ(r.app.views().tool_state.pen_path->nodes.back().ho, (Pt{0, 0}));
  const gestures::PenOutcome again = gestures::pen_add_node(r.app.views().tool_state, r.doc(),
                                                            on_last, 2.0, r.app.settings().prefs);
  ASSERT_EQ(again.notices.size(), 1u);
  EXPECT_EQ(again.notices[0].text, gestures::pen_point_there_text);
  EXPECT_EQ(r.app.views().tool_state.pen_path->nodes.size(), 2u);
}

// At zoom 2 through the pointer handler: the path starts with a corner at stage (10, 10), screen
// (20, 20), or with a curve node there whose out-handle points 10 stage units right.
TEST(CanvasTools, APenPressOnTheLastNodeIsAClickUnlessItIsDragged) {
  const Pt none{0, 0};
  // Each row starts from one node, acts on it through the pointer handler and states the open path
  // that has to remain.
  const struct Row {
    const char* name;
    bool curved;                          // the first node was dragged out
    std::function<void(ToolsRig&)> then;  // after the first node
    std::size_t nodes;                    // left in the open path
    Pt hi, ho;                            // of the last node
    // The place of the press decides, not that of the release: in the nudged click (29, 21) is
    // over 9 points from the node at (20, 20), yet no node is added, since the press at (28, 20)
    // was within 8. In the drag the handle is measured from the node, not from the press: (40 -
    // 20, 26 - 20) halved by the zoom is (10, 3), with the in-handle opposite at (-10, -3).
    std::optional<std::string> notice;    // the latest, when the row gives one
  } rows[] = {
      {"a click 8 pixels away: the notice", false,
       [](ToolsRig& r) {
         r.click({28, 20});
       },
       1, none, none, gestures::pen_point_there_text},
      {"a click 8 pixels away, nudged within the click distance", false,
       [](ToolsRig& r) {
         r.press({28, 20});
         r.move({29, 21});
         r.release({29, 21});
       },
       1, none, none, gestures::pen_point_there_text},
      {"a click 9 pixels away: a new node", false,
       [](ToolsRig& r) {
         r.click({29, 20});
       },
       2, none, none, std::nullopt},
      {"a click 8 pixels from a curve node: its out-handle goes, its in-handle stays",
       true,
       [](ToolsRig& r) {
         r.click({28, 20});
       },
       1,
       {-10, 0},
       none,
       std::nullopt},
      {"a second click there: the notice",
       true,
       [](ToolsRig& r) {
         r.click({28, 20});
         r.click({28, 20});
       },
       1,
       {-10, 0},
       none,
       gestures::pen_point_there_text},
      {"a drag from 8 pixels away shapes the handles",
       false,
       [](ToolsRig& r) {
         r.press({28, 20});
         r.move({34, 20});
         r.move({40, 26});
         r.release({40, 26});
       },
       1,
       {-10, -3},
       {10, 3},
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ToolsRig r;
    r.view.zoom = 2.0;
    r.app.views().tool_state.tool = tools::ToolKind::Pen;
    if (row.curved) {
      // The drag ends 20 screen points right of the node, which is 10 stage units at zoom 2: the
      // out-handle is (10, 0) and the in-handle (-10, 0). The rows with a curve node expect that
      // in-handle to be kept.
      r.press({20, 20});
      r.move({30, 20});
      r.release({40, 20});
    } else {
      r.click({20, 20});
    }
    row.then(r);
    // Stops the test before the nodes are read if a row has ended the path.
    ASSERT_TRUE(r.app.views().tool_state.pen_path);
    const auto& nodes = r.app.views().tool_state.pen_path->nodes;
    ASSERT_EQ(nodes.size(), row.nodes);
    expect_pt(nodes.front().p, {10, 10});
    expect_pt(nodes.back().hi, row.hi);
    expect_pt(nodes.back().ho, row.ho);
    EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
    if (row.notice) {
      // The list is checked for being empty first, as back() on an empty vector is undefined; a
      // missing notice then shows up as an ordinary mismatch.
      EXPECT_EQ(r.notices().empty() ? std::string() : r.notices().back(), *row.notice);
    } else {
      // Rows without a notice must stay silent, so a handle that is removed or dragged counts as
      // an edit and not as a refused click.
      EXPECT_TRUE(r.notices().empty());
    }
  }
}

// The bulge a click on the last node used to leave: the path after it runs straight.
TEST(CanvasTools, APenPathClickedOnItsLastNodeStaysStraight) {
  ToolsRig r;
  r.view.zoom = 2.0;
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 20});
  // At 7.8 screen points from the first node this click is within its reach. It must leave neither
  // a second node nor a handle behind.
  r.click({27.8, 20});
  r.click({20, 100});
  // Enter finishes the path open, with the nodes at stage (10, 10) and (10, 50).
  r.key(ui::Key::Enter);
  ASSERT_EQ(r.elements().size(), 1u);
  const auto& path = std::get<core::VectorPath>(r.elements()[0]->type);
  ASSERT_EQ(path.contours[0].nodes.size(), 2u);
  for (const core::PathNode& n : path.contours[0].nodes) {
    expect_pt(n.hi, {0, 0});
    expect_pt(n.ho, {0, 0});
  }
  // A handle left on the first node would bend the line to one side and move only one edge of the
  // box, so the sum of the two edges would no longer be twice 10.
  const auto box = core::bounds(path);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->x0 + box->x1, 20, 1e-9) << "the outline lies evenly about x = 10";
}

// The second click of a double-click lands on the node the first placed: it finishes the path
// without the notice of a click on the last node.
TEST(CanvasTools, APenDoubleClickAtZoomTwoFinishesThePathWithoutANotice) {
  ToolsRig r;
  r.view.zoom = 2.0;
  r.app.views().tool_state.tool = tools::ToolKind::Pen;
  r.click({20, 20});
  // Screen (100, 20) is stage (50, 10) at zoom 2. The second click falls on a node without an
  // out-handle, the very case in which a single click gives the notice.
  r.double_click({100, 20});
  EXPECT_FALSE(r.app.views().tool_state.pen_path);
  ASSERT_EQ(r.elements().size(), 1u);
  const auto& path = std::get<core::VectorPath>(r.elements()[0]->type);
  ASSERT_EQ(path.contours[0].nodes.size(), 2u);
  expect_pt(path.contours[0].nodes[1].p, {50, 10});
  expect_pt(path.contours[0].nodes[1].hi, {0, 0});
  EXPECT_TRUE(r.notices().empty());
}

// Paint bucket and eyedropper

// An outline from (50, 10) round to (56, 10): a gap of 6 between its ends, 4 between the strokes.
core::Document open_frame() {
  // The strokes are 2 wide and cover x = 49 to 51 and 55 to 57 at the ends, which leaves the
  // opening centred on x = 53. The frame's inside runs roughly from 10 to 110 across and from 10
  // to 90 down.
  return document_with({element_of(
      stroked({{50, 10}, {10, 10}, {10, 90}, {110, 90}, {110, 10}, {56, 10}}, false), 5)});
}

TEST(CanvasTools, TheBucketFillsAShapeWithASmallGap) {
  prefs::Prefs prefs = tools_prefs();
  // The gap setting is what lets the fill succeed: the same click on the same frame is refused in
  // the next test, where no gap is allowed.
  prefs.bucket_gap = tools::gap_small_px;
  prefs.fill_color = blue;
  ToolsRig r(open_frame(), prefs);
  r.app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  r.click({60, 50});
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Paint Bucket");
  ASSERT_EQ(r.elements().size(), 2u);
  // The fill is put before the outline in the layer, so the outline stays visible on top of it.
  const auto& fill = std::get<core::VectorPath>(r.elements()[0]->type);
  EXPECT_EQ(std::get<core::Paint::Solid>(fill.fill->kind).color, blue);
  const core::Rect b = *core::bounds(fill);
  // The edges of the fill must come near 10 and 110. That tells a fill of the whole frame from a
  // patch around the click.
  EXPECT_LT(b.x0, 15);
  EXPECT_GT(b.x1, 105);
  EXPECT_FALSE(r.app.views().tool_state.gap_markers);
}

TEST(CanvasTools, ALeakingFillIsRefusedWithItsGapsMarkedUntilTheNextFill) {
  prefs::Prefs prefs = tools_prefs();
  prefs.bucket_gap = tools::gap_none_px;
  ToolsRig r(open_frame(), prefs);
  r.app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  // An error of another kind goes in first, so that the successful fill further down can be seen
  // to leave it alone.
  r.app.notice(notices::NoticeLevel::Error, "Move: something else went wrong");
  r.click({60, 50});
  EXPECT_TRUE(r.steps().empty());
  EXPECT_EQ(
      r.notices().back(),
      "Paint Bucket: The lines around this spot are not closed: the fill would leak out through the gap; marked "
      "in red. Close the gap, or set Gap size to at least 3 px.");
  const auto& markers = r.app.views().tool_state.gap_markers;
  ASSERT_TRUE(markers);
  // The markers carry the session and the revision they were found for, so they can be told apart
  // from those of another document or of a later state of this one.
  EXPECT_EQ(markers->session, r.doc().session_id);
  EXPECT_EQ(markers->revision, r.doc().history.revision());
  // The loop below would pass on an empty list, so the list is checked first.
  ASSERT_FALSE(markers->points.empty());
  // The gap's middle is (53, 10). A tolerance of 4 allows for points anywhere across the opening,
  // from 49 to 57, but not elsewhere on the frame.
  for (const Pt& p : markers->points) {
    EXPECT_NEAR(p.x, 53, 4);
    EXPECT_NEAR(p.y, 10, 4);
  }
  // A fill that succeeds drops the markers and the bucket's old failure, not other errors.
  r.app.settings().prefs.bucket_gap = tools::gap_small_px;
  // The refused click changed nothing in the document, so the same click can be tried again with
  // only the gap setting different.
  r.click({60, 50});
  EXPECT_EQ(r.steps().size(), 1u);
  EXPECT_FALSE(r.app.views().tool_state.gap_markers);
  const std::vector<std::string> left = r.notices();
  EXPECT_EQ(std::count(left.begin(), left.end(), "Move: something else went wrong"), 1);
  for (const std::string& n : left) EXPECT_FALSE(n.starts_with("Paint Bucket:")) << n;
}

// A successful fill drops the bucket's failures by what they are, not by how they are worded.
TEST(CanvasTools, AFillDropsTheBucketsFailuresByTheirCode) {
  prefs::Prefs prefs = tools_prefs();
  prefs.bucket_gap = tools::gap_small_px;
  ToolsRig r(open_frame(), prefs);
  r.app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  // The text has no "Paint Bucket:" prefix, so only the code can mark this notice as one of the
  // bucket's.
  r.app.notice(notices::NoticeLevel::Error, "any wording", notices::NoticeCode::PaintBucketRefusal);
  // The same code on a warning must survive: a notice has to be both an error and a refusal of the
  // bucket to be dropped.
  r.app.notice(notices::NoticeLevel::Warn, "a warning", notices::NoticeCode::PaintBucketRefusal);
  r.click({60, 50});
  EXPECT_EQ(r.steps().size(), 1u);
  const std::vector<std::string> left = r.notices();
  EXPECT_EQ(std::count(left.begin(), left.end(), "any wording"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "a warning"), 1);
}

TEST(CanvasTools, AFailedFillThatIsNoLeakLeavesNoMarkers) {
  prefs::Prefs prefs = tools_prefs();
  prefs.bucket_gap = tools::gap_none_px;
  ToolsRig r(open_frame(), prefs);
  r.app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  // The point is on the 200 × 200 stage but outside the frame, so there is no outline around it
  // and no gap to mark. Only a leak from inside an outline gives markers.
  r.click({150, 150});
  EXPECT_TRUE(r.steps().empty());
  EXPECT_FALSE(r.app.views().tool_state.gap_markers);
  ASSERT_FALSE(r.notices().empty());
  EXPECT_TRUE(r.notices().back().starts_with("Paint Bucket: Nothing encloses this spot"));
}

TEST(CanvasTools, TheEyedropperPicksAPathsStrokeAndFill) {
  core::VectorPath square = stroked({{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true);
  square.stroke = tools::shape_stroke_style(tool_red, 3.0);
  // From a gradient the tool takes the first stop: blue here, while tool_red at the other end is
  // the stroke's colour as well. A mix-up of the two would therefore show.
  square.fill = core::Paint{core::Paint::Linear{
      {0, 0}, {10, 0}, {core::GradientStop{0.0f, blue}, core::GradientStop{1.0f, tool_red}}}};
  ToolsRig r(document_with({element_of(square, 5)}));
  r.app.views().tool_state.tool = tools::ToolKind::Eyedropper;
  r.click({50, 50});
  EXPECT_EQ(r.app.settings().prefs.stroke_color, tool_red);
  EXPECT_EQ(r.app.settings().prefs.fill_color, blue);
  // Picking changes the preferences and not the document: they are marked as changed, and the
  // history below stays empty.
  EXPECT_TRUE(r.app.settings().prefs_dirty);
  EXPECT_TRUE(r.steps().empty());
  r.click({150, 150});
  EXPECT_EQ(r.notices().back(), "Eyedropper: nothing under the cursor.");
}

TEST(CanvasTools, TheEyedropperReadsAPaintPixelOpaqueAndFallsThroughTransparentOnes) {
  core::VectorPath under = stroked({{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true);
  under.fill = core::Paint{core::Paint::Solid{tool_red}};
  core::Document doc = document_with({element_of(under, 5)});
  auto paint = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{60}, "Paint", core::LayerKind::Raster, tool_red, 1));
  core::Raw raw{core::ElementId{61}, {}};
  auto tile = std::make_shared<core::Tile>();
  // The tile starts fully transparent, so the one pixel set below is the only paint on this layer.
  tile->fill(0);
  // A tile holds its pixels row by row with four bytes each, so pixel (40, 30) begins 30 whole
  // rows and 40 pixels in. The four bytes are red, green, blue and alpha.
  const std::size_t at = (std::size_t{30} * core::tile_side_px + 40) * 4;  // pixel (40, 30)
  (*tile)[at] = 10;
  (*tile)[at + 1] = 200;
  (*tile)[at + 2] = 90;
  (*tile)[at + 3] = 128;
  raw.tiles[core::TileKey{0, 0}] = tile;
  paint->keys[0] = fixture::key_of({std::make_shared<core::Element>(core::Element{raw})});
  // The first layer in the list is the topmost, so the paint lies over the shape.
  doc.root.layers.insert(doc.root.layers.begin(), paint);
  ToolsRig r(doc);
  r.doc().active_layer_id = core::LayerId{60};
  r.app.views().tool_state.tool = tools::ToolKind::Eyedropper;
  // The click is at the centre of pixel (40, 30), which keeps rounding from choosing a neighbour.
  r.click({40.5, 30.5});
  // The three colour bytes come out as they were stored and only the alpha of 128 is raised to
  // 255: the picked colour is opaque, whatever the coverage of the pixel was.
  const core::Rgba8 picked{10, 200, 90, 255};
  EXPECT_EQ(r.app.settings().prefs.stroke_color, picked);
  // On the paint layer the raster brush takes the picked colour too, besides the stroke colour.
  EXPECT_EQ(r.app.settings().prefs.raster_brush.color, picked);
  // A transparent pixel above the shape of the layer below: the shape's colours.
  r.click({60.5, 60.5});
  EXPECT_EQ(r.app.settings().prefs.stroke_color, (core::Rgba8{0, 0, 0, 255}));
  // The layer with the shape is not the active one: the search goes down through the layers until
  // it meets something that is not transparent.
  EXPECT_EQ(r.app.settings().prefs.fill_color, tool_red);
}

TEST(CanvasTools, TheEyedropperOnABitmapGivesItsNotice) {
  core::Document doc = document_with({});
  core::BitmapElement bitmap;
  bitmap.id = core::ElementId{7};
  bitmap.asset = core::AssetId{70};
  core::shared_layer_mut(doc.root.layers[0]).keys[0] =
      fixture::key_of({std::make_shared<core::Element>(core::Element{bitmap})});
  core::Asset asset;
  asset.id = core::AssetId{70};
  asset.name = "photo";
  asset.kind.type = core::AssetKind::Bitmap{40, 30};
  // The element holds only the asset's id, so the asset has to be in the document under 70 for the
  // bitmap to have its 40 × 30 size.
  doc.assets.emplace(asset.id, std::make_shared<core::Asset>(asset));
  ToolsRig r(doc);
  // A full copy of the preferences, taken before the click, to show that a bitmap leaves both
  // colours as they were.
  const prefs::Prefs before = r.app.settings().prefs;
  r.app.views().tool_state.tool = tools::ToolKind::Eyedropper;
  r.click({10, 10});
  EXPECT_EQ(r.notices().back(), canvas::eyedropper_shapes_only_text);
  EXPECT_EQ(r.app.settings().prefs.stroke_color, before.stroke_color);
  EXPECT_EQ(r.app.settings().prefs.fill_color, before.fill_color);
}

// Guides and previews

TEST(CanvasTools, PointsSnapToTheNearestGuideWithinReach) {
  using core::GuideAxis;
  const std::vector<core::Guide> guides{
      {GuideAxis::Vertical, 100}, {GuideAxis::Vertical, 104}, {GuideAxis::Horizontal, 50}};
  struct Row {
    const char* name;
    Pt at;
    double reach;
    Pt want;
  };
  // The reach is in stage units and includes its end: 97 is exactly 3 from the guide at 100 and
  // snaps, while 96.9 is 3.1 away and stays. On a tie the guide earlier in the list wins: 102 is 2
  // from both 100 and 104 and goes to 100. From 103 the later guide is nearer, by 1 against 3. The
  // axes are handled separately, so (101, 47) moves on both and lands on the crossing, while (300,
  // 53) moves in y alone.
  const Row rows[] = {
      {"3 units at zoom 2", {103.0 - 6, 0}, 3.0, {100, 0}},
      {"3.1 units at zoom 2", {103.1 - 6.2, 0}, 3.0, {96.9, 0}},
      {"equal distance: the earlier guide", {102, 0}, 6.0, {100, 0}},
      {"strictly nearer: the later guide", {103, 0}, 6.0, {104, 0}},
      {"the crossing of two guides", {101, 47}, 6.0, {100, 50}},
      {"y only", {300, 53}, 6.0, {300, 50}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_pt(gestures::snap_point_to_guide_list(row.at, guides, row.reach), row.want);
  }
}

TEST(CanvasTools, AGuidePulledFromARulerShowsHiddenGuidesAndLandsOnAWholeUnit) {
  ToolsRig r;
  // The pair holds the horizontal ruler first and the vertical one second; a press in the second
  // pulls out a vertical guide.
  r.rulers =
      std::pair<ui::ScreenRect, ui::ScreenRect>{{{0, 300}, {200, 318}}, {{300, 0}, {318, 200}}};
  // A guide pulled out while guides are hidden could not be seen, so the drag turns them on again
  // and says so in a notice.
  r.app.settings().prefs.stage_view.modern.show_guides = false;
  // Out of the vertical ruler: the guide starts where the drag is recognised.
  r.press({310, 40});
  r.move({290, 40});
  EXPECT_TRUE(r.app.settings().prefs.stage_view.modern.show_guides);
  EXPECT_EQ(r.notices().back(), canvas::guides_shown_again_text);
  const auto* g = std::get_if<tools::gesture::GuideDrag>(&r.app.views().tool_state.gesture);
  ASSERT_NE(g, nullptr);
  // The zoom is still 1 here, so the pointer's x is also the guide's position on the stage.
  EXPECT_EQ(g->current.position, 290.0);
  // A stage point off the whole units, as a zoomed view gives: the guide lands on the nearest.
  r.view.zoom = 2.0;
  // At zoom 2 the pointer at 25 is at 12.5 on the stage, and the half is rounded up: the guide is
  // stored at 13.
  r.move({25, 40});
  r.release({25, 40});
  ASSERT_EQ(r.document().stage.guides.size(), 1u);
  EXPECT_EQ(r.document().stage.guides[0].pos, 13.0);
  EXPECT_EQ(r.document().stage.guides[0].axis, core::GuideAxis::Vertical);
}

TEST(CanvasTools, ARulerPressPullsAGuideAtItsDragOrAtAReleaseOnTheStage) {
  // The horizontal ruler under the stage area, the vertical one to its right.
  const std::pair<ui::ScreenRect, ui::ScreenRect> rulers{{{0, 300}, {200, 318}},
                                                         {{300, 0}, {318, 200}}};
  struct Row {
    const char* name;
    Pt press, release;
    bool through;  // moves on the way, so that the ruler reports a drag
    bool popup;
    std::vector<core::Guide> guides;
  };
  // A release on the stage is enough to place a guide, even without a drag; its position is
  // rounded, so 120.4 becomes 120. The release at (80, 312) is still within the ruler's band from
  // 300 to 318 and places nothing. A popup that is open at the press keeps the ruler from taking
  // it at all.
  const std::vector<Row> rows{
      {"released on the stage without a drag",
       {50, 310},
       {60, 120.4},
       false,
       false,
       {{core::GuideAxis::Horizontal, 120}}},
      {"dragged out of the vertical ruler",
       {310, 50},
       {71, 90},
       true,
       false,
       {{core::GuideAxis::Vertical, 71}}},
      {"released on the ruler itself", {50, 310}, {80, 312}, false, false, {}},
      {"with a popup open at the press", {50, 310}, {60, 120}, false, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ToolsRig r;
    r.rulers = rulers;
    // The Brush is chosen because a press that got past the ruler would leave a stroke behind,
    // which the last check would find.
    r.app.views().tool_state.tool = tools::ToolKind::Brush;
    r.app.views().popup_open = row.popup;
    r.press(row.press);
    if (row.through) {
      // From x = 310 this step goes to 290 and leaves the vertical ruler, which begins at 300; the
      // next one is halfway to the release.
      r.move({row.press.x - 20, row.press.y});
      r.move({(row.press.x + row.release.x) / 2, (row.press.y + row.release.y) / 2});
    }
    r.release(row.release);
    EXPECT_EQ(r.document().stage.guides, row.guides);
    EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
    EXPECT_TRUE(r.elements().empty()) << "the press never reaches the Brush";
  }
}

TEST(CanvasTools, TheBrushRingIsLeftOutOnlyWhileTheCustomCursorShownIsTheRing) {
  ToolsRig r;
  r.app.views().tool_state.tool = tools::ToolKind::Brush;
  struct Row {
    const char* name;
    bool custom_shown;
    std::optional<canvas::CursorKind> asked;
    bool ring;
  };
  // Both conditions are needed to leave the ring out: a custom cursor is shown, and the one asked
  // for is the Ring. With the Ring asked for but not shown, leaving it out would mean no ring at
  // all; a BigRing does not take its place.
  const std::vector<Row> rows{
      {"no custom cursor is shown for the Ring asked", false, canvas::CursorKind::Ring, true},
      {"the Ring is shown", true, canvas::CursorKind::Ring, false},
      {"a BigRing is shown", true, canvas::CursorKind::BigRing, true},
      {"the Modern workspace asks for none", false, std::nullopt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const canvas::PreviewInputs in{
        r.doc(), r.app.views().tool_state, r.app.settings().prefs, r.view,           r.area,
        true,    ui::Vec2{50, 50},         ui::Modifiers{},        row.custom_shown, row.asked};
    const std::optional<double> size = canvas::brush_ring_size(in);
    EXPECT_EQ(size.has_value(), row.ring);
    if (size) {
      // Where there is a ring, its size is the brush's own preference.
      EXPECT_EQ(*size, r.app.settings().prefs.brush.size);
    }
  }
}

TEST(CanvasTools, EachToolsRingHasTheSizeOfItsOwnPreference) {
  // The five sizes are all different, so a tool that reads another tool's preference gives a wrong
  // number instead of passing by chance.
  prefs::Prefs prefs;
  prefs.brush.size = 11;
  prefs.raster_brush.size = 22;
  prefs.pencil.size = 33;
  prefs.eraser_size = 44;
  prefs.shape_stroke_width = 55;
  const struct {
    const char* name;
    tools::ToolKind tool;
    bool paint_layer;
    std::optional<double> size;
  } rows[] = {
      {"brush", tools::ToolKind::Brush, false, 11},
      {"brush on a paint layer", tools::ToolKind::Brush, true, 22},
      {"pencil", tools::ToolKind::Pencil, false, 33},
      {"pencil on a paint layer", tools::ToolKind::Pencil, true, 33},
      {"eraser", tools::ToolKind::Eraser, false, 44},
      {"eraser on a paint layer", tools::ToolKind::Eraser, true, 44},
      {"pen: its stroke width has no ring", tools::ToolKind::Pen, false, std::nullopt},
      {"oval", tools::ToolKind::Oval, false, std::nullopt},
      {"selection", tools::ToolKind::Selection, true, std::nullopt},
      {"paint bucket", tools::ToolKind::PaintBucket, true, std::nullopt},
  };
  // Only the Brush depends on the kind of layer, taking the raster brush's size on a paint layer;
  // the Pencil and the Eraser keep theirs. Tools without a ring give no size at all, rather than
  // 0.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(prefs::tool_ring_size(row.tool, prefs, row.paint_layer), row.size);
  }
}

TEST(CanvasTools, ThePenPreviewsRubberBandAndHint) {
  tools::PenPathDraft path;
  path.nodes = {{0, {0, 0}, {}, {}, 1.0f}, {1, {100, 0}, {}, {}, 1.0f}};
  // Shift at 40° from the last node: the band ends on the 45° line at the pointer's distance.
  const double a = 140.0 * std::numbers::pi / 180.0;
  // The pointer is 50 from the last node (100, 0), at about (61.70, 32.14). Turned from 140° to
  // 135°, the band ends 35.36 left of the node and 35.36 down, at (64.64, 35.36).
  const auto band =
      canvas::pen_rubber_band(path, {100 + 50 * std::cos(a), 50 * std::sin(a)}, true, 1.0);
  ASSERT_TRUE(band);
  EXPECT_FALSE(band->closing);
  const double k = 50 * std::numbers::sqrt2 / 2.0;
  expect_pt(band->points.back(), {100 - k, k}, 1e-9);
  // 3 screen points from the first node: the band closes on it.
  const auto closing = canvas::pen_rubber_band(path, {3, 0}, false, 1.0);
  ASSERT_TRUE(closing);
  EXPECT_TRUE(closing->closing);
  // The band ends on the first node itself, not at the pointer 3 units beside it, so the preview
  // shows the path as it will be closed.
  expect_pt(closing->points.back(), {0, 0});
  // One node: never closing.
  path.nodes.pop_back();
  // The same pointer is now close to a node that is first and last at once, and a path of one node
  // has nothing to close.
  EXPECT_FALSE(canvas::pen_rubber_band(path, {3, 0}, false, 1.0)->closing);
  // The hint depends on the number of nodes: with one it uses the singular and offers the next
  // point, and closing comes up only for a longer path, here with three.
  EXPECT_EQ(canvas::pen_hint_text(1),
            "Pen: 1 point · click to add the next point (drag for a curve) · Esc cancels");
  EXPECT_TRUE(
      canvas::pen_hint_text(3).starts_with("Pen: 3 points · click the first point to close"));
}

}  // namespace
}  // namespace kinu::app
