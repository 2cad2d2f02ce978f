// Cutting shapes apart: the vector eraser, splitting contours at crossings and slicing them
// between parameters, and merging a new stroke into the shapes of a frame.
#pragma once

#include "curve.hpp"
#include "erase_mode.hpp"
#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kinu::core {

// Hands out fresh ids, one per call, from a counter that starts at the document's `next_id`;
// the caller afterwards raises `next_id` to `next`.
struct IdCounter {
  std::uint64_t next = 1;
  ElementId take() { return ElementId{next++}; }
};

// Contour pieces

// The part from t0 to t1 as an open contour (node ids 0); t1 may run up to one turn past the
// segment count. None when empty or when its control polygons add up to less than 0.5.
std::optional<Contour> slice(const Contour& contour, std::size_t segment_count, double t0,
                             double t1);
// The pieces of the contour cut at the crossings (contour parameters in any order); none unless
// it falls into at least two pieces.
std::optional<std::vector<Contour>> split_contour_at_hits(const Contour& contour,
                                                          std::vector<double> hits);

// A stretch of contour parameters [first, second].
using Stretch = std::pair<double, double>;
// The parts over the stretches, each end drawn back along the curve by `cap` (the ends of an
// open contour itself stay).
std::vector<Contour> slice_kept_intervals(const Contour& contour, std::size_t segment_count,
                                          const std::vector<Stretch>& stretches, double cap,
                                          double upper);

// The largest distance the stroke's ink reaches from the centre line, plus 1; 1 without stroke.
double stroke_reach(const VectorPath& path);
// The point at a contour parameter: segment min(floor(t), k − 1), k the segment count.
Pt contour_point(const Contour& contour, std::size_t segment_count, double t);

// Cutting lines by a point test: each contour is sampled, changes between kept and gone are
// located by bisection, and the kept stretches are sliced out.
using SampleCount = std::function<std::size_t(double control_length)>;
using PointTest = std::function<bool(Pt)>;
enum class Coverage : std::uint8_t { None, All, Partial };
struct StretchScan {
  Coverage coverage = Coverage::None;  // how much of the contour is gone
  std::vector<Stretch> kept;
};
StretchScan kept_stretches(const Contour& contour, const SampleCount& steps, const PointTest& gone);
// All remaining contours in order, each cut one replaced by its pieces; none when nothing was
// removed or cut.
std::optional<std::vector<Contour>> cut_contours_by_test(const std::vector<Contour>& contours,
                                                         const SampleCount& steps,
                                                         const PointTest& gone, double cap);
// ceil(count), at least 4 and at most 4000.
std::size_t clamped_steps(double count);

// Shapes rebuilt from a source path (id and node numbers are given by `assign_ids`).
VectorPath cut_fill_of(const VectorPath& source, const Paint& paint, std::vector<Contour> contours);
VectorPath trimmed_line_of(const VectorPath& source, std::vector<Contour> contours);
// The first keeps `first`, each further one takes a fresh id; nodes renumbered.
void assign_ids(std::vector<VectorPath>& shapes, ElementId first, IdCounter& ids);
SharedElement element_of(VectorPath path);
// The pieces a split made of `source` as new shared elements: the first keeps the source's id,
// later ones take the counter's values in order (`ids` is left at the next free one); node ids
// of each piece are renumbered from 0.
ElementList share_split_pieces(std::vector<VectorPath> pieces, const VectorPath& source,
                               std::uint64_t& ids);

// Variable width or a taper.
bool is_brush_like(const StrokeStyle& stroke);
// Node ids 0, 1, 2, … through the contours in order.
void renumber_nodes(VectorPath& path);

// Eraser

struct EraserStamp {
  std::vector<std::pair<Pt, Pt>> segments;
  std::vector<std::pair<Polyline, Rect>> pieces;  // discs, then segment rectangles, one winding
  double radius = 0.0;
  Rect bounds;
};

inline constexpr double eraser_size_max = 4000.0;
inline constexpr std::size_t eraser_points_max = 1'000'000;

// The refusal of an eraser request, checked before anything else; none when it is usable.
std::optional<std::string_view> erase_request_error(const std::vector<Pt>& points, double size);

EraserStamp eraser_stamp(const std::vector<Pt>& points, double radius);
std::optional<EraserStamp> stamp_in_box(const EraserStamp& stamp, const Rect& box);
// None when the path stays as it is; otherwise the shapes that replace it (maybe none).
std::optional<std::vector<VectorPath>> erase_paths(const VectorPath& path, const EraserStamp& stamp,
                                                   EraseMode mode, IdCounter& ids);
// The keyframe's elements with every erased path replaced in place; none when nothing changed.
std::optional<ElementList> erase_elements(const ElementList& elements, const EraserStamp& stamp,
                                          EraseMode mode, IdCounter& ids);

// Merging a new stroke

// Lines crossing the new line are cut, fills it crosses are divided along it, and the new line
// is cut at every crossing; untouched elements stay the same shared elements.
ElementList merge_stroke_into_frame(const ElementList& elements, const VectorPath& stroke,
                                    IdCounter& ids);

}  // namespace kinu::core
