// A new fill merged into a frame: fills beneath lose the covered area, lines beneath are trimmed.
#include "path_merge.hpp"

#include "exact.hpp"
#include "path.hpp"

#include <cmath>

namespace kinu::core {

namespace {

// Walks a stack of elements in order and cuts a new fill out of what lies beneath it. Fills, and
// strokes with a nib or brush-like style, are cut as areas; other strokes are trimmed by testing
// points along their contours against the outline. Pieces take their source's place in the stack,
// an element the cut leaves alone is passed on as the same shared element, and the new fill goes
// on last.
bool inside_outline(const FillOutline& o, Pt p) {
  return p.x >= o.bounds.x0 && p.x <= o.bounds.x1 && p.y >= o.bounds.y0 && p.y <= o.bounds.y1 &&
         point_in_rings(o.polylines, o.rule, p.x, p.y);
}

}  // namespace

std::optional<FillOutline> path_outline_bounds(const VectorPath& path) {
  if (!path.fill) return std::nullopt;
  const std::optional<Rect> box = bounds(path);
  if (!box) return std::nullopt;
  const bool usable = std::any_of(path.contours.begin(), path.contours.end(),
                                  [](const Contour& c) { return c.nodes.size() > 1; });
  if (!usable) return std::nullopt;
  return FillOutline{flatten_contours(path.contours, Affine{}, outline_flatten_tolerance), *box,
                     path.fill_rule};
}

std::optional<std::vector<Contour>> cut_paths_beneath(const std::vector<Contour>& contours,
                                                      const FillOutline& outline, double cap) {
  // The step count grows with the length: 3.2 units give ceil(6.4) = 7 steps before clamping. The
  // test answers true for points to be dropped.
  return cut_contours_by_test(
      contours, [](double len) { return clamped_steps(std::ceil(2.0 * len)); },
      [&](Pt p) { return inside_outline(outline, p); }, cap);
}

ElementList merge_fill_into_frame(const ElementList& elements, const VectorPath& fill,
                                  IdCounter& ids) {
  ElementList out;
  out.reserve(elements.size() + 1);
  const std::optional<FillOutline> outline = path_outline_bounds(fill);
  if (!outline) {
    out = elements;
    out.push_back(element_of(fill));
    return out;
  }
  bool changed = false;
  for (const SharedElement& e : elements) {
    const auto* path = std::get_if<VectorPath>(&e->type);
    const std::optional<Rect> b = path ? bounds(*path) : std::nullopt;
    // Equal has_value() means both stroke and fill or neither; such a path passes through whole.
    if (!path || path->stroke.has_value() == path->fill.has_value() || !b ||
        !rects_meet(*b, outline->bounds)) {
      out.push_back(e);
      continue;
    }
    std::vector<VectorPath> shapes;
    if (path->fill) {
      auto regions =
          region_from_paths(flatten_contours(path->contours, Affine{}, outline_flatten_tolerance),
                            path->fill_rule, outline->polylines, outline->rule, outline->bounds);
      if (!regions) {
        out.push_back(e);
        continue;
      }
      // No result kept the element above; an empty list means it is wholly covered, so it adds no
      // shape and disappears.
      for (auto& r : *regions) shapes.push_back(cut_fill_of(*path, *path->fill, std::move(r)));
    } else {
      const StrokeStyle& s = *path->stroke;
      if (!(s.width > 0.0)) {
        out.push_back(e);
        continue;
      }
      if (s.nib || is_brush_like(s)) {
        auto regions = region_from_paths(brush_outline(*path, Affine{}, brush_outline_tolerance),
                                         FillRule::NonZero, outline->polylines, outline->rule,
                                         outline->bounds);
        if (!regions) {
          out.push_back(e);
          continue;
        }
        for (auto& r : *regions) shapes.push_back(cut_fill_of(*path, s.paint, std::move(r)));
      } else {
        // Round and square caps reach half the width past a line's end, so a width of 6 draws the
        // cut ends back by 3.
        const double cap = s.cap == LineCap::Butt ? 0.0 : s.width / 2;
        auto rest = cut_paths_beneath(path->contours, *outline, cap);
        if (!rest) {
          out.push_back(e);
          continue;
        }
        for (Contour& c : *rest) shapes.push_back(trimmed_line_of(*path, {std::move(c)}));
      }
    }
    changed = true;
    assign_ids(shapes, path->id, ids);
    for (VectorPath& v : shapes) out.push_back(element_of(std::move(v)));
  }
  VectorPath top = fill;
  // When nothing beneath was cut, the fill keeps its own contours and rule. Otherwise it takes
  // rings made from the same polylines that cut the others, and since these are new contours with
  // an even-odd reading, rule and node numbers change with them.
  if (changed) {
    std::vector<Contour> rings = exact_cut_beneath(outline->polylines, outline->rule);
    if (!rings.empty()) {
      top.contours = std::move(rings);
      top.fill_rule = FillRule::EvenOdd;
      renumber_nodes(top);
    }
  }
  out.push_back(element_of(std::move(top)));
  return out;
}

}  // namespace kinu::core
