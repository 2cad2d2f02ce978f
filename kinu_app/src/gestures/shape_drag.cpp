// Shapes from drags.
#include "gestures/shape_drag.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tools/canvas_geometry.hpp"
#include "tools/pen_path.hpp"

namespace kinu::app::gestures {

namespace {

// Turns a drag from press to current point into a shape with its paints, then into the command
// that draws it. shape_of_drag picks the geometry by tool and returns nothing for a drag that is
// too small, a tool that draws no shape, or a shape with neither stroke nor fill enabled.
// shape_command takes the resulting DrawnShape and decides, from its paints and the object drawing
// mode, whether it merges and whether one or two draw commands are needed.
constexpr double degrees = 180.0 / std::numbers::pi;

// The eight directions of a constrained line, counter-clockwise from +x in 45° steps, exact.
constexpr std::array<core::Pt, 8> line_directions{{{1, 0},
                                                   {tools::half_root2, tools::half_root2},
                                                   {0, 1},
                                                   {-tools::half_root2, tools::half_root2},
                                                   {-1, 0},
                                                   {-tools::half_root2, -tools::half_root2},
                                                   {0, -1},
                                                   {tools::half_root2, -tools::half_root2}}};

// The minimum and maximum with a NaN of the current point giving way to the start's coordinate.
double low(double s, double c) { return std::isnan(c) ? s : std::min(s, c); }
double high(double s, double c) { return std::isnan(c) ? s : std::max(s, c); }

// The box is ordered whichever way the drag runs. Constraining takes the longer side for both axes
// and keeps each direction: from (0, 0) to (30, -12), k is 30 and the far corner becomes (30,
// -30).
std::optional<core::Rect> drag_box(core::Pt s, core::Pt c, bool constrain) {
  if (constrain) {
    const double k = std::max(std::abs(c.x - s.x), std::abs(c.y - s.y));
    c = {s.x + std::copysign(k, c.x - s.x), s.y + std::copysign(k, c.y - s.y)};
  }
  const core::Rect r{low(s.x, c.x), low(s.y, c.y), high(s.x, c.x), high(s.y, c.y)};
  // The size is tested after constraining, so a purely horizontal drag fails when free but can
  // pass as a square. The negated comparisons also reject a NaN extent.
  if (!(r.x1 - r.x0 >= shape_min_extent) || !(r.y1 - r.y0 >= shape_min_extent)) return std::nullopt;
  return r;
}

}  // namespace

std::optional<DrawnShape> shape_of_drag(tools::ToolKind tool, core::Pt start, core::Pt current,
                                        bool constrain, const prefs::Prefs& prefs) {
  const double dx = current.x - start.x;
  const double dy = current.y - start.y;
  DrawnShape out;
  switch (tool) {
    case tools::ToolKind::Rectangle:
    case tools::ToolKind::Oval: {
      const auto r = drag_box(start, current, constrain);
      if (!r) return std::nullopt;
      if (tool == tools::ToolKind::Rectangle) {
        out.shape.shape = core::ShapeKind::Rectangle{*r};
      } else {
        out.shape.shape = core::ShapeKind::Ellipse{*r};
      }
      break;
    }
    case tools::ToolKind::Line: {
      core::Pt to = current;
      if (constrain) {
        const double length = std::hypot(dx, dy);
        // The angle is rounded to the nearest 45° step, from -4 to 4. The next line wraps
        // negatives into the table: a drag by (10, -10) gives -1, then index 7, the direction with
        // positive x and negative y.
        const double steps = std::round(std::atan2(dy, dx) * degrees / 45.0);
        const auto index = static_cast<std::size_t>((static_cast<long>(steps) % 8 + 8) % 8);
        // The drag's full length is kept along the chosen direction, so the end point turns about
        // the start instead of being projected.
        to = {start.x + length * line_directions[index].x,
              start.y + length * line_directions[index].y};
      }
      if (!(std::hypot(to.x - start.x, to.y - start.y) >= shape_min_extent)) return std::nullopt;
      out.shape.shape = core::ShapeKind::Line{start, to};
      out.stroke = tools::shape_stroke_style(prefs.stroke_color, prefs.shape_stroke_width);
      // Returns before the stroke and fill switches below are read: a line gets its stroke even
      // with the shape stroke turned off, and never a fill.
      return out;
    }
    case tools::ToolKind::Polygon: {
      // The press point is the centre and the drag sets both radius and rotation. The constrain
      // flag has no effect on polygons.
      const double radius = std::hypot(dx, dy);
      if (!(radius >= shape_min_extent)) return std::nullopt;
      core::ShapeKind::Polygon polygon;
      polygon.center = start;
      polygon.radius = radius;
      polygon.sides = std::clamp(prefs.polygon_sides, polygon_sides_min, polygon_sides_max);
      // The quarter turn makes a drag straight towards negative y, whose angle is -90, come out as
      // rotation 0; a drag along +x gives 90.
      polygon.rotation = std::atan2(dy, dx) * degrees + 90.0;
      if (prefs.polygon_star) polygon.star_ratio = prefs.star_ratio;
      out.shape.shape = polygon;
      break;
    }
    // Listed one by one with no default, so a compiler's switch warning can point out a newly
    // added tool.
    case tools::ToolKind::Selection:
    case tools::ToolKind::Subselection:
    case tools::ToolKind::FreeTransform:
    case tools::ToolKind::Brush:
    case tools::ToolKind::Pencil:
    case tools::ToolKind::Pen:
    case tools::ToolKind::PaintBucket:
    case tools::ToolKind::Eyedropper:
    case tools::ToolKind::Eraser:
    case tools::ToolKind::Hand:
    case tools::ToolKind::Zoom: return std::nullopt;
  }
  // With both paints off there would be nothing to see, so no shape is produced.
  if (!prefs.shape_use_stroke && !prefs.shape_use_fill) return std::nullopt;
  if (prefs.shape_use_stroke)
    out.stroke = tools::shape_stroke_style(prefs.stroke_color, prefs.shape_stroke_width);
  if (prefs.shape_use_fill) out.fill = core::Paint{core::Paint::Solid{prefs.fill_color}};
  return out;
}

core::Command shape_command(core::TimelineRef tl, core::LayerId layer, std::uint32_t frame,
                            const DrawnShape& shape, bool object_drawing) {
  // The paints are taken by value and moved into the command, which leaves the DrawnShape intact
  // for a second call.
  const auto draw = [&](std::optional<core::StrokeStyle> stroke, std::optional<core::Paint> fill,
                        bool merge) {
    return core::Command{core::Command::DrawShape{tl, layer, frame, shape.shape, std::move(stroke),
                                                  std::move(fill), merge}};
  };
  if (shape.stroke && shape.fill) {
    // In object drawing mode nothing merges, so one command can carry both paints.
    if (object_drawing) return draw(shape.stroke, shape.fill, false);
    // The fill cuts the shapes beneath; the outline then lies on top unmerged.
    return core::Command::Batch{
        "Draw Shape",
        {draw(std::nullopt, shape.fill, true), draw(shape.stroke, std::nullopt, false)}};
  }
  // With a single paint one command is enough, and it merges unless object drawing is on.
  if (shape.stroke || shape.fill) return draw(shape.stroke, shape.fill, !object_drawing);
  // Reached only by a DrawnShape that has neither paint; it is drawn unmerged, so it does not cut
  // the shapes beneath.
  return draw(std::nullopt, std::nullopt, false);
}

}  // namespace kinu::app::gestures
