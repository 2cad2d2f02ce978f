// Rasteriser paths: the builder, half-plane clipping of segments, and the f64 transform-and-clip
// that keeps every coordinate handed to the rasteriser inside a rectangle.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "render_cairo.hpp"

namespace kinu::render {

// Builder

void PathBuilder::ensure_start() {
  if (open_) return;
  // A drawing verb after a close, or before any move, starts where the last subpath started.
  FPoint start{};
  // Scans the verbs backwards while p tracks the index of each verb's first point. For Move, Line,
  // Quad, Close there are 4 points: Close leaves p at 4, Quad takes it to 2, Line to 1 and Move to
  // 0, so points[0] is the start. With no Move at all the start stays at (0, 0).
  for (std::size_t v = path_.verbs.size(), p = path_.points.size(); v-- > 0;) {
    const RasterPath::Verb verb = path_.verbs[v];
    const std::size_t n = verb == RasterPath::Verb::Cubic   ? 3
                          : verb == RasterPath::Verb::Quad  ? 2
                          : verb == RasterPath::Verb::Close ? 0
                                                            : 1;
    p -= n;
    if (verb == RasterPath::Verb::Move) {
      start = path_.points[p];
      break;
    }
  }
  move_to(start.x, start.y);
}

// Clearing drops the old contents but keeps the vectors' capacity, which is the point of passing
// in recycled storage.
PathBuilder::PathBuilder(RasterPath storage) : path_(std::move(storage)) {
  path_.verbs.clear();
  path_.points.clear();
}

namespace {

// Two for an item's fill and line, one for an outline made of them, one spare.
constexpr std::size_t kept_paths = 4;
// A stack per thread, so no lock is needed: slots below the count hold kept storage, and the rest
// are empty or moved from.
thread_local std::array<RasterPath, kept_paths> tl_kept_paths;
thread_local std::size_t tl_kept_path_count = 0;

}  // namespace

// Pops the storage given most recently, or returns an empty path when none is kept. Old verbs,
// points and bounds may still be in it; the PathBuilder constructor clears the vectors.
RasterPath take_path_storage() {
  if (tl_kept_path_count == 0) return {};
  return std::move(tl_kept_paths[--tl_kept_path_count]);
}

void give_path_storage(RasterPath&& path) {
  const std::size_t bytes = path.verbs.capacity() + path.points.capacity() * sizeof(FPoint);
  // On this return the path has not been moved from, so its buffers stay with the caller's object.
  if (tl_kept_path_count == kept_paths || bytes == 0 || bytes > kept_path_limit_bytes) return;
  tl_kept_paths[tl_kept_path_count++] = std::move(path);
}

void PathBuilder::move_to(float x, float y) {
  // Consecutive moves collapse into one by overwriting the pending point, so the path never holds
  // two Move verbs in a row.
  if (last_was_move_) {
    path_.points.back() = {x, y};
  } else {
    path_.verbs.push_back(RasterPath::Verb::Move);
    path_.points.push_back({x, y});
  }
  last_was_move_ = true;
  open_ = true;
}

void PathBuilder::line_to(float x, float y) {
  ensure_start();
  path_.verbs.push_back(RasterPath::Verb::Line);
  path_.points.push_back({x, y});
  // Must follow ensure_start, which may have set the flag through move_to. Left set, the next
  // move_to would overwrite this line's end point and finish would pop its verb.
  last_was_move_ = false;
  has_drawing_ = true;
}

void PathBuilder::quad_to(float x1, float y1, float x, float y) {
  ensure_start();
  path_.verbs.push_back(RasterPath::Verb::Quad);
  path_.points.push_back({x1, y1});
  path_.points.push_back({x, y});
  last_was_move_ = false;
  has_drawing_ = true;
}

void PathBuilder::cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
  ensure_start();
  path_.verbs.push_back(RasterPath::Verb::Cubic);
  path_.points.push_back({x1, y1});
  path_.points.push_back({x2, y2});
  path_.points.push_back({x, y});
  last_was_move_ = false;
  has_drawing_ = true;
}

void PathBuilder::close() {
  // Closing twice, or with no open subpath, adds nothing. After a close, open_ is false, so the
  // next drawing verb makes ensure_start insert a new Move.
  if (!open_ || path_.verbs.empty() || path_.verbs.back() == RasterPath::Verb::Close) return;
  path_.verbs.push_back(RasterPath::Verb::Close);
  last_was_move_ = false;
  open_ = false;
}

// Appends a whole ring with one resize per vector instead of a call per edge. Four points give one
// Move, three Lines and one Close; the edge back to ring[0] comes from the Close. The ring needs
// at least two points.
void PathBuilder::closed_polygon(std::span<const core::Pt> ring) {
  assert(ring.size() >= 2);
  move_to(static_cast<float>(ring[0].x), static_cast<float>(ring[0].y));
  const std::size_t lines = ring.size() - 1;
  // Taken after move_to, since that call either appends a verb and a point or overwrites a pending
  // one.
  const std::size_t first_verb = path_.verbs.size(), first_point = path_.points.size();
  path_.verbs.resize(first_verb + lines + 1, RasterPath::Verb::Line);
  path_.verbs.back() = RasterPath::Verb::Close;
  path_.points.resize(first_point + lines);
  FPoint* to = path_.points.data() + first_point;
  for (std::size_t k = 1; k < ring.size(); ++k)
    *to++ = {static_cast<float>(ring[k].x), static_cast<float>(ring[k].y)};
  last_was_move_ = false;
  has_drawing_ = true;
  open_ = false;
}

// Drops a trailing Move, then yields the path with its bounds, or nothing if no verb drew or a
// coordinate is not finite. On success the builder is reset to empty.
std::optional<RasterPath> PathBuilder::finish() {
  if (last_was_move_) {
    path_.verbs.pop_back();
    path_.points.pop_back();
  }
  if (!has_drawing_ || path_.points.empty()) return std::nullopt;
  float l = std::numeric_limits<float>::infinity(), t = l, r = -l, b = -l;
  for (const FPoint p : path_.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  }
  // The bounds cover control points too, so they enclose a curve but may be larger than it.
  path_.left = l, path_.top = t, path_.right = r, path_.bottom = b;
  RasterPath out = std::move(path_);
  *this = PathBuilder{};
  return out;
}

RasterPath rect_path(float x0, float y0, float x1, float y1) {
  PathBuilder b;
  b.move_to(x0, y0);
  b.line_to(x1, y0);
  b.line_to(x1, y1);
  b.line_to(x0, y1);
  b.close();
  auto path = b.finish();
  if (path) return *path;
  return RasterPath{};  // a side that is not finite: nothing to draw
}

// Half-plane clipping

namespace {

// Curves split while their control box is at least this wide or high, down to this depth.
constexpr double split_extent = 0.25;
// Depth starts at 0, which allows 64 levels of splitting, but the extent normally stops it far
// sooner: evenly spaced control points spanning 100 fall below 0.25 after 9 halvings.
constexpr std::uint32_t split_depth_limit = 63;

double axis_of(const HalfPlane& h, core::Pt p) { return h.axis_y ? p.y : p.x; }
double other_of(const HalfPlane& h, core::Pt p) { return h.axis_y ? p.x : p.y; }
// A point exactly on the plane counts as inside; a NaN fails either comparison and counts as
// outside.
bool inside(const HalfPlane& h, core::Pt p) {
  return h.keep_above ? axis_of(h, p) >= h.k : axis_of(h, p) <= h.k;
}
core::Pt project(const HalfPlane& h, core::Pt p) {
  return h.axis_y ? core::Pt{p.x, h.k} : core::Pt{h.k, p.y};
}
core::Pt mid(core::Pt a, core::Pt b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

// De Casteljau's construction at t = 0.5. Both halves hold the same m, so they join without a gap.
// A quadratic repeats its end point in the unused fourth slot.
std::array<Segment, 2> split_half(const Segment& s) {
  if (s.count == 3) {
    const core::Pt ab = mid(s.p[0], s.p[1]), bc = mid(s.p[1], s.p[2]), m = mid(ab, bc);
    return {Segment{{s.p[0], ab, m, m}, 3}, Segment{{m, bc, s.p[2], s.p[2]}, 3}};
  }
  const core::Pt ab = mid(s.p[0], s.p[1]), bc = mid(s.p[1], s.p[2]), cd = mid(s.p[2], s.p[3]);
  const core::Pt abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  return {Segment{{s.p[0], ab, abc, m}, 4}, Segment{{m, bcd, cd, s.p[3]}, 4}};
}

}  // namespace

// Appends the clipped segment to out. Parts outside are flattened onto the plane rather than
// dropped, so the outline stays connected and encloses the same area on the kept side. Pieces are
// appended in path order, and at least one is appended for each input segment.
void clip_segment_to_half_plane(const HalfPlane& plane, const Segment& segment, std::uint32_t depth,
                                std::vector<Segment>& out) {
  int in = 0;
  double x0 = segment.p[0].x, x1 = x0, y0 = segment.p[0].y, y1 = y0;
  for (int i = 0; i < segment.count; ++i) {
    const core::Pt p = segment.p[static_cast<std::size_t>(i)];
    in += inside(plane, p) ? 1 : 0;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const core::Pt s = segment.start();
  const core::Pt e = segment.end();
  // A curve lies within the hull of its control points, so when all of them are on one side the
  // whole curve is too.
  if (in == segment.count) {
    out.push_back(segment);
    return;
  }
  if (in == 0) {
    out.push_back(Segment::line(project(plane, s), project(plane, e)));
    return;
  }
  // A curve that crosses the plane is halved until its pieces fall on one side or are tiny; what
  // remains below is treated as the straight chord from s to e.
  if (segment.count > 2 && depth <= split_depth_limit &&
      (x1 - x0 >= split_extent || y1 - y0 >= split_extent)) {
    const auto halves = split_half(segment);
    clip_segment_to_half_plane(plane, halves[0], depth + 1, out);
    clip_segment_to_half_plane(plane, halves[1], depth + 1, out);
    return;
  }
  const bool s_in = inside(plane, s);
  const bool e_in = inside(plane, e);
  if (s_in && e_in) {
    out.push_back(Segment::line(s, e));
  } else if (!s_in && !e_in) {
    out.push_back(Segment::line(project(plane, s), project(plane, e)));
  } else {
    const double as = axis_of(plane, s), ae = axis_of(plane, e);
    const double us = other_of(plane, s), ue = other_of(plane, e);
    // The divisor is not zero, because only one end is inside. Keeping x >= 0 for a line from (-1,
    // 0) to (3, 8) gives u = 0 + 8 * 1 / 4 = 2, so the output is (0, 0) to (0, 2), then (0, 2) to
    // (3, 8). The clamp stops rounding from pushing u past either end.
    const double u =
        std::clamp(us + (ue - us) * (plane.k - as) / (ae - as), std::min(us, ue), std::max(us, ue));
    const core::Pt x = plane.axis_y ? core::Pt{u, plane.k} : core::Pt{plane.k, u};
    if (s_in) {
      out.push_back(Segment::line(s, x));
      out.push_back(Segment::line(x, project(plane, e)));
    } else {
      out.push_back(Segment::line(project(plane, s), x));
      out.push_back(Segment::line(x, e));
    }
  }
}

// Transform and clip

namespace {

// Keeps infinities out of the clipping arithmetic; a NaN passes unchanged.
constexpr double coordinate_clamp = 1e300;

struct Subpath {
  std::vector<Segment> segments;
  bool closed = false;
};

core::Pt map_point(const core::Affine& m, FPoint p) {
  const double x = p.x, y = p.y;
  return {std::clamp(m.a * x + m.c * y + m.tx, -coordinate_clamp, coordinate_clamp),
          std::clamp(m.b * x + m.d * y + m.ty, -coordinate_clamp, coordinate_clamp)};
}

bool in_rect(const ClipRect& r, core::Pt p) {
  return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

}  // namespace

// Maps the path to target space in f64, clips each subpath against the four sides in turn and
// narrows to float only when rebuilding. With close_all every subpath is closed, otherwise only
// those that had a Close.
std::optional<RasterPath> build_raster_path(const RasterPath& path, const core::Affine& affine,
                                            const ClipRect& clip, bool close_all) {
  std::vector<Subpath> subpaths;
  core::Pt current{0.0, 0.0};
  std::size_t pi = 0;
  for (const RasterPath::Verb verb : path.verbs) {
    switch (verb) {
      case RasterPath::Verb::Move:
        current = map_point(affine, path.points[pi++]);
        subpaths.push_back({});
        break;
      case RasterPath::Verb::Line:
      case RasterPath::Verb::Quad:
      case RasterPath::Verb::Cubic: {
        if (subpaths.empty()) subpaths.push_back({});
        const int n = verb == RasterPath::Verb::Line ? 1 : verb == RasterPath::Verb::Quad ? 2 : 3;
        Segment s;
        s.count = n + 1;
        s.p[0] = current;
        for (int i = 1; i <= n; ++i)
          s.p[static_cast<std::size_t>(i)] = map_point(affine, path.points[pi++]);
        for (int i = n + 1; i < 4; ++i)
          s.p[static_cast<std::size_t>(i)] = s.p[static_cast<std::size_t>(n)];
        current = s.end();
        subpaths.back().segments.push_back(s);
        break;
      }
      case RasterPath::Verb::Close:
        // The current point is not returned to the subpath's start here; this relies on
        // PathBuilder putting a Move before any drawing that follows a Close.
        if (!subpaths.empty()) subpaths.back().closed = true;
        break;
    }
  }

  // Each side works on the previous one's output, so a point beyond a corner is moved twice: with
  // x0 = y0 = 0, (-50, -50) becomes (0, -50) and then (0, 0).
  const HalfPlane planes[] = {{false, clip.x0, true},
                              {false, clip.x1, false},
                              {true, clip.y0, true},
                              {true, clip.y1, false}};
  PathBuilder builder;
  std::vector<Segment> list;
  std::vector<Segment> next;
  for (Subpath& sub : subpaths) {
    if (sub.segments.empty()) continue;
    const core::Pt s = sub.segments.front().start();
    const core::Pt e = sub.segments.back().end();
    bool removal = false;
    if (close_all) {
      if (s != e) sub.segments.push_back(Segment::line(e, s));
    } else if (sub.closed && s != e && !(in_rect(clip, s) && in_rect(clip, e))) {
      // Clipping may move the two ends separately, and the edge implied by Close would then differ
      // from the real one, so that edge is made explicit and clipped with the rest.
      sub.segments.push_back(Segment::line(e, s));
      removal = true;
    }
    list = std::move(sub.segments);
    for (const HalfPlane& plane : planes) {
      next.clear();
      for (const Segment& seg : list) clip_segment_to_half_plane(plane, seg, 0, next);
      std::swap(list, next);
    }
    // If the last piece still ends at the untouched start, Close will draw it, so the explicit
    // copy goes. A closing edge from (-2, 0) to (2, 4) cut at x = 0 ends with (0, 2) to (2, 4),
    // and only that piece is removed. The size check keeps list.front() valid below.
    if (removal && list.size() > 1 && list.back().count == 2 && list.back().end() == s)
      list.pop_back();

    const auto f = [](double v) { return static_cast<float>(v); };
    builder.move_to(f(list.front().start().x), f(list.front().start().y));
    for (const Segment& seg : list) {
      if (seg.count == 2) {
        builder.line_to(f(seg.p[1].x), f(seg.p[1].y));
      } else if (seg.count == 3) {
        builder.quad_to(f(seg.p[1].x), f(seg.p[1].y), f(seg.p[2].x), f(seg.p[2].y));
      } else {
        builder.cubic_to(f(seg.p[1].x), f(seg.p[1].y), f(seg.p[2].x), f(seg.p[2].y), f(seg.p[3].x),
                         f(seg.p[3].y));
      }
    }
    if (close_all || sub.closed) builder.close();
  }
  return builder.finish();
}

}  // namespace kinu::render
