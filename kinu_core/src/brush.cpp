// Brush strokes: the centre line of a gesture and its fitted variable-width path.
#include "brush.hpp"

#include "fit.hpp"
#include "path.hpp"
#include "region.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kinu::core {

namespace {

constexpr double merge_distance = 0.2;  // samples closer than this to the last kept point merge
constexpr float gamma_min = 0.05f;
constexpr float gamma_max = 20.0f;
constexpr double smoothing_window_max = 8.0;  // points on each side at full smoothing
constexpr double least_fit_tolerance = 0.05;
constexpr float pressure_width_tolerance = 0.06f;
constexpr float flat_width_tolerance = 10.0f;  // widths all 1: never forces a split
constexpr double default_miter_limit = 4.0;

}  // namespace

// Runs in two passes: the loop over the samples filters and merges them while turning pressure
// into a width factor, then positions and widths are smoothed separately. Points and widths grow
// together, so one index serves both lists.
CentreLine brush_centre_line(std::span<const PenSample> samples, const BrushSettings& brush) {
  const float mw = std::clamp(brush.min_width, 0.0f, 1.0f);
  const float gamma = std::clamp(brush.pressure_gamma, gamma_min, gamma_max);
  CentreLine line;
  Pt last_position;
  for (const PenSample& s : samples) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
    const Pt p{s.x, s.y};
    last_position = p;
    float f = 1.0f;
    if (brush.use_pressure) {
      // A pressure that is not finite counts as full pressure.
      const float pressure = std::isfinite(s.pressure) ? std::clamp(s.pressure, 0.0f, 1.0f) : 1.0f;
      // With min_width 0.15, gamma 2 and pressure 0.5 this gives 0.15 + 0.85 · 0.25 = 0.3625.
      f = mw + (1.0f - mw) * std::pow(pressure, gamma);
    }
    // The distance is taken to the last kept point, not to the previous sample, so a slow drift of
    // tiny steps still adds a point once it has gone far enough.
    if (!line.points.empty() && distance(p, line.points.back()) < merge_distance) {
      if (f > line.widths.back()) line.widths.back() = f;
      continue;
    }
    line.points.push_back(p);
    line.widths.push_back(f);
  }
  if (line.points.empty()) return line;
  line.points.back() = last_position;  // the line ends where the pen left

  const std::size_t n = line.points.size();
  if (n < 3) return line;
  // The default smoothing of 0.3 gives 8 · 0.3 = 2.4, rounded to 2 points on each side.
  const auto r = static_cast<std::size_t>(
      std::round(smoothing_window_max * std::clamp(brush.smoothing, 0.0f, 1.0f)));
  if (r > 0) {
    // A centred window that shrinks at both ends, so the end points stay put.
    const std::vector<Pt> raw = line.points;
    for (std::size_t k = 0; k < n; ++k) {
      // With five points and r = 2, m runs 0, 1, 2, 1, 0.
      const std::size_t m = std::min({k, r, n - 1 - k});
      Pt sum;
      for (std::size_t j = k - m; j <= k + m; ++j) sum = sum + raw[j];
      line.points[k] = sum * (1.0 / static_cast<double>(2 * m + 1));
    }
  }
  // A window cut off at the ends, which pulls the end widths towards their neighbours.
  const std::size_t g = std::min(std::max<std::size_t>(1, r / 2), n);
  const std::vector<float> raw = line.widths;
  for (std::size_t k = 0; k < n; ++k) {
    // The indices are unsigned, so k - g must not be formed when k is below g.
    const std::size_t lo = k >= g ? k - g : 0;
    const std::size_t hi = std::min(k + g, n - 1);
    float sum = 0.0f;
    for (std::size_t j = lo; j <= hi; ++j) sum += raw[j];
    line.widths[k] = sum / static_cast<float>(hi - lo + 1);
  }
  return line;
}

std::optional<VectorPath> brush_stroke_path(ElementId id, std::span<const PenSample> samples,
                                            const BrushSettings& brush) {
  const CentreLine line = brush_centre_line(samples, brush);
  // Written as a negated comparison so that a NaN size is refused too.
  if (line.points.empty() || !(brush.size > 0.0) || !std::isfinite(brush.size)) return std::nullopt;

  Contour contour;
  // A tap leaves one point, which has no curve to fit and becomes a single node without handles.
  if (line.points.size() == 1) {
    PathNode node;
    node.p = line.points.front();
    node.w = line.widths.front();
    contour.nodes.push_back(node);
  } else {
    // A NaN tolerance fails the comparison and falls back to the least one.
    const double tolerance =
        brush.fit_tolerance > least_fit_tolerance ? brush.fit_tolerance : least_fit_tolerance;
    const std::vector<FitSegment> fitted =
        fit_with_widths(line.points, std::span<const float>(line.widths), tolerance,
                        brush.use_pressure ? pressure_width_tolerance : flat_width_tolerance);
    contour.nodes.reserve(fitted.size() + 1);
    PathNode first;
    first.p = fitted.front().curve.p0;
    // A segment's first and last index the centre line, which is how each node finds its width.
    first.w = line.widths[fitted.front().first];
    contour.nodes.push_back(first);
    for (const FitSegment& seg : fitted) {
      // Handles are stored relative to their node. The outgoing one belongs to the previous node,
      // so it is set before the next node is pushed and becomes the back.
      contour.nodes.back().ho = seg.curve.p1 - seg.curve.p0;
      PathNode node;
      // Taken before the push, so the nodes after the first are numbered 1, 2, 3 and so on.
      node.id = static_cast<std::uint32_t>(contour.nodes.size());
      node.p = seg.curve.p3;
      node.hi = seg.curve.p2 - seg.curve.p3;
      node.w = line.widths[seg.last];
      contour.nodes.push_back(node);
    }
  }

  VectorPath path;
  path.id = id;
  path.contours.push_back(std::move(contour));
  StrokeStyle stroke;
  stroke.paint.kind = Paint::Solid{brush.color};
  stroke.width = brush.size;
  stroke.cap = LineCap::Round;
  stroke.join = LineJoin::Round;
  stroke.miter_limit = default_miter_limit;
  stroke.variable = brush.use_pressure;
  stroke.taper_start = std::clamp(brush.taper_start, 0.0f, 1.0f);
  stroke.taper_end = std::clamp(brush.taper_end, 0.0f, 1.0f);
  path.stroke = std::move(stroke);
  path.fill_rule = FillRule::NonZero;
  path.samples = std::make_shared<PenSamples>(samples.begin(), samples.end());
  // Comes last because the outline is made from the finished path, with its stroke width, caps and
  // tapers already set.
  if (brush.as_fill) return stroke_as_fill(path);
  return path;
}

}  // namespace kinu::core
