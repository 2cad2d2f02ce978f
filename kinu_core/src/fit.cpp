// Cubic curve fitting.
#include "fit.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kinu::core {

namespace {

// Turns a run of points into a chain of cubics. fit_with_widths picks the two end tangents, floors
// the tolerances and measures the steps between neighbours, then fit_cubic works on index ranges
// of that one input. For each range it assigns parameters, lets fit_handles solve the handle
// lengths and lets fit_error judge the curve, then keeps it, refines the parameters or splits in
// two. The context passed down holds views only, so the points, widths and steps must outlive the
// recursion.
constexpr double least_fit_tolerance = 1e-6;
constexpr float least_width_tolerance = 1e-6f;
constexpr double separate_points = 1e-12;  // points closer than this give no direction
constexpr double accept_error = 1.0;
// Up to four tolerances off, a piece gets Newton steps before any split; beyond that it is split
// at once.
constexpr double reparameterise_error = 4.0;
constexpr int reparameterise_iterations = 16;
// Compared with a determinant built from unit tangents and basis weights, so the limit does not
// depend on the scale of the drawing.
constexpr double singular_solve = 1e-12;
constexpr double least_handle_share = 1e-6;  // of the chord, below which solved handles are refused
constexpr double newton_min_denominator = 1e-12;

Pt normalised(Pt v) {
  const double l = length(v);
  // The zero vector stands for "no direction", which centre_tangent tests for before trying its
  // next choice.
  return l > separate_points ? v * (1.0 / l) : Pt{};
}

Pt cubic_second_derivative(const Cubic& c, double t) {
  // Six times the blend of the control polygon's two second differences, weighted by 1 − t and t.
  return ((c.p2 - c.p1 * 2.0 + c.p0) * (1.0 - t) + (c.p3 - c.p2 * 2.0 + c.p1) * t) * 6.0;
}

// The direction at a split point k, pointing back towards k − 1.
Pt centre_tangent(std::span<const Pt> p, std::size_t k) {
  // Reads both neighbours, so k must be an interior index; the bounds fit_error puts on its split
  // ensure that.
  const Pt back = p[k - 1] - p[k + 1];
  if (Pt t = normalised(back * 0.5); t != Pt{}) return t;
  // Catches neighbours between one and two thresholds apart: at 1.5e-12 the half vector is refused
  // but the whole one passes.
  if (Pt t = normalised(back); t != Pt{}) return t;
  const Pt v = p[k - 1] - p[k];
  return normalised({-v.y, v.x});  // neighbours coincide: turn by a quarter
}

}  // namespace

Cubic fit_handles(std::span<const Pt> range, std::span<const double> params, Pt t1, Pt t2,
                  double polyline) {
  const Pt a = range.front();
  const Pt b = range.back();
  double c11 = 0.0;
  double c12 = 0.0;
  double c22 = 0.0;
  double x1 = 0.0;
  double x2 = 0.0;
  for (std::size_t j = 0; j < range.size(); ++j) {
    const double u = params[j];
    const double s = 1.0 - u;
    const double b0 = s * s * s;
    const double b1 = 3.0 * u * s * s;
    const double b2 = 3.0 * u * u * s;
    const double b3 = u * u * u;
    const Pt a1 = t1 * b1;
    const Pt a2 = t2 * b2;
    // What is left for the handles to explain. Each inner control point is an end point plus a
    // handle, so the end points take the weights b0 + b1 and b2 + b3.
    const Pt r = range[j] - a * (b0 + b1) - b * (b2 + b3);
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    x1 += dot(a1, r);
    x2 += dot(a2, r);
  }
  double left = 0.0;
  double right = 0.0;
  const double det = c11 * c22 - c12 * c12;
  // Cramer's rule on the 2×2 normal equations. One interior point at u = 0.5 with parallel
  // tangents gives c11 = c22 = 0.1406 and c12 = ±0.1406, so the determinant is 0 and the fallback
  // below decides.
  if (std::abs(det) > singular_solve) {
    left = (x1 * c22 - x2 * c12) / det;
    right = (c11 * x2 - c12 * x1) / det;
  }
  const double chord = distance(a, b);
  // A negative length would turn the curve against its tangent, and one longer than the polyline
  // would overshoot. If either handle fails, both are replaced by a third of the chord.
  const bool usable = std::isfinite(left) && std::isfinite(right) &&
                      left >= least_handle_share * chord && right >= least_handle_share * chord &&
                      left <= polyline && right <= polyline;
  if (!usable) {
    left = chord / 3.0;
    right = chord / 3.0;
  }
  return {a, a + t1 * left, b + t2 * right, b};
}

Cubic fit_handles(std::span<const Pt> range, std::span<const double> params, Pt t1, Pt t2) {
  double polyline = 0.0;
  for (std::size_t j = 1; j < range.size(); ++j) polyline += distance(range[j], range[j - 1]);
  return fit_handles(range, params, t1, t2, polyline);
}

FitError fit_error(const FitContext& ctx, std::size_t first, std::size_t last, const Cubic& curve,
                   std::span<const double> params, std::span<Pt> on_curve) {
  const bool with_widths = !ctx.widths.empty();
  const float wa = with_widths ? ctx.widths[first] : 1.0f;
  const float wb = with_widths ? ctx.widths[last] : 1.0f;
  const bool keep = !on_curve.empty();
  FitError result;
  result.split = (last - first) / 2;
  for (std::size_t j = first + 1; j < last; ++j) {
    // Parameters count from the start of the piece, while points and widths are indexed over the
    // whole input.
    const double u = params[j - first];
    const Pt q = cubic_point(curve, u);
    if (keep) on_curve[j - first] = q;
    double e = distance(q, ctx.points[j]) / ctx.tolerance;
    if (with_widths) {
      const float we =
          std::abs(wa + static_cast<float>(u) * (wb - wa) - ctx.widths[j]) / ctx.width_tolerance;
      // A NaN width error is passed over, leaving the distance alone to judge this point.
      if (!std::isnan(we)) e = std::max(e, static_cast<double>(we));
    }
    if (e >= result.error) {
      result.error = e;
      result.split = j - first;
    }
  }
  // Keeps the split between 1 and last − first − 1, so both halves are shorter than the piece and
  // the recursion ends. With three points the only choice is 1.
  if (result.split == 0) result.split = 1;
  result.split = std::min(result.split, std::max<std::size_t>(1, last - first - 1));
  return result;
}

void fit_cubic(const FitContext& ctx, std::size_t first, std::size_t last, Pt t1, Pt t2,
               std::vector<FitSegment>& out, int depth) {
  const std::span<const Pt> p = ctx.points;
  // Two points leave no interior error to measure, so this case ends the recursion without a
  // solve.
  if (last == first + 1) {
    const double d = distance(p[last], p[first]) / 3.0;
    out.push_back({{p[first], p[first] + t1 * d, p[last] + t2 * d, p[last]}, first, last});
    return;
  }

  const std::size_t m = last - first + 1;
  std::vector<double> u(m, 0.0);
  for (std::size_t j = 1; j < m; ++j) {
    u[j] = u[j - 1] +
           (ctx.steps.empty() ? distance(p[first + j], p[first + j - 1]) : ctx.steps[first + j]);
  }
  const std::span<const Pt> range = p.subspan(first, m);
  // The chord-length sum in the order fit_handles adds it up.
  const double polyline = u[m - 1];
  if (u[m - 1] > 0.0) {
    const double total = u[m - 1];
    for (double& v : u) v /= total;
  } else {
    // All points coincide, so the parameters are spaced evenly instead of dividing by zero; five
    // points get 0, 0.25, 0.5, 0.75 and 1.
    for (std::size_t j = 0; j < m; ++j) u[j] = static_cast<double>(j) / static_cast<double>(m - 1);
  }

  Cubic curve = fit_handles(range, u, t1, t2, polyline);
  FitError err = fit_error(ctx, first, last, curve, u);
  if (err.error <= accept_error) {
    out.push_back({curve, first, last});
    return;
  }
  if (err.error <= reparameterise_error) {
    // The error pass of each fit leaves the curve's interior points for the next Newton step.
    std::vector<Pt> on_curve(m);
    bool have_points = false;
    for (int iteration = 0; iteration < reparameterise_iterations; ++iteration) {
      for (std::size_t j = 0; j < m; ++j) {
        // fit_error fills interior entries only, so the two end points are computed afresh in
        // every round.
        const bool interior = j > 0 && j + 1 < m;
        const Pt diff =
            (have_points && interior ? on_curve[j] : cubic_point(curve, u[j])) - range[j];
        const Pt d1 = cubic_tangent(curve, u[j]);
        const Pt d2 = cubic_second_derivative(curve, u[j]);
        // The derivative of dot(diff, d1), whose root is the parameter where the curve runs
        // closest to the point. Near zero the step would blow up, so that parameter stays as it
        // is.
        const double denominator = dot(d1, d1) + dot(diff, d2);
        if (std::abs(denominator) < newton_min_denominator) continue;
        u[j] = std::clamp(u[j] - dot(diff, d1) / denominator, 0.0, 1.0);
      }
      curve = fit_handles(range, u, t1, t2, polyline);
      err = fit_error(ctx, first, last, curve, u, on_curve);
      have_points = true;
      if (err.error <= accept_error) {
        out.push_back({curve, first, last});
        return;
      }
    }
  }
  if (depth >= fit_max_depth) {
    out.push_back({curve, first, last});
    return;
  }
  const std::size_t k = first + err.split;
  const Pt tc = centre_tangent(p, k);
  // Both halves share the line of tc, one with its sign turned, so the curve keeps its direction
  // across the joint.
  fit_cubic(ctx, first, k, t1, tc, out, depth + 1);
  fit_cubic(ctx, k, last, -tc, t2, out, depth + 1);
}

std::vector<FitSegment> fit_with_widths(std::span<const Pt> points,
                                        std::optional<std::span<const float>> widths,
                                        double tolerance, float width_tolerance) {
  std::vector<FitSegment> out;
  const std::size_t n = points.size();
  assert((!widths || widths->size() == n) && "widths must match points");
  if (n < 2) return out;

  Pt t1{1.0, 0.0};
  for (std::size_t i = 1; i < n; ++i) {
    // Leading duplicates are skipped, since they give no direction. If all points coincide, the
    // default along x stays.
    if (distance(points[i], points[0]) > separate_points) {
      t1 = normalised(points[i] - points[0]);
      break;
    }
  }
  Pt t2{-1.0, 0.0};
  for (std::size_t i = n - 1; i-- > 0;) {
    if (distance(points[i], points[n - 1]) > separate_points) {
      t2 = normalised(points[i] - points[n - 1]);
      break;
    }
  }
  FitContext ctx;
  ctx.points = points;
  if (widths) ctx.widths = *widths;
  // Written so that NaN fails the comparison and takes the floor.
  ctx.tolerance = tolerance > least_fit_tolerance ? tolerance : least_fit_tolerance;
  ctx.width_tolerance =
      width_tolerance > least_width_tolerance ? width_tolerance : least_width_tolerance;
  // Each distance between neighbours once, however often the pieces that share it are fitted.
  std::vector<double> steps(n, 0.0);
  for (std::size_t j = 1; j < n; ++j) steps[j] = distance(points[j], points[j - 1]);
  ctx.steps = steps;
  fit_cubic(ctx, 0, n - 1, t1, t2, out, 0);
  return out;
}

}  // namespace kinu::core
