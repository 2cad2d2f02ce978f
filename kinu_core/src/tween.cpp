// Easing curves, classic tweens, shape morphs, paint interpolation and motion paths.
#include "tween.hpp"

#include "path.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

namespace kinu::core {
namespace {

// Newton's method gets a few quick steps, then bisection takes over. Sixty halvings shrink the
// unit interval below 1e-18, so the step limit does not cost precision.
constexpr int bezier_newton_steps = 7;
constexpr double bezier_newton_eps = 1e-9;
constexpr double bezier_slope_eps = 1e-9;
constexpr int bezier_bisect_steps = 60;
constexpr double bezier_bisect_eps = 1e-10;

constexpr double motion_flatten_tolerance = 0.01;
constexpr double motion_min_length = 1e-9;
constexpr double motion_step_max = 0.001;  // direction step, as a fraction of the path
// Floor for the length of a piece where it is a divisor, so that two coinciding points do not
// divide by zero.
constexpr double piece_min_length = 1e-12;

constexpr double resample_flatten_tolerance = 0.05;
constexpr std::size_t resample_min = 16;
constexpr std::size_t resample_max = 512;
constexpr std::size_t resample_per_node = 4;

constexpr double cw_snap_deg = 1e-9;
constexpr double nib_det_min = 1e-24;
constexpr double nib_identity_eps = 1e-9;

// t is not limited to 0…1: an ease that overshoots carries the result past a or b, and callers
// that need a range clamp it themselves.
double lerp(double a, double b, double t) { return a + (b - a) * t; }
float lerp_f(float a, float b, float t) { return a + (b - a) * t; }
Pt lerp_pt(Pt a, Pt b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

// Brought into (−180, 180].
double shorter_way(double d) {
  // Expects a difference already reduced by fmod to within one turn, since it corrects by a single
  // turn at most. -270 becomes 90, and an exact half turn comes out as +180 whichever sign it had.
  if (d <= -180.0) return d + 360.0;
  if (d > 180.0) return d - 360.0;
  return d;
}

// One coordinate of a cubic whose ends are fixed at 0 and 1, so the first term drops out and the
// last has weight 1.
double bezier_coord(double s, double p1, double p2) {
  const double u = 1.0 - s;
  return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
}

// Finds the curve parameter s at which x equals t, then returns y there. The x handles are clamped
// so that x never falls as s grows and bisection can rely on it; the y handles are left free, so
// the result may leave 0…1.
double bezier_eval(const Ease::Bezier& bz, double t) {
  const double x1 = std::clamp(static_cast<double>(bz.x1), 0.0, 1.0);
  const double x2 = std::clamp(static_cast<double>(bz.x2), 0.0, 1.0);
  const double y1 = bz.y1;
  const double y2 = bz.y2;
  // t is the first guess, and already the exact answer when x is linear in s.
  double s = t;
  bool newton_ok = true;
  for (int step = 0; step < bezier_newton_steps; ++step) {
    const double x = bezier_coord(s, x1, x2);
    if (std::abs(x - t) < bezier_newton_eps) return bezier_coord(s, y1, y2);
    const double u = 1.0 - s;
    const double dx = 3.0 * u * u * x1 + 6.0 * u * s * (x2 - x1) + 3.0 * s * s * (1.0 - x2);
    // On a nearly flat stretch the Newton step would be huge or undefined, so bisection takes
    // over.
    if (std::abs(dx) < bezier_slope_eps) {
      newton_ok = false;
      break;
    }
    s = std::clamp(s - (x - t) / dx, 0.0, 1.0);
  }
  // The loop tests a guess before improving it, so the result of its last step still needs this
  // test.
  if (newton_ok && std::abs(bezier_coord(s, x1, x2) - t) < bezier_newton_eps)
    return bezier_coord(s, y1, y2);
  // x runs from 0 to 1 without falling, so the wanted s stays between lo and hi. The search
  // restarts at t and drops whatever Newton reached.
  double lo = 0.0;
  double hi = 1.0;
  s = t;
  for (int step = 0; step < bezier_bisect_steps; ++step) {
    const double x = bezier_coord(s, x1, x2);
    if (std::abs(x - t) < bezier_bisect_eps) return bezier_coord(s, y1, y2);
    if (x < t)
      lo = s;
    else
      hi = s;
    s = (lo + hi) / 2.0;
  }
  return bezier_coord(s, y1, y2);
}

// Mixes in float and rounds to the nearest step: 0 and 255 at t = 0.5 give 127.5, stored as 128.
// The clamp matters when an ease overshoots, as the cast back to a byte needs a value in range.
std::uint8_t lerp_channel(std::uint8_t a, std::uint8_t b, double t) {
  const float fa = static_cast<float>(a) / 255.0f;
  const float fb = static_cast<float>(b) / 255.0f;
  const float v = std::clamp(lerp_f(fa, fb, static_cast<float>(t)), 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::round(v * 255.0f));
}

Rgba8 lerp_color(Rgba8 a, Rgba8 b, double t) {
  return {lerp_channel(a.r, b.r, t), lerp_channel(a.g, b.g, t), lerp_channel(a.b, b.b, t),
          lerp_channel(a.a, b.a, t)};
}

ColorFx lerp_color_fx(const ColorFx& a, const ColorFx& b, double t) {
  const float tf = static_cast<float>(t);
  ColorFx out;
  // Unlike the colour channels these factors are not clamped, so an overshooting ease passes
  // through to them.
  for (std::size_t i = 0; i < 4; ++i) {
    out.mul[i] = lerp_f(a.mul[i], b.mul[i], tf);
    out.add[i] = lerp_f(a.add[i], b.add[i], tf);
  }
  return out;
}

// The blended nib and the factor its width or radius takes; none when the blend degenerates.
struct NibBlend {
  // Empty when the blended shape is the identity within nib_identity_eps; the factor still has to
  // be applied then.
  std::optional<Nib> nib;
  double factor = 1.0;
};

// Blends the symmetric matrices N = [[a, b], [b, d]] entry by entry, then splits the result into a
// shape of determinant 1 and a scale. A missing nib takes part as a default Nib.
std::optional<NibBlend> blend_nibs(const std::optional<Nib>& na, const std::optional<Nib>& nb,
                                   double t) {
  const Nib a = na.value_or(Nib{});
  const Nib b = nb.value_or(Nib{});
  const double ai = lerp(a.a, b.a, t);
  const double bi = lerp(a.b, b.b, t);
  const double di = lerp(a.d, b.d, t);
  // N·N = [[L, J], [J, K]]; its positive square root scaled to determinant 1.
  const double l = ai * ai + bi * bi;
  const double k = bi * bi + di * di;
  const double j = bi * (ai + di);
  // m is the determinant of N·N, the square of N's own, so s is the absolute determinant of N and
  // o the scale taken out. With a = d = 2 and b = 0: m = 16, s = 4, q = 4, o = 2, the shape is the
  // identity and the factor is 2.
  const double m = l * k - j * j;
  // Written as a negated comparison so that NaN is refused too. Passing it also keeps q and o
  // above zero for the divisions below.
  if (!(m > nib_det_min) || !std::isfinite(m)) return std::nullopt;
  const double s = std::sqrt(m);
  const double q = std::sqrt(l + k + 2.0 * s);
  const double o = std::sqrt(s);
  Nib out{(l + s) / (q * o), j / (q * o), (k + s) / (q * o)};
  NibBlend blend;
  blend.factor = o;
  const bool identity = std::abs(out.a - 1.0) <= nib_identity_eps &&
                        std::abs(out.b) <= nib_identity_eps &&
                        std::abs(out.d - 1.0) <= nib_identity_eps;
  if (!identity) blend.nib = out;
  return blend;
}

// Both lists must have the same length; lerp_paint checks that before calling, and b is indexed
// here by a's count.
std::vector<GradientStop> lerp_stops(const std::vector<GradientStop>& a,
                                     const std::vector<GradientStop>& b, double t) {
  std::vector<GradientStop> out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    out[i].offset = lerp_f(a[i].offset, b[i].offset, static_cast<float>(t));
    out[i].color = lerp_color(a[i].color, b[i].color, t);
  }
  return out;
}

std::string describe_id(char letter, std::uint64_t id) { return letter + std::to_string(id); }

// Signed area of the closed ring; align_closed uses only its sign, which tells the direction in
// which the samples run.
double shoelace(const std::vector<ContourSample>& s) {
  double area = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& p = s[i];
    const auto& q = s[(i + 1) % s.size()];
    area += p.x * q.y - q.x * p.y;
  }
  return area / 2.0;
}

// Reverses b when the two run opposite ways, then rotates it to the offset closest to a.
void align_closed(const std::vector<ContourSample>& a, std::vector<ContourSample>& b) {
  // Both lists must hold the same number of samples. Direction has to be settled before the offset
  // search, because no rotation can make up for samples running the opposite way.
  const double area_a = shoelace(a);
  const double area_b = shoelace(b);
  if ((area_a > 0.0) != (area_b > 0.0)) std::reverse(b.begin(), b.end());
  const std::size_t n = a.size();
  std::size_t best_r = 0;
  double best = std::numeric_limits<double>::infinity();
  // Tries every starting offset and adds up squared distances, n × n steps at worst; resample_max
  // keeps that bounded.
  for (std::size_t r = 0; r < n; ++r) {
    double sum = 0.0;
    // Gives up on an offset as soon as its sum passes the best one.
    for (std::size_t j = 0; j < n && sum <= best; ++j) {
      const auto& q = b[(j + r) % n];
      const double dx = a[j].x - q.x;
      const double dy = a[j].y - q.y;
      sum += dx * dx + dy * dy;
    }
    // The strict comparison keeps the smallest offset when several fit equally well, so equal
    // input gives the same pairing each time.
    if (sum < best) {
      best = sum;
      best_r = r;
    }
  }
  // Brings sample best_r of b to the front, where it pairs with the first sample of a.
  std::rotate(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(best_r), b.end());
}

SharedElement make_element(Element element) {
  return std::make_shared<Element>(std::move(element));
}

}  // namespace

// Easing

double eval(const Ease& ease, double t) {
  // Every curve below may assume a finite t within 0…1; NaN and infinities count as the start.
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  const double u = 1.0 - t;
  struct Visitor {
    double t;
    double u;
    double operator()(const Ease::Linear&) const { return t; }
    double operator()(const Ease::Classic& c) const {
      const double k = std::clamp(static_cast<double>(c.amount), -1.0, 1.0);
      // An amount of 1 gives t(2 - t), fast at first, and -1 gives t², slow at first. An amount of
      // 0.5 at t = 0.5 gives 0.5 + 0.5 × 0.25 = 0.625.
      return t + u * (k * t);
    }
    double operator()(const Ease::QuadIn&) const { return t * t; }
    double operator()(const Ease::QuadOut&) const { return t * (2.0 - t); }
    double operator()(const Ease::QuadInOut&) const {
      // The two halves meet at 0.5, and the second is the first one mirrored.
      if (t < 0.5) return 2.0 * t * t;
      const double v = 2.0 - 2.0 * t;
      return 1.0 - v * v / 2.0;
    }
    double operator()(const Ease::CubicIn&) const { return t * t * t; }
    double operator()(const Ease::CubicOut&) const { return 1.0 - u * u * u; }
    double operator()(const Ease::CubicInOut&) const {
      if (t < 0.5) return 4.0 * t * t * t;
      const double v = 2.0 - 2.0 * t;
      return 1.0 - v * v * v / 2.0;
    }
    double operator()(const Ease::SineInOut&) const {
      return (1.0 - std::cos(std::numbers::pi * t)) / 2.0;
    }
    double operator()(const Ease::Bezier& b) const { return bezier_eval(b, t); }
    // Stays on the start value until the very end, then jumps.
    double operator()(const Ease::Hold&) const { return t >= 1.0 ? 1.0 : 0.0; }
  };
  return std::visit(Visitor{t, u}, ease.type);
}

std::string display_name(const Ease& ease) {
  struct Visitor {
    std::string operator()(const Ease::Linear&) const { return "Linear"; }
    std::string operator()(const Ease::Classic& c) const {
      char buf[32];
      // The sign is written for positive amounts too: 0.5 reads "Classic +50", -0.25 reads
      // "Classic -25".
      std::snprintf(buf, sizeof buf, "Classic %+.0f", static_cast<double>(c.amount * 100.0f));
      return buf;
    }
    std::string operator()(const Ease::QuadIn&) const { return "Quad In"; }
    std::string operator()(const Ease::QuadOut&) const { return "Quad Out"; }
    std::string operator()(const Ease::QuadInOut&) const { return "Quad In/Out"; }
    std::string operator()(const Ease::CubicIn&) const { return "Cubic In"; }
    std::string operator()(const Ease::CubicOut&) const { return "Cubic Out"; }
    std::string operator()(const Ease::CubicInOut&) const { return "Cubic In/Out"; }
    std::string operator()(const Ease::SineInOut&) const { return "Sine In/Out"; }
    std::string operator()(const Ease::Bezier& b) const {
      char buf[128];
      std::snprintf(buf, sizeof buf, "Bezier(%.2f,%.2f,%.2f,%.2f)", static_cast<double>(b.x1),
                    static_cast<double>(b.y1), static_cast<double>(b.x2),
                    static_cast<double>(b.y2));
      return buf;
    }
    std::string operator()(const Ease::Hold&) const { return "Hold"; }
  };
  return std::visit(Visitor{}, ease.type);
}

// Motion paths

std::optional<MotionPolyline> motion_path_points(const Contour& contour) {
  // Turns the contour into a polyline with running lengths, so that a fraction of the way can be
  // looked up by distance. A path needs two nodes to have a direction.
  if (contour.nodes.size() < 2) return std::nullopt;
  MotionPolyline poly;
  poly.points.push_back(contour.nodes[0].p);
  std::vector<CurvePoint> pts;
  const std::size_t segments = segment_count(contour);
  for (std::size_t i = 0; i < segments; ++i) {
    // Each segment's points are collected afresh; without this, the points of earlier segments
    // would be added again.
    pts.clear();
    flatten_cubic(segment_cubic(contour, i), motion_flatten_tolerance, pts);
    for (const auto& cp : pts) poly.points.push_back(cp.p);
  }
  poly.lengths.reserve(poly.points.size());
  // lengths[i] is the distance along the path from the start to points[i], so both lists have the
  // same size and the lengths never fall.
  poly.lengths.push_back(0.0);
  for (std::size_t i = 1; i < poly.points.size(); ++i)
    poly.lengths.push_back(poly.lengths.back() + distance(poly.points[i - 1], poly.points[i]));
  const double total = poly.lengths.back();
  // Refuses paths of no usable length, NaN included. motion_path_place divides by the total and
  // motion_path_point needs two points, so both count on this check.
  if (!(total > motion_min_length) || !std::isfinite(total)) return std::nullopt;
  return poly;
}

// The fraction is clamped, so an overshooting ease waits at the end of the path.
Pt motion_path_point(const MotionPolyline& poly, double fraction) {
  const double total = poly.lengths.back();
  const double d = std::min(std::max(fraction, 0.0), 1.0) * total;
  // Finds the first point beyond d and steps back one, which also skips pieces of zero length.
  // With lengths 0, 3, 10 and fraction 0.65, d is 6.5, the piece starts at point 1 and u is 3.5 /
  // 7 = 0.5.
  const auto it = std::upper_bound(poly.lengths.begin(), poly.lengths.end(), d);
  std::size_t i =
      it == poly.lengths.begin() ? 0 : static_cast<std::size_t>(it - poly.lengths.begin()) - 1;
  // At the end of the path the search yields the last point, which starts no piece, so the last
  // piece is used.
  i = std::min(i, poly.points.size() - 2);
  const double piece = std::max(poly.lengths[i + 1] - poly.lengths[i], piece_min_length);
  const double u = std::clamp((d - poly.lengths[i]) / piece, 0.0, 1.0);
  return lerp_pt(poly.points[i], poly.points[i + 1], u);
}

// Expects out to be interpolated already: the position is replaced, but the rotation is added to
// what is there. Calling it before lerp_xform would lose both.
void motion_path_place(Xform& out, const Xform& start, const Xform& end, const MotionPolyline& poly,
                       bool orient, double t) {
  // The step for measuring direction is one unit of length expressed as a fraction, capped at
  // motion_step_max so that it stays local on short paths.
  const double h = std::min(1.0 / poly.lengths.back(), motion_step_max);
  const Pt p0 = motion_path_point(poly, 0.0);
  const Pt p1 = motion_path_point(poly, 1.0);
  const Pt pt = motion_path_point(poly, t);
  // The keys need not lie on the path. Their offsets from its two ends are blended along the way,
  // so the element leaves from the start key's position and arrives at the end key's.
  const Pt d0 = Pt{start.x, start.y} - p0;
  const Pt d1 = Pt{end.x, end.y} - p1;
  const Pt at = pt + d0 + (d1 - d0) * t;
  out.x = at.x;
  out.y = at.y;
  if (!orient) return;
  const Pt first = motion_path_point(poly, h) - p0;
  // The direction is taken across the point, from h before to h after. At either end the clamping
  // makes it one-sided, so at t = 0 it equals first and no turn is added.
  const Pt here =
      motion_path_point(poly, std::min(t + h, 1.0)) - motion_path_point(poly, std::max(t - h, 0.0));
  const double theta0 = std::atan2(first.y, first.x) * 180.0 / std::numbers::pi;
  const double theta = std::atan2(here.y, here.x) * 180.0 / std::numbers::pi;
  // Only the change of direction since the start is added, which keeps the element's own angle to
  // the path. From 170° to -170° the difference of -340 becomes a turn of 20.
  out.rot += shorter_way(std::fmod(theta - theta0, 360.0));
}

// Cuts the stretch between two fractions out of the polyline, with from expected not to exceed to.
Contour motion_path_section(const MotionPolyline& poly, double from, double to) {
  Contour c;
  const double total = poly.lengths.back();
  const double lo = std::clamp(from, 0.0, 1.0) * total;
  const double hi = std::clamp(to, 0.0, 1.0) * total;
  std::uint32_t id = 0;
  c.nodes.push_back(PathNode{id++, motion_path_point(poly, from), {}, {}, 1.0f});
  // Points exactly at a cut are left out, because the end nodes already stand there.
  for (std::size_t i = 0; i < poly.points.size(); ++i)
    if (poly.lengths[i] > lo && poly.lengths[i] < hi)
      c.nodes.push_back(PathNode{id++, poly.points[i], {}, {}, 1.0f});
  c.nodes.push_back(PathNode{id, motion_path_point(poly, to), {}, {}, 1.0f});
  return c;
}

// Classic tweens

const Element* find_tween_partner(const Element& element, const Keyframe& start,
                                  const Keyframe& end) {
  // Instances and bitmaps can have a partner; any other element gets none and stays as it is in a
  // classic tween.
  const std::size_t variant = element.type.index();
  std::uint64_t link = 0;
  if (const auto* inst = std::get_if<SymbolInstance>(&element.type))
    link = inst->link;
  else if (const auto* bmp = std::get_if<BitmapElement>(&element.type))
    link = bmp->link;
  else
    return nullptr;
  const auto link_of = [](const Element& e) {
    if (const auto* i = std::get_if<SymbolInstance>(&e.type)) return i->link;
    // std::get would throw for a third kind, so this is called only after the variant index has
    // matched.
    return std::get<BitmapElement>(e.type).link;
  };
  const Element* only = nullptr;
  std::size_t end_count = 0;
  for (const auto& e : end.elements) {
    if (e->type.index() != variant) continue;
    // A matching link wins at once, however many other elements of that kind there are.
    if (link_of(*e) == link) return e.get();
    ++end_count;
    only = e.get();
  }
  // Without a matching link, a pair is still clear when each key holds exactly one element of this
  // kind. With more on either side the choice would be a guess, so there is none.
  std::size_t start_count = 0;
  for (const auto& e : start.elements) start_count += e->type.index() == variant ? 1 : 0;
  if (start_count == 1 && end_count == 1) return only;
  return nullptr;
}

// Position and scale move in a straight line; angles are handled as turns, with the rotate mode
// choosing direction and extra turns.
Xform lerp_xform(const Xform& a, const Xform& b, double t, const RotateMode& rotate) {
  Xform out;
  out.x = lerp(a.x, b.x, t);
  out.y = lerp(a.y, b.y, t);
  out.sx = lerp(a.sx, b.sx, t);
  out.sy = lerp(a.sy, b.sy, t);
  // fmod keeps the sign of the difference, so d lies strictly between -360 and 360, as shorter_way
  // and clockwise expect.
  const double d = std::fmod(b.rot - a.rot, 360.0);
  double change = shorter_way(d);
  const auto clockwise = [](double diff) {
    double dp = diff < 0.0 ? diff + 360.0 : diff;
    // Equal angles can differ by a rounding error; -1e-12 would otherwise become almost a whole
    // extra turn.
    if (dp < cw_snap_deg || 360.0 - dp < cw_snap_deg) dp = 0.0;
    return dp;
  };
  if (const auto* cw = std::get_if<RotateMode::Cw>(&rotate.mode)) {
    // From 350° to 10° with one turn, d is -340, the way round is 20 and the change is 380.
    change = cw->turns * 360.0 + clockwise(d);
  } else if (const auto* ccw = std::get_if<RotateMode::Ccw>(&rotate.mode)) {
    const double dp = clockwise(d);
    // The same angles with one turn this way give -360 + (20 - 360) = -700. A difference of zero
    // must not add another turn, hence the special case.
    change = -(ccw->turns * 360.0) + (dp == 0.0 ? 0.0 : dp - 360.0);
  }
  out.rot = a.rot + change * t;
  // Skew angles take the shorter way in every rotate mode.
  out.skx = a.skx + shorter_way(std::fmod(b.skx - a.skx, 360.0)) * t;
  out.sky = a.sky + shorter_way(std::fmod(b.sky - a.sky, 360.0)) * t;
  return out;
}

SymbolInstance lerp_instance(const SymbolInstance& a, const SymbolInstance& b, double t,
                             const RotateMode& rotate) {
  // Whatever is not blended below keeps the start key's value for the whole span.
  SymbolInstance out = a;
  out.xform = lerp_xform(a.xform, b.xform, t, rotate);
  out.pivot = lerp_pt(a.pivot, b.pivot, t);
  out.color = lerp_color_fx(a.color, b.color, t);
  return out;
}

BitmapElement lerp_bitmap(const BitmapElement& a, const BitmapElement& b, double t,
                          const RotateMode& rotate) {
  // As in lerp_instance, the unblended fields come from the start key.
  BitmapElement out = a;
  out.xform = lerp_xform(a.xform, b.xform, t, rotate);
  out.pivot = lerp_pt(a.pivot, b.pivot, t);
  out.color = lerp_color_fx(a.color, b.color, t);
  return out;
}

// Shape morphs and paints

std::vector<ContourSample> resample_contour(const Contour& contour, std::size_t n) {
  // Walks the flattened contour and places n samples at equal distances along it, so that contours
  // with different node counts can be paired sample by sample.
  if (contour.nodes.empty()) return {};
  std::vector<ContourSample> line;
  line.push_back({contour.nodes[0].p.x, contour.nodes[0].p.y, contour.nodes[0].w});
  std::vector<CurvePoint> pts;
  const std::size_t segments = segment_count(contour);
  for (std::size_t i = 0; i < segments; ++i) {
    pts.clear();
    flatten_cubic(segment_cubic(contour, i), resample_flatten_tolerance, pts);
    const float w0 = contour.nodes[i].w;
    // The index wraps because the closing segment of a closed contour ends at the first node.
    const float w1 = contour.nodes[(i + 1) % contour.nodes.size()].w;
    for (const auto& cp : pts)
      line.push_back({cp.p.x, cp.p.y, lerp_f(w0, w1, static_cast<float>(cp.t))});
  }
  // A contour that flattens to a single point has no piece to walk, so the point is repeated to
  // keep the promised count.
  if (line.size() == 1) return std::vector<ContourSample>(n, line[0]);
  std::vector<double> lengths(line.size(), 0.0);
  for (std::size_t i = 1; i < line.size(); ++i)
    lengths[i] = lengths[i - 1] + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  const double total = lengths.back();
  // A closed contour leaves out the end, which would repeat the start; an open one includes it.
  // For length 100 and n = 5 that gives 0, 20, 40, 60, 80 against 0, 25, 50, 75, 100.
  const double divisor =
      contour.closed ? static_cast<double>(n) : static_cast<double>(n > 1 ? n - 1 : 1);
  std::vector<ContourSample> out;
  out.reserve(n);
  // Distances only grow from sample to sample, so the search goes on from the last piece instead
  // of starting over.
  std::size_t piece = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double dist = static_cast<double>(k) * total / divisor;
    while (piece + 2 < line.size() && lengths[piece + 1] < dist) ++piece;
    const double f = std::clamp(
        (dist - lengths[piece]) / std::max(lengths[piece + 1] - lengths[piece], piece_min_length),
        0.0, 1.0);
    const auto& p = line[piece];
    const auto& q = line[piece + 1];
    out.push_back({lerp(p.x, q.x, f), lerp(p.y, q.y, f), lerp_f(p.w, q.w, static_cast<float>(f))});
  }
  return out;
}

// Blends two paints of the same kind; gradients must also have equally many stops, since stops are
// paired by position. Every other pair switches over as a whole at t = 0.5.
Paint lerp_paint(const Paint& a, const Paint& b, double t) {
  if (const auto* sa = std::get_if<Paint::Solid>(&a.kind)) {
    if (const auto* sb = std::get_if<Paint::Solid>(&b.kind))
      return Paint{Paint::Solid{lerp_color(sa->color, sb->color, t)}};
  }
  if (const auto* la = std::get_if<Paint::Linear>(&a.kind)) {
    const auto* lb = std::get_if<Paint::Linear>(&b.kind);
    if (lb && lb->stops.size() == la->stops.size())
      return Paint{Paint::Linear{lerp_pt(la->start, lb->start, t), lerp_pt(la->end, lb->end, t),
                                 lerp_stops(la->stops, lb->stops, t)}};
  }
  if (const auto* ra = std::get_if<Paint::Radial>(&a.kind)) {
    const auto* rb = std::get_if<Paint::Radial>(&b.kind);
    if (rb && rb->stops.size() == ra->stops.size()) {
      Paint::Radial out;
      out.center = lerp_pt(ra->center, rb->center, t);
      out.radius = lerp(ra->radius, rb->radius, t);
      out.stops = lerp_stops(ra->stops, rb->stops, t);
      // The scale taken out of the shape goes into the radius, so the two must be set together. If
      // the blend degenerates, the shape stays at its default and the radius keeps its plain
      // blend.
      if (const auto blend = blend_nibs(ra->shape, rb->shape, t)) {
        out.shape = blend->nib;
        out.radius *= blend->factor;
      }
      return Paint{out};
    }
  }
  return t < 0.5 ? a : b;
}

// Here t is the eased position and may overshoot. Contours are paired by index, and the first pair
// that does not fit refuses the whole path, so the caller never gets a half-morphed shape.
std::expected<VectorPath, std::string> shape_morph(const VectorPath& a, const VectorPath& b,
                                                   double t) {
  const std::string shape = describe_id('E', a.id.value);
  if (a.contours.size() != b.contours.size())
    return std::unexpected(
        "Shape tween skipped for shape " + shape + ": " + std::to_string(a.contours.size()) +
        " contour(s) vs " + std::to_string(b.contours.size()) +
        " contour(s). Shapes with holes or multiple parts must match part-for-part.");
  // Starts as a copy of a, so the id and everything not set below come from the start shape.
  VectorPath out = a;
  out.samples = nullptr;
  for (std::size_t i = 0; i < a.contours.size(); ++i) {
    const Contour& ca = a.contours[i];
    const Contour& cb = b.contours[i];
    const std::string index = std::to_string(i + 1);
    if (ca.closed != cb.closed)
      return std::unexpected("Shape tween skipped for shape " + shape + ": contour " + index +
                             " is open at one end and closed at the other.");
    Contour& co = out.contours[i];
    // Equal node counts are blended node by node, which keeps the curve handles. No alignment is
    // done here, so the order of the nodes decides which ones meet.
    if (ca.nodes.size() == cb.nodes.size() && !ca.nodes.empty()) {
      for (std::size_t j = 0; j < ca.nodes.size(); ++j) {
        const PathNode& na = ca.nodes[j];
        const PathNode& nb = cb.nodes[j];
        co.nodes[j].p = lerp_pt(na.p, nb.p, t);
        co.nodes[j].hi = lerp_pt(na.hi, nb.hi, t);
        co.nodes[j].ho = lerp_pt(na.ho, nb.ho, t);
        co.nodes[j].w = lerp_f(na.w, nb.w, static_cast<float>(t));
      }
      continue;
    }
    // Contours of 3 and 5 nodes get 4 × 5 = 20 samples each; 2 and 3 nodes would give 12 and are
    // raised to 16.
    const std::size_t n = std::clamp(resample_per_node * std::max(ca.nodes.size(), cb.nodes.size()),
                                     resample_min, resample_max);
    const auto sa = resample_contour(ca, n);
    auto sb = resample_contour(cb, n);
    // Reached when either contour has no nodes, including when both are empty.
    if (sa.empty() || sb.empty() || sa.size() != sb.size())
      return std::unexpected("Shape tween skipped for shape " + shape + ": contour " + index +
                             " could not be resampled.");
    // Open contours are paired from start to start; only a closed one has a free choice of
    // starting sample.
    if (ca.closed) align_closed(sa, sb);
    // The nodes copied from a make way for one node per sample.
    co.nodes.clear();
    co.nodes.reserve(n);
    for (std::size_t j = 0; j < n; ++j)
      co.nodes.push_back(PathNode{static_cast<std::uint32_t>(j),
                                  {lerp(sa[j].x, sb[j].x, t), lerp(sa[j].y, sb[j].y, t)},
                                  {},
                                  {},
                                  lerp_f(sa[j].w, sb[j].w, static_cast<float>(t))});
  }
  // Resampled contours each number their nodes from 0, so ids are given again across the whole
  // path to keep them unique.
  std::uint32_t id = 0;
  for (auto& c : out.contours)
    for (auto& node : c.nodes) node.id = id++;
  // A stroke on one side only is not blended: out keeps what a has, be it a stroke or none.
  if (a.stroke && b.stroke) {
    StrokeStyle& s = *out.stroke;
    s.paint = lerp_paint(a.stroke->paint, b.stroke->paint, t);
    s.width = lerp(a.stroke->width, b.stroke->width, t);
    // The nib is normalised to determinant 1, so its size has to go into the width or the line
    // would change thickness.
    if (const auto blend = blend_nibs(a.stroke->nib, b.stroke->nib, t)) {
      s.nib = blend->nib;
      s.width *= blend->factor;
    }
  }
  // A fill on one side only cannot be blended, so it appears or disappears at t = 0.5.
  if (a.fill && b.fill)
    out.fill = lerp_paint(*a.fill, *b.fill, t);
  else if (b.fill)
    out.fill = t < 0.5 ? std::nullopt : b.fill;
  else if (a.fill && t >= 0.5)
    out.fill = std::nullopt;
  return out;
}

// Key content between two keys

KeyContent tween_span(const Keyframe& start, const Keyframe& end, const Tween& tween,
                      double fraction) {
  // The content shown between two keys, at a fraction of the span from start to end.
  KeyContent content;
  const double e = eval(tween.ease, fraction);
  // At the start, and for a NaN fraction, the start key's elements are passed on still shared,
  // with no blending and no warnings.
  if (!(fraction > 0.0)) {
    content.elements = start.elements;
    return content;
  }
  content.elements.reserve(start.elements.size());
  if (tween.kind == TweenKind::Classic) {
    // Built once for the whole span, as all elements follow the same path. If it is refused, the
    // elements move in a straight line and one warning says so.
    std::optional<MotionPolyline> poly;
    if (start.motion) {
      poly = motion_path_points(start.motion->contour);
      if (!poly)
        content.warnings.emplace_back(
            "The motion path is too short or degenerate and was ignored.");
    }
    // The start key decides what is shown and in which order; elements found only in the end key
    // do not appear during the span.
    for (const auto& element : start.elements) {
      const Element* partner = find_tween_partner(*element, start, end);
      if (!partner) {
        content.elements.push_back(element);
        continue;
      }
      if (const auto* inst = std::get_if<SymbolInstance>(&element->type)) {
        const auto& other = std::get<SymbolInstance>(partner->type);
        SymbolInstance out = lerp_instance(*inst, other, e, tween.rotate);
        // Comes after lerp_instance, because it overwrites the blended position and adds to the
        // blended rotation.
        if (poly)
          motion_path_place(out.xform, inst->xform, other.xform, *poly, start.motion->orient, e);
        content.elements.push_back(make_element(Element{std::move(out)}));
      } else {
        const auto& bmp = std::get<BitmapElement>(element->type);
        // The partner has the same variant index as the element, so this std::get cannot throw.
        const auto& other = std::get<BitmapElement>(partner->type);
        BitmapElement out = lerp_bitmap(bmp, other, e, tween.rotate);
        if (poly)
          motion_path_place(out.xform, bmp.xform, other.xform, *poly, start.motion->orient, e);
        content.elements.push_back(make_element(Element{std::move(out)}));
      }
    }
    return content;
  }
  // Plain pointers into the end key's elements, used only during this call while end is alive.
  std::vector<const VectorPath*> ends;
  std::size_t start_paths = 0;
  for (const auto& el : start.elements)
    start_paths += std::holds_alternative<VectorPath>(el->type) ? 1 : 0;
  for (const auto& el : end.elements)
    if (const auto* p = std::get_if<VectorPath>(&el->type)) ends.push_back(p);
  // Shapes are paired by order alone, so the counts must agree; this check also keeps ends[i++] in
  // range below.
  if (start_paths != ends.size()) {
    content.warnings.push_back("Shape tween skipped: start keyframe has " +
                               std::to_string(start_paths) + " shape(s), end keyframe has " +
                               std::to_string(ends.size()) +
                               ". Shape tweens need the same number of shapes.");
    content.elements = start.elements;
    return content;
  }
  std::size_t i = 0;
  for (const auto& element : start.elements) {
    const auto* path = std::get_if<VectorPath>(&element->type);
    if (!path) {
      content.elements.push_back(element);
      continue;
    }
    // The index moves on even when the morph is refused, so later shapes still meet their own
    // partners.
    auto morphed = shape_morph(*path, *ends[i++], e);
    if (morphed) {
      content.elements.push_back(make_element(Element{std::move(*morphed)}));
    } else {
      // A refused shape is shown as in the start key and adds a warning, while the others go on
      // morphing.
      content.warnings.push_back(std::move(morphed.error()));
      content.elements.push_back(element);
    }
  }
  return content;
}

}  // namespace kinu::core
