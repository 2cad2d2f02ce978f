// A new fill merged into a frame: fills beneath lose the area it covers, lines beneath are cut
// where it lies over them.
#pragma once

#include "erase.hpp"
#include "model.hpp"

#include <optional>
#include <vector>

namespace kinu::core {

struct FillOutline {
  std::vector<Polyline> polylines;
  Rect bounds;
  FillRule rule = FillRule::NonZero;
};
// None without a fill, without bounds, or without a contour of more than one node.
std::optional<FillOutline> path_outline_bounds(const VectorPath& path);
// The line's contours minus the stretches under the outline, ends drawn back by `cap`; none
// when no contour changed.
std::optional<std::vector<Contour>> cut_paths_beneath(const std::vector<Contour>& contours,
                                                      const FillOutline& outline, double cap);
// The new fill-only path on top; what lies beneath loses the area it covers.
ElementList merge_fill_into_frame(const ElementList& elements, const VectorPath& fill,
                                  IdCounter& ids);

}  // namespace kinu::core
