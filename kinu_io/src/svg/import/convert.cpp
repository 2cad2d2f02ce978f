// SVG shape conversion: the tree walk with its group notes, commands to contours, strokes with
// their nibs, paints with their transforms, and the assembly of fill and stroke shapes.
#include "svg/import/convert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinu::io {

namespace {

// Ceiling at which the running segment count sticks, so that an addition cannot wrap round to a
// small number and slip under the budget.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
// A transform whose linear part squares to less than this has no area to keep a shape of.
constexpr double degenerate_det_squared = 1e-24;
// Matrices and directions this close to the identity or to perpendicular count as such.
constexpr double identity_tolerance = 1e-9;
// Relative to the product of the two vector lengths, so the test in linear_paint does not depend
// on how large the gradient is.
constexpr double perpendicular_tolerance = 1e-12;
constexpr std::uint8_t pattern_fallback_grey = 0x80;

core::Affine affine_of(const SvgTransform& t) { return core::Affine{t.a, t.b, t.c, t.d, t.e, t.f}; }

bool is_zero(core::Pt p) { return p.x == 0.0 && p.y == 0.0; }

// NaN is turned into 0 before the clamp, since std::clamp would let it through and converting NaN
// to an integer is undefined. An opacity of 0.5 gives 127.5 and so alpha 128.
std::uint8_t alpha_of(double opacity) {
  const double clamped = std::clamp(std::isnan(opacity) ? 0.0 : opacity, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::round(clamped * 255.0));  // halves away from zero
}

core::Rgba8 rgba(const SvgColor& c, double opacity) {
  return core::Rgba8{c.r, c.g, c.b, alpha_of(opacity)};
}

std::optional<std::string> note_id(const std::string& id) {
  if (id.empty()) return std::nullopt;
  return id;
}

std::expected<void, IoError> budget_error(std::uint64_t budget) {
  return std::unexpected(
      IoError::format("The SVG has more than " + std::to_string(budget) +
                      " path segments. Simplify the drawing (fewer points) or split it before "
                      "importing."));
}

// The square root of L·Lᵀ divided by √|det L|: a symmetric matrix of determinant 1 that keeps
// the squash and skew of the linear part; none for a degenerate transform or the identity. `scale`
// is √|det L|, the factor lengths grow by.
struct Squash {
  double scale = 0.0;
  std::optional<core::Nib> nib;
};

// Uses the closed form for the root of a symmetric 2×2 matrix M: (M + √det M · I) / √(trace M +
// 2√det M), with M = L·Lᵀ. Scaling x by 4 and y by 1 gives s00 = 16, s11 = 1, r = 4, s = 2 and t =
// 5, hence scale 2 and a nib of 2, 0, 0.5. Width and radius take the scale, the nib keeps the
// rest.
Squash squash_of(double a, double b, double c, double d) {
  const double s00 = a * a + c * c;
  const double s01 = a * b + c * d;
  const double s11 = b * b + d * d;
  const double det_squared = s00 * s11 - s01 * s01;
  Squash out;
  // Rounding can push the determinant of a flat transform to zero or slightly below, and an
  // overflow makes it infinite or NaN. Leaving here keeps such values out of the roots and
  // divisions below; the scale is still filled in, without a nib.
  if (!std::isfinite(det_squared) || det_squared <= degenerate_det_squared) {
    out.scale = std::sqrt(std::fabs(a * d - c * b));
    return out;
  }
  const double r = std::sqrt(det_squared);
  const double s = std::sqrt(r);
  const double t = std::sqrt(s00 + s11 + 2.0 * r);
  out.scale = s;
  const core::Nib nib{(s00 + r) / (t * s), s01 / (t * s), (s11 + r) / (t * s)};
  const bool identity = std::fabs(nib.a - 1.0) < identity_tolerance &&
                        std::fabs(nib.b) < identity_tolerance &&
                        std::fabs(nib.d - 1.0) < identity_tolerance;
  if (!identity) out.nib = nib;
  return out;
}

// Ids run on across the contours, so they are unique within one shape but start again at 0 in the
// next. A fill and an outline split from one path therefore carry the same ids.
void renumber(core::VectorPath& shape) {
  std::uint32_t next = 0;
  for (core::Contour& c : shape.contours) {
    for (core::PathNode& n : c.nodes) n.id = next++;
  }
}

// Checks the handles as well as the points, because a handle is a difference of two mapped points
// and can overflow although both ends are finite.
bool all_finite(const std::vector<core::Contour>& contours) {
  for (const core::Contour& c : contours) {
    for (const core::PathNode& n : c.nodes) {
      for (double v : {n.p.x, n.p.y, n.hi.x, n.hi.y, n.ho.x, n.ho.y}) {
        if (!std::isfinite(v)) return false;
      }
    }
  }
  return true;
}

// The commands from `i` up to the next move or close: the nodes of the subpath that starts there.
std::size_t subpath_commands(const std::vector<SvgPathCommand>& cmds, std::size_t i) {
  // Starts past `i`, so the command at `i` counts even when it is a Move. For "M L L Z" the result
  // at the Move is 3: the start node and one node for each line.
  std::size_t j = i + 1;
  while (j < cmds.size() && cmds[j].kind != SvgPathCommand::Kind::Move &&
         cmds[j].kind != SvgPathCommand::Kind::Close) {
    ++j;
  }
  return j - i;
}

// Maps every point through `a` first and builds nodes from the results, so the contours are
// already in document space and widths and gradients must be brought there separately. Handles are
// stored as offsets from their own node, not as positions. Each subpath is gathered in `nodes` and
// handed to push_subpath at a Close, at the next Move, or at the end.
std::vector<core::Contour> contours_of(const std::vector<SvgPathCommand>& cmds,
                                       const core::Affine& a) {
  std::vector<core::Contour> contours;
  std::vector<core::PathNode> nodes;
  core::Pt start;
  const auto map = [&](float x, float y) {
    return a.apply({static_cast<double>(x), static_cast<double>(y)});
  };
  const auto node_at = [](core::Pt p) {
    core::PathNode n;
    n.p = p;
    return n;
  };
  const auto minus = [](core::Pt p, core::Pt q) { return core::Pt{p.x - q.x, p.y - q.y}; };
  const auto finish = [&](bool closed) {
    push_subpath(contours, std::move(nodes), closed);
    // A moved-from vector has an unspecified content; the assignment makes it surely empty, which
    // the nodes.empty() test below relies on.
    nodes = {};
  };
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    const SvgPathCommand& c = cmds[i];
    if (c.kind == SvgPathCommand::Kind::Close) {
      finish(true);
      continue;
    }
    if (c.kind == SvgPathCommand::Kind::Move) {
      // Ends a subpath that was left open. After a Close there are no nodes, and push_subpath then
      // adds nothing; the same holds for a Move followed directly by another Move, whose lone node
      // is dropped.
      finish(false);
      start = map(c.x, c.y);
      nodes.reserve(subpath_commands(cmds, i));
      nodes.push_back(node_at(start));
      continue;
    }
    if (nodes.empty()) {  // a segment after a close starts at the subpath's start
      // One more than the count, because `i` is a segment here and the start node comes on top.
      nodes.reserve(subpath_commands(cmds, i) + 1);
      nodes.push_back(node_at(start));
    }
    switch (c.kind) {
      case SvgPathCommand::Kind::Line: nodes.push_back(node_at(map(c.x, c.y))); break;
      case SvgPathCommand::Kind::Quad: {
        // The cubic of the same curve: handles two thirds of the way to the control point.
        const core::Pt ctrl = map(c.x1, c.y1);
        core::PathNode& last = nodes.back();
        const core::Pt p = last.p;
        // From (0,0) through control (3,3) to (6,0), the outgoing handle becomes (2,2) and the
        // incoming one at the end (-2,2).
        last.ho = minus({(2 * ctrl.x + p.x) / 3, (2 * ctrl.y + p.y) / 3}, p);
        core::PathNode end = node_at(map(c.x, c.y));
        end.hi = minus({(2 * ctrl.x + end.p.x) / 3, (2 * ctrl.y + end.p.y) / 3}, end.p);
        nodes.push_back(end);
        break;
      }
      case SvgPathCommand::Kind::Cubic: {
        // The reference is good only until the push_back below, which may move the nodes
        // elsewhere; the outgoing handle has to be written before it.
        core::PathNode& last = nodes.back();
        last.ho = minus(map(c.x1, c.y1), last.p);
        core::PathNode end = node_at(map(c.x, c.y));
        end.hi = minus(map(c.x2, c.y2), end.p);
        nodes.push_back(end);
        break;
      }
      case SvgPathCommand::Kind::Move:
      case SvgPathCommand::Kind::Close: break;
    }
  }
  finish(false);
  return contours;
}

// The contours are already transformed, so the stroke has to follow: its width grows by the
// squash's scale, the uneven part goes into the nib, and its paint is mapped through the same `a`.
// `opacity` is what the enclosing groups leave; the stroke's own opacity is multiplied in here.
core::StrokeStyle stroke_style(SvgNotes& notes, const SvgStroke& stroke, double opacity,
                               const core::Affine& a, const std::string& id) {
  const Squash squash = squash_of(a.a, a.b, a.c, a.d);
  if (stroke.dasharray) {
    add_note(notes, note_id(id),
             "dashed stroke (dashes are not supported; imported as a solid stroke)",
             "approximated");
  }
  core::StrokeStyle out;
  switch (stroke.join) {
    case SvgJoin::Miter: out.join = core::LineJoin::Miter; break;
    case SvgJoin::MiterClip:
      out.join = core::LineJoin::Miter;
      add_note(notes, note_id(id), "miter-clip line join (drawn as a miter join)", "approximated");
      break;
    case SvgJoin::Round: out.join = core::LineJoin::Round; break;
    case SvgJoin::Bevel: out.join = core::LineJoin::Bevel; break;
  }
  switch (stroke.cap) {
    case SvgCap::Butt: out.cap = core::LineCap::Butt; break;
    case SvgCap::Round: out.cap = core::LineCap::Round; break;
    case SvgCap::Square: out.cap = core::LineCap::Square; break;
  }
  out.paint =
      convert_svg_paint(notes, stroke.paint, opacity * static_cast<double>(stroke.opacity), a, id);
  // With x scaled by 4 and y by 1, a width of 3 becomes 6; the nib factors 2 and 0.5 turn that
  // into 12 along x and 3 along y, as the transform demands.
  out.width = static_cast<double>(stroke.width) * squash.scale;
  out.miter_limit = stroke.miterlimit;
  out.variable = false;
  out.taper_start = 0.0f;
  out.taper_end = 0.0f;
  out.nib = squash.nib;
  return out;
}

// Opacity is folded into the alpha of each stop, so the gradient needs no opacity of its own. A
// stop of 0.5 under an opacity of 0.5 gets alpha 64.
std::vector<core::GradientStop> stops_of(const std::vector<SvgStop>& stops, double opacity) {
  std::vector<core::GradientStop> out;
  out.reserve(stops.size());
  for (const SvgStop& s : stops) {
    out.push_back(
        core::GradientStop{s.offset, rgba(s.color, static_cast<double>(s.opacity) * opacity)});
  }
  return out;
}

void spread_note(SvgNotes& notes, SvgSpread spread, const std::string& gradient,
                 const std::string& id) {
  if (spread == SvgSpread::Pad) return;
  add_note(notes, note_id(id),
           "gradient '" + gradient + "' spread method '" +
               (spread == SvgSpread::Reflect ? "reflect" : "repeat") +
               "' (drawn with 'pad': the end colors extend)",
           "approximated");
}

// Maps the gradient line through the path's transform combined with the gradient's own. A skew
// tilts the isolines, and a gradient described by two points has isolines perpendicular to its
// line, so the end point may have to leave its mapped place to keep the colours where they belong.
core::Paint linear_paint(SvgNotes& notes, const SvgLinearGradient& g, double opacity,
                         const core::Affine& a, const std::string& id) {
  spread_note(notes, g.spread, g.id, id);
  const core::Affine m = affine_mul(a, affine_of(g.transform));
  core::Paint::Linear out;
  out.stops = stops_of(g.stops, opacity);
  const double x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2;
  out.start = m.apply({x1, y1});
  const core::Pt mapped_end = m.apply({x2, y2});
  // Stored before the correction, so that each early return below leaves a usable gradient with
  // the plainly mapped end.
  out.end = mapped_end;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  // The images of the direction and of its perpendicular; when they stay perpendicular the end
  // point maps plainly, otherwise it moves so that every isoline stays where the transform puts it.
  const double vx = m.a * dx + m.c * dy, vy = m.b * dx + m.d * dy;
  const double wx = m.a * -dy + m.c * dx, wy = m.b * -dy + m.d * dx;
  // Also holds when both gradient points coincide: the images are zero vectors and 0 <= 0 returns
  // the plain result before any division.
  if (std::fabs(vx * wx + vy * wy) <=
      std::hypot(vx, vy) * std::hypot(wx, wy) * perpendicular_tolerance) {
    return core::Paint{std::move(out)};
  }
  const double det = m.a * m.d - m.c * m.b;
  const double length_squared = dx * dx + dy * dy;
  if (std::fabs(det) < core::singular_det || !std::isfinite(det) || length_squared <= 0.0)
    return core::Paint{std::move(out)};
  // The normal of the isolines, which maps by the inverse transpose of the linear part rather than
  // by the linear part itself. Take x' = x + y, y' = y and a line from (0,0) to (2,0): n = (2,-2),
  // q = 8, the squared length is 4, and the end becomes (1,-1). The old isoline x = 2 maps to x' -
  // y' = 2, which passes through that point.
  const double nx = (m.d * dx - m.b * dy) / det;
  const double ny = (m.a * dy - m.c * dx) / det;
  const double q = nx * nx + ny * ny;
  // A zero, infinite or NaN q would send the end point out of range; the plainly mapped end stays
  // instead.
  if (q > 0.0 && std::isfinite(q)) {
    out.end = {out.start.x + nx * length_squared / q, out.start.y + ny * length_squared / q};
  }
  return core::Paint{std::move(out)};
}

// A circle under an uneven transform becomes an ellipse, split here as strokes split their width:
// the radius grows by √|det|, and the shape of determinant 1 holds the stretch. A radius of 10
// with x scaled by 4 and y by 1 gives 20 with factors 2 and 0.5, so half-axes of 40 and 10.
core::Paint radial_paint(SvgNotes& notes, const SvgRadialGradient& g, double opacity,
                         const core::Affine& a, const std::string& id) {
  spread_note(notes, g.spread, g.id, id);
  if (g.fx != g.cx || g.fy != g.cy || g.fr > 0.0f) {
    add_note(notes, note_id(id),
             "radial gradient '" + g.id + "' focal point (the gradient is drawn centered)",
             "approximated");
  }
  const core::Affine m = affine_mul(a, affine_of(g.transform));
  core::Paint::Radial out;
  out.stops = stops_of(g.stops, opacity);
  out.center = m.apply({static_cast<double>(g.cx), static_cast<double>(g.cy)});
  out.radius = static_cast<double>(g.r) * std::sqrt(std::fabs(m.a * m.d - m.c * m.b));
  out.shape = squash_of(m.a, m.b, m.c, m.d).nib;
  return core::Paint{std::move(out)};
}

}  // namespace

// Expects handles as offsets, so a zero handle means a straight side. The order of the tests
// matters: empty and lone open subpaths go first, then those that stay on one point, and only then
// is a repeated end folded.
void push_subpath(std::vector<core::Contour>& contours, std::vector<core::PathNode> nodes,
                  bool closed) {
  if (nodes.empty() || (nodes.size() == 1 && !closed)) return;
  const core::Pt first = nodes.front().p;
  const bool stays = std::all_of(nodes.begin(), nodes.end(), [&](const core::PathNode& n) {
    return n.p == first && is_zero(n.hi) && is_zero(n.ho);
  });
  // "M5 5 Z" and "M5 5 L5 5" both end up as one open node, whether closed or not. Such a contour
  // does not count as an open stroke in convert_svg_shapes, so it does not force a split.
  if (stays) {
    nodes.resize(1);
    contours.push_back(core::Contour{std::move(nodes), false});
    return;
  }
  // With two nodes, as in a single curve that returns to its start, folding would leave one node
  // and lose the curve as a segment between nodes.
  constexpr std::size_t min_nodes_to_fold_end = 3;
  // "M0 0 L10 0 L10 10 L0 0 Z" arrives with four nodes and leaves with three. The last node's
  // incoming handle moves to the first, or the final curve would lose its shape.
  if (closed && nodes.size() >= min_nodes_to_fold_end && nodes.back().p == first) {
    nodes.front().hi = nodes.back().hi;
    nodes.pop_back();
  }
  contours.push_back(core::Contour{std::move(nodes), closed});
}

// Gradients and nested patterns are passed over, so a path with a gradient fill and a plain stroke
// yields the stroke's colour. The opacity returned is that fill's or stroke's own.
std::optional<std::pair<SvgColor, double>> pattern_solid_colour(const SvgGroup& group) {
  for (const SvgNode& child : group.children) {
    if (const auto* g = std::get_if<SvgGroup>(&child.item)) {
      if (auto found = pattern_solid_colour(*g)) return found;
      continue;
    }
    const SvgPath& p = std::get<SvgPath>(child.item);
    if (p.fill) {
      if (const auto* c = std::get_if<SvgColor>(&p.fill->paint))
        return std::pair{*c, static_cast<double>(p.fill->opacity)};
    }
    if (p.stroke) {
      if (const auto* c = std::get_if<SvgColor>(&p.stroke->paint)) {
        return std::pair{*c, static_cast<double>(p.stroke->opacity)};
      }
    }
  }
  return std::nullopt;
}

// `pattern.content` must point to a group. The pattern case is reached by elimination through
// std::get, which throws on another alternative, so a new kind of SvgPaint needs its own test
// above it.
core::Paint convert_svg_paint(SvgNotes& notes, const SvgPaint& paint, double opacity,
                              const core::Affine& transform, const std::string& id) {
  if (const auto* c = std::get_if<SvgColor>(&paint))
    return core::Paint{core::Paint::Solid{rgba(*c, opacity)}};
  if (const auto* g = std::get_if<SvgLinearGradient>(&paint))
    return linear_paint(notes, *g, opacity, transform, id);
  if (const auto* g = std::get_if<SvgRadialGradient>(&paint))
    return radial_paint(notes, *g, opacity, transform, id);
  const SvgPattern& pattern = std::get<SvgPattern>(paint);
  SvgColor colour{pattern_fallback_grey, pattern_fallback_grey, pattern_fallback_grey};
  // The found opacity multiplies the one passed in: 0.5 within 0.5 gives alpha 64. If nothing is
  // found, the grey keeps the opacity passed in.
  if (const auto found = pattern_solid_colour(*pattern.content)) {
    colour = found->first;
    opacity *= found->second;
  }
  const core::Rgba8 solid = rgba(colour, opacity);
  add_note(notes, note_id(id),
           "pattern '" + pattern.id +
               "' (patterns are not supported; filled with the solid color " + solid.to_text() +
               ")",
           "approximated");
  return core::Paint{core::Paint::Solid{solid}};
}

// The one place here that appends to shapes and source_ids, always to both, which keeps their
// indexes in step.
void push_shape(SvgConversion& state, core::VectorPath shape, const std::string& id) {
  if (shape.contours.empty()) return;
  renumber(shape);
  state.shapes.push_back(std::move(shape));
  state.source_ids.push_back(id);
}

// The result can pass `limit` by one, because a path with fill and stroke adds two at once: limit
// 1 may return 2. Compare it with >=, not with ==.
std::uint64_t count_group_paints(const SvgGroup& group, std::uint64_t limit) {
  std::uint64_t sum = 0;
  for (const SvgNode& child : group.children) {
    if (const auto* g = std::get_if<SvgGroup>(&child.item)) {
      // Passes down only what is left of the limit, so a deep subtree stops as early as a flat
      // one.
      sum += count_group_paints(*g, limit > sum ? limit - sum : 0);
    } else {
      const SvgPath& p = std::get<SvgPath>(child.item);
      if (p.visible) sum += (p.fill ? 1 : 0) + (p.stroke ? 1 : 0);
    }
    if (sum >= limit) break;
  }
  return sum;
}

// `path.data` must be set. The path is charged to the budget first, then checked, then painted,
// and only at the end appended, so a path that is skipped or over budget adds no shape. `opacity`
// is the product of the enclosing groups' opacities.
std::expected<void, IoError> convert_svg_shapes(SvgConversion& state, const SvgPath& path,
                                                double opacity) {
  const std::uint64_t commands = path.data->size();
  // Each command counts, Move and Close included, and hidden paths are charged too since this
  // comes before the visibility test. Using exactly the whole budget still passes.
  state.segments_used =
      state.segments_used > u64_max - commands ? u64_max : state.segments_used + commands;
  if (state.segments_used > state.segment_budget) return budget_error(state.segment_budget);

  if (!path.visible) {
    const bool unpainted = !path.fill && !path.stroke;
    add_note(state.notes, note_id(path.id),
             unpainted ? "shape without fill or stroke (invisible)"
                       : "hidden shape (visibility: hidden)",
             "skipped");
    return {};
  }
  const core::Affine a = affine_of(path.transform);
  std::vector<core::Contour> contours = contours_of(*path.data, a);
  if (contours.empty()) return {};
  // Tested before the paints are converted, so a skipped shape leaves this one note and none about
  // its gradients or dashes.
  if (!all_finite(contours)) {
    add_note(state.notes, note_id(path.id),
             "shape with coordinates outside the representable range", "skipped");
    return {};
  }

  std::optional<core::Paint> fill;
  core::FillRule rule = core::FillRule::NonZero;
  if (path.fill) {
    // The fill is converted before the stroke, which also fixes the order of their notes.
    fill = convert_svg_paint(state.notes, path.fill->paint,
                             opacity * static_cast<double>(path.fill->opacity), a, path.id);
    rule = path.fill->even_odd ? core::FillRule::EvenOdd : core::FillRule::NonZero;
  }
  std::optional<core::StrokeStyle> stroke;
  if (path.stroke) stroke = stroke_style(state.notes, *path.stroke, opacity, a, path.id);

  if (!fill && !stroke) return {};
  if (fill && !stroke) {
    push_shape(state, svg_fill_path(rule, std::move(contours), std::move(*fill)), path.id);
    return {};
  }
  const auto stroke_shape = [&](std::vector<core::Contour> cs, core::FillRule r) {
    core::VectorPath s;
    s.contours = std::move(cs);
    s.stroke = *stroke;
    s.fill_rule = r;
    return s;
  };
  if (!fill) {
    push_shape(state, stroke_shape(std::move(contours), core::FillRule::NonZero), path.id);
    return {};
  }
  // One shape can carry both paints only if no contour of two or more nodes is open and the fill
  // lies underneath. "M0 0 L10 0 L10 10" with fill and stroke thus becomes two shapes; with a
  // closing Z it becomes one.
  const bool open_stroke =
      std::any_of(contours.begin(), contours.end(),
                  [](const core::Contour& c) { return !c.closed && c.nodes.size() >= 2; });
  if (!open_stroke && !path.stroke_first) {
    core::VectorPath both = stroke_shape(std::move(contours), rule);
    both.fill = std::move(*fill);
    push_shape(state, std::move(both), path.id);
    return {};
  }
  // The contours are copied here and moved in the next line; swapping the two lines would give the
  // fill moved-from contours.
  core::VectorPath fill_shape = svg_fill_path(rule, contours, std::move(*fill));
  core::VectorPath outline = stroke_shape(std::move(contours), rule);
  // The shape pushed first is drawn underneath. Both carry the path's id, so one id can appear
  // twice in source_ids.
  if (path.stroke_first) {
    push_shape(state, std::move(outline), path.id);
    push_shape(state, std::move(fill_shape), path.id);
  } else {
    push_shape(state, std::move(fill_shape), path.id);
    push_shape(state, std::move(outline), path.id);
  }
  return {};
}

// Looks at the properties of child groups, not of `group` itself: the caller has already
// multiplied that group's opacity into `opacity` and noted the rest. A group's notes come before
// those of its content. On a budget error the shapes and notes gathered so far stay in `state`.
std::expected<void, IoError> convert_svg_group(SvgConversion& state, const SvgGroup& group,
                                               double opacity) {
  for (const SvgNode& child : group.children) {
    if (const auto* path = std::get_if<SvgPath>(&child.item)) {
      if (auto done = convert_svg_shapes(state, *path, opacity); !done) return done;
      continue;
    }
    const SvgGroup& g = std::get<SvgGroup>(child.item);
    std::string id = g.id;
    // A wrapper without an id borrows the id of its only child, so that the note can still name an
    // element. It looks one level down; if that id is empty too, the note goes without.
    if (id.empty() && g.children.size() == 1) {
      id = std::visit([](const auto& only) { return only.id; }, g.children.front().item);
    }
    const std::optional<std::string> nid = note_id(id);
    if (g.clip_path) {
      add_note(state.notes, nid,
               "clip path '" + *g.clip_path +
                   "' (clipping is not supported; the content was imported unclipped)",
               "skipped");
    }
    if (g.mask) {
      add_note(
          state.notes, nid,
          "mask '" + *g.mask + "' (masks are not supported; the content was imported unmasked)",
          "skipped");
    }
    if (!g.filters.empty()) {
      std::string ids;
      // The separator closes and reopens the quotes that the note puts around the whole, so a and
      // b read as 'a', 'b'.
      for (const std::string& f : g.filters) ids += (ids.empty() ? "" : "', '") + f;
      add_note(state.notes, nid,
               "filter '" + ids +
                   "' (filter effects are not supported; the content was imported without them)",
               "skipped");
    }
    if (g.blend != SvgBlend::Normal) {
      // Indexed by the enum's value, so the order and number of names must match SvgBlend; a value
      // added there needs its name here.
      static constexpr const char* names[] = {
          "normal",      "multiply",   "screen",     "overlay",    "darken",     "lighten",
          "color-dodge", "color-burn", "hard-light", "soft-light", "difference", "exclusion",
          "hue",         "saturation", "color",      "luminosity"};
      add_note(state.notes, nid,
               std::string("blend mode '") + names[static_cast<std::size_t>(g.blend)] +
                   "' (drawn with normal blending)",
               "approximated");
    }
    // With a single paint, multiplying the opacity into its colour gives the same picture, so no
    // note is due. A lone path with both fill and stroke counts as two, because its stroke
    // overlaps its fill.
    if (g.opacity < 1.0f && count_group_paints(g, 2) >= 2) {
      // Single precision, rounded to a whole percent with halves to even.
      const float percent = std::nearbyint(g.opacity * 100.0f);
      add_note(
          state.notes, nid,
          "group opacity " + std::to_string(static_cast<int>(std::clamp(percent, 0.0f, 100.0f))) +
              "% (applied to each shape's colors separately, so overlapping shapes blend differently)",
          "approximated");
    }
    // Opacities multiply on the way down: a group of 0.5 inside another of 0.5 hands 0.25 to its
    // shapes.
    if (auto done = convert_svg_group(state, g, opacity * static_cast<double>(g.opacity)); !done)
      return done;
  }
  return {};
}

}  // namespace kinu::io
