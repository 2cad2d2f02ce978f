// Element drawing: an item's placement and colour effect combined with the render's override,
// vector paths with their fills, gradients, variable-width, tapered and nib strokes, outlines,
// and the pixel bounds of an item.
#include <algorithm>
#include <cmath>
#include <limits>

#include "brush.hpp"
#include "path.hpp"
#include "render_cairo.hpp"

namespace kinu::render {

namespace {

// A linear gradient shorter than this, or a radial one whose radius is not larger, is painted as
// its first stop's solid colour. The length is measured in the gradient's own coordinates, before
// any placement.
constexpr double degenerate_gradient = 1e-9;
// Compared with the determinant of a nib's matrix. A nib with a = 1, b = 0, d = 1e-13 falls below
// it, and the stroke is then built as if it had no nib.
constexpr double singular_nib = 1e-12;
// Brush outlines are computed in pixels at this tolerance.
constexpr double outline_tolerance_px = 0.2;
// Serves the hairline of outline mode alone; other strokes bring their own limit.
constexpr float outline_miter_limit = 4.0f;

// The flag is lowered as it is read, so one failure is noted once, in the log of the drawing that
// has just ended. Call it after drawing, or the failure is charged to whatever is drawn next.
void note_thin_line_failure(NoteLog& notes) {
  if (thin_line_fix_failed()) {
    thin_line_fix_failed() = false;
    notes.note(notes::thin_lines);
  }
}

Shader solid_of(core::Rgba8 c) {
  return Shader::solid(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// The colour effect is applied to the stops themselves, and cairo then interpolates between the
// changed colours.
void add_stops(cairo_pattern_t* pattern, const std::vector<core::GradientStop>& stops,
               const core::ColorFx& fx) {
  for (const core::GradientStop& s : stops) {
    // std::clamp would let a NaN through, so it is caught first and becomes 0. An offset of 1.2
    // becomes 1.0.
    const double offset = std::isnan(s.offset) ? 0.0 : std::clamp<double>(s.offset, 0.0, 1.0);
    const core::Rgba8 c = core::apply_color_fx(fx, s.color);
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r / 255.0, c.g / 255.0, c.b / 255.0,
                                      c.a / 255.0);
  }
}

// Callers give the pattern up: it is destroyed here on failure and handed to the shader otherwise.
std::optional<Shader> finish_gradient(cairo_pattern_t* pattern,
                                      const std::vector<core::GradientStop>& stops,
                                      const core::ColorFx& fx, const core::Affine& transform) {
  add_stops(pattern, stops, fx);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // Cairo returns an error pattern rather than null when creation fails, and ignores stops added
  // to it. One check after the stops therefore covers both creation and stops.
  if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    return std::nullopt;
  }
  return Shader::pattern(pattern, transform);
}

// When nothing can be built the result is an empty path, which the caller recognises by its empty
// `verbs`.
RasterPath polygons_path(const std::vector<core::Polyline>& polygons) {
  PathBuilder b;
  for (const core::Polyline& poly : polygons) {
    // Two points or fewer enclose no area to fill.
    if (poly.size() <= 2) continue;
    b.closed_polygon(poly);
  }
  auto path = b.finish();
  return path ? *path : RasterPath{};
}

// Contours with every point mapped by the affine, handles by its linear part.
std::vector<core::Contour> mapped_contours(const std::vector<core::Contour>& contours,
                                           const core::Affine& m) {
  std::vector<core::Contour> out = contours;
  for (core::Contour& c : out) {
    for (core::PathNode& n : c.nodes) {
      n.p = m.apply(n.p);
      // Handles are offsets from their node, so the translation must stay out of them. With a = 2
      // and a shift of 10, a node at x = 3 goes to 16 and its handle of 1 to 2; the control point
      // lands on 18, just where mapping 4 directly would put it.
      n.hi = {m.a * n.hi.x + m.c * n.hi.y, m.b * n.hi.x + m.d * n.hi.y};
      n.ho = {m.a * n.ho.x + m.c * n.ho.y, m.b * n.ho.x + m.d * n.ho.y};
    }
  }
  return out;
}

// Fills pass `closed_only` to leave open contours out, lines take them all. `storage` lends its
// memory to the builder, and coordinates are narrowed to float only here, after the handles are
// added in double.
std::optional<RasterPath> build_contours(const std::vector<core::Contour>& contours,
                                         bool closed_only, RasterPath storage = {}) {
  PathBuilder b(std::move(storage));
  const auto f = [](double v) { return static_cast<float>(v); };
  for (const core::Contour& c : contours) {
    if (c.nodes.empty() || (closed_only && !c.closed)) continue;
    const core::PathNode& first = c.nodes.front();
    b.move_to(f(first.p.x), f(first.p.y));
    // A lone node gets a line to itself, so its contour holds a segment and not just a move.
    if (c.nodes.size() == 1) b.line_to(f(first.p.x), f(first.p.y));
    // Four closed nodes give four segments, the last wrapping round to node 0 through the modulo
    // below; four open nodes give three. A lone node gives none, since its line is already added.
    // Empty contours were skipped above, so the subtraction cannot wrap.
    const std::size_t segments = c.nodes.size() == 1 ? 0
                                 : c.closed          ? c.nodes.size()
                                                     : c.nodes.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const core::PathNode& s = c.nodes[i];
      const core::PathNode& e = c.nodes[(i + 1) % c.nodes.size()];
      const core::Pt c1{s.p.x + s.ho.x, s.p.y + s.ho.y};
      const core::Pt c2{e.p.x + e.hi.x, e.p.y + e.hi.y};
      // A straight line needs both handles to be without effect; one alone still bends the
      // segment.
      if (c1 == s.p && c2 == e.p) {
        b.line_to(f(e.p.x), f(e.p.y));
      } else {
        b.cubic_to(f(c1.x), f(c1.y), f(c2.x), f(c2.y), f(e.p.x), f(e.p.y));
      }
    }
    // The last segment has already come back to the start. Closing makes a stroke join there
    // instead of ending in two caps.
    if (c.closed) b.close();
  }
  return b.finish();
}

}  // namespace

std::optional<RasterPath> build_vector_path(const core::VectorPath& path, bool closed_only,
                                            RasterPath storage) {
  return build_contours(path.contours, closed_only, std::move(storage));
}

// No value means there is nothing to paint with: a gradient without stops, or a pattern cairo
// could not make. Callers skip the shape then.
std::optional<Shader> gradient_shader(const core::Paint& paint, const core::ColorFx& fx) {
  if (const auto* solid = std::get_if<core::Paint::Solid>(&paint.kind)) {
    return solid_of(core::apply_color_fx(fx, solid->color));
  }
  if (const auto* linear = std::get_if<core::Paint::Linear>(&paint.kind)) {
    if (linear->stops.empty()) return std::nullopt;
    const core::Rgba8 first = core::apply_color_fx(fx, linear->stops.front().color);
    if (linear->stops.size() == 1) return solid_of(first);
    if (std::hypot(linear->end.x - linear->start.x, linear->end.y - linear->start.y) <
        degenerate_gradient) {
      return solid_of(first);
    }
    return finish_gradient(
        cairo_pattern_create_linear(linear->start.x, linear->start.y, linear->end.x, linear->end.y),
        linear->stops, fx, core::Affine{});
  }
  const auto& radial = std::get<core::Paint::Radial>(paint.kind);
  if (radial.stops.empty()) return std::nullopt;
  const core::Rgba8 first = core::apply_color_fx(fx, radial.stops.front().color);
  // Written as a negated comparison so that a NaN radius also ends in the solid colour.
  if (radial.stops.size() == 1 || !(radial.radius > degenerate_gradient)) return solid_of(first);
  if (radial.shape) {
    const core::Nib& s = *radial.shape;
    // The circle is made around the origin because the matrix carries the centre; giving it in
    // both places would shift the gradient twice. With a = 2, b = 0, d = 1 and radius 10, the
    // gradient reaches 20 across and 10 down from the centre.
    return finish_gradient(cairo_pattern_create_radial(0, 0, 0, 0, 0, radial.radius), radial.stops,
                           fx, core::Affine{s.a, s.b, s.b, s.d, radial.center.x, radial.center.y});
  }
  return finish_gradient(
      cairo_pattern_create_radial(radial.center.x, radial.center.y, 0, radial.center.x,
                                  radial.center.y, radial.radius),
      radial.stops, fx, core::Affine{});
}

void ItemGeometry::clear() {
  fill.clear();
  line.clear();
  has_fill = has_line = false;
  fill_finite = line_finite = true;
}

namespace {

// Whether the paint gives a shader at all: a gradient without stops draws nothing.
bool paint_draws(const core::Paint& paint) {
  // Matches the cases where `gradient_shader` finds no stops, so no geometry is built for a paint
  // that drawing would skip.
  if (const auto* linear = std::get_if<core::Paint::Linear>(&paint.kind))
    return !linear->stops.empty();
  if (const auto* radial = std::get_if<core::Paint::Radial>(&paint.kind))
    return !radial->stops.empty();
  return true;
}

// The paths an item's geometry is built from, whose memory goes back to the thread's kept
// storage when the build ends.
struct ItemPaths {
  std::optional<RasterPath> fill;
  std::optional<RasterPath> line;
  ItemPaths() = default;
  ItemPaths(const ItemPaths&) = delete;
  ItemPaths& operator=(const ItemPaths&) = delete;
  // Runs on every way out of the build, early returns included. Anything pointing into these paths
  // must be used before then.
  ~ItemPaths() {
    if (fill) give_path_storage(std::move(*fill));
    if (line) give_path_storage(std::move(*line));
  }
};

}  // namespace

// Holds shapes but no colours: the colour effect comes in at drawing, so one geometry can be drawn
// with different effects.
void build_item_geometry(ItemGeometry& out, const core::VectorPath& path, const core::Affine& m,
                         bool outline, bool mask_mode, std::uint32_t width, std::uint32_t height) {
  out.clear();
  // The placement and the size are what `built_for` is asked about before a shared geometry is
  // reused.
  out.placement = m;
  out.width = width;
  out.height = height;
  ItemPaths paths;
  if (outline) {
    paths.line = build_vector_path(path, false, take_path_storage());
    if (paths.line) {
      // Outline mode takes open and closed contours alike and disregards the item's own fill and
      // stroke, even when it has neither.
      const StrokeSettings hairline{0.0f, outline_miter_limit, core::LineCap::Butt,
                                    core::LineJoin::Miter};
      out.has_line = true;
      out.line_finite = build_stroke(out.line, *paths.line, hairline, m, true, width, height);
    }
    return;
  }
  // Mask mode draws in white, so it needs the shape even when the paint has no stops.
  if (path.fill && (mask_mode || paint_draws(*path.fill))) {
    paths.fill = build_vector_path(path, true, take_path_storage());
    if (paths.fill) {
      out.has_fill = true;
      out.fill_finite = build_fill(out.fill, *paths.fill, path.fill_rule, m, width, height);
    }
  }
  if (!path.stroke) return;
  const core::StrokeStyle& stroke = *path.stroke;
  // The negated comparison turns away a NaN width along with zero and negative ones.
  if (!(mask_mode || paint_draws(stroke.paint)) || !(stroke.width > 0.0)) return;
  if (stroke.variable || stroke.taper_start > 0.0f || stroke.taper_end > 0.0f) {
    // The brush outline has `m` applied already and is in pixels, so it is filled with the
    // identity. `m` goes to the shader steps instead, because the paint is still given in the
    // item's coordinates. Non-zero filling keeps overlapping parts of the outline from cutting
    // holes in each other.
    const RasterPath outline_path =
        polygons_path(core::brush_outline(path, m, outline_tolerance_px));
    if (!outline_path.verbs.empty()) {
      ShaderSteps steps;
      steps.push(m);
      out.has_line = true;
      out.line_finite = build_fill(out.line, outline_path, core::FillRule::NonZero, core::Affine{},
                                   width, height, steps);
    }
    return;
  }
  const StrokeSettings settings{static_cast<float>(stroke.width),
                                static_cast<float>(std::max(stroke.miter_limit, 1.0)), stroke.cap,
                                stroke.join};
  const core::Nib nib = stroke.nib.value_or(core::Nib{});
  const double det = nib.a * nib.d - nib.b * nib.b;
  const RasterPath* built = nullptr;
  core::Affine stroke_m = m;
  ShaderSteps steps;
  // A nib stroke is made by undoing the nib on the path, stroking with a round pen, then applying
  // the nib and `m` together. With a = 2, b = 0, d = 1 and width 4, a node at x = 10 moves to 5,
  // the pen covers 3 to 7, and the nib maps that to 6 to 14: the node is back at 10 with 4 on each
  // side, against 2 vertically. A nib without a usable inverse falls through to the plain stroke.
  if (stroke.nib && std::isfinite(det) && std::abs(det) >= singular_nib) {
    const core::Affine n{nib.a, nib.b, nib.b, nib.d, 0.0, 0.0};
    const core::Affine n_inv = *n.inverse();
    paths.line = build_contours(mapped_contours(path.contours, n_inv), false, take_path_storage());
    stroke_m = core::affine_then(n, m);
    // Cancels the nib in `stroke_m` for the paint, so that a gradient is not stretched with the
    // pen.
    steps.push(n_inv);
  } else if (paths.fill && std::all_of(path.contours.begin(), path.contours.end(),
                                       [](const core::Contour& c) { return c.closed; })) {
    built = &*paths.fill;  // closed contours only: the fill's path is the line's too
  } else {
    paths.line = build_vector_path(path, false, take_path_storage());
  }
  // Still null when the contours gave no path; the geometry then has no line.
  if (!built && paths.line) built = &*paths.line;
  if (built) {
    out.has_line = true;
    out.line_finite =
        build_stroke(out.line, *built, settings, stroke_m, true, width, height, steps);
  }
}

// `geometry` must have been built from this same `path` and the same modes: `has_fill` and
// `has_line` are taken as proof that the fill and the stroke exist. The fill goes first, so the
// line lies over it.
void draw_item_geometry(NoteLog& notes, const ItemGeometry& geometry, const core::VectorPath& path,
                        const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                        TargetRows target, bool mask_mode, bool additive) {
  bool drawn = true;
  if (outline) {
    if (geometry.has_line) {
      RasterPaint paint;
      paint.shader = solid_of(outline_color);
      draw_shape(target, geometry.line, paint);
      drawn = geometry.line_finite;
    }
    if (!drawn) notes.note(notes::far_coordinates);
    note_thin_line_failure(notes);
    return;
  }

  const Shader white = Shader::solid(1.0, 1.0, 1.0, 1.0);
  if (geometry.has_fill) {
    const auto shader = mask_mode ? std::optional<Shader>(white) : gradient_shader(*path.fill, fx);
    if (shader) {
      RasterPaint paint;
      paint.shader = *shader;
      // `additive` reaches the fill alone; the line below keeps the paint's default operator.
      paint.op = additive ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER;
      draw_shape(target, geometry.fill, paint);
      drawn = geometry.fill_finite && drawn;
    }
  }
  if (geometry.has_line) {
    const auto shader =
        mask_mode ? std::optional<Shader>(white) : gradient_shader(path.stroke->paint, fx);
    if (shader) {
      RasterPaint paint;
      paint.shader = *shader;
      draw_shape(target, geometry.line, paint);
      drawn = geometry.line_finite && drawn;
    }
  }
  // Fill and line share one note, and a part without a shader does not count.
  if (!drawn) notes.note(notes::far_coordinates);
  note_thin_line_failure(notes);
}

// Prefers the frame's shared geometry and falls back to building its own. A `geometry` index past
// the end of either table simply means there is no entry for this item.
void draw_vector_path(DrawContext& ctx, const core::VectorPath& path, const core::Affine& m,
                      const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                      TargetRows target, bool mask_mode, bool additive, std::size_t geometry,
                      bool shared) {
  GeometryMemory& mine = ctx.memory.geometry();
  const FrameGeometry& frame = ctx.geometry;
  if (geometry < mine.drawn.size()) mine.drawn[geometry] = 1;
  const auto build = [&](ItemGeometry& out) {
    build_item_geometry(out, path, m, outline, mask_mode, target.width, target.height);
  };
  if (shared && frame.shared && geometry < frame.slot_of.size() &&
      frame.slot_of[geometry] != GeometryMemory::no_slot) {
    bool built = false;
    // Runs `build` only if the slot needs it; `built` tells whether this call did the work, so the
    // count covers real builds alone.
    const ItemGeometry& g = frame.shared->get(frame.slot_of[geometry], build, built);
    if (built) ++ctx.geometry_builds;
    // The slot holds the geometry of the target the plan chose; anything else is built here.
    if (g.built_for(m, target.width, target.height)) {
      return draw_item_geometry(ctx.notes, g, path, fx, outline, outline_color, target, mask_mode,
                                additive);
    }
  }
  // `own` is overwritten by each such build, so it has to be drawn before the next one.
  build(mine.own);
  ++ctx.geometry_builds;
  draw_item_geometry(ctx.notes, mine.own, path, fx, outline, outline_color, target, mask_mode,
                     additive);
}

// The override acts on the result of the item's own effect, folded into a single multiply and add.
// Own ×0.5 +10 followed by override ×2 +5 gives ×1 +25: a value of 100 becomes 60 and then 125, or
// 125 in one step.
core::ColorFx combined_color_fx(const core::ColorFx& own, float alpha,
                                const RenderOverride& override_style) {
  core::ColorFx fx = own;
  if (alpha < 1.0f) {
    // Opacity scales both terms of the alpha channel, since it applies to the finished alpha.
    // Negative values count as 0, and 1 or more changes nothing.
    const float a = std::max(alpha, 0.0f);
    fx.mul[3] *= a;
    fx.add[3] *= a;
  }
  if (override_style.color) {
    const core::ColorFx& o = *override_style.color;
    for (std::size_t i = 0; i < 4; ++i) {
      fx.add[i] = fx.add[i] * o.mul[i] + o.add[i];
      fx.mul[i] *= o.mul[i];
    }
  }
  return fx;
}

void draw_element(DrawContext& ctx, const core::EvalItem& item, const core::Affine& transform,
                  TargetRows target, float alpha, bool additive, bool bitmap_layer,
                  std::size_t geometry, bool shared) {
  if (!item.element) return;
  const RenderOverride& override_style = ctx.override_style;
  const core::Affine m = core::affine_then(item.xform, transform);
  const core::ColorFx fx = combined_color_fx(item.color, alpha, override_style);
  const bool outline = override_style.outline.has_value() || item.outline;
  // The override's colour wins over the layer's, and its presence alone turns outlining on.
  const core::Rgba8 outline_color = override_style.outline.value_or(item.layer_color);
  if (const auto* path = std::get_if<core::VectorPath>(&item.element->type)) {
    draw_vector_path(ctx, *path, m, fx, outline, outline_color, target, false, additive, geometry,
                     shared);
  } else if (const auto* bitmap = std::get_if<core::BitmapElement>(&item.element->type)) {
    draw_bitmap_item(ctx, *bitmap, m, fx, outline, outline_color, item.blend, target, bitmap_layer);
  } else if (const auto* raster = std::get_if<core::Raw>(&item.element->type)) {
    draw_raster_item(ctx, *raster, m, fx, outline, outline_color, target);
  }
  // Covers the bitmap and raster branches; the vector branch has already noted its failure and
  // lowered the flag.
  note_thin_line_failure(ctx.notes);
}

// The box is in the target's pixels. No value means no box is known: no element, a symbol
// instance, a bitmap that could not be had, empty bounds or a NaN.
std::optional<core::Rect> prepare_element(RenderCache& cache, const core::Document& doc,
                                          const core::EvalItem& item, const core::Affine& transform,
                                          bool outline_override) {
  if (!item.element) return std::nullopt;
  const core::Affine m = core::affine_then(item.xform, transform);
  const auto box_of = [&m](double x0, double y0, double x1,
                           double y1) -> std::optional<core::Rect> {
    // Starts inside out, so the first corner sets all four sides.
    core::Rect r{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
    // All four corners are mapped because a rotation or skew can make any of them the outermost.
    for (const core::Pt corner :
         {core::Pt{x0, y0}, core::Pt{x1, y0}, core::Pt{x0, y1}, core::Pt{x1, y1}}) {
      const core::Pt p = m.apply(corner);
      // std::min and std::max would keep the old side and silently drop a NaN, so it is tested for
      // here.
      if (std::isnan(p.x) || std::isnan(p.y)) return std::nullopt;
      r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
    }
    return r;
  };
  const core::Element& e = *item.element;
  if (std::holds_alternative<core::SymbolInstance>(e.type)) return std::nullopt;
  if (const auto* bitmap = std::get_if<core::BitmapElement>(&e.type)) {
    const SharedPixmap p = bitmap_for_asset(cache, doc, bitmap->asset);
    if (!p) return std::nullopt;
    return box_of(0, 0, p->width(), p->height());
  }
  if (const auto* raster = std::get_if<core::Raw>(&e.type)) {
    // The box of the tiles, which is the composed pixmap's; nothing is composed for it.
    const auto box = core::raster_bounds(*raster);
    if (!box) return std::nullopt;
    return box_of(box->x0, box->y0, box->x1, box->y1);
  }
  const auto& path = std::get<core::VectorPath>(e.type);
  const auto bounds = core::bounds(path);
  if (!bounds) return std::nullopt;
  auto box = box_of(bounds->x0, bounds->y0, bounds->x1, bounds->y1);
  // The margin below is for the item's own stroke, which outline mode does not draw.
  if (!box || !path.stroke || item.outline || outline_override) return box;
  const core::StrokeStyle& s = *path.stroke;
  float f = 1.0f;
  if (s.variable) {
    // Starts from 0, not 1, so a stroke whose node widths are all below 1 gets a narrower margin.
    f = 0.0f;
    for (const core::Contour& c : path.contours) {
      for (const core::PathNode& n : c.nodes) f = std::max(f, n.w);
    }
  }
  constexpr double sqrt2 = 1.4142135623730951;
  // A miter can reach its limit times the half width, a square cap's corner √2 times. They do not
  // add up, so the larger one is used.
  const double join = s.join == core::LineJoin::Miter ? std::max(s.miter_limit, 1.0) : 1.0;
  const double cap = s.cap == core::LineCap::Square ? sqrt2 : 1.0;
  double nib = 1.0;
  if (s.nib) {
    const double p = s.nib->a, q = s.nib->b, r = s.nib->d;
    // The larger eigenvalue of the nib's symmetric matrix, which is its greatest stretch when both
    // are positive: a = 2, b = 0, d = 1 gives 1.5 + 0.5 = 2.
    nib = (p + r) / 2.0 + std::hypot((p - r) / 2.0, q);
  }
  // The root of the summed squares is never less than the placement's greatest stretch, so the
  // margin errs on the wide side. Width 10 with round joins and caps, no nib and an identity
  // placement gives 5 × 1.414, about 7.1 pixels, where 5 would do.
  const double e_px = std::max(f * s.width * 0.5, 0.0) * std::max(join, cap) *
                      std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d) * nib;
  box->x0 -= e_px, box->y0 -= e_px, box->x1 += e_px, box->y1 += e_px;
  // An infinite side and an infinite margin can cancel to NaN, so the grown box is tested again.
  if (std::isnan(box->x0) || std::isnan(box->y0) || std::isnan(box->x1) || std::isnan(box->y1))
    return std::nullopt;
  return box;
}

}  // namespace kinu::render
