// Cubic curve fitting: a dense run of points (optionally with width factors) becomes a short
// chain of cubic segments within a distance tolerance, and, with widths, within a width
// tolerance of a width varying linearly along each segment.
//
// Chord-length parameters, a least-squares solve for the handle lengths along fixed end
// tangents, Newton reparameterisation when a fit is close and recursive splitting at the worst
// point otherwise. Errors are measured in units of the tolerance: 1 means exactly the tolerance.
#pragma once

#include "curve.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kinu::core {

// One fitted cubic; `first` and `last` index the input points at its ends, which are exactly
// those points. In a result the segments run on from index 0 to the last point.
struct FitSegment {
  Cubic curve;
  std::size_t first = 0;
  std::size_t last = 0;
  bool operator==(const FitSegment&) const = default;
};

// Fits the points; no segment for fewer than two. The widths, when given, must be as many as
// the points. Tolerances below 1e-6 (or NaN) act as 1e-6.
std::vector<FitSegment> fit_with_widths(std::span<const Pt> points,
                                        std::optional<std::span<const float>> widths,
                                        double tolerance, float width_tolerance);

// What the recursion passes down: the whole input and the raised tolerances.
struct FitContext {
  std::span<const Pt> points;
  std::span<const float> widths;  // empty: fit without widths
  double tolerance = 1e-6;
  float width_tolerance = 1e-6f;
  // steps[j], the distance from point j − 1 to point j, measured once for the whole input;
  // empty: each piece measures its own.
  std::span<const double> steps;
};

// The recursion depth at which a piece is kept however badly it fits.
inline constexpr int fit_max_depth = 40;

// Fits points first … last with the unit end tangents t1 (into the piece from its first point)
// and t2 (into the piece from its last point); appends its segments, left part before right.
void fit_cubic(const FitContext& ctx, std::size_t first, std::size_t last, Pt t1, Pt t2,
               std::vector<FitSegment>& out, int depth);

// The least-squares cubic through the range's end points with handles along t1 and t2, for
// the points' parameters (one per point of the range).
Cubic fit_handles(std::span<const Pt> range, std::span<const double> params, Pt t1, Pt t2);
// The same with the length of the range's polyline, which bounds the handles, already summed.
Cubic fit_handles(std::span<const Pt> range, std::span<const double> params, Pt t1, Pt t2,
                  double polyline);

// The worst point's error in tolerance units, and where to split: an interior index counted
// from `first` (ties go to the later point).
struct FitError {
  std::size_t split = 1;
  double error = 0.0;
};
// When `on_curve` is not empty it receives the curve's point at each interior parameter (indexed
// like `params`), which the next Newton step reuses.
FitError fit_error(const FitContext& ctx, std::size_t first, std::size_t last, const Cubic& curve,
                   std::span<const double> params, std::span<Pt> on_curve = {});

}  // namespace kinu::core
