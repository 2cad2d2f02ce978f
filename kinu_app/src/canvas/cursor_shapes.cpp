// The cursor images: each kind painted on a small CPU canvas from fixed coordinates of a 32 × 32
// design grid (the crosshair and the brush ring in physical pixels), black with a white outline
// or white with a black one, anti-aliased by supersampling.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "canvas/cursors.hpp"

namespace kinu::app::canvas {
namespace {

// Samples per pixel along each axis: 16 coverage levels are plenty for shapes this small.
constexpr int samples_per_axis = 4;
// The display scale is clamped to this range, so a design-grid image is between 16 (32 × 0.5) and
// 256 (32 × 8) pixels wide.
constexpr double min_scale = 0.5;
constexpr double max_scale = 8.0;
constexpr double design_side = 32.0;
// A side of this many pixels or more gives no image.
constexpr double max_side = 536870912.0;  // 2^29
// Curves and circles become polylines with this many segments, because paint_pixels knows straight
// edges only.
constexpr int curve_steps = 12;
constexpr int circle_steps = 48;

struct P {
  double x = 0, y = 0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, double k) { return {a.x * k, a.y * k}; }

// A similarity transform: x' = k·(cos θ·x − sin θ·y) + tx, y' = k·(sin θ·x + cos θ·y) + ty.
struct Xf {
  // The defaults are the identity, so a default Xf draws design coordinates unchanged. The pair
  // (a, b) is the image of the x axis and (c, d) that of the y axis.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  P apply(P p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The root of the determinant gives back k for a similarity: scaling(2) has determinant 4 and
  // scale 2. Stroke widths are multiplied by it, which would be wrong for a transform that
  // stretches the axes unequally.
  double scale() const { return std::sqrt(std::abs(a * d - b * c)); }
};
// `first`, then `then`.
Xf compose(const Xf& then, const Xf& first) {
  // The order matters: translate(3, 3) after scaling(2) takes (1, 1) to (5, 5), while the swapped
  // order gives (8, 8).
  return {then.a * first.a + then.c * first.b,
          then.b * first.a + then.d * first.b,
          then.a * first.c + then.c * first.d,
          then.b * first.c + then.d * first.d,
          then.a * first.tx + then.c * first.ty + then.tx,
          then.b * first.tx + then.d * first.ty + then.ty};
}
Xf translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Xf scaling(double k) { return {k, 0, 0, k, 0, 0}; }
// Positive degrees turn clockwise on screen (y down).
Xf rotation(double deg) {
  const double t = deg * std::numbers::pi / 180.0;
  // At 90 degrees the point (1, 0) goes to (0, 1), which lies below the origin on screen.
  return {std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0};
}
// Scaled by k about `at`.
Xf scale_about(P at, double k) {
  // Moves the point to the origin, scales, and moves back, so `at` itself stays put. With at (3,
  // 3) and k 0.62, (3, 19) becomes (3, 12.92).
  return compose(translate(at.x, at.y), compose(scaling(k), translate(-at.x, -at.y)));
}
// Turned by `deg` about the origin, then moved to `to`.
Xf turn_then_move(double deg, P to) { return compose(translate(to.x, to.y), rotation(deg)); }

// One shape in design units. Points and width stay unscaled until a draw function maps them with
// the canvas's base transform.
struct Item {
  enum class Kind : std::uint8_t { Stroke, Fill };
  Kind kind = Kind::Fill;
  std::vector<P> points;
  double width = 0;
  bool closed = false;  // a stroke back to the first point
};
Item fill(std::vector<P> pts) { return {Item::Kind::Fill, std::move(pts), 0, true}; }
Item stroke(double w, std::vector<P> pts) { return {Item::Kind::Stroke, std::move(pts), w, false}; }
std::vector<P> circle_points(P c, double r) {
  std::vector<P> pts;
  // The last step stops short of the full turn, so the first point is not repeated; the closing
  // edge joins the ends.
  for (int i = 0; i < circle_steps; ++i) {
    const double t = 2 * std::numbers::pi * i / circle_steps;
    pts.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  return pts;
}
Item ring_item(P c, double r, double w) {
  return {Item::Kind::Stroke, circle_points(c, r), w, true};
}
std::vector<P> rect_points(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
void quad_to(std::vector<P>& pts, P control, P to) {
  // The list must already hold the start point, since the curve begins at its last one. It is
  // taken by value because the pushes below may reallocate the vector.
  const P from = pts.back();
  // Starting at 1 leaves out the start point, which is in the list already; the step with t = 1
  // adds the end point.
  for (int i = 1; i <= curve_steps; ++i) {
    const double t = static_cast<double>(i) / curve_steps;
    const double u = 1 - t;
    pts.push_back(from * (u * u) + control * (2 * u * t) + to * (t * t));
  }
}

// Premultiplied colour planes with the base transform of the kind.
struct Canvas {
  std::uint32_t w = 0, h = 0;
  // Members are initialised in declaration order, and g, b and a take their size from r, so r must
  // stay first. All planes start at zero, which is fully transparent.
  std::vector<float> r, g, b, a;
  Xf base;

  Canvas(std::uint32_t width, std::uint32_t height, Xf base_xf)
      : w(width),
        h(height),
        r(std::size_t{width} * height),
        g(r.size()),
        b(r.size()),
        a(r.size()),
        base(base_xf) {}

  // Draws one grey level over the pixel with premultiplied alpha. White at coverage 0.5 on an
  // empty pixel gives colour 0.5 and alpha 0.5; coverage 1 replaces whatever was there.
  void blend(std::size_t i, float v, float coverage) {
    r[i] = v * coverage + r[i] * (1 - coverage);
    g[i] = v * coverage + g[i] * (1 - coverage);
    b[i] = v * coverage + b[i] * (1 - coverage);
    a[i] = coverage + a[i] * (1 - coverage);
  }
};

double segment_distance2(P p, P a, P b) {
  const P ab = b - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  // The projection onto the segment is clamped to its ends, which gives strokes their round caps.
  // A segment of zero length would divide by zero, so t is 0 and the distance is that to the point
  // a.
  double t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const P q = a + ab * t - p;
  return q.x * q.x + q.y * q.y;
}

// Non-zero winding of the closed polygon around p.
bool inside_nonzero(std::span<const P> pts, P p) {
  int winding = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const P a = pts[i];
    const P b = pts[(i + 1) % pts.size()];
    const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    // The tests are half-open: an edge includes its end at a.y <= p.y and excludes the other. A
    // vertex shared by two edges is therefore not counted twice, and horizontal edges count for
    // nothing.
    if (a.y <= p.y) {
      if (b.y > p.y && cross > 0) ++winding;
    } else if (b.y <= p.y && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

bool finite_points(std::span<const P> pts) {
  return std::all_of(pts.begin(), pts.end(),
                     [](P p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// One item in pixel space: a polygon filled by the non-zero rule, or a polyline stroked with round
// caps and joins (every point within half the width of a segment).
void paint_pixels(Canvas& cv, const std::vector<P>& pts, bool as_fill, double width, bool closed,
                  float value) {
  // Must precede the bounds below: pts[0] needs a point, and converting a non-finite bound to an
  // integer is undefined. A fill with fewer than three points has no area.
  if (pts.empty() || !finite_points(pts) || (as_fill && pts.size() < 3)) return;
  const double half = width / 2;
  double x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
  for (const P p : pts) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // A stroke reaches half its width beyond its points and a fill does not. The further pixel added
  // on each side leaves room for rounding.
  const double grow = as_fill ? 0 : half;
  // Negative bounds become 0 and the upper ones are capped at the canvas size, so a shape partly
  // outside is clipped and one wholly outside leaves an empty loop.
  const auto lo = [](double v) { return static_cast<long long>(std::max(0.0, std::floor(v))); };
  const long long px0 = lo(x0 - grow - 1), py0 = lo(y0 - grow - 1);
  const long long px1 =
      std::min<long long>(cv.w, static_cast<long long>(std::max(0.0, std::ceil(x1 + grow + 1))));
  const long long py1 =
      std::min<long long>(cv.h, static_cast<long long>(std::max(0.0, std::ceil(y1 + grow + 1))));
  const double half2 = half * half;
  // A closed outline has an extra edge from the last point to the first. An open path of one point
  // has no segment at all and is handled as a dot in the sample loop.
  const std::size_t segments = closed ? pts.size() : pts.size() - 1;
  // Each of the 16 samples adds one sixteenth of coverage, so 8 hits make a pixel half covered.
  constexpr float per_sample = 1.0f / (samples_per_axis * samples_per_axis);
  for (long long y = py0; y < py1; ++y) {
    for (long long x = px0; x < px1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < samples_per_axis; ++sy) {
        for (int sx = 0; sx < samples_per_axis; ++sx) {
          // Samples sit at the centres of a 4 × 4 grid inside the pixel, at offsets 0.125, 0.375,
          // 0.625 and 0.875.
          const P s{x + (sx + 0.5) / samples_per_axis, y + (sy + 0.5) / samples_per_axis};
          if (as_fill) {
            hits += inside_nonzero(pts, s) ? 1 : 0;
            continue;
          }
          bool near = pts.size() == 1 && segment_distance2(s, pts[0], pts[0]) <= half2;
          // The search ends at the first segment close enough, so a sample counts once where
          // segments meet or cross, and joins come out no denser than the rest of the stroke.
          for (std::size_t i = 0; i < segments && !near; ++i) {
            near = segment_distance2(s, pts[i], pts[(i + 1) % pts.size()]) <= half2;
          }
          hits += near ? 1 : 0;
        }
      }
      // Hits are gathered first and blended once per pixel; blending each segment by itself would
      // build up coverage at the joins.
      if (hits > 0)
        cv.blend(static_cast<std::size_t>(y) * cv.w + static_cast<std::size_t>(x), value,
                 hits * per_sample);
    }
  }
}

std::vector<P> mapped(const std::vector<P>& pts, const Xf& m) {
  std::vector<P> out;
  out.reserve(pts.size());
  for (const P p : pts) out.push_back(m.apply(p));
  return out;
}

constexpr float black_level = 0.0f;
constexpr float white_level = 1.0f;

// Halo pass over all items, then body pass, so no outline covers another item's body.
void draw_cursor_items(Canvas& cv, const std::vector<Item>& items, bool inverted, const Xf& local) {
  const float body = inverted ? white_level : black_level;
  const float halo = inverted ? black_level : white_level;
  // The local transform runs first, in design units, and the base then turns the result into
  // pixels.
  const Xf m = compose(cv.base, local);
  const double k = m.scale();
  for (const Item& it : items) {
    const std::vector<P> pts = mapped(it.points, m);
    if (it.kind == Item::Kind::Stroke) {
      // Two units more than the body leave one design unit of outline on each side: a stroke of
      // 1.3 gets a halo of 3.3.
      paint_pixels(cv, pts, false, (it.width + 2) * k, it.closed, halo);
    } else {
      // For a fill the outline is a closed stroke two units wide centred on the edge, of which one
      // unit shows outside the body. The interior is filled as well, so the soft edge of the body
      // blends into halo colour.
      paint_pixels(cv, pts, false, 2 * k, true, halo);
      paint_pixels(cv, pts, true, 0, true, halo);
    }
  }
  for (const Item& it : items) {
    const std::vector<P> pts = mapped(it.points, m);
    if (it.kind == Item::Kind::Stroke) {
      paint_pixels(cv, pts, false, it.width * k, it.closed, body);
    } else {
      paint_pixels(cv, pts, true, 0, true, body);
    }
  }
}

// Items in one colour without a halo.
void draw_plain(Canvas& cv, const std::vector<Item>& items, float value, const Xf& local) {
  const Xf m = compose(cv.base, local);
  const double k = m.scale();
  for (const Item& it : items) {
    // Widths are scaled like the points; a fill's width is 0 and plays no part.
    const std::vector<P> pts = mapped(it.points, m);
    paint_pixels(cv, pts, it.kind == Item::Kind::Fill, it.width * k, it.closed, value);
  }
}

// Exact pixels, no anti-aliasing; a rectangle of negative size is skipped.
void pixel_rect(Canvas& cv, long long x, long long y, long long w, long long h, float value) {
  if (w < 0 || h < 0) return;
  // Clipping to the canvas here lets callers pass rectangles that stick out over the edge.
  for (long long j = std::max(0LL, y); j < std::min<long long>(cv.h, y + h); ++j) {
    for (long long i = std::max(0LL, x); i < std::min<long long>(cv.w, x + w); ++i) {
      cv.blend(static_cast<std::size_t>(j) * cv.w + static_cast<std::size_t>(i), value, 1.0f);
    }
  }
}

void pixel_crosshair(Canvas& cv, long long cx, long long cy, long long g, long long o,
                     long long w) {
  // Centres a line of w pixels on cx, cy: widths 1 and 3 give offsets 0 and 1. An even width has
  // no middle pixel, so with w = 2 the extra pixel falls to the right and below.
  const long long k = (w - 1) / 2;
  // g is the gap beside the centre, o the outer reach and a the arm length. With w = 1, g = 4 and
  // o = 10 the left arm covers cx − 10 to cx − 5 and the right one cx + 5 to cx + 10.
  const long long x0 = cx - k, y0 = cy - k, a = o - g;
  // The white pieces are the black ones grown by one pixel on every side. They must all be drawn
  // before the black, or a later outline would cover part of an earlier arm.
  pixel_rect(cv, x0 - o - 1, y0 - 1, a + 2, w + 2, white_level);
  pixel_rect(cv, x0 + g + w - 1, y0 - 1, a + 2, w + 2, white_level);
  pixel_rect(cv, x0 - 1, y0 - o - 1, w + 2, a + 2, white_level);
  pixel_rect(cv, x0 - 1, y0 + g + w - 1, w + 2, a + 2, white_level);
  pixel_rect(cv, x0 - 1, y0 - 1, w + 2, w + 2, white_level);
  pixel_rect(cv, x0 - o, y0, a, w, black_level);
  pixel_rect(cv, x0 + g + w, y0, a, w, black_level);
  pixel_rect(cv, x0, y0 - o, w, a, black_level);
  pixel_rect(cv, x0, y0 + g + w, w, a, black_level);
  pixel_rect(cv, x0, y0, w, w, black_level);
}

void eraser_badge(Canvas& cv, P centre) {
  const Xf at = turn_then_move(-30, centre);
  draw_cursor_items(cv, {fill(rect_points(-5.4, -2.9, 5.4, 2.9))}, true, at);
  // Darkens the left end of the white body with the same turn and centre, so its corners coincide
  // with those of the block beneath.
  draw_plain(cv, {fill(rect_points(-5.4, -2.9, -1.4, 2.9))}, black_level, at);
}

// The design-grid shapes.

std::vector<Item> arrow() {
  // The first point is the tip, and (3, 3) is also the hot spot design_hot_spot gives for the
  // arrow kinds; the two must change together.
  return {
      fill({{3, 3}, {3, 19}, {6.9, 15.3}, {9.6, 21.4}, {12.3, 20.2}, {9.7, 14.3}, {14.7, 14.3}})};
}
// Shrinking about the tip keeps it on the hot spot while freeing room for the picture beside it.
const Xf small_arrow = scale_about({3, 3}, 0.62);
const Xf badge_at = translate(20.5, 22);

std::vector<Item> move_badge() {
  std::vector<Item> items{stroke(1.3, {{-4.5, 0}, {4.5, 0}}), stroke(1.3, {{0, -4.5}, {0, 4.5}})};
  for (const P d : {P{1, 0}, P{-1, 0}, P{0, 1}, P{0, -1}}) {
    // n is d turned a quarter, so one formula makes the four arrowheads: for d = (1, 0) the tip is
    // (5.5, 0) and the base corners are (2.9, 2.3) and (2.9, −2.3).
    const P n{-d.y, d.x};
    items.push_back(fill({d * 5.5, d * 2.9 + n * 2.3, d * 2.9 - n * 2.3}));
  }
  return items;
}

std::vector<Item> pointing_hand() {
  return {fill({{10.6, 15.5}, {25, 15.5}, {25, 22}, {22.4, 28.2}, {13.2, 28.2}, {10.2, 23}}),
          stroke(3, {{12.5, 16.5}, {12.5, 4}}),
          stroke(2.8, {{16.5, 16.5}, {16.5, 13}}),
          stroke(2.8, {{20.1, 16.5}, {20.1, 13.6}}),
          stroke(2.6, {{23.7, 17.5}, {23.7, 15}}),
          stroke(2.8, {{10.4, 22.4}, {6.2, 17}})};
}

std::vector<Item> pen_nib_body() {
  // The nib is drawn with its tip at the origin and its body along +y, so that turning it leaves
  // the tip in place.
  std::vector<P> pts{{0, 0}};
  quad_to(pts, {4, 5}, {5, 10});
  for (const P p : {P{3.1, 13.6}, P{3.1, 19}, P{-3.1, 19}, P{-3.1, 13.6}, P{-5, 10}})
    pts.push_back(p);
  quad_to(pts, {-4, 5}, {0, 0});
  pts.pop_back();  // the curve ends where the outline began
  return {fill(std::move(pts))};
}
void pen_nib(Canvas& cv) {
  // Turned by −45 degrees, the body runs down and to the right from the tip, which lands on the
  // pen's hot spot (3, 3).
  const Xf at = turn_then_move(-45, {3, 3});
  draw_cursor_items(cv, pen_nib_body(), false, at);
  std::vector<Item> marks{stroke(0.9, {{0, 3.4}, {0, 8.4}}), fill(circle_points({0, 9.8}, 1.5)),
                          stroke(0.9, {{-3.1, 15}, {3.1, 15}})};
  draw_plain(cv, marks, white_level, at);
}

void dropper(Canvas& cv) {
  // Drawn along +x from its tip, then turned to point up and right. The tip ends at (4, 27), the
  // hot spot of both dropper kinds.
  const Xf at = turn_then_move(-45, {4, 27});
  draw_cursor_items(cv,
                    {fill({{0, -0.7}, {14, -2.4}, {14, 2.4}, {0, 0.7}}),
                     fill(rect_points(14, -4.3, 16.6, 4.3)), stroke(6.2, {{19.4, 0}, {23.4, 0}})},
                    false, at);
  draw_plain(cv, {fill({{2.6, -0.4}, {13, -1.5}, {13, 1.5}, {2.6, 0.4}})}, white_level, at);
}

void zoom(Canvas& cv, bool plus) {
  // The lens and its handle share one call so that neither outline cuts into the other's body.
  draw_cursor_items(cv, {stroke(3.6, {{19, 19}, {27, 27}}), fill(circle_points({13, 13}, 8.6))},
                    false, {});
  // A white disc of radius 6.8 inside the black one of 8.6 leaves a rim 1.8 units wide.
  draw_plain(cv, {fill(circle_points({13, 13}, 6.8))}, white_level, {});
  std::vector<Item> bars{stroke(1.9, {{9.2, 13}, {16.8, 13}})};
  if (plus) bars.push_back(stroke(1.9, {{13, 9.2}, {13, 16.8}}));
  draw_plain(cv, bars, black_level, {});
}

void design_shape(Canvas& cv, const ToolCursor& c) {
  const Xf none;
  switch (c.kind) {
    case CursorKind::Select: draw_cursor_items(cv, arrow(), false, none); break;
    case CursorKind::Subselect: draw_cursor_items(cv, arrow(), true, none); break;
    case CursorKind::SelectMove:
      draw_cursor_items(cv, arrow(), false, none);
      // Each call runs its own halo pass, so the badge's outline lies over anything the arrow has
      // painted there.
      draw_cursor_items(cv, move_badge(), false, badge_at);
      break;
    case CursorKind::SubselectPath:
      draw_cursor_items(cv, arrow(), true, none);
      draw_cursor_items(cv, {fill(rect_points(-2.6, -2.6, 2.6, 2.6))}, false, badge_at);
      break;
    case CursorKind::TransformPoint:
      draw_cursor_items(cv, arrow(), false, none);
      draw_cursor_items(cv, {ring_item({0, 0}, 3.3, 1.7)}, false, badge_at);
      break;
    case CursorKind::Rotate: {
      draw_cursor_items(cv, arrow(), false, small_arrow);
      std::vector<P> arc;
      for (int i = 0; i <= 28; ++i) {
        // The arc sweeps 288 degrees from 171 to 459, leaving a gap of 72. It ends near (18.51,
        // 26.22), the middle of the arrowhead's base, whose corners are written out below; a
        // change to radius or sweep means new corners.
        const double t = (171.0 + i * 288.0 / 28.0) * std::numbers::pi / 180.0;
        arc.push_back({19.5 + 6.3 * std::cos(t), 20 + 6.3 * std::sin(t)});
      }
      draw_cursor_items(cv,
                        {stroke(1.9, std::move(arc)),
                         fill({{13.9711, 25.5028}, {17.92, 29.9757}, {19.1089, 22.4692}})},
                        false, none);
      break;
    }
    case CursorKind::Scale:
      // The double arrow looks the same after half a turn, so eight octants of 22.5 degrees cover
      // every direction; octant 4 turns it by 90 degrees to stand upright.
      draw_cursor_items(cv,
                        {fill({{-10.5, 0},
                               {-5, -4.3},
                               {-5, -0.95},
                               {5, -0.95},
                               {5, -4.3},
                               {10.5, 0},
                               {5, 4.3},
                               {5, 0.95},
                               {-5, 0.95},
                               {-5, 4.3}})},
                        false, turn_then_move(c.octant * 22.5, {16, 16}));
      break;
    case CursorKind::Skew:
      draw_cursor_items(cv,
                        {fill({{-10, -1.1}, {10.5, -1.1}, {4.5, -6.5}, {4.5, -2.7}, {-10, -2.7}}),
                         fill({{10, 1.1}, {-10.5, 1.1}, {-4.5, 6.5}, {-4.5, 2.7}, {10, 2.7}})},
                        false, turn_then_move(c.octant * 22.5, {16, 16}));
      break;
    case CursorKind::PointingHand: draw_cursor_items(cv, pointing_hand(), true, none); break;
    case CursorKind::Scrub:
      // The hand shrinks about its fingertip (12.5, 2.4) and then shifts by 3.5, which puts the
      // fingertip at (16, 2.4), the hot spot of this kind.
      draw_cursor_items(cv, pointing_hand(), true,
                        compose(translate(16 - 12.5, 0), scale_about({12.5, 2.4}, 0.86)));
      draw_cursor_items(cv, {fill({{4.5, 6.6}, {11, 2.8}, {11, 10.4}})}, false, none);
      draw_cursor_items(cv, {fill({{27.5, 6.6}, {21, 2.8}, {21, 10.4}})}, false, none);
      break;
    case CursorKind::Hand:
      draw_cursor_items(
          cv,
          {fill({{9.8, 15}, {22.2, 15}, {22.8, 21}, {20, 27.5}, {12, 27.5}, {9.4, 23}}),
           stroke(2.8, {{11, 16}, {9.2, 7.6}}), stroke(2.8, {{14.8, 15}, {14, 4.6}}),
           stroke(2.8, {{18.6, 15}, {18.8, 5.4}}), stroke(2.6, {{22, 16.5}, {23.6, 9}}),
           stroke(2.8, {{10, 22}, {4.6, 15.8}})},
          true, none);
      break;
    case CursorKind::HandClosed:
      draw_cursor_items(
          cv,
          {fill({{9.4, 13.6}, {22.8, 13.6}, {23.4, 20}, {20.6, 26}, {12, 26}, {9.2, 21}}),
           stroke(2.8, {{10.8, 13.6}, {10.8, 11.6}}), stroke(2.8, {{14.6, 12.8}, {14.6, 10.8}}),
           stroke(2.8, {{18.4, 12.8}, {18.4, 10.8}}), stroke(2.6, {{22, 13.6}, {22, 12}}),
           stroke(2.8, {{9.4, 19}, {7, 16}})},
          true, none);
      break;
    case CursorKind::IBeam:
      draw_cursor_items(
          cv,
          {stroke(1.3, {{16, 6.5}, {16, 25.5}}), stroke(1.3, {{12.8, 6.5}, {19.2, 6.5}}),
           stroke(1.3, {{12.8, 25.5}, {19.2, 25.5}})},
          true, none);
      break;
    case CursorKind::Pen: pen_nib(cv); break;
    case CursorKind::PenStart: {
      pen_nib(cv);
      std::vector<P> star;
      for (int i = 0; i < 8; ++i) {
        const double t = (-90.0 + i * 45.0) * std::numbers::pi / 180.0;
        // Eight points, 45 degrees apart and starting straight up, alternate between radius 5.2
        // and 1.4, which gives a star with four long points.
        const double r = i % 2 == 0 ? 5.2 : 1.4;
        star.push_back({r * std::cos(t), r * std::sin(t)});
      }
      draw_cursor_items(cv, {fill(std::move(star))}, false, translate(24, 24));
      break;
    }
    case CursorKind::Bucket: {
      draw_cursor_items(cv, arrow(), false, small_arrow);
      std::vector<P> handle;
      for (int i = 0; i <= 28; ++i) {
        // With y pointing down, the angles from 180 to 360 run over the top: from (−5.8, −5)
        // through (0, −10.8) to (5.8, −5).
        const double t = (180.0 + i * 180.0 / 28.0) * std::numbers::pi / 180.0;
        handle.push_back({5.8 * std::cos(t), -5 + 5.8 * std::sin(t)});
      }
      const Xf at = turn_then_move(32, {19, 19});
      draw_cursor_items(
          cv, {stroke(1.3, std::move(handle)), fill({{-6.6, -5}, {6.6, -5}, {4.9, 7}, {-4.9, 7}})},
          false, at);
      draw_plain(cv, {stroke(1, {{-4.8, -3.2}, {4.8, -3.2}})}, white_level, at);
      draw_cursor_items(cv, {fill(circle_points({7.6, 22.5}, 1.9))}, false, none);
      break;
    }
    case CursorKind::Dropper: dropper(cv); break;
    case CursorKind::DropperOver:
      dropper(cv);
      draw_cursor_items(cv, {fill(rect_points(-2.6, -2.6, 2.6, 2.6))}, false, translate(23.5, 25));
      break;
    case CursorKind::ZoomIn: zoom(cv, true); break;
    case CursorKind::ZoomOut: zoom(cv, false); break;
    // The crosshair and ring kinds and the plain arrow are dealt with in tool_cursor_pixmap before
    // it gets here, so nothing is drawn for them.
    default: break;
  }
}

std::uint8_t to_byte(float v) {
  // Clamping comes before the conversion because a float outside the byte's range has no defined
  // result there.
  return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
}

// Straight alpha: each colour channel divided by alpha; fully transparent pixels stay 0.
CursorImage finish(const Canvas& cv, std::uint32_t hot_x, std::uint32_t hot_y) {
  CursorImage image{cv.w, cv.h, hot_x, hot_y, {}};
  image.rgba.resize(cv.r.size() * 4);
  for (std::size_t i = 0; i < cv.r.size(); ++i) {
    // The test uses the rounded byte, so pixels too faint for one alpha step are left out, and the
    // divisions below never see a zero alpha.
    const std::uint8_t a = to_byte(cv.a[i]);
    if (a == 0) continue;
    const float alpha = cv.a[i];
    // Undoes the premultiplication: white at half coverage is stored as 0.5 and 0.5, and comes out
    // as colour 255 with alpha 128.
    image.rgba[i * 4 + 0] = to_byte(cv.r[i] / alpha);
    image.rgba[i * 4 + 1] = to_byte(cv.g[i] / alpha);
    image.rgba[i * 4 + 2] = to_byte(cv.b[i] / alpha);
    image.rgba[i * 4 + 3] = a;
  }
  return image;
}

long long round_half_away(double v) { return static_cast<long long>(std::round(v)); }

}  // namespace

// Sizes the canvas by kind, paints it and returns straight-alpha pixels with a hot spot. The
// crosshair and the rings place theirs on the middle pixel, the other kinds take it from
// design_hot_spot. The plain arrow gives no image.
std::optional<CursorImage> tool_cursor_pixmap(const ToolCursor& c, float display_scale) {
  if (c.kind == CursorKind::Arrow) return std::nullopt;
  // A non-finite scale counts as 1; std::clamp alone would let a NaN through.
  const double s =
      std::clamp(std::isfinite(display_scale) ? static_cast<double>(display_scale) : 1.0, min_scale,
                 max_scale);
  const long long w = std::max(round_half_away(s), 1LL);
  if (c.kind == CursorKind::Crosshair || c.kind == CursorKind::BigRing) {
    // Setting the lowest bit makes the side odd so that one pixel is the exact middle: scale 1
    // gives 33 with centre 16, scale 1.5 gives 49 with centre 24.
    const long long n = static_cast<long long>(std::ceil(design_side * s)) | 1;
    const long long centre = n / 2;
    // The crosshair is painted straight in pixels and ignores the base; the scaling serves the
    // eraser badge, placed in design units.
    Canvas cv(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n),
              c.kind == CursorKind::BigRing ? scaling(s) : Xf{});
    pixel_crosshair(cv, centre, centre, round_half_away(4 * s), round_half_away(10 * s), w);
    if (c.kind == CursorKind::BigRing && c.eraser) eraser_badge(cv, {24.5, 24.5});
    return finish(cv, static_cast<std::uint32_t>(centre), static_cast<std::uint32_t>(centre));
  }
  if (c.kind == CursorKind::Ring) {
    const long long px = std::clamp<long long>(c.px, 1, ring_px_max);
    const double r = px / 2.0;
    const long long h = px / 2;
    long long g = 0, o = 0;
    // In a small ring the arms stand outside: at scale 1, px = 10 gives g = 7 and o = 12. In a
    // larger one they stay inside: px = 20 gives g = 2 and o = 6.
    if (px < round_half_away(14 * s)) {
      g = h + 2;
      o = h + round_half_away(5 * s) + 2;
    } else {
      g = round_half_away(2 * s);
      o = std::min(round_half_away(6 * s), h - round_half_away(2 * s));
    }
    // The factor is the cosine of 45 degrees: the badge sits down and right on the diagonal, clear
    // of the ring by 4 design units on each axis, and a tiny ring counts as radius 5 units.
    const double badge_offset = 4 * s + std::max(5 * s, r * 0.70710677);
    const double e = c.eraser ? badge_offset + 7.2 * s + 1 : 0.0;
    // Half the image must hold the largest of three things: the badge, the ring with its outline,
    // and the crosshair arms with theirs.
    const long long m =
        static_cast<long long>(std::ceil(std::max({e, r + 3, static_cast<double>(w + o + 2)})));
    // Checked before the side is narrowed to 32 bits and the planes are allocated.
    if (2.0 * m >= max_side) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(2 * m + 1);
    Canvas cv(n, n, Xf{});
    // The middle of pixel m lies at m + 0.5, so the ring is centred on the same pixel as the
    // crosshair and the hot spot.
    const P centre{m + 0.5, m + 0.5};
    paint_pixels(cv, circle_points(centre, r), false, 3, true, white_level);
    paint_pixels(cv, circle_points(centre, r), false, 1, true, black_level);
    pixel_crosshair(cv, m, m, g, o, w);
    if (c.eraser) {
      // Switched after the ring is done, because the badge is drawn in design units. Its position
      // is divided by s since this base multiplies it back.
      cv.base = scaling(s);
      const double at = (m + 0.5 + badge_offset) / s;
      eraser_badge(cv, {at, at});
    }
    return finish(cv, static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m));
  }
  const double side = std::ceil(design_side * s);
  if (!(side > 0) || side >= max_side) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(side);
  Canvas cv(n, n, scaling(s));
  design_shape(cv, c);
  // The spot is scaled like the drawing and rounded down to a pixel: (3, 3) at scale 1.5 gives
  // pixel 4.
  const DesignPoint hot = design_hot_spot(c.kind).value_or(DesignPoint{});
  return finish(cv, static_cast<std::uint32_t>(std::floor(s * hot.x)),
                static_cast<std::uint32_t>(std::floor(s * hot.y)));
}

}  // namespace kinu::app::canvas
