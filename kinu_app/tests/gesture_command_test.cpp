// Gestures into commands, shapes from drags, and the free-transform matrices.
#include "gestures/gesture_command.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "gestures/shape_drag.hpp"
#include "gestures/transform_matrix.hpp"
#include "stage_fixture.hpp"

#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using core::Pt;

// Degrees in one radian: multiply radians by it to get degrees, divide degrees by it to get
// radians.
constexpr double degrees = 180.0 / std::numbers::pi;

// Fixture scene: layer 1 "Ink" holds paths 10 and 11 at frame 0; path 10's node 1 sits at
// (10, 0) with the out-handle (3, 4) and no in-handle.
struct CommandRig {
  // A case may change these members directly, because command() reads them afresh on each call.
  doc::DocSession session{core::fixture::scene(), std::nullopt};
  prefs::Prefs prefs;
  tools::ToolState tools;

  // The final 0 is the tab the rig stands for; the stroke of another tab carries 1 and so gives no
  // command.
  std::optional<core::Command> command() const {
    return gestures::gesture_to_command({tools, prefs, &session, 0});
  }
};

// Builds a stroke on layer 1 at frame 0 whose samples count up 0, 1, 2 in their first field. Zero
// samples gives an empty stroke, which one case needs.
tools::gesture::Stroke stroke_with(tools::StrokeBrush brush, std::size_t samples) {
  tools::gesture::Stroke s;
  s.layer = core::LayerId{1};
  s.frame = 0;
  s.brush = std::move(brush);
  for (std::size_t i = 0; i < samples; ++i)
    s.samples.push_back({static_cast<double>(i), 1, 0.5f, 0, 0, 0});
  return s;
}

// A drag on an upright 10 by 10 box at the origin with the pivot in its middle. The modifiers keep
// their defaults, so a case that needs Alt sets it itself.
tools::gesture::Transform transform_of(tools::TransformHandle handle, Pt start, Pt current) {
  tools::gesture::Transform t;
  t.handle = handle;
  t.start = start;
  t.current = current;
  t.frame = tools::SelectionFrame{{0, 0, 10, 10}, {}};
  t.bounds = {0, 0, 10, 10};
  t.pivot = {5, 5};
  return t;
}

// The pointer outlives the command and is compared as a C string, so a wire name has to be
// null-terminated text in lasting storage.
const char* wire(const std::optional<core::Command>& c) {
  return c ? c->wire_name().data() : "none";
}

TEST(GestureToCommand, EachGestureKind) {
  // The set function receives a fresh rig in which element 10 is already selected, and changes
  // just what its case is about.
  struct Case {
    const char* name;
    std::function<void(CommandRig&)> set;
    const char* expected;  // wire name, or "none"
  };
  // The cases up to the guide drag hold gestures that give no command here, even where they carry
  // points or ids. The later ones pair a gesture that gives a command with variants that must not.
  const std::vector<Case> cases = {
      {"idle", [](CommandRig&) {}, "none"},
      {"marquee",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::Marquee{{0, 0}, {5, 5}, false};
       },
       "none"},
      {"pivot drag",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::PivotDrag{{0, 0}, {5, 5}};
       },
       "none"},
      {"pan",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::Pan{{1, 1}};
       },
       "none"},
      {"erase stroke",
       [](CommandRig& r) {
         r.tools.gesture =
             tools::gesture::EraseStroke{{}, {{1, 1}, {4, 4}}, 0, core::LayerId{1}, 0, false};
       },
       "none"},
      {"erase objects",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::EraseObjects{{core::ElementId{10}}, {1, 1}, false};
       },
       "none"},
      {"pen path",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::PenPath{0, true};
       },
       "none"},
      {"guide drag",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::GuideDrag{std::nullopt, "s", std::nullopt, {}};
       },
       "none"},
      {"vector stroke",
       [](CommandRig& r) { r.tools.gesture = stroke_with(tools::stroke_brush::Vector{}, 3); },
       "draw.brush_stroke"},
      {"raster stroke",
       [](CommandRig& r) { r.tools.gesture = stroke_with(tools::stroke_brush::Raster{}, 3); },
       "raster.stroke"},
      {"stroke without a brush",
       [](CommandRig& r) { r.tools.gesture = stroke_with(tools::stroke_brush::NoBrush{}, 3); },
       "none"},
      {"stroke without samples",
       [](CommandRig& r) { r.tools.gesture = stroke_with(tools::stroke_brush::Vector{}, 0); },
       "none"},
      {"stroke of another tab",
       [](CommandRig& r) {
         // The samples and brush are as good as in the vector case; the tab alone makes the
         // difference.
         auto s = stroke_with(tools::stroke_brush::Vector{}, 3);
         s.doc = 1;
         r.tools.gesture = s;
       },
       "none"},
      {"rectangle drag",
       [](CommandRig& r) {
         r.tools.tool = tools::ToolKind::Rectangle;
         // Object drawing keeps fill and stroke together in one command; the next case leaves it
         // off and gets a batch.
         r.prefs.object_drawing = true;
         r.tools.gesture = tools::gesture::ShapeDrag{{0, 0}, {10, 10}, false};
       },
       "draw.shape"},
      {"filled and stroked without object drawing",
       [](CommandRig& r) {
         // Relies on the default preferences having both fill and stroke on and object drawing
         // off.
         r.tools.tool = tools::ToolKind::Oval;
         r.tools.gesture = tools::gesture::ShapeDrag{{0, 0}, {10, 10}, false};
       },
       "batch"},
      {"too thin a drag",
       [](CommandRig& r) {
         r.tools.tool = tools::ToolKind::Rectangle;
         // A height of 100 does not help: a width of 0.4 is under the 0.5 a rectangle needs, as
         // the ShapeDrag test below shows.
         r.tools.gesture = tools::gesture::ShapeDrag{{0, 0}, {0.4, 100}, false};
       },
       "none"},
      {"move",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::ObjectPress{false, core::ElementId{10}, {1, 1}, {4, 5}};
       },
       "element.transform"},
      {"move by nothing",
       [](CommandRig& r) {
         // Press and current point are equal, so the move would be (0, 0) and is not worth an
         // undoable command.
         r.tools.gesture = tools::gesture::ObjectPress{false, core::ElementId{10}, {1, 1}, {1, 1}};
       },
       "none"},
      {"move without a selection",
       [](CommandRig& r) {
         // The gesture still names element 10, but the ids to move come from the session's
         // selection, which is now empty.
         r.session.selection.clear();
         r.tools.gesture = tools::gesture::ObjectPress{false, core::ElementId{10}, {1, 1}, {4, 5}};
       },
       "none"},
      {"transform",
       [](CommandRig& r) {
         r.tools.gesture = transform_of({tools::TransformHandle::Scale{1, 1}}, {10, 10}, {15, 15});
       },
       "element.transform"},
      {"transform back at its start",
       [](CommandRig& r) {
         // A rotation that ends where it began has no angle.
         r.tools.gesture = transform_of({tools::TransformHandle::Rotate{}}, {10, 10}, {10, 10});
       },
       "none"},
      {"degenerate scale",
       [](CommandRig& r) {
         // Alt anchors the left edge at x = 0, and the right edge is dragged onto it, so the
         // factor is (0 - 0) / (10 - 0) = 0. Without Alt the pivot at 5 would give (0 - 5) / (10 -
         // 5) = -1, a valid mirror image.
         auto t = transform_of({tools::TransformHandle::Scale{1, 0}}, {10, 5}, {0, 5});
         t.alt = true;
         r.tools.gesture = t;
       },
       "none"},
      {"node point",
       [](CommandRig& r) {
         r.tools.gesture = tools::gesture::NodeEdit{
             core::ElementId{10}, {0, 0}, {1, 2}, 1, tools::NodePart::Point};
       },
       "path.edit_node"},
      {"node of no path",
       [](CommandRig& r) {
         // An id that names no path gives no command rather than an error.
         r.tools.gesture = tools::gesture::NodeEdit{
             core::ElementId{99}, {0, 0}, {1, 2}, 1, tools::NodePart::Point};
       },
       "none"},
      {"missing node",
       [](CommandRig& r) {
         // The path exists but has no node 7, so the index has to be checked before the node is
         // read.
         r.tools.gesture = tools::gesture::NodeEdit{
             core::ElementId{10}, {0, 0}, {1, 2}, 7, tools::NodePart::Point};
       },
       "none"},
      {"node not moved",
       [](CommandRig& r) {
         // The points are equal but not zero, which shows that the distance between them counts,
         // not the position.
         r.tools.gesture = tools::gesture::NodeEdit{
             core::ElementId{10}, {3, 3}, {3, 3}, 1, tools::NodePart::Point};
       },
       "none"},
      {"no active layer",
       [](CommandRig& r) {
         // The stroke names layer 1 itself, yet an active layer id that matches no layer is enough
         // to stop it.
         r.session.active_layer_id = core::LayerId{77};
         r.tools.gesture = stroke_with(tools::stroke_brush::Vector{}, 3);
       },
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps one case's preferences, tool and selection out of the next.
    CommandRig rig;
    // The selection is set before the case's own function runs, so that a case can still clear it.
    rig.session.selection = {core::ElementId{10}};
    c.set(rig);
    EXPECT_STREQ(wire(rig.command()), c.expected);
  }
}

// One rig serves the whole test: each new gesture replaces the last, while the selection and
// current frame carry over until they are changed.
TEST(GestureToCommand, FieldsOfTheCommands) {
  CommandRig rig;
  rig.session.selection = {core::ElementId{10}, core::ElementId{11}};
  // Differs from the fixture's frame 0 and from the stroke's frame 4 below, so the checks can tell
  // which frame a command took.
  rig.session.current_frame = 2;
  rig.tools.gesture = tools::gesture::ObjectPress{false, core::ElementId{10}, {1, 1}, {4, 5}};
  const auto move = std::get<core::Command::ElementTransform>(rig.command()->kind);
  EXPECT_EQ(move.layer, core::LayerId{1});
  EXPECT_EQ(move.frame, 2u);
  EXPECT_EQ(move.ids, rig.session.selection);
  // The offset is current point minus press: 4 - 1 = 3 and 5 - 1 = 4, with the scale part left as
  // the identity.
  EXPECT_EQ(move.matrix, (core::Affine{1, 0, 0, 1, 3, 4}));

  core::BrushSettings brush;
  brush.size = 7.0;
  auto s = stroke_with(tools::stroke_brush::Vector{brush}, 2);
  // The session stays at frame 2, so a stroke that wrongly followed the session would show here.
  s.frame = 4;
  rig.tools.gesture = s;
  const auto stroke = std::get<core::Command::BrushStroke>(rig.command()->kind);
  EXPECT_EQ(stroke.frame, 4u);  // the gesture's own frame
  EXPECT_EQ(stroke.samples, s.samples);
  EXPECT_EQ(stroke.brush.size, 7.0);

  // The in-handle of node 1 (out-handle (3, 4), length 5) turns the out-handle opposite.
  rig.session.current_frame = 0;
  rig.tools.gesture =
      tools::gesture::NodeEdit{core::ElementId{10}, {0, 0}, {-6, 8}, 1, tools::NodePart::InHandle};
  const auto in = std::get<core::Command::PathEditNode>(rig.command()->kind);
  // Parts of the node that the drag leaves alone stay unset in the command, here the position and,
  // further down, w.
  EXPECT_FALSE(in.p);
  ASSERT_TRUE(in.hi && in.ho);
  EXPECT_EQ(*in.hi, (Pt{-6, 8}));
  // The out-handle keeps its own length. The in-handle (-6, 8) has length 10, so the opposite
  // direction is (0.6, -0.8), and times 5 that is (3, -4).
  EXPECT_NEAR(in.ho->x, 3.0, 1e-12);
  EXPECT_NEAR(in.ho->y, -4.0, 1e-12);
  EXPECT_FALSE(in.w);

  // Node 0 has no out-handle: dragging its in-handle leaves it alone.
  rig.tools.gesture =
      tools::gesture::NodeEdit{core::ElementId{10}, {0, 0}, {2, 0}, 0, tools::NodePart::InHandle};
  const auto lone = std::get<core::Command::PathEditNode>(rig.command()->kind);
  EXPECT_EQ(*lone.hi, (Pt{2, 0}));
  EXPECT_FALSE(lone.ho);

  // The out-handle dragged onto its node: the in-handle (absent on node 1) stays absent.
  rig.tools.gesture = tools::gesture::NodeEdit{
      core::ElementId{10}, {0, 0}, {-3, -4}, 1, tools::NodePart::OutHandle};
  const auto out = std::get<core::Command::PathEditNode>(rig.command()->kind);
  // The drag is added to the old handle: (3, 4) + (-3, -4) = (0, 0). A zero vector has no
  // direction, so nothing can be lined up with it.
  EXPECT_EQ(*out.ho, (Pt{0, 0}));
  EXPECT_FALSE(out.hi);

  rig.tools.gesture =
      tools::gesture::NodeEdit{core::ElementId{10}, {0, 0}, {1, 2}, 1, tools::NodePart::Point};
  // Node 1 sits at (10, 0) and the drag is (1, 2), so the command holds the new position (11, 2),
  // not the distance.
  EXPECT_EQ(*std::get<core::Command::PathEditNode>(rig.command()->kind).p, (Pt{11, 2}));
}

TEST(ShapeDrag, GeometryStyleAndCommand) {
  prefs::Prefs prefs;
  prefs.shape_use_stroke = true;
  prefs.shape_use_fill = true;
  // Returns nothing when the drag draws nothing. std::get throws if the tool produced some other
  // shape, so a wrong kind cannot pass unnoticed.
  const auto rect_of = [&](Pt s, Pt c, bool constrain) {
    const auto shape = gestures::shape_of_drag(tools::ToolKind::Rectangle, s, c, constrain, prefs);
    return shape ? std::optional(std::get<core::ShapeKind::Rectangle>(shape->shape.shape).rect)
                 : std::nullopt;
  };
  // This and the next check pin the limit: a width of 0.4 is refused, and exactly 0.5 is accepted.
  EXPECT_FALSE(rect_of({0, 0}, {0.4, 100}, false));
  EXPECT_EQ(rect_of({0, 0}, {0.5, 100}, false), (core::Rect{0, 0, 0.5, 100}));
  // Constrained, the larger side sets both: the drag is -6 by 20, so the square is 20 wide and
  // keeps its leftward direction, from x = 10 to x = -10.
  EXPECT_EQ(rect_of({10, 10}, {4, 30}, true), (core::Rect{-10, 10, 10, 30}));
  // NaN compares false with any number, so a check written as "width below 0.5" would let this
  // drag through; the limit has to be tested the other way round.
  EXPECT_EQ(rect_of({10, 10}, {std::nan(""), 30}, false), std::nullopt);  // no width

  const auto line_end = [&](double angle_deg, bool constrain) {
    const double a = angle_deg / degrees;
    const auto shape = gestures::shape_of_drag(
        tools::ToolKind::Line, {0, 0}, {10 * std::cos(a), 10 * std::sin(a)}, constrain, prefs);
    return std::get<core::ShapeKind::Line>(shape->shape.shape).to;
  };
  // Constrained lines turn in steps of 45 degrees and keep their length. 30 is past the halfway
  // point of 22.5 and goes up to 45; 20 below is short of it and goes down to 0.
  const Pt at45 = line_end(30, true);
  EXPECT_NEAR(at45.x, 10 / std::numbers::sqrt2, 1e-9);
  EXPECT_NEAR(at45.y, 10 / std::numbers::sqrt2, 1e-9);
  const Pt flat = line_end(20, true);
  EXPECT_NEAR(flat.x, 10, 1e-9);
  // Compared exactly, since a line snapped flat must have no leftover slope.
  EXPECT_EQ(flat.y, 0.0);

  // Out-of-range side counts are pulled to the nearest limit: 2 becomes 3 here, and 100 becomes 64
  // below.
  prefs.polygon_sides = 2;
  auto poly = std::get<core::ShapeKind::Polygon>(
      gestures::shape_of_drag(tools::ToolKind::Polygon, {0, 0}, {0, -5}, false, prefs)
          ->shape.shape);
  EXPECT_EQ(poly.sides, 3u);
  // The drag runs from the centre towards negative y, which is the direction of rotation 0, and
  // its length is the radius.
  EXPECT_EQ(poly.rotation, 0.0);
  EXPECT_EQ(poly.radius, 5.0);
  // The ratio is present only while the star preference is on, as the second polygon shows.
  EXPECT_FALSE(poly.star_ratio);
  prefs.polygon_sides = 100;
  prefs.polygon_star = true;
  poly = std::get<core::ShapeKind::Polygon>(
      gestures::shape_of_drag(tools::ToolKind::Polygon, {0, 0}, {0, -5}, false, prefs)
          ->shape.shape);
  EXPECT_EQ(poly.sides, 64u);
  EXPECT_EQ(poly.star_ratio, prefs.star_ratio);
  // The radius would be about 0.42, too small to draw.
  EXPECT_FALSE(gestures::shape_of_drag(tools::ToolKind::Polygon, {0, 0}, {0.3, 0.3}, false, prefs));
  // A tool that draws no shape gives nothing, however long the drag.
  EXPECT_FALSE(gestures::shape_of_drag(tools::ToolKind::Selection, {0, 0}, {10, 10}, false, prefs));

  // Style: a line always gets the stroke and never the fill; the others follow the switches.
  prefs.shape_use_stroke = false;
  const auto line = gestures::shape_of_drag(tools::ToolKind::Line, {0, 0}, {10, 0}, false, prefs);
  EXPECT_TRUE(line->stroke && !line->fill);
  prefs.shape_use_fill = false;
  // With both switches off an oval would have no paint at all, so no shape is made.
  EXPECT_FALSE(gestures::shape_of_drag(tools::ToolKind::Oval, {0, 0}, {10, 10}, false, prefs));
  prefs.shape_use_stroke = true;
  // Below the smallest stroke width; the outline comes out at 0.1.
  prefs.shape_stroke_width = 0.01;
  const auto outline =
      gestures::shape_of_drag(tools::ToolKind::Oval, {0, 0}, {10, 10}, false, prefs);
  EXPECT_EQ(outline->stroke->width, 0.1);
  EXPECT_FALSE(outline->fill);

  // The command: split into a merged fill and an unmerged outline only without object drawing.
  gestures::DrawnShape both = *outline;
  // A copy of the outline with a fill added, so the same geometry can be tried with one paint and
  // with two.
  both.fill = core::Paint{core::Paint::Solid{{1, 2, 3, 255}}};
  // The last argument is the object drawing switch; off, with two paints, it asks for the split.
  const core::Command split = gestures::shape_command({}, core::LayerId{1}, 3, both, false);
  const auto& batch = std::get<core::Command::Batch>(split.kind);
  EXPECT_EQ(batch.label, "Draw Shape");
  ASSERT_EQ(batch.commands.size(), 2u);
  // The order in the batch matters: the fill is drawn first and the stroke after it.
  const auto& fill_part = std::get<core::Command::DrawShape>(batch.commands[0].kind);
  const auto& stroke_part = std::get<core::Command::DrawShape>(batch.commands[1].kind);
  EXPECT_TRUE(fill_part.fill && !fill_part.stroke && fill_part.merge);
  EXPECT_TRUE(stroke_part.stroke && !stroke_part.fill && !stroke_part.merge);
  EXPECT_EQ(fill_part.frame, 3u);
  const auto whole = std::get<core::Command::DrawShape>(
      gestures::shape_command({}, core::LayerId{1}, 3, both, true).kind);
  EXPECT_TRUE(whole.fill && whole.stroke && !whole.merge);
  // With a single paint there is nothing to split, so the outline is one command and does merge,
  // unlike the stroke half of the batch.
  EXPECT_TRUE(std::get<core::Command::DrawShape>(
                  gestures::shape_command({}, core::LayerId{1}, 3, *outline, false).kind)
                  .merge);
  EXPECT_FALSE(std::get<core::Command::DrawShape>(
                   gestures::shape_command({}, core::LayerId{1}, 3, *outline, true).kind)
                   .merge);
}

// Reads the turn from where the matrix sends the x axis. The result lies between -180 and 180
// degrees and means a rotation only when the matrix has no skew.
double angle_of(const core::Affine& m) { return std::atan2(m.b, m.a) * degrees; }

TEST(TransformMatrix, ScaleRotateAndSkew) {
  const tools::SelectionFrame upright{{0, 0, 10, 10}, {}};
  const Pt centre{5, 5};
  // The press point comes last here but first in transform_matrix; the lambda puts the two in
  // order.
  const auto scale = [&](double ax, double ay, Pt to, bool shift, bool alt, Pt pivot, Pt from) {
    return gestures::transform_matrix({tools::TransformHandle::Scale{ax, ay}}, from, to, upright,
                                      shift, pivot, alt, std::nullopt);
  };
  // A corner about the centre; with Alt about the opposite corner.
  EXPECT_EQ(scale(1, 1, {15, 15}, false, false, centre, {10, 10}),
            (core::Affine{2, 0, 0, 2, -5, -5}));
  // With Alt the anchor is (0, 0), so the factor is 15 / 10 = 1.5 with no offset. About the
  // centre, above, it is (15 - 5) / (10 - 5) = 2 with offset 5 - 2 * 5 = -5.
  EXPECT_EQ(scale(1, 1, {15, 15}, false, true, centre, {10, 10}),
            (core::Affine{1.5, 0, 0, 1.5, 0, 0}));
  // The pivot on the dragged edge leaves the opposite edge as the anchor.
  EXPECT_EQ(scale(1, 0, {20, 5}, false, false, {10, 5}, {10, 5}), (core::Affine{2, 0, 0, 1, 0, 0}));
  // Shift: the smaller magnitude on a corner, each sign kept; a side drags the other axis along.
  EXPECT_EQ(scale(1, 1, {20, -5}, true, true, centre, {10, 10}),
            (core::Affine{0.5, 0, 0, -0.5, 0, 0}));
  // The side gives 15 / 10 = 1.5, and Shift applies it to y as well. The anchor is the middle of
  // the left edge, (0, 5), so the y offset is 5 - 1.5 * 5 = -2.5.
  EXPECT_EQ(scale(1, 0, {15, 5}, true, true, centre, {10, 5}),
            (core::Affine{1.5, 0, 0, 1.5, 0, -2.5}));
  // The dragged edge lands on its anchor, a factor of 0, which would flatten the selection beyond
  // recovery.
  EXPECT_FALSE(scale(1, 0, {0, 5}, false, true, centre, {10, 5}));
  // The frame's own matrix is all zeros and has no inverse, so the pointer cannot be expressed in
  // the frame's axes.
  EXPECT_FALSE(gestures::transform_matrix({tools::TransformHandle::Scale{1, 1}}, {10, 10}, {15, 15},
                                          tools::SelectionFrame{{0, 0, 10, 10}, {0, 0, 0, 0, 0, 0}},
                                          false, centre, false, std::nullopt));

  // The press is straight right of the centre, at angle 0, and the pointer goes to a circle of
  // radius 10, so deg is the turn being asked for.
  const auto rotate_to = [&](double deg, bool shift, std::optional<gestures::RotateSnap> snap,
                             const tools::SelectionFrame& frame) {
    const double a = deg / degrees;
    const Pt to{5 + 10 * std::cos(a), 5 + 10 * std::sin(a)};
    return angle_of(*gestures::transform_matrix({tools::TransformHandle::Rotate{}}, {15, 5}, to,
                                                frame, shift, centre, false, snap));
  };
  // Snaps to multiples of 45 degrees within a reach of 3: a turn of 44 becomes 45, and 2 becomes
  // 0.
  const gestures::RotateSnap snap{45, 3};
  const double r10 = 10 / degrees;
  // A frame that has already been turned by 10 degrees.
  const tools::SelectionFrame turned{
      {0, 0, 10, 10}, {std::cos(r10), std::sin(r10), -std::sin(r10), std::cos(r10), 0, 0}};
  EXPECT_NEAR(rotate_to(44, false, snap, upright), 45, 1e-9);
  // Snapping looks at the resulting angle of the frame, not at the turn alone: 10 + 44 = 54 is 9
  // away from 45 and out of reach.
  EXPECT_NEAR(rotate_to(44, false, snap, turned), 44, 1e-9);
  EXPECT_NEAR(rotate_to(2, false, snap, upright), 0, 1e-9);
  EXPECT_NEAR(rotate_to(44, false, std::nullopt, upright), 44, 1e-9);
  // Shift rounds the turn to steps of 15: 22.4 falls to 15, while the halves 22.5 and -7.5 below
  // go away from zero, to 30 and -15.
  EXPECT_NEAR(rotate_to(22.4, true, snap, upright), 15, 1e-9);
  EXPECT_NEAR(rotate_to(22.5, true, std::nullopt, upright), 30, 1e-9);
  EXPECT_NEAR(rotate_to(-7.5, true, std::nullopt, upright), -15, 1e-9);

  // Alt turns about the corner opposite the one nearest the press.
  const auto about = gestures::transform_matrix({tools::TransformHandle::Rotate{}}, {1, 1}, {1, 9},
                                                upright, false, centre, true, std::nullopt);
  // The press at (1, 1) is nearest to the corner (0, 0), so (10, 10) is the point that must not
  // move.
  const Pt fixed = about->apply({10, 10});
  EXPECT_NEAR(fixed.x, 10, 1e-9);
  EXPECT_NEAR(fixed.y, 10, 1e-9);

  // Skew of the bottom edge about the top (with Alt) and of the right edge about the pivot.
  EXPECT_EQ(gestures::transform_matrix({tools::TransformHandle::Skew{0, 1}}, {5, 10}, {8, 10},
                                       upright, false, centre, true, std::nullopt),
            (core::Affine{1, 0, 0.3, 1, 0, 0}));
  // The edge moves 2 down at a distance of 10 - 5 = 5 from the pivot, a slope of 0.4. In the Alt
  // case above it is 3 over the full height of 10, so 0.3.
  const auto skew =
      gestures::transform_matrix({tools::TransformHandle::Skew{1, 0}}, {10, 5}, {10, 7}, upright,
                                 false, centre, false, std::nullopt);
  EXPECT_NEAR(skew->b, 0.4, 1e-12);
  EXPECT_NEAR(skew->apply({5, 5}).y, 5, 1e-12);
  // This frame has no height, so there is no distance to divide the drag by.
  EXPECT_FALSE(gestures::transform_matrix({tools::TransformHandle::Skew{0, 1}}, {5, 10}, {8, 10},
                                          tools::SelectionFrame{{0, 10, 10, 10}, {}}, false, centre,
                                          true, std::nullopt));

  // Snapping needs both the Classic workspace and a reach above zero; the checks take away one
  // condition at a time.
  prefs::Prefs prefs;
  prefs.workspace = prefs::WorkspaceKind::Classic;
  EXPECT_TRUE(gestures::rotate_snap_option(prefs));
  prefs.rotate_snap_reach = 0;
  EXPECT_FALSE(gestures::rotate_snap_option(prefs));
  // The reach is restored first, so the last check can fail only because of the workspace.
  prefs.rotate_snap_reach = 3;
  prefs.workspace = prefs::WorkspaceKind::Modern;
  EXPECT_FALSE(gestures::rotate_snap_option(prefs));
}

TEST(TransformMatrix, MatchesTheDisplayedTweenedElement) {
  // An instance tweened from (5, 5) at frame 0 to (25, 15) at frame 4 shows at (15, 10) on frame 2.
  core::Document doc = core::fixture::scene();
  auto& layer = core::shared_layer_mut(doc.root.layers[0]);
  // Removes the fixture's own keys, leaving just the two that span the tween.
  layer.keys.clear();
  layer.keys[0] = core::fixture::key({fixture::instance_at(60, core::SymbolId{30}, 5, 5)});
  // The tween belongs to the key that starts the span and runs to the next key, at frame 4.
  core::shared_keyframe_mut(layer.keys[0]).tween = core::Tween{};
  layer.keys[4] = core::fixture::key({fixture::instance_at(61, core::SymbolId{30}, 25, 15)});
  doc::DocSession session(doc, std::nullopt);
  session.current_frame = 2;
  // Element 60 is the one stored in the first key, at (5, 5), not at the place where frame 2 shows
  // it.
  session.selection = {core::ElementId{60}};

  // A quarter turn about the displayed centre (15, 10) turns the stored element about (5, 5).
  const core::Affine quarter{0, 1, -1, 0, 15 + 10, 10 - 15};
  // Applied unchanged to the stored position, quarter would send (5, 5) to (-5 + 25, 5 - 5) = (20,
  // 0). The matched matrix keeps the turn and changes the offset, so the stored element turns in
  // place as the displayed one does.
  const core::Affine matched = gestures::transform_match_display(quarter, session, false);
  const Pt stays = matched.apply({5, 5});
  EXPECT_NEAR(stays.x, 5, 1e-9);
  EXPECT_NEAR(stays.y, 5, 1e-9);
  EXPECT_NEAR(angle_of(matched), 90, 1e-9);
  // Automatic keyframing, pure moves, untweened frames and several ids keep the matrix.
  EXPECT_EQ(gestures::transform_match_display(quarter, session, true), quarter);
  // A move shifts the stored and the displayed position by the same amount, so there is nothing to
  // convert.
  const core::Affine move{1, 0, 0, 1, 3, 4};
  EXPECT_EQ(gestures::transform_match_display(move, session, false), move);
  // Frame 0 is the key itself, where the displayed and the stored position agree.
  session.current_frame = 0;
  EXPECT_EQ(gestures::transform_match_display(quarter, session, false), quarter);
  session.current_frame = 2;
  // The frame is back inside the tween, so the second id alone is the reason the matrix is kept.
  session.selection.push_back(core::ElementId{61});
  EXPECT_EQ(gestures::transform_match_display(quarter, session, false), quarter);
}

}  // namespace
}  // namespace kinu::app
