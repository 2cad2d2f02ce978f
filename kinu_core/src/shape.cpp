// The paths of the basic shapes: rectangles, ellipses of four cubics, regular polygons and stars,
// and straight lines.
#include "shape.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace kinu::core {

namespace {

// The control-handle length of a quarter ellipse drawn as one cubic: 4 (√2 − 1) / 3.
constexpr double quarter_arc_handle = 0.5522847498307935;
// Shorter lines are refused as having no direction to draw.
constexpr double line_length_min = 1e-9;
constexpr std::uint32_t polygon_sides_min = 3;
constexpr std::uint32_t polygon_sides_max = 360;
constexpr double star_ratio_min = 0.05;
constexpr double star_ratio_max = 1.0;

// Sets only the id and position; the remaining fields keep the defaults of PathNode.
PathNode straight_node(std::uint32_t id, Pt p) {
  PathNode node;
  node.id = id;
  node.p = p;
  return node;
}

// takes_fill is false for a line, which encloses no area to fill.
struct ShapeContour {
  Contour contour;
  bool takes_fill = true;
};

// Builds the outline alone, or refuses bad dimensions. Stroke and fill are left to
// build_shape_path. The node ids written here start at 0 in each shape.
std::expected<ShapeContour, CoreError> shape_contour(const ShapeKind& shape) {
  ShapeContour out;
  Contour& c = out.contour;
  if (const auto* rect = std::get_if<ShapeKind::Rectangle>(&shape.shape)) {
    const Rect& r = rect->rect;
    // The test is negated so that NaN coordinates are refused too, since any comparison with NaN
    // is false.
    if (!(r.x1 > r.x0 && r.y1 > r.y0))
      return refuse("rectangle must have a positive width and height");
    c.nodes = {straight_node(0, {r.x0, r.y0}), straight_node(1, {r.x1, r.y0}),
               straight_node(2, {r.x1, r.y1}), straight_node(3, {r.x0, r.y1})};
    c.closed = true;
  } else if (const auto* ellipse = std::get_if<ShapeKind::Ellipse>(&shape.shape)) {
    const Rect& r = ellipse->rect;
    const double w = r.x1 - r.x0;
    const double h = r.y1 - r.y0;
    if (!(w > 0.0 && h > 0.0)) return refuse("ellipse must have a positive width and height");
    const double cx = (r.x0 + r.x1) / 2.0;
    const double cy = (r.y0 + r.y1) / 2.0;
    const double rx = w / 2.0;
    const double ry = h / 2.0;
    const double kx = quarter_arc_handle * rx;
    const double ky = quarter_arc_handle * ry;
    // The handles are offsets from their node, the second one pointing towards the next node. For
    // a rectangle from (0, 0) to (200, 100), the first node is at (200, 50) with handles of about
    // 27.6 up and down the y axis.
    c.nodes = {PathNode{0, {cx + rx, cy}, {0, -ky}, {0, ky}, 1.0f},
               PathNode{1, {cx, cy + ry}, {kx, 0}, {-kx, 0}, 1.0f},
               PathNode{2, {cx - rx, cy}, {0, ky}, {0, -ky}, 1.0f},
               PathNode{3, {cx, cy - ry}, {-kx, 0}, {kx, 0}, 1.0f}};
    c.closed = true;
  } else if (const auto* polygon = std::get_if<ShapeKind::Polygon>(&shape.shape)) {
    if (polygon->sides < polygon_sides_min || polygon->sides > polygon_sides_max) {
      return refuse("polygon needs between 3 and 360 sides");
    }
    if (!(polygon->radius > 0.0)) return refuse("polygon radius must be positive");
    const bool star = polygon->star_ratio.has_value();
    // A star has two corners per point, so 5 sides give 10 nodes.
    const std::uint32_t count = star ? 2 * polygon->sides : polygon->sides;
    // An out-of-range ratio is pulled to the nearest limit, not refused: 0.01 becomes 0.05 and 3
    // becomes 1.
    const double ratio =
        star ? std::clamp(*polygon->star_ratio, star_ratio_min, star_ratio_max) : 1.0;
    c.nodes = polygon_vertices(polygon->center, polygon->radius, count, polygon->rotation, star,
                               ratio, 0, count);
    c.closed = true;
  } else {
    // std::get throws if the variant holds another kind, so a new shape needs its own branch above
    // this one.
    const auto& line = std::get<ShapeKind::Line>(shape.shape);
    if (!(std::hypot(line.to.x - line.from.x, line.to.y - line.from.y) >= line_length_min)) {
      return refuse("line must have a non-zero length");
    }
    c.nodes = {straight_node(0, line.from), straight_node(1, line.to)};
    out.takes_fill = false;
  }
  return out;
}

}  // namespace

std::expected<VectorPath, CoreError> build_shape_path(ElementId id, const ShapeKind& shape,
                                                      const std::optional<StrokeStyle>& stroke,
                                                      const std::optional<Paint>& fill) {
  auto contour = shape_contour(shape);
  if (!contour) return std::unexpected(contour.error());
  VectorPath path;
  path.id = id;
  path.contours.push_back(std::move(contour->contour));
  path.stroke = stroke;
  // A fill given for a line is dropped here, so a line with a fill but no stroke is refused by the
  // next check.
  if (contour->takes_fill) path.fill = fill;
  if (!path.stroke && !path.fill) return refuse("shape needs a stroke or a fill");
  return path;
}

}  // namespace kinu::core
