// Brush strokes and variable-width outlines.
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

constexpr double least_nib_det = 1e-12;
constexpr double least_nib_tolerance = 1e-6;
constexpr double visible_radius = 0.02;  // in the target space; smaller stamps are left out
constexpr double stamp_spacing = 1.5;    // target-space length of one stamp edge
constexpr std::size_t stamp_min_points = 8;
constexpr std::size_t stamp_max_points = 96;
constexpr double coincident_centres = 1e-9;

}  // namespace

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
      const float pressure = std::isfinite(s.pressure) ? std::clamp(s.pressure, 0.0f, 1.0f) : 1.0f;
      f = mw + (1.0f - mw) * std::pow(pressure, gamma);
    }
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
  const auto r = static_cast<std::size_t>(std::round(smoothing_window_max * std::clamp(brush.smoothing, 0.0f, 1.0f)));
  if (r > 0) {
    // A centred window that shrinks at both ends, so the end points stay put.
    const std::vector<Pt> raw = line.points;
    for (std::size_t k = 0; k < n; ++k) {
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
  if (line.points.empty() || !(brush.size > 0.0) || !std::isfinite(brush.size)) return std::nullopt;

  Contour contour;
  if (line.points.size() == 1) {
    PathNode node;
    node.p = line.points.front();
    node.w = line.widths.front();
    contour.nodes.push_back(node);
  } else {
    const double tolerance = brush.fit_tolerance > least_fit_tolerance ? brush.fit_tolerance : least_fit_tolerance;
    const std::vector<FitSegment> fitted =
        fit_with_widths(line.points, std::span<const float>(line.widths), tolerance,
                        brush.use_pressure ? pressure_width_tolerance : flat_width_tolerance);
    contour.nodes.reserve(fitted.size() + 1);
    PathNode first;
    first.p = fitted.front().curve.p0;
    first.w = line.widths[fitted.front().first];
    contour.nodes.push_back(first);
    for (const FitSegment& seg : fitted) {
      contour.nodes.back().ho = seg.curve.p1 - seg.curve.p0;
      PathNode node;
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
  if (brush.as_fill) return stroke_as_fill(path);
  return path;
}

std::vector<Polyline> brush_outline(const VectorPath& path, const Affine& affine, double tolerance) {
  std::vector<Polyline> out;
  if (!path.stroke) return out;
  const StrokeStyle& stroke = *path.stroke;
  const Nib n = nib_matrix(stroke);
  const double det = n.a * n.d - n.b * n.b;
  if (!std::isfinite(det) || std::abs(det) < least_nib_det) return out;

  // M = L·N, with columns g and h.
  const Affine m = nib_space_map(affine, n);
  const double gg = m.a * m.a + m.b * m.b;
  const double hh = m.c * m.c + m.d * m.d;
  const double gh = m.a * m.c + m.b * m.d;
  const double sigma = std::sqrt((gg + hh) * 0.5 + std::hypot((gg - hh) * 0.5, gh));  // largest stretch
  if (!(stroke.width > 0.0) || !std::isfinite(stroke.width) || !(sigma > 0.0) || !std::isnormal(sigma)) return out;
  const double tol = std::max(tolerance / sigma, least_nib_tolerance);
  const double half_width = stroke.width * 0.5;

  const double k = 1.0 / det;
  auto to_nib = [&](Pt p) { return Pt{(n.d * p.x - n.b * p.y) * k, (n.a * p.y - n.b * p.x) * k}; };
  auto factor = [&](const PathNode& node) {
    if (!stroke.variable) return 1.0;
    return std::isnan(node.w) ? 0.0 : std::max(static_cast<double>(node.w), 0.0);
  };

  std::vector<Pt> q;
  std::vector<double> w;
  std::vector<double> along;
  std::vector<CurvePoint> scratch;
  for (const Contour& contour : path.contours) {
    if (contour.nodes.empty()) continue;
    const auto& nodes = contour.nodes;
    q.assign(1, to_nib(nodes.front().p));
    w.assign(1, factor(nodes.front()));
    for (std::size_t i = 0; i < segment_count(contour); ++i) {
      const Cubic c = segment_cubic(contour, i);
      const double ws = factor(nodes[i]);
      const double we = factor(nodes[(i + 1) % nodes.size()]);
      scratch.clear();
      flatten_cubic({to_nib(c.p0), to_nib(c.p1), to_nib(c.p2), to_nib(c.p3)}, tol, scratch);
      for (const CurvePoint& cp : scratch) {
        q.push_back(cp.p);
        w.push_back(ws + cp.t * (we - ws));
      }
    }
    along.assign(1, 0.0);
    for (std::size_t j = 1; j < q.size(); ++j) along.push_back(along.back() + distance(q[j], q[j - 1]));
    const double total = along.back();

    std::vector<double> r(q.size());
    for (std::size_t j = 0; j < q.size(); ++j) {
      r[j] = w[j] * half_width;
      if (total > 0.0) {
        // Tapers ease out quadratically from a point at the very end to the full width.
        if (stroke.taper_start > 0.0f) {
          const double s = std::clamp(along[j] / (total * stroke.taper_start), 0.0, 1.0);
          r[j] *= s * (2.0 - s);
        }
        if (stroke.taper_end > 0.0f) {
          const double e = std::clamp((total - along[j]) / (total * stroke.taper_end), 0.0, 1.0);
          r[j] *= e * (2.0 - e);
        }
      }
    }

    for (std::size_t j = 0; j < q.size(); ++j) {
      if (!(sigma * r[j] > visible_radius)) continue;
      const std::size_t count =
          std::clamp(clamped_count(2.0 * std::numbers::pi * r[j] * sigma / stamp_spacing, stamp_max_points),
                     stamp_min_points, stamp_max_points);
      Polyline stamp;
      stamp.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
        stamp.push_back(q[j] + Pt{std::cos(a), std::sin(a)} * r[j]);
      }
      out.push_back(std::move(stamp));
    }
    for (std::size_t j = 0; j + 1 < q.size(); ++j) {
      const double d = distance(q[j + 1], q[j]);
      if (d < coincident_centres || d <= std::abs(r[j] - r[j + 1])) continue;  // one circle holds the other
      const Pt u = (q[j + 1] - q[j]) * (1.0 / d);
      const double kappa = (r[j] - r[j + 1]) / d;
      const double lambda = std::sqrt(std::max(1.0 - kappa * kappa, 0.0));
      const Pt v{-u.y, u.x};
      const Pt n1 = u * kappa + v * lambda;
      const Pt n2 = u * kappa - v * lambda;
      Polyline quad{q[j] + n1 * r[j], q[j + 1] + n1 * r[j + 1], q[j + 1] + n2 * r[j + 1], q[j] + n2 * r[j]};
      if (signed_area(quad) < 0.0) std::reverse(quad.begin(), quad.end());
      out.push_back(std::move(quad));
    }
  }
  for (Polyline& poly : out) {
    for (Pt& p : poly) p = m.apply(p);
  }
  return out;
}

}  // namespace kinu::core
