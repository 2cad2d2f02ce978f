// The Classic tool cursors without a window: which cursor each tool, drag and hover gives, the
// packed and text forms, and the images' sizes, hot spots and pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "canvas/cursor_input.hpp"
#include "canvas/cursors.hpp"
#include "png_file.hpp"

namespace kinu::app::canvas {
namespace {

using D = CursorDrag::Kind;
using H = CursorHover::Kind;

// Leaves every other input at its default, so a table row shows just the inputs that make its
// cursor differ from the tool's idle one.
CanvasCursorInput tool_input(tools::ToolKind tool) {
  CanvasCursorInput in;
  in.tool = tool;
  return in;
}

// Each row feeds one input to canvas_cursor_choice and compares the result as text, which keeps
// the octant, ring size and eraser flag in one readable value. The rows go from idle and hover to
// drags; the later ones also fix which input wins when several are set.
TEST(ToolCursors, EachToolDragAndHoverGivesItsCursor) {
  struct Row {
    const char* name;
    CanvasCursorInput in;
    const char* expected;
  };
  // Applies a row's change to a fresh input for the tool. The auto parameter lets each row pass
  // its own lambda, and since the input is built anew, no change carries over into another row.
  const auto with = [](tools::ToolKind tool, auto change) {
    CanvasCursorInput in = tool_input(tool);
    change(in);
    return in;
  };
  const std::vector<Row> rows{
      {"selection idle", tool_input(tools::ToolKind::Selection), "Select"},
      {"selection over an object",
       with(tools::ToolKind::Selection, [](auto& i) { i.hover = {H::Object}; }), "SelectMove"},
      {"subselection", tool_input(tools::ToolKind::Subselection), "Subselect"},
      {"subselection over a path part",
       with(tools::ToolKind::Subselection, [](auto& i) { i.hover = {H::PathPart}; }),
       "SubselectPath"},
      {"free transform idle", tool_input(tools::ToolKind::FreeTransform), "Select"},
      {"free transform over an object",
       with(tools::ToolKind::FreeTransform, [](auto& i) { i.hover = {H::Object}; }), "SelectMove"},
      {"free transform over a corner",
       with(tools::ToolKind::FreeTransform,
            [](auto& i) {
              // The third value is the handle's octant, which has to come through unchanged in the
              // cursor: 2 here gives Scale(2).
              i.hover = {H::Handle, HandleKind::Scale, 2};
            }),
       "Scale(2)"},
      {"free transform over an edge",
       with(tools::ToolKind::FreeTransform,
            [](auto& i) {
              // An edge reported as a skew handle keeps its octant as well, so octant 0 must
              // appear as Skew(0) and not as the resize cursor Scale(0).
              i.hover = {H::Handle, HandleKind::Skew, 0};
            }),
       "Skew(0)"},
      {"free transform by a corner's ring",
       with(tools::ToolKind::FreeTransform,
            [](auto& i) {
              // No octant is given, as the rotate cursor has the same form at every corner.
              i.hover = {H::Handle, HandleKind::Rotate};
            }),
       "Rotate"},
      {"free transform over the pivot",
       with(tools::ToolKind::FreeTransform,
            [](auto& i) {
              i.hover = {H::Handle, HandleKind::Pivot};
            }),
       "TransformPoint"},
      {"brush of 24 pixels", with(tools::ToolKind::Brush, [](auto& i) { i.ring_px = 24; }),
       "Ring { px: 24, eraser: false }"},
      {"brush of 128 pixels", with(tools::ToolKind::Brush, [](auto& i) { i.ring_px = 128; }),
       "Ring { px: 128, eraser: false }"},
      {"brush of 129 pixels", with(tools::ToolKind::Brush, [](auto& i) { i.ring_px = 129; }),
       "BigRing { eraser: false }"},
      {"brush rounding to 0", tool_input(tools::ToolKind::Brush), "Ring { px: 1, eraser: false }"},
      {"pencil", with(tools::ToolKind::Pencil, [](auto& i) { i.ring_px = 3; }),
       "Ring { px: 3, eraser: false }"},
      {"eraser", with(tools::ToolKind::Eraser, [](auto& i) { i.ring_px = 12; }),
       "Ring { px: 12, eraser: true }"},
      {"big eraser", with(tools::ToolKind::Eraser, [](auto& i) { i.ring_px = 300; }),
       "BigRing { eraser: true }"},
      {"pen starting a path", tool_input(tools::ToolKind::Pen), "PenStart"},
      {"pen with a path here", with(tools::ToolKind::Pen, [](auto& i) { i.pen_path_here = true; }),
       "Pen"},
      {"line", tool_input(tools::ToolKind::Line), "Crosshair"},
      {"rectangle", tool_input(tools::ToolKind::Rectangle), "Crosshair"},
      {"oval", tool_input(tools::ToolKind::Oval), "Crosshair"},
      {"polygon", tool_input(tools::ToolKind::Polygon), "Crosshair"},
      {"bucket", tool_input(tools::ToolKind::PaintBucket), "Bucket"},
      {"eyedropper", tool_input(tools::ToolKind::Eyedropper), "Dropper"},
      {"eyedropper over something to pick",
       with(tools::ToolKind::Eyedropper, [](auto& i) { i.hover = {H::Pickable}; }), "DropperOver"},
      {"hand", tool_input(tools::ToolKind::Hand), "Hand"},
      {"zoom", tool_input(tools::ToolKind::Zoom), "ZoomIn"},
      {"zoom with Alt", with(tools::ToolKind::Zoom, [](auto& i) { i.alt = true; }), "ZoomOut"},
      {"over a horizontal guide",
       with(tools::ToolKind::Selection,
            [](auto& i) {
              // For a guide the octant decides and the handle kind does not: Move with octant 4
              // gives Scale(4), the up-down direction in which a horizontal guide is moved. The
              // same Move on a dragged transform handle gives SelectMove instead.
              i.hover = {H::Guide, HandleKind::Move, 4};
            }),
       "Scale(4)"},
      {"waiting for a motion-path pick",
       with(tools::ToolKind::Brush, [](auto& i) { i.motion_pick = true; }), "Crosshair"},
      {"panning", with(tools::ToolKind::Brush, [](auto& i) { i.drag = {D::Panning}; }),
       "HandClosed"},
      {"moving objects",
       with(tools::ToolKind::Selection, [](auto& i) { i.drag = {D::MovingObjects}; }),
       "SelectMove"},
      {"marquee", with(tools::ToolKind::Selection, [](auto& i) { i.drag = {D::Marquee}; }),
       "Select"},
      {"node edit", with(tools::ToolKind::Subselection, [](auto& i) { i.drag = {D::NodeEdit}; }),
       "SubselectPath"},
      {"dragging a horizontal guide",
       with(tools::ToolKind::Selection,
            [](auto& i) {
              i.drag = {D::GuideDrag, HandleKind::Move, 4};
            }),
       "Scale(4)"},
      {"dragging a vertical guide",
       with(tools::ToolKind::Selection,
            [](auto& i) {
              // A vertical guide is moved sideways, hence octant 0, the left-right axis, where the
              // horizontal guide has 4.
              i.drag = {D::GuideDrag, HandleKind::Move, 0};
            }),
       "Scale(0)"},
      {"dragging a scale handle",
       with(tools::ToolKind::FreeTransform,
            [](auto& i) {
              i.drag = {D::Handle, HandleKind::Scale, 6};
            }),
       "Scale(6)"},
      {"dragging the move body",
       with(tools::ToolKind::FreeTransform,
            [](auto& i) {
              i.drag = {D::Handle, HandleKind::Move};
            }),
       "SelectMove"},
      {"dragging the pivot",
       with(tools::ToolKind::FreeTransform,
            [](auto& i) {
              i.drag = {D::Handle, HandleKind::Pivot};
            }),
       "TransformPoint"},
      {"drawing keeps the ring over an object",
       with(tools::ToolKind::Brush,
            [](auto& i) {
              // All three inputs are set on purpose: during a drawing drag the hovered object must
              // be ignored, so the ring of 20 pixels stays while the stroke passes over other
              // elements.
              i.drag = {D::Drawing};
              i.ring_px = 20;
              i.hover = {H::Object};
            }),
       "Ring { px: 20, eraser: false }"},
      {"a motion pick does not change a drag",
       with(tools::ToolKind::Brush,
            [](auto& i) {
              // The drag is decided before the motion pick. With the same flag and no drag, an
              // earlier row expects Crosshair.
              i.drag = {D::Panning};
              i.motion_pick = true;
            }),
       "HandClosed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cursor_text(canvas_cursor_choice(row.in)), row.expected);
  }
}

// A cursor travels as one number in a PointerRequest, so packing must lose nothing that the kind
// uses, and unpacking must drop bits that the kind does not use, or equal cursors would compare as
// different.
TEST(ToolCursors, ThePackedFormRoundTripsAndIgnoresFieldsAKindHasNot) {
  // Covers kinds without parameters, both kinds with an octant, and rings with the eraser flag on
  // and off, at the sizes 1 and 128.
  const std::vector<ToolCursor> cursors{
      ToolCursor::of(CursorKind::Select), ToolCursor::scale(5),       ToolCursor::skew(3),
      ToolCursor::ring(128, true),        ToolCursor::ring(1, false), ToolCursor::big_ring(true),
      ToolCursor::of(CursorKind::ZoomOut)};
  for (const ToolCursor& c : cursors) {
    SCOPED_TRACE(cursor_text(c));
    EXPECT_EQ(unpack_cursor(pack_cursor(c)), c);
  }
  // The kind's code is in the low byte, the eraser flag or octant starts at bit 8 and the ring's
  // pixels start at bit 16. This value is 15 + 256 + 1572864 = 1573135.
  EXPECT_EQ(pack_cursor(ToolCursor::ring(24, true)).packed, 15u | 1u << 8 | 24u << 16);
  // The octant takes the place the eraser flag has in a ring: 8 + 4 * 256 = 1032.
  EXPECT_EQ(pack_cursor(ToolCursor::scale(4)).packed, 8u | 4u << 8);
  // A Select with junk in the upper bits is a plain Select; code 255 and codes past the last kind
  // are none.
  EXPECT_EQ(unpack_cursor(widgets::PointerRequest{4u | 0xabcd0100u}),
            ToolCursor::of(CursorKind::Select));
  EXPECT_EQ(unpack_cursor(widgets::PointerRequest{255}), std::nullopt);
  EXPECT_EQ(unpack_cursor(widgets::PointerRequest{24}), std::nullopt);
  // The panels' own requests use the same codes.
  EXPECT_EQ(unpack_cursor(widgets::PointerRequest::of(widgets::PointerKind::Dropper)),
            ToolCursor::of(CursorKind::Dropper));
  // Panels ask with a PointerKind and the canvas with a CursorKind, so renumbering one enumeration
  // without the other would show the wrong cursor. These two kinds are spot checks of that
  // agreement.
  EXPECT_EQ(unpack_cursor(widgets::PointerRequest::of(widgets::PointerKind::Scrub)),
            ToolCursor::of(CursorKind::Scrub));
}

// An octant is a step of 22.5 degrees, and eight of them cover the half turn after which a resize
// axis repeats. There are four system resize icons, so neighbouring octants share one: 1 and 2 are
// both the falling diagonal, and 7, at 157.5 degrees, joins 0 as horizontal.
TEST(ToolCursors, StandardCursorsStandInByOctant) {
  const std::vector<std::pair<std::uint8_t, ui::CursorIcon>> octants{
      {0, ui::CursorIcon::ResizeHorizontal}, {1, ui::CursorIcon::ResizeNwSe},
      {2, ui::CursorIcon::ResizeNwSe},       {3, ui::CursorIcon::ResizeVertical},
      {4, ui::CursorIcon::ResizeVertical},   {5, ui::CursorIcon::ResizeNeSw},
      {6, ui::CursorIcon::ResizeNeSw},       {7, ui::CursorIcon::ResizeHorizontal}};
  for (const auto& [octant, icon] : octants) {
    SCOPED_TRACE(octant);
    EXPECT_EQ(standard_cursor(ToolCursor::scale(octant)), icon);
    EXPECT_EQ(standard_cursor(ToolCursor::skew(octant)), icon);
  }
  EXPECT_EQ(standard_cursor(ToolCursor::of(CursorKind::HandClosed)), ui::CursorIcon::Grabbing);
  EXPECT_EQ(standard_cursor(ToolCursor::ring(20, false)), ui::CursorIcon::Crosshair);
  // Handle axes on screen (y down): along x, down-right, down, down-left, and back along x.
  EXPECT_EQ(handle_octant(1, 0), 0);
  // A direction of 45 degrees divided by 22.5 gives octant 2; straight down, at 90 degrees, gives
  // 4 in the same way.
  EXPECT_EQ(handle_octant(1, 1), 2);
  EXPECT_EQ(handle_octant(0, 1), 4);
  EXPECT_EQ(handle_octant(-1, 1), 6);
  // Opposite directions are the same axis: 180 / 22.5 is 8, which wraps to 0.
  EXPECT_EQ(handle_octant(-1, 0), 0);
  // Up-right is -45 degrees, the same axis as 135 degrees, so the octant is 6, as for down-left.
  EXPECT_EQ(handle_octant(1, -1), 6);
}

// A corner's octant comes from the directions of the frame's two axes, not from its diagonal. The
// diagonal of a 400 x 200 frame lies at about 26.6 degrees, which would be octant 1, yet its
// corners must give 2 like those of a square.
TEST(ToolCursors, HandleOctantsFollowTheFramesAxesWhateverItsShape) {
  using Scale = tools::TransformHandle::Scale;
  using Skew = tools::TransformHandle::Skew;
  // The turned row follows from these. Its axes lie at 30 and 120 degrees, so the corners lie at
  // 75 degrees (75 / 22.5 = 3.3, octant 3) and 165 degrees (7.3, octant 7).
  const double c30 = std::cos(std::numbers::pi / 6), s30 = std::sin(std::numbers::pi / 6);
  struct Row {
    const char* name;
    core::Rect local;
    // The first two numbers are where the local x axis points, the next two where the y axis
    // points, and the last two the offset. In the skewed row the y axis is (1, 1), at 45 degrees;
    // halfway between the axes is 22.5 degrees, octant 1, and the other corner pair lies at 112.5,
    // octant 5.
    core::Affine to_stage;
    // Corners BR, TL, TR, BL; sides R, L, B, T; skew handles on the right and bottom sides.
    std::array<std::uint8_t, 10> octants;
  };
  // The corners of an upright frame point diagonally whatever its sides; turned by 30° clockwise,
  // its x axis points at 30° (octant 1) and its y axis at 120° (octant 5); skewed so that its
  // y axis leans 45°, the side skew handles follow that axis.
  const std::vector<Row> rows{
      {"square", {0, 0, 100, 100}, {}, {2, 2, 6, 6, 0, 0, 4, 4, 4, 0}},
      {"400 x 200", {0, 0, 400, 200}, {}, {2, 2, 6, 6, 0, 0, 4, 4, 4, 0}},
      {"200 x 400", {0, 0, 200, 400}, {}, {2, 2, 6, 6, 0, 0, 4, 4, 4, 0}},
      {"400 x 200 turned 30 degrees",
       {0, 0, 400, 200},
       {c30, s30, -s30, c30, 300, 50},
       {3, 3, 7, 7, 1, 1, 5, 5, 5, 1}},
      {"skewed 45 degrees", {0, 0, 400, 200}, {1, 0, 1, 1, 0, 0}, {1, 1, 5, 5, 0, 0, 2, 2, 2, 0}},
  };
  // The order must match the octants in the rows, and the scale handles must stay in the first
  // eight places for the kind check below. A 1 stands for the right or bottom side, -1 for the
  // left or top, and 0 for an axis the handle does not act on.
  const std::array<tools::TransformHandle, 10> handles{
      tools::TransformHandle{Scale{1, 1}},  tools::TransformHandle{Scale{-1, -1}},
      tools::TransformHandle{Scale{1, -1}}, tools::TransformHandle{Scale{-1, 1}},
      tools::TransformHandle{Scale{1, 0}},  tools::TransformHandle{Scale{-1, 0}},
      tools::TransformHandle{Scale{0, 1}},  tools::TransformHandle{Scale{0, -1}},
      tools::TransformHandle{Skew{1, 0}},   tools::TransformHandle{Skew{0, 1}},
  };
  // The zoom of 2 and the offset {10, 20} passed below move and enlarge the frame on screen
  // without turning it, so the expected octants are those of the frame itself.
  doc::DocView view;
  view.zoom = 2.0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (std::size_t i = 0; i < handles.size(); ++i) {
      SCOPED_TRACE(i);
      const auto [kind, octant] =
          handle_octant(handles[i], tools::SelectionFrame{row.local, row.to_stage}, view, {10, 20});
      EXPECT_EQ(kind, i < 8 ? HandleKind::Scale : HandleKind::Skew);
      EXPECT_EQ(octant, row.octants[i]);
    }
  }
  // Rotating and moving have no axis to point along, so only the kind is checked for these two
  // handles.
  const tools::SelectionFrame square{{0, 0, 100, 100}, {}};
  EXPECT_EQ(
      handle_octant(tools::TransformHandle{tools::TransformHandle::Rotate{}}, square, view, {})
          .first,
      HandleKind::Rotate);
  EXPECT_EQ(
      handle_octant(tools::TransformHandle{tools::TransformHandle::Move{}}, square, view, {}).first,
      HandleKind::Move);
}

// The time allowed runs from the start of the hover test, not from its end, and the end of the
// span is exclusive: a test of 2 ms begun at 0 is reused at 5 ms, until 8 ms, and no longer at 8
// ms itself.
TEST(ToolCursors, ASlowHoverTestStandsForFourTimesItsDuration) {
  const tools::MonotonicInstant t0{};
  using std::chrono::milliseconds;
  struct Row {
    const char* name;
    // Empty when no hover test has run yet, in which case there is nothing to reuse.
    std::optional<tools::MonotonicInstant> started;
    milliseconds took;
    // Counted from t0, like the start, so the default value of t0 has no bearing on the results.
    milliseconds now;
    // Empty means that the hover test is to be run again now. The 1 ms row is empty even at 1 ms,
    // before four times its duration has passed, so quick tests are not reused at all.
    std::optional<tools::MonotonicInstant> until;
  };
  const std::vector<Row> rows{
      {"never computed", std::nullopt, milliseconds{0}, milliseconds{0}, std::nullopt},
      {"a fast test runs every frame", t0, milliseconds{1}, milliseconds{1}, std::nullopt},
      {"a slow test stands", t0, milliseconds{2}, milliseconds{5}, t0 + milliseconds{8}},
      {"until four times its duration passed", t0, milliseconds{2}, milliseconds{8}, std::nullopt},
      {"a slower one longer", t0, milliseconds{10}, milliseconds{39}, t0 + milliseconds{40}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HoverCache cache{{CursorHover::Kind::Object}, row.started, row.took};
    EXPECT_EQ(hover_cached_until(cache, t0 + row.now), row.until);
  }
}

// Shapes drawn in a 32-pixel box scale with it, and the expected hot spots drop the fraction: 3 *
// 1.5 = 4.5 gives 4. Crosshairs and rings have odd sides, so that one pixel is the exact centre:
// 33 has its centre at 16, and at scale 2 the side is 65, not 66.
TEST(CursorShapes, ImageSidesAndHotSpots) {
  struct Row {
    ToolCursor cursor;
    float scale;
    std::uint32_t side, hot_x, hot_y;
  };
  // For the rings here the centre lies 3 pixels beyond the farthest black part, and the side is
  // twice that plus 1. Ring 10 reaches 12 with its arms, so 15 and 31; ring 40 reaches 20 with its
  // own radius, so 23 and 47; ring 128 reaches 64, so 67 and 135.
  const std::vector<Row> rows{
      {ToolCursor::of(CursorKind::Select), 1.0f, 32, 3, 3},
      {ToolCursor::of(CursorKind::Select), 1.5f, 48, 4, 4},
      {ToolCursor::of(CursorKind::Select), 0.25f, 16, 1, 1},  // the scale is raised to 0.5
      {ToolCursor::of(CursorKind::Dropper), 1.0f, 32, 4, 27},
      {ToolCursor::of(CursorKind::Scrub), 2.0f, 64, 32, 4},
      {ToolCursor::of(CursorKind::Hand), 1.0f, 32, 15, 14},
      {ToolCursor::of(CursorKind::Crosshair), 1.0f, 33, 16, 16},
      {ToolCursor::of(CursorKind::Crosshair), 2.0f, 65, 32, 32},
      {ToolCursor::big_ring(true), 1.0f, 33, 16, 16},
      {ToolCursor::ring(10, false), 1.0f, 31, 15, 15},  // arms outside: gap 7, reach 12
      {ToolCursor::ring(40, false), 1.0f, 47, 23, 23},  // arms inside: the ring decides
      {ToolCursor::ring(128, true), 1.0f, 135, 67,
       67},  // the eraser badge reaches no farther than the ring
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(cursor_text(row.cursor) + " at " + std::to_string(row.scale));
    const auto image = tool_cursor_pixmap(row.cursor, row.scale);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, row.side);
    EXPECT_EQ(image->height, row.side);
    EXPECT_EQ(image->hot_x, row.hot_x);
    EXPECT_EQ(image->hot_y, row.hot_y);
    EXPECT_EQ(image->rgba.size(), std::size_t{row.side} * row.side * 4);
  }
  EXPECT_FALSE(tool_cursor_pixmap(ToolCursor::of(CursorKind::Arrow), 1.0f));
}

// "b" black, "w" white, "." transparent.
char pixel_class(const CursorImage& image, std::uint32_t x, std::uint32_t y) {
  // Pixels are stored row by row, four bytes each, with alpha last.
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  // Alpha is tested first, so whatever colour a fully transparent pixel holds does not matter.
  if (p[3] == 0) return '.';
  if (p[3] == 255 && p[0] == 0 && p[1] == 0 && p[2] == 0) return 'b';
  if (p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255) return 'w';
  // Partly covered or blended pixels end here, so a blurred edge cannot match an expected 'b', 'w'
  // or '.'.
  return '?';
}

TEST(CursorShapes, TheCrosshairIsExactPixels) {
  const auto image = tool_cursor_pixmap(ToolCursor::of(CursorKind::Crosshair), 1.0f);
  ASSERT_TRUE(image);
  std::string row;
  std::string column;
  // Index 16 is the middle of the 33 pixels, so the two strings run through the centre dot along
  // the horizontal and the vertical arms.
  for (std::uint32_t i = 0; i < 33; ++i) {
    row += pixel_class(*image, i, 16);
    column += pixel_class(*image, 16, i);
  }
  // A centre dot, a gap of 4 pixels, then arms reaching 10 pixels from the centre, each with a
  // one-pixel white border.
  EXPECT_EQ(row, ".....wbbbbbbw..wbw..wbbbbbbw.....");
  // In the expected row the black arm pixels are 21 to 26, that is 5 to 10 from the centre at 16.
  // The column must be equal, so the cross is the same in both directions.
  EXPECT_EQ(column, row);
  // The dot's white border includes its diagonal neighbours, making a block of 3 x 3 pixels; one
  // step further out is already clear.
  EXPECT_EQ(pixel_class(*image, 15, 15), 'w');
  EXPECT_EQ(pixel_class(*image, 14, 14), '.');
}

TEST(CursorShapes, ARingHasItsArmsOutsideWhenSmallAndInsideWhenLarge) {
  // Ring of 10: gap 7, reach 12 from the centre (15, 15).
  const auto small = tool_cursor_pixmap(ToolCursor::ring(10, false), 1.0f);
  ASSERT_TRUE(small);
  // The first black pixel after the gap of 7 is at 8 and the last at 12; the white border follows
  // at 13. Checking both ends catches an arm that is shifted or one pixel too long.
  EXPECT_EQ(pixel_class(*small, 15 + 8, 15), 'b');
  EXPECT_EQ(pixel_class(*small, 15 + 12, 15), 'b');
  EXPECT_EQ(pixel_class(*small, 15 + 13, 15), 'w');
  EXPECT_EQ(pixel_class(*small, 15, 15), 'b');
  // Ring of 40: gap 2, reach 6; the ring itself at radius 20 from (23.5, 23.5) is black in the
  // middle.
  const auto large = tool_cursor_pixmap(ToolCursor::ring(40, false), 1.0f);
  ASSERT_TRUE(large);
  EXPECT_EQ(pixel_class(*large, 23 + 3, 23), 'b');
  EXPECT_EQ(pixel_class(*large, 23 + 6, 23), 'b');
  // The arm's last black pixel is at 6 and its border at 7, so 8 must be clear: the arms end well
  // inside the ring.
  EXPECT_EQ(pixel_class(*large, 23 + 8, 23), '.');
  // Column 43 has its middle at 43.5, exactly 20 from the centre at 23.5. The ring's edge is
  // smoothed, so the checks ask for nearly opaque and nearly black instead of exact values.
  const std::uint8_t* on_ring = &large->rgba[(std::size_t{23} * large->width + 43) * 4];
  EXPECT_GT(on_ring[3], 200);
  EXPECT_LT(on_ring[0], 60);
}

TEST(CursorShapes, ZoomOutDiffersFromZoomInOnlyByTheVerticalBar) {
  const auto in = tool_cursor_pixmap(ToolCursor::of(CursorKind::ZoomIn), 1.0f);
  const auto out = tool_cursor_pixmap(ToolCursor::of(CursorKind::ZoomOut), 1.0f);
  ASSERT_TRUE(in && out);
  int differing = 0;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const std::size_t i = (std::size_t{y} * 32 + x) * 4;
      if (std::equal(&in->rgba[i], &in->rgba[i] + 4, &out->rgba[i])) continue;
      ++differing;
      // With a half width of 0.95 the bar covers columns 12 and 13 and, with its caps, rows 8 to
      // 17. The allowed box leaves one spare column on either side.
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      // The bar from (13, 9.2) to (13, 16.8), 1.9 wide with round caps, less the horizontal bar.
      EXPECT_TRUE(x >= 11 && x <= 14 && y >= 8 && y <= 17);
    }
  }
  // Without this, two identical images would pass, since the loop checks nothing where the pixels
  // agree.
  EXPECT_GT(differing, 6);
  // Both lenses are white inside, with the black bar across.
  EXPECT_EQ(pixel_class(*out, 11, 11), 'w');
  // This pixel is on the vertical bar but above the horizontal one, so it is what tells the two
  // lenses apart: white when zooming out, black when zooming in.
  EXPECT_EQ(pixel_class(*out, 13, 11), 'w');
  EXPECT_EQ(pixel_class(*in, 13, 11), 'b');
}

TEST(CursorShapes, ShapesAreBlackWithAWhiteOutlineOrTheOtherWayRound) {
  // The arrow's inside is black at its tip's diagonal, white beyond its outline; the inverted
  // Subselect arrow the other way round.
  const auto select = tool_cursor_pixmap(ToolCursor::of(CursorKind::Select), 1.0f);
  const auto subselect = tool_cursor_pixmap(ToolCursor::of(CursorKind::Subselect), 1.0f);
  ASSERT_TRUE(select && subselect);
  EXPECT_EQ(pixel_class(*select, 5, 10), 'b');
  EXPECT_EQ(pixel_class(*subselect, 5, 10), 'w');
  EXPECT_EQ(pixel_class(*select, 25, 5), '.');
  // Nothing but black and white, at any coverage.
  for (std::size_t i = 0; i < select->rgba.size(); i += 4) {
    const std::uint8_t* p = &select->rgba[i];
    if (p[3] == 0) continue;
    // Equal channels allow the greys where black and white blend at an edge and reject any tint.
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
  }
}

TEST(CursorShapes, EveryKindButTheArrowHasAnImageWithItsHotSpotInside) {
  // With KINU_CURSOR_SHOT_DIR set, a sheet of every kind at scale 2 on grey is written there.
  constexpr std::uint32_t cell = 72;
  // Eight columns and three rows of 72 pixels give a sheet of 576 x 216, with room for the codes 0
  // to 23; the unpacking test expects code 24 to be refused.
  ui::WindowImage sheet{cell * 8, cell * 3,
                        std::vector<std::uint8_t>(std::size_t{cell} * 8 * cell * 3 * 4, 160)};
  // Starts at 1 because code 0 is the Arrow, for which no image is made.
  for (std::uint8_t code = 1; code < cursor_kind_count; ++code) {
    // Some kinds need a parameter to be drawn meaningfully: codes 8 and 10 get octant 2, and code
    // 15, the ring, gets the eraser flag and 24 pixels. For the rest the upper bits stay 0.
    const ToolCursor c =
        unpack_cursor(widgets::PointerRequest{code | (code == 8 || code == 10 ? 2u << 8 : 0u) |
                                              (code == 15 ? 1u << 8 | 24u << 16 : 0u)})
            .value();
    SCOPED_TRACE(cursor_text(c));
    const auto image = tool_cursor_pixmap(c, 2.0f);
    ASSERT_TRUE(image);
    EXPECT_LT(image->hot_x, image->width);
    EXPECT_LT(image->hot_y, image->height);
    // Counts fully opaque pixels, so an image of the right size that is blank or only faintly
    // drawn fails.
    std::size_t opaque = 0;
    for (std::size_t i = 3; i < image->rgba.size(); i += 4) opaque += image->rgba[i] == 255 ? 1 : 0;
    EXPECT_GT(opaque, 20u);
    // The code picks the cell, left to right and then down: code 15 is in column 7 of row 1, at
    // 504, 72.
    const std::uint32_t ox = code % 8 * cell, oy = code / 8 * cell;
    // Limiting the copy to the cell keeps a larger image from running into its neighbours or past
    // the end of the sheet's buffer.
    for (std::uint32_t y = 0; y < std::min(image->height, cell); ++y) {
      for (std::uint32_t x = 0; x < std::min(image->width, cell); ++x) {
        const std::uint8_t* p = &image->rgba[(std::size_t{y} * image->width + x) * 4];
        std::uint8_t* q = &sheet.rgba[(std::size_t{oy + y} * sheet.width + ox + x) * 4];
        // Lays the cursor over the grey by its alpha, which is not yet multiplied into the colour.
        // Black at alpha 128 over 160 gives 160 * 127 / 255 = 79. The sum is computed as int, so
        // it does not overflow a byte before the division.
        for (int k = 0; k < 3; ++k)
          q[k] = static_cast<std::uint8_t>((p[k] * p[3] + q[k] * (255 - p[3])) / 255);
        q[3] = 255;
      }
    }
  }
  // The checks above run either way; the variable decides only whether the sheet is saved, and
  // then a failed write fails the test.
  if (const char* dir = std::getenv("KINU_CURSOR_SHOT_DIR")) {
    EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / "cursor_sheet.png", sheet));
  }
}

}  // namespace
}  // namespace kinu::app::canvas
