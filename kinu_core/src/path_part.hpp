// Selecting part of a shape: a path cut along a selection rectangle's edges into the shapes
// outside it and inside it.
#pragma once

#include "erase.hpp"
#include "model.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kinu::core {

// One side of a cut by a selection rectangle.
struct PartSide {
  std::optional<std::vector<std::vector<Contour>>> fill;  // regions, none when untouched
  enum class LineKind : std::uint8_t {
    Unchanged,
    Contours,
    Regions
  } line_kind = LineKind::Unchanged;
  std::vector<Contour> line_contours;
  std::vector<std::vector<Contour>> line_regions;
};
enum class PartSideWhich : std::uint8_t { Outside, Inside };
// The cutter: the rectangle ring (non-zero, the rectangle as box) for the outside side, the
// surround ring set (even-odd, the surround as box) for the inside side.
PartSide select_part_cut(const VectorPath& path, const Rect& rect,
                         const std::vector<Polyline>& cutter, FillRule cutter_rule,
                         const Rect& cutter_box, PartSideWhich which);
// The shapes of one side, the first with the path's id; none when the side changed nothing.
std::optional<std::vector<VectorPath>> select_part_split(const VectorPath& path,
                                                         const PartSide& side, IdCounter& ids);
struct PartSplit {
  std::vector<VectorPath> outside;
  std::vector<VectorPath> inside;
};
// The path cut along the rectangle's edges (x0 ≤ x1, y0 ≤ y1); none when it is not split.
std::optional<PartSplit> select_part(const VectorPath& path, const Rect& rect, IdCounter& ids);

// The refusal of a selection rectangle; none when it is usable.
std::optional<std::string_view> select_part_rect_error(Pt from, Pt to);
struct PartSelection {
  ElementList elements;
  std::vector<ElementId> created;  // the inside shapes
};
// Every split shape replaced in place by its outside, then its inside shapes; none when no
// shape was split.
std::optional<PartSelection> select_part_elements(const ElementList& elements, Pt from, Pt to,
                                                  IdCounter& ids);

}  // namespace kinu::core
