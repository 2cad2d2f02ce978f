// The eraser, contour slicing and splitting, and the stroke merge.
//
// Sections: contour pieces · stretches · eraser · stroke merge.
#include "erase.hpp"

#include "curve.hpp"
#include "exact.hpp"
#include "path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace kinu::core {

namespace {

// A slice whose control polygon adds up to less than this is dropped, so cuts leave no specks
// behind.
constexpr double slice_min_length = 0.5;     // stage units of control polygon
// Measured as straight distance between the crossing points, not along the contour or in
// parameter.
constexpr double hit_min_spacing = 0.5;      // stage units between crossings
constexpr double stretch_min_length = 1e-9;  // contour parameter
// Each step halves the bracket, so 40 of them shrink it by a factor of about 1e12, well below
// stretch_min_length.
constexpr int bisection_steps = 40;
constexpr double fill_flatten_tolerance = 0.02;
constexpr double outline_tolerance = 0.05;
constexpr double merge_flatten_step = 1.0;
constexpr std::size_t samples_per_segment_max = 4000;

// The control polygon is never shorter than the curve, so sample counts derived from it err on the
// fine side.
double control_length(const Cubic& c) {
  return distance(c.p0, c.p1) + distance(c.p1, c.p2) + distance(c.p2, c.p3);
}

}  // namespace

// Contour pieces

Pt contour_point(const Contour& contour, std::size_t k, double t) {
  // The segment index stops at k - 1 so that t == k lands on the end of the last segment: with k =
  // 3, t = 3 gives segment 2 at local parameter 1. k must be at least 1.
  const double seg = std::clamp(std::floor(t), 0.0, static_cast<double>(k - 1));
  const auto i = static_cast<std::size_t>(seg);
  return cubic_point(segment_cubic(contour, i), t - seg);
}

// Copies the part of the contour between two parameters as a new run of nodes. On a closed contour
// t1 may pass k and the walk wraps: with k = 4, the range 3.5 to 4.25 takes the second half of
// segment 3 and the first quarter of segment 0, giving three nodes. Nothing is returned for a
// non-finite, empty or very short range.
std::optional<Contour> slice(const Contour& contour, std::size_t k, double t0, double t1) {
  if (k == 0 || !std::isfinite(t0) || !std::isfinite(t1)) return std::nullopt;
  const std::size_t n = contour.nodes.size();
  struct Sub {
    Cubic c;
    float wa;
    float wb;
  };
  std::vector<Sub> subs;
  for (double f = std::floor(t0); f < t1 - 1e-12; f += 1.0) {
    const double s = std::max(t0 - f, 0.0);
    const double e = std::min(t1 - f, 1.0);
    if (e - s <= stretch_min_length) continue;
    // The remainder of a negative number is negative in C++, so it is shifted back into range:
    // with k = 4, f = -1 becomes segment 3.
    const auto wrapped = static_cast<long long>(f) % static_cast<long long>(k);
    const auto seg =
        static_cast<std::size_t>(wrapped < 0 ? wrapped + static_cast<long long>(k) : wrapped);
    const Cubic whole = segment_cubic(contour, seg);
    // The first split rescales [0, e] to [0, 1], so the second must cut at s / e rather than s:
    // for s = 0.25 and e = 0.5 it cuts at 0.5. The length check above guarantees e is above zero.
    const Cubic first = split_cubic(whole, e)[0];
    const Cubic sub = split_cubic(first, std::min(s / e, 1.0))[1];
    // Widths run linearly in the parameter between a segment's two nodes; the modulo lets the
    // closing segment of a closed contour end at node 0.
    const double wa = contour.nodes[seg].w;
    const double wb = contour.nodes[(seg + 1) % n].w;
    subs.push_back(
        {sub, static_cast<float>(wa + (wb - wa) * s), static_cast<float>(wa + (wb - wa) * e)});
  }
  if (subs.empty()) return std::nullopt;
  double total = 0.0;
  for (const Sub& s : subs) total += control_length(s.c);
  if (total < slice_min_length) return std::nullopt;
  Contour out;
  out.nodes.reserve(subs.size() + 1);
  // Handles are stored as offsets from their node, hence the subtractions. Every node gets id 0
  // here, so the owning path has to go through renumber_nodes before its ids mean anything.
  out.nodes.push_back(PathNode{0, subs[0].c.p0, {}, subs[0].c.p1 - subs[0].c.p0, subs[0].wa});
  for (std::size_t i = 0; i < subs.size(); ++i) {
    const Cubic& c = subs[i].c;
    // A node's outgoing handle belongs to the following sub-curve, and the last node has none, so
    // it gets a zero handle.
    const Pt ho = i + 1 < subs.size() ? subs[i + 1].c.p1 - subs[i + 1].c.p0 : Pt{};
    out.nodes.push_back(PathNode{0, c.p3, c.p2 - c.p3, ho, subs[i].wb});
  }
  return out;
}

// Cuts a contour at the given parameters and returns at least two pieces, or nothing when the
// contour should stay whole. The hits may arrive unsorted, repeated, out of range or non-finite;
// they are cleaned, sorted and thinned before any slicing.
std::optional<std::vector<Contour>> split_contour_at_hits(const Contour& contour,
                                                          std::vector<double> hits) {
  if (contour.nodes.size() < 2 || hits.empty()) return std::nullopt;
  std::erase_if(hits, [](double h) { return !std::isfinite(h); });
  if (hits.empty()) return std::nullopt;
  const std::size_t k = segment_count(contour);
  const auto kd = static_cast<double>(k);
  for (double& h : hits) {
    h = std::clamp(h, 0.0, kd);
    // On a closed contour the parameters k and 0 are the same point; folding them together before
    // the sort puts them side by side, where the spacing test merges them.
    if (contour.closed && h == kd) h = 0.0;
  }
  std::sort(hits.begin(), hits.end());
  const Pt first = contour.nodes.front().p;
  const Pt last = contour_point(contour, k, kd);
  std::vector<double> kept;
  std::optional<Pt> last_kept;
  for (double h : hits) {
    const Pt p = contour_point(contour, k, h);
    // The comparison is with the last hit kept, not the last one seen, so a dense run of hits
    // cannot slip through by being close only to its dropped neighbours.
    if (last_kept && distance(p, *last_kept) < hit_min_spacing) continue;
    // A cut this near an open end would only shave off a stub, so it is ignored.
    if (!contour.closed &&
        (distance(p, first) < hit_min_spacing || distance(p, last) < hit_min_spacing))
      continue;
    kept.push_back(h);
    last_kept = p;
  }
  std::vector<double> breaks;
  if (contour.closed) {
    // One cut merely opens a ring without dividing it, so a closed contour needs two distinct
    // cuts.
    if (kept.size() < 2) return std::nullopt;
    // The loop compared hits in parameter order only, so the first and last may still coincide
    // across the seam; the last one gives way.
    if (distance(contour_point(contour, k, kept.front()), contour_point(contour, k, kept.back())) <
        hit_min_spacing)
      kept.pop_back();
    if (kept.size() < 2) return std::nullopt;
    breaks = kept;
    // The final piece runs through the seam: cuts at 0.5 and 2.5 with k = 4 give breaks 0.5, 2.5
    // and 4.5, and slice wraps the range from 2.5 to 4.5.
    breaks.push_back(kept.front() + kd);
  } else {
    if (kept.empty()) return std::nullopt;
    breaks.push_back(0.0);
    breaks.insert(breaks.end(), kept.begin(), kept.end());
    breaks.push_back(kd);
  }
  std::vector<Contour> pieces;
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
    if (auto piece = slice(contour, k, breaks[i], breaks[i + 1]))
      pieces.push_back(std::move(*piece));
  // slice may have rejected short pieces; with fewer than two left the contour counts as uncut, so
  // the caller keeps it whole instead of losing the short part.
  if (pieces.size() < 2) return std::nullopt;
  return pieces;
}

std::vector<Contour> slice_kept_intervals(const Contour& contour, std::size_t k,
                                          const std::vector<Stretch>& stretches, double cap,
                                          double upper) {
  std::vector<Contour> out;
  const auto kd = static_cast<double>(k);
  for (auto [s, t] : stretches) {
    // Only ends made by cutting are pulled in by the cap length; the natural ends of an open
    // contour, at 0 and k, stay put. On a closed contour every end is a cut, even one at parameter
    // 0.
    if (s > 0.0 || contour.closed) s = advance_by_length(contour, k, cap, upper, s, +1);
    if (t < kd || contour.closed) t = advance_by_length(contour, k, cap, upper, t, -1);
    if (t - s <= stretch_min_length) continue;
    if (auto piece = slice(contour, k, s, t)) out.push_back(std::move(*piece));
  }
  return out;
}

// A bound on how far the stroke's paint lies from its contour, used to widen boxes before overlap
// tests. Without a nib stretch, a plain stroke of width 4 and miter limit 4 gives 4 · 2 + 1 = 9.
// Node widths below 1 do not lower it, because the search for the widest starts at 1.
double stroke_reach(const VectorPath& path) {
  if (!path.stroke) return 1.0;
  const StrokeStyle& s = *path.stroke;
  double widest = 1.0;
  if (s.variable)
    for (const Contour& c : path.contours)
      for (const PathNode& n : c.nodes) widest = std::max(widest, static_cast<double>(n.w));
  return std::max(s.miter_limit, 1.0) * (widest * s.width * 0.5) * nib_stretch(s) + 1.0;
}

bool is_brush_like(const StrokeStyle& stroke) {
  return stroke.variable || stroke.taper_start > 0.0f || stroke.taper_end > 0.0f;
}

// Numbering runs on across contours, so an id is unique within the whole path and not just within
// its contour.
void renumber_nodes(VectorPath& path) {
  std::uint32_t id = 0;
  for (Contour& c : path.contours)
    for (PathNode& n : c.nodes) n.id = id++;
}

// Stretches

StretchScan kept_stretches(const Contour& contour, const SampleCount& steps,
                           const PointTest& gone) {
  StretchScan scan;
  const std::size_t k = segment_count(contour);
  const auto kd = static_cast<double>(k);
  std::vector<double> params;
  for (std::size_t i = 0; i < k; ++i) {
    // Each segment contributes its start but not its end, which is the next segment's start; the
    // final k is added after the loop. A gone area lying wholly between two neighbouring samples
    // is not noticed, so `steps` must sample finer than the areas `gone` describes.
    const std::size_t m = steps(control_length(segment_cubic(contour, i)));
    for (std::size_t j = 0; j < m; ++j)
      params.push_back(static_cast<double>(i) + static_cast<double>(j) / static_cast<double>(m));
  }
  params.push_back(kd);
  std::vector<char> out(params.size());
  std::size_t outside = 0;
  for (std::size_t i = 0; i < params.size(); ++i) {
    out[i] = !gone(contour_point(contour, k, params[i]));
    outside += out[i] != 0;
  }
  if (outside == params.size()) {
    scan.coverage = Coverage::None;
    return scan;
  }
  if (outside == 0) {
    scan.coverage = Coverage::All;
    return scan;
  }
  scan.coverage = Coverage::Partial;
  double open_at = 0.0;  // start of the stretch being walked, while the samples are kept
  for (std::size_t i = 0; i + 1 < params.size(); ++i) {
    // The boundary lies between two samples that disagree. `lo` keeps the state of the earlier
    // sample and `hi` that of the later one, so the bisection closes in on a point where the state
    // changes.
    if (out[i] == out[i + 1]) continue;
    double lo = params[i], hi = params[i + 1];
    for (int step = 0; step < bisection_steps; ++step) {
      const double mid = (lo + hi) / 2;
      if ((!gone(contour_point(contour, k, mid))) == (out[i] != 0))
        lo = mid;
      else
        hi = mid;
    }
    const double x = (lo + hi) / 2;
    // Leaving a kept run closes the stretch opened earlier; entering one only records where it
    // starts. The initial 0.0 serves a contour that is kept from its very beginning.
    if (out[i])
      scan.kept.push_back({open_at, x});
    else
      open_at = x;
  }
  if (out.back()) scan.kept.push_back({open_at, kd});
  // On a closed contour, runs touching both 0 and k are one run through the seam. With k = 4, the
  // stretches 0 to 1 and 3 to 4 become the single stretch 3 to 5, which slice can wrap.
  if (contour.closed && scan.kept.size() >= 2 && scan.kept.front().first == 0.0 &&
      scan.kept.back().second == kd) {
    scan.kept.back().second = kd + scan.kept.front().second;
    scan.kept.erase(scan.kept.begin());
  }
  return scan;
}

// Removes the parts of the contours for which `gone` holds. No value means nothing was touched,
// while an empty list means everything was removed; callers must keep the two apart.
std::optional<std::vector<Contour>> cut_contours_by_test(const std::vector<Contour>& contours,
                                                         const SampleCount& steps,
                                                         const PointTest& gone, double cap) {
  std::vector<Contour> out;
  bool changed = false;
  for (const Contour& c : contours) {
    if (c.nodes.empty()) {
      out.push_back(c);
      continue;
    }
    // A lone node has no segment to sample, so it is kept or dropped as a whole by testing its
    // point.
    if (c.nodes.size() == 1) {
      if (gone(c.nodes.front().p))
        changed = true;
      else
        out.push_back(c);
      continue;
    }
    const StretchScan scan = kept_stretches(c, steps, gone);
    if (scan.coverage == Coverage::None) {
      out.push_back(c);
      continue;
    }
    changed = true;
    if (scan.coverage == Coverage::All) continue;
    const std::size_t k = segment_count(c);
    // A stretch joined across the seam of a closed contour ends beyond k but before 2k, so
    // positions need that larger limit.
    const double upper = static_cast<double>(c.closed ? 2 * k : k);
    for (Contour& piece : slice_kept_intervals(c, k, scan.kept, cap, upper))
      out.push_back(std::move(piece));
  }
  if (!changed) return std::nullopt;
  return out;
}

// Rounds up and limits the result to 4 … 4000, so 4.2 becomes 5. The negated comparison also sends
// NaN to 4, and infinity stops at the maximum, so the cast only ever sees a representable number.
std::size_t clamped_steps(double count) {
  if (!(count > 4.0)) return 4;
  if (count >= static_cast<double>(samples_per_segment_max)) return samples_per_segment_max;
  return static_cast<std::size_t>(std::ceil(count));
}

// Shapes built from a source path

VectorPath cut_fill_of(const VectorPath& source, const Paint& paint,
                       std::vector<Contour> contours) {
  VectorPath p;
  p.id = source.id;
  p.contours = std::move(contours);
  p.fill = paint;
  // Under the even-odd rule an inner contour is a hole whichever way it runs.
  p.fill_rule = FillRule::EvenOdd;
  return p;
}

VectorPath trimmed_line_of(const VectorPath& source, std::vector<Contour> contours) {
  VectorPath p;
  p.id = source.id;
  p.contours = std::move(contours);
  p.stroke = source.stroke;
  p.fill_rule = source.fill_rule;
  return p;
}

// The first shape inherits the source's id and only the others draw new ones, so a path that stays
// in one piece keeps its identity. An empty list draws no id.
void assign_ids(std::vector<VectorPath>& shapes, ElementId first, IdCounter& ids) {
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    shapes[i].id = i == 0 ? first : ids.take();
    renumber_nodes(shapes[i]);
  }
}

SharedElement element_of(VectorPath path) {
  return std::make_shared<Element>(Element{std::move(path)});
}

ElementList share_split_pieces(std::vector<VectorPath> pieces, const VectorPath& source,
                               std::uint64_t& ids) {
  IdCounter counter{ids};
  assign_ids(pieces, source.id, counter);
  // The wrapper works on its own count, so the advanced value has to be written back or the next
  // caller would hand out the same ids again.
  ids = counter.next;
  ElementList shared;
  shared.reserve(pieces.size());
  for (VectorPath& piece : pieces) shared.push_back(element_of(std::move(piece)));
  return shared;
}

// Eraser

std::optional<std::string_view> erase_request_error(const std::vector<Pt>& points, double size) {
  // The finite test has to be there because NaN is neither below zero nor above the maximum.
  if (!std::isfinite(size) || size <= 0.0 || size > eraser_size_max)
    return "Eraser size must be between 0 and 4000.";
  const bool bad_point = std::any_of(points.begin(), points.end(), [](const Pt& p) {
    return !std::isfinite(p.x) || !std::isfinite(p.y);
  });
  if (points.empty() || points.size() > eraser_points_max || bad_point)
    return "The eraser stroke has no usable points.";
  return std::nullopt;
}

namespace {

constexpr double stamp_point_spacing = 1e-9;
constexpr std::size_t circle_points_min = 16;
constexpr std::size_t circle_points_max = 128;

Rect box_of_points(const Polyline& points) {
  PointBox b;
  for (const Pt& p : points) b.add(p);
  return b.rect();
}

// Gives each ring non-negative shoelace area. The pieces overlap and are filled with the non-zero
// rule, where rings of opposite direction would cancel each other and leave gaps.
void add_piece(EraserStamp& stamp, Polyline piece) {
  double s = 0.0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const Pt& a = piece[i];
    const Pt& b = piece[(i + 1) % piece.size()];
    s += a.x * b.y - b.x * a.y;
  }
  if (s < 0) std::reverse(piece.begin(), piece.end());
  const Rect box = box_of_points(piece);
  stamp.pieces.emplace_back(std::move(piece), box);
}

double distance_to_stamp(const EraserStamp& stamp, Pt p) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& [a, b] : stamp.segments) best = std::min(best, distance_to_segment(p, a, b));
  return best;
}

}  // namespace

// Builds the area swept by a round eraser in two forms: `pieces`, a disc per point and a rectangle
// per step, for region operations, and `segments`, the bare centre line, for distance tests
// against the radius.
EraserStamp eraser_stamp(const std::vector<Pt>& points, double radius) {
  EraserStamp stamp;
  stamp.radius = radius;
  std::vector<Pt> kept;
  // Dropping repeated points keeps neighbours apart, so the division by `len` below never meets
  // zero.
  for (const Pt& p : points)
    if (kept.empty() || distance(p, kept.back()) > stamp_point_spacing) kept.push_back(p);
  if (kept.empty()) return stamp;
  // About one vertex per stage unit of circumference, limited to 16 … 128: radius 2 gives 13 and
  // is raised to 16, radius 10 gives 63.
  const double turn = std::ceil(2.0 * std::numbers::pi * radius);
  std::size_t n = circle_points_min;
  if (turn >= static_cast<double>(circle_points_max))
    n = circle_points_max;
  else if (turn > static_cast<double>(circle_points_min))
    n = static_cast<std::size_t>(turn);
  for (const Pt& c : kept) {
    Polyline circle;
    circle.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
      circle.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    add_piece(stamp, std::move(circle));
  }
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    const Pt a = kept[i], b = kept[i + 1];
    const double len = distance(a, b);
    // The step's normal scaled to the radius. From (0, 0) to (10, 0) with radius 2 it is (0, 2),
    // and the corners come out clockwise in a y-up frame, which add_piece then reverses.
    const Pt o{radius * -(b.y - a.y) / len, radius * (b.x - a.x) / len};
    add_piece(stamp, {a + o, b + o, b - o, a - o});
    stamp.segments.emplace_back(a, b);
  }
  // A single tap becomes a segment of zero length, so distance tests work and the stamp does not
  // count as empty.
  if (kept.size() == 1) stamp.segments.emplace_back(kept[0], kept[0]);
  stamp.bounds = widened(box_of_points(kept), radius);
  return stamp;
}

// Keeps just the pieces and segments whose boxes meet `box`, so a long eraser stroke costs little
// on a small path. The bounds are rebuilt from the surviving pieces, and two opposite corners of
// each box are enough for that.
std::optional<EraserStamp> stamp_in_box(const EraserStamp& stamp, const Rect& box) {
  if (stamp.segments.empty() || !rects_meet(stamp.bounds, box)) return std::nullopt;
  EraserStamp sub;
  sub.radius = stamp.radius;
  for (const auto& seg : stamp.segments)
    if (rects_meet(widened(box_of_points({seg.first, seg.second}), stamp.radius), box))
      sub.segments.push_back(seg);
  PointBox b;
  for (const auto& piece : stamp.pieces)
    if (rects_meet(piece.second, box)) {
      sub.pieces.push_back(piece);
      b.add(Pt{piece.second.x0, piece.second.y0});
      b.add(Pt{piece.second.x1, piece.second.y1});
    }
  if (sub.segments.empty() || sub.pieces.empty()) return std::nullopt;
  sub.bounds = b.rect();
  return sub;
}

// Erases from one path and returns the shapes that replace it. No value means the path is
// untouched; an empty list means nothing of it remains. Fill and stroke are worked out separately
// and come back as separate paths, because each may be cut in a different way.
std::optional<std::vector<VectorPath>> erase_paths(const VectorPath& path, const EraserStamp& stamp,
                                                   EraseMode mode, IdCounter& ids) {
  const std::optional<Rect> box = bounds(path);
  if (stamp.segments.empty() || !box) return std::nullopt;
  const std::optional<EraserStamp> t = stamp_in_box(stamp, widened(*box, stroke_reach(path)));
  if (!t) return std::nullopt;
  std::vector<Polyline> area;
  area.reserve(t->pieces.size());
  for (const auto& piece : t->pieces) area.push_back(piece.first);

  std::optional<std::vector<std::vector<Contour>>> fill_regions;
  if (path.fill && mode != EraseMode::Lines)
    fill_regions =
        region_from_paths(flatten_contours(path.contours, Affine{}, fill_flatten_tolerance),
                          path.fill_rule, area, FillRule::NonZero, t->bounds);

  std::optional<std::vector<std::vector<Contour>>> line_regions;
  std::optional<std::vector<Contour>> line_rest;
  if (path.stroke && path.stroke->width > 0.0) {
    const StrokeStyle& s = *path.stroke;
    const bool brush = is_brush_like(s);
    // Normal mode erases every stroke. Fills mode takes the brush-like ones, which count as
    // painted areas, and Lines mode takes the others.
    const bool erased = mode == EraseMode::Normal || (mode == EraseMode::Fills) == brush;
    if (erased) {
      // Cutting the centre line removes the full width, which is wrong for an eraser narrower than
      // the stroke: at width 10, a radius of 3 should bite out a part, so the outline is cut as an
      // area. Brush and nib strokes take this route at any radius.
      if (s.nib || brush || t->radius < s.width / 2) {
        line_regions = region_from_paths(brush_outline(path, Affine{}, outline_tolerance),
                                         FillRule::NonZero, area, FillRule::NonZero, t->bounds);
      } else {
        // Round and square caps reach half a width past the end of the line, so trimmed ends are
        // drawn back by that much to keep the new caps out of the erased area.
        const double cap = s.cap == LineCap::Butt ? 0.0 : s.width / 2;
        // Sampling at a quarter of the radius keeps the eraser from slipping between samples; the
        // floor of 0.25 stops tiny radii from multiplying them. Radius 8 gives step 2, so a length
        // of 30 gets 15 samples.
        const double step = std::max(t->radius / 4, 0.25);
        const double r = t->radius;
        line_rest = cut_contours_by_test(
            path.contours,
            [step](double len) {
              const double m = std::ceil(len / step);
              if (!(m >= 5.0)) return std::size_t{4};
              return clamped_steps(m);
            },
            [&](Pt p) { return distance_to_stamp(*t, p) < r; }, cap);
      }
    }
  }
  if (!fill_regions && !line_regions && !line_rest) return std::nullopt;

  std::vector<VectorPath> shapes;
  if (fill_regions) {
    for (auto& region : *fill_regions)
      shapes.push_back(cut_fill_of(path, *path.fill, std::move(region)));
  } else if (path.fill) {
    // Only the stroke was hit, so the fill goes on as a path of its own with its contours
    // unflattened.
    VectorPath kept;
    kept.id = path.id;
    kept.contours = path.contours;
    kept.fill = path.fill;
    kept.fill_rule = path.fill_rule;
    shapes.push_back(std::move(kept));
  }
  if (path.stroke) {
    if (line_regions) {
      // What is left of a stroke cut by its outline is now an area, so it becomes a fill in the
      // stroke's paint and can no longer be restyled as a line.
      for (auto& region : *line_regions)
        shapes.push_back(cut_fill_of(path, path.stroke->paint, std::move(region)));
    } else if (line_rest) {
      for (Contour& c : *line_rest) shapes.push_back(trimmed_line_of(path, {std::move(c)}));
    } else {
      VectorPath kept = trimmed_line_of(path, path.contours);
      // The samples are carried over only here, where the contours are unchanged; trimmed lines go
      // without them.
      kept.samples = path.samples;
      shapes.push_back(std::move(kept));
    }
  }
  assign_ids(shapes, path.id, ids);
  return shapes;
}

// Untouched elements are passed on as the same shared pointers, and no value is returned when none
// changed. The pieces of an erased path take its place in the list, so the order of the elements
// is kept.
std::optional<ElementList> erase_elements(const ElementList& elements, const EraserStamp& stamp,
                                          EraseMode mode, IdCounter& ids) {
  ElementList out;
  out.reserve(elements.size());
  bool changed = false;
  for (const SharedElement& e : elements) {
    const auto* path = std::get_if<VectorPath>(&e->type);
    std::optional<std::vector<VectorPath>> shapes;
    if (path) shapes = erase_paths(*path, stamp, mode, ids);
    if (!shapes) {
      out.push_back(e);
      continue;
    }
    changed = true;
    for (VectorPath& s : *shapes) out.push_back(element_of(std::move(s)));
  }
  if (!changed) return std::nullopt;
  return out;
}

// Stroke merge

namespace {

constexpr double polyline_box_slack = 1e-6;
// Compared with the raw cross product, so it depends on the lengths of the segments as well as
// their angle.
constexpr double parallel_limit = 1e-12;
constexpr double crossing_slack = 1e-9;

// A flattened contour whose points remember their contour parameter, so that a crossing found on
// the polyline can be turned back into a place on the curve.
struct Labelled {
  std::vector<ContourPoint> points;
  Rect box;
};

Labelled labelled(std::vector<ContourPoint> points) {
  PointBox b;
  for (const ContourPoint& p : points) b.add(p.p);
  return {std::move(points), b.rect()};
}

// Each box grows by s, so gaps of up to 2s still count as meeting. The NaN box of an empty
// polyline fails every comparison and meets nothing.
bool meet_with_slack(const Rect& a, const Rect& b, double s) {
  return a.x0 - s <= b.x1 + s && b.x0 - s <= a.x1 + s && a.y0 - s <= b.y1 + s &&
         b.y0 - s <= a.y1 + s;
}

Rect segment_box(Pt a, Pt b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Crossings of A's segments with B's, as contour parameters on each.
void compare_polylines(const Labelled& a, const Labelled& b, std::vector<double>* hits_a,
                       std::vector<double>& hits_b) {
  if (a.points.size() < 2 || b.points.size() < 2 ||
      !meet_with_slack(a.box, b.box, polyline_box_slack))
    return;
  for (std::size_t i = 0; i + 1 < a.points.size(); ++i) {
    const ContourPoint& a0 = a.points[i];
    const ContourPoint& a1 = a.points[i + 1];
    const Rect abox = segment_box(a0.p, a1.p);
    if (!rects_meet(abox, b.box)) continue;
    for (std::size_t j = 0; j + 1 < b.points.size(); ++j) {
      const ContourPoint& b0 = b.points[j];
      const ContourPoint& b1 = b.points[j + 1];
      if (!rects_meet(abox, segment_box(b0.p, b1.p))) continue;
      const Pt r = a1.p - a0.p;
      const Pt q = b1.p - b0.p;
      // Solves a0 + ua · r = b0 + ub · q through cross products. For a from (0, 0) to (4, 0) and b
      // from (1, -1) to (1, 1), d is 8, ua is 2 / 8 = 0.25 and ub is 4 / 8 = 0.5. Parallel
      // segments, overlapping ones included, yield no crossing.
      const double d = r.x * q.y - r.y * q.x;
      if (std::abs(d) < parallel_limit) continue;
      const Pt w = b0.p - a0.p;
      const double ua = (w.x * q.y - w.y * q.x) / d;
      const double ub = (w.x * r.y - w.y * r.x) / d;
      // The slack keeps a crossing at a shared vertex from being missed by both neighbouring
      // segments. Both may report it instead, which is harmless because split_contour_at_hits
      // merges close hits.
      if (ua < -crossing_slack || ua > 1.0 + crossing_slack || ub < -crossing_slack ||
          ub > 1.0 + crossing_slack)
        continue;
      const double ca = std::clamp(ua, 0.0, 1.0), cb = std::clamp(ub, 0.0, 1.0);
      hits_b.push_back(b0.param + (b1.param - b0.param) * cb);
      if (hits_a) hits_a->push_back(a0.param + (a1.param - a0.param) * ca);
    }
  }
}

// Whole contours first as one line, then one line per piece; none when nothing was cut.
std::optional<std::vector<VectorPath>> cut_lines(const VectorPath& line,
                                                 std::vector<std::vector<double>>& hits) {
  std::vector<Contour> whole;
  std::vector<Contour> pieces;
  for (std::size_t c = 0; c < line.contours.size(); ++c) {
    auto cut = split_contour_at_hits(line.contours[c], std::move(hits[c]));
    if (!cut) {
      whole.push_back(line.contours[c]);
      continue;
    }
    for (Contour& p : *cut) pieces.push_back(std::move(p));
  }
  if (pieces.empty()) return std::nullopt;
  std::vector<VectorPath> out;
  if (!whole.empty()) out.push_back(trimmed_line_of(line, std::move(whole)));
  for (Contour& p : pieces) out.push_back(trimmed_line_of(line, {std::move(p)}));
  return out;
}

}  // namespace

// Adds a new stroke so that it and what it crosses cut each other: lines are split at the
// crossings, fills into regions, and the stroke itself last, once its crossings with all elements
// are known.
ElementList merge_stroke_into_frame(const ElementList& elements, const VectorPath& stroke,
                                    IdCounter& ids) {
  ElementList out;
  out.reserve(elements.size() + 2);
  const std::optional<Rect> new_bounds = bounds(stroke);
  if (!new_bounds) {
    out = elements;
    out.push_back(element_of(stroke));
    return out;
  }
  std::vector<std::vector<ContourPoint>> params = contours_to_polylines(stroke.contours);
  // Has to be taken before the loop below moves the points out of `params`.
  const std::vector<Polyline> plain = collect_triples(params);
  std::vector<Labelled> mine;
  mine.reserve(params.size());
  for (auto& points : params) mine.push_back(labelled(std::move(points)));
  // Indexed by the same number as `mine`, so it relies on contours_to_polylines giving one
  // polyline per contour, in order.
  std::vector<std::vector<double>> my_hits(stroke.contours.size());
  const Rect box = widened(*new_bounds, 1.0);

  for (const SharedElement& e : elements) {
    const auto* path = std::get_if<VectorPath>(&e->type);
    const std::optional<Rect> b = path ? bounds(*path) : std::nullopt;
    // Only paths with either a stroke or a fill, not both, take part; the rest pass through as the
    // same shared element, as do paths too far away to be touched.
    if (!path || !b || path->stroke.has_value() == path->fill.has_value() ||
        !rects_meet(widened(*b, stroke_reach(*path)), box)) {
      out.push_back(e);
      continue;
    }
    if (path->stroke) {
      std::vector<std::vector<double>> hits(path->contours.size());
      for (std::size_t c = 0; c < path->contours.size(); ++c) {
        const Labelled theirs = labelled(flatten(path->contours[c], merge_flatten_step));
        for (std::size_t m = 0; m < mine.size(); ++m)
          compare_polylines(theirs, mine[m], &hits[c], my_hits[m]);
      }
      auto lines = cut_lines(*path, hits);
      if (!lines) {
        out.push_back(e);
        continue;
      }
      for (SharedElement& piece : share_split_pieces(std::move(*lines), *path, ids.next))
        out.push_back(std::move(piece));
      continue;
    }
    std::vector<Polyline> rings =
        flatten_contours(path->contours, Affine{}, fill_flatten_tolerance);
    for (const Polyline& ring : rings) {
      std::vector<ContourPoint> pts;
      for (std::size_t i = 0; i < ring.size(); ++i)
        pts.push_back({static_cast<double>(i), ring[i]});
      // The ring's closing edge is only implied, so the first point is repeated; otherwise a
      // stroke crossing that edge would go unnoticed. The parameters are mere indices here, since
      // no hits are collected for the fill's side.
      if (!ring.empty() && !(ring.back() == ring.front()))
        pts.push_back({static_cast<double>(ring.size()), ring.front()});
      const Labelled theirs = labelled(std::move(pts));
      for (std::size_t m = 0; m < mine.size(); ++m)
        compare_polylines(theirs, mine[m], nullptr, my_hits[m]);
    }
    auto regions = exact_region_op(rings, path->fill_rule, plain);
    // With fewer than two regions the fill stays as it was, yet the crossings already noted in
    // `my_hits` still split the stroke at the fill's edge.
    if (!regions || regions->size() < 2) {
      out.push_back(e);
      continue;
    }
    std::vector<VectorPath> fills;
    for (auto& region : *regions)
      fills.push_back(cut_fill_of(*path, *path->fill, std::move(region)));
    assign_ids(fills, path->id, ids);
    for (VectorPath& f : fills) out.push_back(element_of(std::move(f)));
  }

  // The stroke's own pieces go after all existing elements, and the first of them keeps the
  // stroke's id.
  auto lines = cut_lines(stroke, my_hits);
  if (!lines) {
    out.push_back(element_of(stroke));
    return out;
  }
  for (SharedElement& piece : share_split_pieces(std::move(*lines), stroke, ids.next))
    out.push_back(std::move(piece));
  return out;
}

}  // namespace kinu::core
