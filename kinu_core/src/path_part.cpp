// Selecting part of a shape: a path cut along a rectangle's edges into its outside and inside.
#include "path_part.hpp"

#include "exact.hpp"
#include "path.hpp"

#include <algorithm>
#include <cmath>

namespace kinu::core {

namespace {

// Splits paths along a selection rectangle into outside and inside shapes. select_part_elements
// sorts the corners and offers each path to select_part, which cuts it twice with select_part_cut,
// once per side, and has select_part_split turn each result into shapes with ids. A path is
// replaced when both sides changed and both hold shapes; otherwise its element stays as it was.
constexpr double surround_margin = 8.0;  // stage units around the shape and the rectangle

// Edges count as inside, so a point lying exactly on one belongs to the inside piece of a line.
bool in_rect(const Rect& r, Pt p) {
  return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1;
}

Polyline ring_of(const Rect& r) { return {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}; }

}  // namespace

PartSide select_part_cut(const VectorPath& path, const Rect& rect,
                         const std::vector<Polyline>& cutter, FillRule cutter_rule,
                         const Rect& cutter_box, PartSideWhich which) {
  PartSide side;
  if (path.fill)
    side.fill =
        region_from_paths(flatten_contours(path.contours, Affine{}, outline_flatten_tolerance),
                          path.fill_rule, cutter, cutter_rule, cutter_box);
  if (!path.stroke || !(path.stroke->width > 0.0)) return side;
  const StrokeStyle& s = *path.stroke;
  // Such a stroke is cut as an area, and its pieces later become fills with the stroke's paint.
  if (s.nib || is_brush_like(s)) {
    auto regions = region_from_paths(brush_outline(path, Affine{}, brush_outline_tolerance),
                                     FillRule::NonZero, cutter, cutter_rule, cutter_box);
    if (regions) {
      side.line_kind = PartSide::LineKind::Regions;
      side.line_regions = std::move(*regions);
    }
    return side;
  }
  const bool keep_inside = which == PartSideWhich::Inside;
  // True marks a point to drop: those in the rectangle for the outside side, the others for the
  // inside side. With a cap of 0 the ends are not drawn back, so the two sides meet at the edge.
  auto rest = cut_contours_by_test(
      path.contours, [](double len) { return clamped_steps(std::ceil(4.0 * len)); },
      [&](Pt p) { return in_rect(rect, p) != keep_inside; }, 0.0);
  if (rest) {
    side.line_kind = PartSide::LineKind::Contours;
    side.line_contours = std::move(*rest);
  }
  return side;
}

std::optional<std::vector<VectorPath>> select_part_split(const VectorPath& path,
                                                         const PartSide& side, IdCounter& ids) {
  // Unchanged differs from cut away entirely, which gives an empty list of shapes instead of none.
  if (!side.fill && side.line_kind == PartSide::LineKind::Unchanged) return std::nullopt;
  std::vector<VectorPath> shapes;
  if (path.fill && side.fill)
    for (const auto& r : *side.fill) shapes.push_back(cut_fill_of(path, *path.fill, r));
  if (path.stroke) {
    if (side.line_kind == PartSide::LineKind::Contours)
      for (const Contour& c : side.line_contours) shapes.push_back(trimmed_line_of(path, {c}));
    if (side.line_kind == PartSide::LineKind::Regions)
      for (const auto& r : side.line_regions)
        shapes.push_back(cut_fill_of(path, path.stroke->paint, r));
  }
  assign_ids(shapes, path.id, ids);
  return shapes;
}

std::optional<PartSplit> select_part(const VectorPath& path, const Rect& rect, IdCounter& ids) {
  if (path.stroke.has_value() == path.fill.has_value()) return std::nullopt;
  std::optional<Rect> box = bounds(path);
  if (!box) return std::nullopt;
  const double reach = stroke_reach(path);
  const Rect b{box->x0 - reach, box->y0 - reach, box->x1 + reach, box->y1 + reach};
  // A rectangle clear of the shape, or one holding it whole with its stroke, has nothing to split.
  if (rect.x1 < b.x0 || rect.x0 > b.x1 || rect.y1 < b.y0 || rect.y0 > b.y1) return std::nullopt;
  if (rect.x0 <= b.x0 && rect.y0 <= b.y0 && rect.x1 >= b.x1 && rect.y1 >= b.y1) return std::nullopt;

  // Under the even-odd rule this ring and the rectangle's form a frame: a point in the rectangle
  // lies in two rings and is kept, one between them lies in one and is cut away. It must enclose
  // the whole shape: with b from -5 to 105 and rect from 50 to 200 in x, it runs from -13 to 208.
  const Rect surround{
      std::min(b.x0, rect.x0) - surround_margin, std::min(b.y0, rect.y0) - surround_margin,
      std::max(b.x1, rect.x1) + surround_margin, std::max(b.y1, rect.y1) + surround_margin};
  const PartSide outside =
      select_part_cut(path, rect, {ring_of(rect)}, FillRule::NonZero, rect, PartSideWhich::Outside);
  const PartSide inside = select_part_cut(path, rect, {ring_of(surround), ring_of(rect)},
                                          FillRule::EvenOdd, surround, PartSideWhich::Inside);
  auto untouched = [](const PartSide& s) {
    return !s.fill && s.line_kind == PartSide::LineKind::Unchanged;
  };
  // An untouched side means the cutter took nothing from it, so the path does not cross the
  // rectangle.
  if (untouched(outside) || untouched(inside)) return std::nullopt;

  PartSplit split;
  if (auto shapes = select_part_split(path, outside, ids)) split.outside = std::move(*shapes);
  // The outside shapes carry on the path's id, so the inside ones are split from a copy under a
  // fresh id; otherwise the first shape of each side would share one.
  VectorPath copy = path.clone();
  copy.id = ids.take();
  if (auto shapes = select_part_split(copy, inside, ids)) split.inside = std::move(*shapes);
  if (split.outside.empty() || split.inside.empty()) return std::nullopt;
  return split;
}

std::optional<std::string_view> select_part_rect_error(Pt from, Pt to) {
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
      !std::isfinite(to.y))
    return "The selection rectangle must be finite numbers.";
  if (from.x == to.x || from.y == to.y) return "The selection rectangle has no size.";
  return std::nullopt;
}

std::optional<PartSelection> select_part_elements(const ElementList& elements, Pt from, Pt to,
                                                  IdCounter& ids) {
  // The corners may come in any order: from (40, 10) to (10, 30) gives x 10 to 40 and y 10 to 30,
  // the order select_part relies on.
  const Rect rect{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                  std::max(from.y, to.y)};
  PartSelection sel;
  sel.elements.reserve(elements.size() + 2);
  for (const SharedElement& e : elements) {
    const auto* path = std::get_if<VectorPath>(&e->type);
    std::optional<PartSplit> split;
    if (path) split = select_part(*path, rect, ids);
    if (!split) {
      sel.elements.push_back(e);
      continue;
    }
    for (VectorPath& s : split->outside) sel.elements.push_back(element_of(std::move(s)));
    for (VectorPath& s : split->inside) {
      // The id is read before the shape is moved into its element.
      sel.created.push_back(s.id);
      sel.elements.push_back(element_of(std::move(s)));
    }
  }
  // Each split has at least one inside shape, so an empty list means that no path was split.
  if (sel.created.empty()) return std::nullopt;
  return sel;
}

}  // namespace kinu::core
