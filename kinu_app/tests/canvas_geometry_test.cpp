// The canvas's geometric routines: boxes, rectangle crossings, scene hits, created and changed
// ids, and contour flattening.
#include "tools/canvas_geometry.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "../../kinu_core/tests/non_finite.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using core::Pt;
using core::Rect;

using kinu::core::test_values::nan;

// The start rectangle takes part in the union, so an empty list returns it unchanged, and boxes
// made of ordinary numbers can enlarge it but never shrink it.
TEST(CanvasGeometry, UnionOfTransformedBoxes) {
  const Rect start{0, 0, 1, 1};
  EXPECT_EQ(tools::union_of_transformed_boxes({}, start), start);

  // A box turned by 90° about the origin and one moved far right.
  const core::Affine quarter{0, 1, -1, 0, 0, 0};
  const core::Affine moved{1, 0, 0, 1, 100, 5};
  // The quarter turn sends (x, y) to (-y, x), so the box (0, 0)–(10, 2) lands on (-2, 0)–(0, 10).
  // The shifted unit box lands on (100, 5)–(101, 6). Joined with the start box, the outer sides
  // are -2, 0, 101 and 10.
  const Rect got =
      tools::union_of_transformed_boxes({{{0, 0, 10, 2}, quarter}, {{0, 0, 1, 1}, moved}}, start);
  EXPECT_EQ(got, (Rect{-2, 0, 101, 10}));

  // A NaN never replaces a number, on either side.
  const Rect from_nan =
      tools::union_of_transformed_boxes({{{1, 2, 3, 4}, {}}}, Rect{nan, nan, nan, nan});
  EXPECT_EQ(from_nan, (Rect{1, 2, 3, 4}));
  const Rect with_nan = tools::union_of_transformed_boxes({{{nan, 0, 5, 5}, {}}}, start);
  // The box's NaN left side leaves the start's 0 in place, while its valid right and bottom sides
  // still push the union from 1 out to 5.
  EXPECT_EQ(with_nan, (Rect{0, 0, 5, 5}));
}

TEST(CanvasGeometry, RectCrossingPoint) {
  const Rect r{0, 0, 10, 10};
  struct Case {
    const char* name;
    std::vector<core::Polyline> lines;
    std::optional<Pt> expected;
  };
  // The expected point is the middle of the stretch of an edge that lies inside the rectangle. The
  // diagonal is inside from (0, 0) to (10, 10), giving (5, 5), and the edge along y = 10 is inside
  // from x = 0 to x = 5, giving 2.5. Touching a side counts, but there is no tolerance beyond it.
  const std::vector<Case> cases = {
      {"crossing diagonal", {{{-10, -10}, {20, 20}, {20, -10}}}, Pt{5, 5}},
      {"horizontal on the max-y side", {{{-5, 10}, {5, 10}, {-5, 30}}}, Pt{2.5, 10}},
      {"same edge 1e-13 beyond", {{{-5, 10 + 1e-13}, {5, 10 + 1e-13}, {-5, 30}}}, std::nullopt},
      {"only the closing edge crosses",
       {{{20, 5}, {30, 5}, {30, 20}, {-10, 20}, {-10, 5}}},
       Pt{5, 5}},
      {"one point inside", {{{3, 4}}}, Pt{3, 4}},
      {"one point outside", {{{30, 4}}}, std::nullopt},
      {"all outside", {{{20, 20}, {30, 20}, {30, 30}}}, std::nullopt},
      {"second polyline", {{{20, 20}, {30, 30}}, {{5, -5}, {5, 15}}}, Pt{5, 5}},
      {"empty list", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = tools::rect_crossing_point(c.lines, r);
    // Comparing presence first, and stopping on a mismatch, makes it valid to dereference both
    // optionals below whenever a point was found.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_NEAR(got->x, c.expected->x, 1e-9);
      EXPECT_NEAR(got->y, c.expected->y, 1e-9);
    }
  }
}

TEST(CanvasGeometry, CreatedAndChangedElementIds) {
  // Ids of other kinds are mixed in to show that they are dropped. The element ids keep the order
  // of the input, 9 before 3, and are not sorted.
  const std::vector<core::AnyId> created{
      core::AnyId::of(core::LayerId{4}), core::AnyId::of(core::ElementId{9}),
      core::AnyId::of(core::SymbolId{2}), core::AnyId::of(core::ElementId{3})};
  EXPECT_EQ(tools::created_element_ids(created),
            (std::vector<core::ElementId>{core::ElementId{9}, core::ElementId{3}}));
  EXPECT_TRUE(tools::created_element_ids({}).empty());

  const auto kept = core::fixture::path(1, 0);
  const auto replaced_before = core::fixture::path(2, 0);
  const auto replaced_after = core::fixture::path(2, 0);  // equal by value, another record
  const auto added = core::fixture::path(3, 0);
  const auto cut = core::fixture::path(4, 0);
  // Each of the four elements stands for one case: the same record as before, a new record under
  // an old id, an id unknown to the index, and an id named in the exclusion list. Elements 3 and 4
  // are both missing from the index, so the exclusion alone separates them.
  const core::ElementList after{kept, replaced_after, added, cut};
  const tools::ElementIndex before{{core::ElementId{1}, kept},
                                   {core::ElementId{2}, replaced_before}};
  EXPECT_EQ(tools::changed_element_ids(after, {core::ElementId{4}}, before),
            (std::vector<core::ElementId>{core::ElementId{2}, core::ElementId{3}}));
  // With an empty index no earlier record exists to match, so even the untouched element 1 counts
  // as changed. Element 4 is still left out, because the exclusion does not depend on the index.
  EXPECT_EQ(
      tools::changed_element_ids(after, {core::ElementId{4}}, {}),
      (std::vector<core::ElementId>{core::ElementId{1}, core::ElementId{2}, core::ElementId{3}}));
}

TEST(CanvasGeometry, ContoursToPolylines) {
  core::Contour empty;
  core::Contour single{{core::PathNode{0, {1, 2}, {}, {}, 1.0f}}, false};
  core::Contour open{
      {core::PathNode{0, {0, 0}, {}, {}, 1.0f}, core::PathNode{1, {10, 0}, {}, {}, 1.0f}}, false};
  // The copy is taken first and then closed and given a third node, so it becomes a triangle while
  // the open contour keeps its two nodes.
  core::Contour closed = open;
  closed.closed = true;
  closed.nodes.push_back(core::PathNode{2, {10, 10}, {}, {}, 1.0f});
  // Handles are offsets from their node. The control points are therefore (0, 10) and (10, 10),
  // and the curve's middle reaches y = 3/8 · 10 + 3/8 · 10 = 7.5.
  core::Contour curved{
      {core::PathNode{0, {0, 0}, {}, {0, 10}, 1.0f}, core::PathNode{1, {10, 0}, {0, 10}, {}, 1.0f}},
      false};

  const auto lines = tools::contours_to_polylines({empty, single, open, closed, curved}, 0.25);
  // The empty contour yields no polyline, so five contours give four lines and each later index is
  // one lower than in the input. A single node still yields a line of one point.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (core::Polyline{{1, 2}}));
  EXPECT_EQ(lines[1].front(), (Pt{0, 0}));
  EXPECT_EQ(lines[1].back(), (Pt{10, 0}));
  // Closed: three segments, the last back to the first node.
  EXPECT_EQ(lines[2].front(), (Pt{0, 0}));
  EXPECT_EQ(lines[2].back(), (Pt{0, 0}));
  // A curve bulging down to y = 7.5 is flattened into several points.
  EXPECT_GT(lines[3].size(), 4u);
  double lowest = 0.0;
  for (const Pt p : lines[3]) lowest = std::max(lowest, p.y);
  // The flattened points need not include the exact peak of the curve, so the margin is slightly
  // wider than the 0.25 tolerance used for flattening.
  EXPECT_NEAR(lowest, 7.5, 0.3);
  // A coarser tolerance gives fewer points.
  EXPECT_LT(tools::contours_to_polylines({curved}, 4.0)[0].size(), lines[3].size());
}

TEST(CanvasGeometry, SceneHitAt) {
  core::Document doc = core::Document::create("Hit", 100, 100, 24, 1);
  core::VectorPath square;
  square.id = core::ElementId{10};
  square.contours.push_back(
      {{core::PathNode{0, {10, 10}, {}, {}, 1.0f}, core::PathNode{1, {20, 10}, {}, {}, 1.0f},
        core::PathNode{2, {20, 20}, {}, {}, 1.0f}, core::PathNode{3, {10, 20}, {}, {}, 1.0f}},
       true});
  square.fill = core::Paint{core::Paint::Solid{{0, 0, 0, 255}}};
  auto& layer = core::shared_layer_mut(doc.root.layers[0]);
  core::shared_keyframe_mut(layer.keys.mut().at(0))
      .elements.push_back(std::make_shared<core::Element>(core::Element{square}));
  const core::EvalScene scene = core::evaluate(doc, core::TimelineRef::root(), 0, {});
  // The centre is 5 units from each side, so with a tolerance of 0 it is the filled interior that
  // has to answer.
  EXPECT_TRUE(tools::scene_hit_at(doc, scene, {15, 15}, 0.0));
  EXPECT_FALSE(tools::scene_hit_at(doc, scene, {30, 15}, 0.0));
  // This point lies 3 units to the right of the side at x = 20, inside the tolerance of 4.
  EXPECT_TRUE(tools::scene_hit_at(doc, scene, {23, 15}, 4.0));
  // The document still holds the square, but an empty scene gives no hit: what can be hit comes
  // from the evaluated scene.
  EXPECT_FALSE(tools::scene_hit_at(doc, core::EvalScene{}, {15, 15}, 4.0));
}

TEST(CanvasGeometry, NearestBoxHandle) {
  doc::DocView view;
  view.pan = {0, 0};
  view.zoom = 2.0;  // the box (0, 0)–(10, 10) spans 20 points
  const ui::Vec2 origin{100, 50};
  const core::Rect box{0, 0, 10, 10};
  struct Case {
    const char* name;
    ui::Vec2 pointer;
    bool edges_only;
    std::optional<std::pair<double, double>> handle;
  };
  // On screen the box runs from (100, 50) to (120, 70), and its handles are the corners and the
  // side middles, named by -1, 0 or 1 on each axis. The reach is 7 points, inclusive, so x = 127
  // still finds the corner at 120 and 127.01 does not. With edges only, the pointer on a corner is
  // 10 points from the nearest side middle and finds nothing.
  const std::vector<Case> cases = {
      {"on the minimum corner", {100, 50}, false, std::pair{-1.0, -1.0}},
      {"7 points right of the max corner", {127, 70}, false, std::pair{1.0, 1.0}},
      {"7.01 points away", {127.01f, 70}, false, std::nullopt},
      {"middle of the max-x edge", {121, 60}, false, std::pair{1.0, 0.0}},
      {"corner skipped for edges", {100, 50}, true, std::nullopt},
      {"edge reached with edges only", {110, 53}, true, std::pair{0.0, -1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = tools::nearest_box_handle(box, {}, view, origin, c.pointer, c.edges_only);
    ASSERT_EQ(hit.has_value(), c.handle.has_value());
    if (hit) {
      EXPECT_EQ(std::pair(hit->dx, hit->dy), *c.handle);
    }
  }
  // A box 4 points square: (101, 51) is √2 from the minimum corner and from the middles of the
  // two edges beside it; the earliest row wins.
  const auto tie = tools::nearest_box_handle({0, 0, 2, 2}, {}, view, origin, {101, 51}, false);
  ASSERT_TRUE(tie);
  EXPECT_EQ(std::pair(tie->dx, tie->dy), std::pair(-1.0, -1.0));
  // The element's matrix places the box.
  const auto moved =
      tools::nearest_box_handle(box, {1, 0, 0, 1, 50, 0}, view, origin, {200, 50}, false);
  ASSERT_TRUE(moved);
  // The matrix shifts the box by 50 stage units, which are 100 points at zoom 2, so its minimum
  // corner appears exactly at the pointer, (200, 50).
  EXPECT_EQ(std::pair(moved->dx, moved->dy), std::pair(-1.0, -1.0));
}

TEST(CanvasGeometry, PathNodesAndScreenPoints) {
  doc::DocView view;
  view.pan = {10, 10};
  const ui::Vec2 origin{0, 0};
  core::VectorPath path;
  path.contours.push_back(
      {{core::PathNode{0, {0, 0}, {}, {}, 1.0f}, core::PathNode{1, {50, 0}, {-20, 0}, {}, 1.0f}},
       false});
  const core::ElementId id{5};
  // Node 0 appears at (10, 10), so this pointer is 6 points away, which still counts; 6.5 points
  // in the next check does not.
  EXPECT_TRUE(tools::path_node_near_pointer(path, id, view, origin, {16, 10}, std::nullopt));
  EXPECT_FALSE(tools::path_node_near_pointer(path, id, view, origin, {16.5f, 10}, std::nullopt));
  // The in-handle point (30, 0) counts only for the selected node.
  EXPECT_FALSE(tools::path_node_near_pointer(path, id, view, origin, {40, 10}, std::nullopt));
  EXPECT_TRUE(
      tools::path_node_near_pointer(path, id, view, origin, {40, 10}, tools::SelectedNode{id, 1}));
  // The node number matches but the selection belongs to element 6, so the handles of this path
  // stay out of reach. Both the element and the node have to agree.
  EXPECT_FALSE(tools::path_node_near_pointer(path, id, view, origin, {40, 10},
                                             tools::SelectedNode{core::ElementId{6}, 1}));
  // Zero handles are never tested, even on the selected node: node 0 sits at (10, 10) on screen.
  EXPECT_FALSE(
      tools::path_node_near_pointer(path, id, view, origin, {30, 10}, tools::SelectedNode{id, 0}));

  const std::vector<core::Pt> points{{0, 0}, {1, 2}};
  EXPECT_EQ(tools::stage_points_to_screen(points, view, origin),
            (std::vector<ui::Vec2>{{10, 10}, {11, 12}}));

  core::MotionPath motion;
  motion.contour.nodes = {core::PathNode{0, {0, 0}, {}, {}, 1.0f},
                          core::PathNode{1, {96, 0}, {}, {}, 1.0f}};
  const auto screen = tools::motion_path_screen_points(motion, view, origin);
  ASSERT_TRUE(screen);
  // The 96-unit path is cut into 96 equal steps, which makes 97 points with both ends included.
  // Each step is one unit long, so the second point is at x = 11.
  ASSERT_EQ(screen->size(), 97u);
  EXPECT_EQ(screen->front(), (ui::Vec2{10, 10}));
  EXPECT_EQ((*screen)[1], (ui::Vec2{11, 10}));
  EXPECT_EQ(screen->back(), (ui::Vec2{106, 10}));
  // One node left means no segment to sample, and the result is empty rather than a single point.
  motion.contour.nodes.pop_back();
  EXPECT_FALSE(tools::motion_path_screen_points(motion, view, origin));

  // The screen quad back on the stage, then through a matrix.
  const auto quad = tools::screen_quad_to_local({ui::Vec2{10, 10}, {20, 10}, {20, 30}, {10, 30}},
                                                view, origin, core::Affine{1, 0, 0, 1, 0, -5});
  // The pan of (10, 10) is taken off first and the matrix applied afterwards: (10, 10) becomes (0,
  // 0) and then (0, -5), and (20, 30) becomes (10, 20) and then (10, 15).
  EXPECT_EQ(quad[0], (core::Pt{0, -5}));
  EXPECT_EQ(quad[2], (core::Pt{10, 15}));
}

TEST(CanvasGeometry, ShapeDragStart) {
  std::vector<doc::DocSession> sessions;
  sessions.emplace_back(core::Document::create("A", 10, 10, 24, 1), std::nullopt);
  sessions.emplace_back(core::Document::create("B", 10, 10, 24, 1), std::nullopt);
  sessions[1].view.zoom = 2.0;
  sessions[1].view.pan = {0, 0};
  // Without a recorded press position the given stage point is returned as it is, and the
  // session's view plays no part.
  EXPECT_EQ(tools::shape_drag_start(std::nullopt, {3, 4}, sessions, 1, {0, 0}), (core::Pt{3, 4}));
  // With a press position the fallback point is ignored and the position is converted through the
  // chosen session's view: (20, 10) at zoom 2 and no pan is (10, 5).
  EXPECT_EQ(tools::shape_drag_start(ui::Vec2{20, 10}, {3, 4}, sessions, 1, {0, 0}),
            (core::Pt{10, 5}));
  // An index past the end means the last session.
  EXPECT_EQ(tools::shape_drag_start(ui::Vec2{20, 10}, {3, 4}, sessions, 9, {0, 0}),
            (core::Pt{10, 5}));
  // Session 0 keeps the view it was created with. Landing on (20, 10) fits zoom 1 and a pan of
  // (40, 40), so this also pins the initial view of a session.
  EXPECT_EQ(tools::shape_drag_start(ui::Vec2{60, 50}, {3, 4}, sessions, 0, {0, 0}),
            (core::Pt{20, 10}));
}

}  // namespace
}  // namespace kinu::app
