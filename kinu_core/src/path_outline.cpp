// The outline of a stroke as polygons: round stamps along the centre line and the quadrilaterals
// between them, in the nib's space.
#include "path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kinu::core {

namespace {

// Turns a stroke into overlapping polygons, working where the nib is a circle. Each contour is
// mapped through the inverse nib matrix and flattened there, with a width factor and a running
// length kept beside each point. Radii come from these, then circles and the quadrilaterals
// joining them, and a last pass maps the polygons to the target space. Because they overlap, they
// need the non-zero rule.
constexpr double least_nib_det = 1e-12;
constexpr double least_nib_tolerance = 1e-6;
constexpr double visible_radius = 0.02;  // in the target space; smaller stamps are left out
constexpr double stamp_spacing = 1.5;    // target-space length of one stamp edge
constexpr std::size_t stamp_min_points = 8;
constexpr std::size_t stamp_max_points = 96;
constexpr double coincident_centres = 1e-9;

}  // namespace

std::vector<Polyline> brush_outline(const VectorPath& path, const Affine& affine,
                                    double tolerance) {
  std::vector<Polyline> out;
  if (!path.stroke) return out;
  const StrokeStyle& stroke = *path.stroke;
  const Nib n = nib_matrix(stroke);
  // The nib matrix is symmetric, with b in both off-diagonal places. A determinant near zero would
  // make its inverse in to_nib blow up, so such a nib gives no outline.
  const double det = n.a * n.d - n.b * n.b;
  if (!std::isfinite(det) || std::abs(det) < least_nib_det) return out;

  // M = L·N, with columns g and h.
  const Affine m = nib_space_map(affine, n);
  const double gg = m.a * m.a + m.b * m.b;
  const double hh = m.c * m.c + m.d * m.d;
  const double gh = m.a * m.c + m.b * m.d;
  // The root of the larger eigenvalue of MᵀM: columns (3, 0) and (0, 2) give sqrt(6.5 + 2.5) = 3.
  const double sigma =
      std::sqrt((gg + hh) * 0.5 + std::hypot((gg - hh) * 0.5, gh));  // largest stretch
  if (!(stroke.width > 0.0) || !std::isfinite(stroke.width) || !(sigma > 0.0) ||
      !std::isnormal(sigma))
    return out;
  // An error in nib space grows by at most sigma on the way out, so a tolerance of 0.1 at sigma 4
  // becomes 0.025 here.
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
        // The width runs evenly in the curve parameter, not in length: from 1 to 0.5, t = 0.4
        // gives 0.8.
        w.push_back(ws + cp.t * (we - ws));
      }
    }
    along.assign(1, 0.0);
    for (std::size_t j = 1; j < q.size(); ++j)
      along.push_back(along.back() + distance(q[j], q[j - 1]));
    const double total = along.back();

    std::vector<double> r(q.size());
    for (std::size_t j = 0; j < q.size(); ++j) {
      r[j] = w[j] * half_width;
      // A contour without length, such as a dot, skips the tapers and their division by zero.
      if (total > 0.0) {
        // Tapers ease out quadratically from a point at the very end to the full width.
        if (stroke.taper_start > 0.0f) {
          // With a length of 100 and taper_start 0.25, the point at 12.5 has s = 0.5 and keeps
          // 0.75 of its radius.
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
      // A target radius of 6 asks for about 25 points; one of 0.5 asks for about 2 and is raised
      // to 8, one of 30 is held at 96.
      const std::size_t count = std::clamp(
          clamped_count(2.0 * std::numbers::pi * r[j] * sigma / stamp_spacing, stamp_max_points),
          stamp_min_points, stamp_max_points);
      Polyline stamp;
      stamp.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        const double a =
            2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
        stamp.push_back(q[j] + Pt{std::cos(a), std::sin(a)} * r[j]);
      }
      out.push_back(std::move(stamp));
    }
    for (std::size_t j = 0; j + 1 < q.size(); ++j) {
      const double d = distance(q[j + 1], q[j]);
      if (d < coincident_centres || d <= std::abs(r[j] - r[j + 1]))
        continue;  // one circle holds the other
      const Pt u = (q[j + 1] - q[j]) * (1.0 / d);
      // Both normals lean along the axis by kappa, so the sides are the circles' common tangents:
      // radii 5 and 2 at distance 5 give kappa 0.6 and lambda 0.8. The check above keeps kappa
      // within ±1.
      const double kappa = (r[j] - r[j + 1]) / d;
      const double lambda = std::sqrt(std::max(1.0 - kappa * kappa, 0.0));
      const Pt v{-u.y, u.x};
      const Pt n1 = u * kappa + v * lambda;
      const Pt n2 = u * kappa - v * lambda;
      Polyline quad{q[j] + n1 * r[j], q[j + 1] + n1 * r[j + 1], q[j + 1] + n2 * r[j + 1],
                    q[j] + n2 * r[j]};
      // Quadrilaterals must all turn the same way, or overlapping ones would cancel out under the
      // non-zero rule.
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
