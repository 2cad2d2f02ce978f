// The conversion of the parsed SVG tree into the document's shapes under a segment budget, with
// a note for everything left out or drawn differently. Geometry is never approximated.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model.hpp"
#include "svg/import/tree.hpp"
#include "svg/svg.hpp"
#include "util/util.hpp"

namespace kinu::io {

// What the walk appends to.
struct SvgConversion {
  SvgNotes notes;
  std::vector<core::VectorPath> shapes;  // in drawing order, the first underneath
  std::vector<std::string> source_ids;   // parallel to shapes: the id of the element each came from
  std::uint64_t segments_used = 0;
  std::uint64_t segment_budget = 0;
};

// Walks the group's children; the only error is the budget's, which stops the walk at once.
std::expected<void, IoError> convert_svg_group(SvgConversion& state, const SvgGroup& group,
                                               double opacity);

// Zero, one or two shapes (a fill and a stroke drawn apart) for one path.
std::expected<void, IoError> convert_svg_shapes(SvgConversion& state, const SvgPath& path,
                                                double opacity);

// The document paint: `opacity` (0 … 1) becomes alpha, `transform` is the path's, `id` names the
// path in the notes.
core::Paint convert_svg_paint(SvgNotes& notes, const SvgPaint& paint, double opacity,
                              const core::Affine& transform, const std::string& id);

// Appends the shape and its source id; a shape without contours is dropped.
void push_shape(SvgConversion& state, core::VectorPath shape, const std::string& id);

// Fills and strokes drawn inside the group, counted only until `limit` is reached.
std::uint64_t count_group_paints(const SvgGroup& group, std::uint64_t limit);

// Finishes one subpath: nothing for no node or a lone open one, a single open node for one that
// never leaves its point, and a closed subpath's repeated end folded into its start.
void push_subpath(std::vector<core::Contour>& contours, std::vector<core::PathNode> nodes,
                  bool closed);

// The first plain fill colour, else stroke colour, met depth first, with its opacity.
std::optional<std::pair<SvgColor, double>> pattern_solid_colour(const SvgGroup& group);

}  // namespace kinu::io
