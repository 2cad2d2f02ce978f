// Fills and strokes into pixmaps of any size: the rasteriser's surfaces over pieces of a pixmap,
// shaders, the far-coordinate route, emulated hairlines and the thin-line fix at the top and
// left edges, and the renderer's per-thread state.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "curve.hpp"
#include "render_cairo.hpp"

namespace kinu::render {

// ---------------------------------------------------------------------------------------------
// Per-thread state

namespace {
thread_local int tl_render_depth = 0;
thread_local bool tl_thin_line_fix_failed = false;
thread_local std::vector<std::uint32_t> tl_thin_line_scratch;
thread_local std::vector<std::uint32_t>* tl_kept_scratch = nullptr;
}  // namespace

int& render_depth() { return tl_render_depth; }
bool& thin_line_fix_failed() { return tl_thin_line_fix_failed; }
std::vector<std::uint32_t>& thin_line_scratch() { return tl_kept_scratch ? *tl_kept_scratch : tl_thin_line_scratch; }
void release_thin_line_scratch() { std::vector<std::uint32_t>().swap(thin_line_scratch()); }
bool thin_line_scratch_kept() { return tl_kept_scratch != nullptr; }

void end_render_depth() {
  if (--tl_render_depth == 0 && !tl_kept_scratch) release_thin_line_scratch();
}

KeptThinLineScratch::KeptThinLineScratch(std::vector<std::uint32_t>& kept)
    : previous_(std::exchange(tl_kept_scratch, &kept)) {}

KeptThinLineScratch::~KeptThinLineScratch() { tl_kept_scratch = previous_; }

// ---------------------------------------------------------------------------------------------
// Shaders

Shader Shader::solid(double r, double g, double b, double a) {
  Shader s;
  s.color_ = {r, g, b, a};
  return s;
}

Shader Shader::pattern(cairo_pattern_t* pattern, const core::Affine& transform) {
  Shader s;
  s.pattern_ = pattern;
  s.transform_ = transform;
  return s;
}

Shader::Shader(const Shader& other)
    : color_(other.color_),
      pattern_(other.pattern_ ? cairo_pattern_reference(other.pattern_) : nullptr),
      transform_(other.transform_) {}

Shader& Shader::operator=(const Shader& other) {
  if (this == &other) return *this;
  if (other.pattern_) cairo_pattern_reference(other.pattern_);
  if (pattern_) cairo_pattern_destroy(pattern_);
  color_ = other.color_;
  pattern_ = other.pattern_;
  transform_ = other.transform_;
  return *this;
}

Shader::~Shader() {
  if (pattern_) cairo_pattern_destroy(pattern_);
}

// ---------------------------------------------------------------------------------------------
// Surfaces

core::Affine narrow_affine(const core::Affine& m) {
  const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  return {f(m.a), f(m.b), f(m.c), f(m.d), f(m.tx), f(m.ty)};
}

cairo_matrix_t to_cairo(const core::Affine& m) {
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
  return cm;
}

bool set_tile_matrix(cairo_t* cr, const core::Affine& m, std::uint32_t ox, std::uint32_t oy) {
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx - ox, m.ty - oy);
  cairo_set_matrix(cr, &cm);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

void with_target_tiles(TargetRows target, double x0, double y0, double x1, double y1,
                       const std::function<void(cairo_t*, std::uint32_t, std::uint32_t)>& draw) {
  // One pixel of slack for anti-aliasing; a box that is not a number covers everything.
  const auto lo = [](double v, std::uint32_t side) -> std::uint64_t {
    if (!(v - 1.0 > 0.0)) return 0;
    return static_cast<std::uint64_t>(std::min(std::floor(v - 1.0), static_cast<double>(side)));
  };
  const auto hi = [](double v, std::uint32_t side) -> std::uint64_t {
    if (std::isnan(v) || v + 1.0 >= side) return side;
    if (v + 1.0 <= 0.0) return 0;
    return static_cast<std::uint64_t>(std::ceil(v + 1.0));
  };
  const std::uint32_t width = target.width;
  const std::uint64_t first = target.first_row, last = target.last_row;
  const std::uint64_t bx0 = lo(x0, width), by0 = std::max(lo(y0, target.height), first);
  const std::uint64_t bx1 = hi(x1, width), by1 = std::min(hi(y1, target.height), last);
  if (bx1 <= bx0 || by1 <= by0) return;
  const int stride = static_cast<int>(std::uint64_t{width} * 4);
  // Pieces are counted from the first row: a band's pieces start on its own rows.
  for (std::uint64_t ty = first + (by0 - first) / cairo_side_limit * cairo_side_limit; ty < by1;
       ty += cairo_side_limit) {
    for (std::uint64_t tx = bx0 / cairo_side_limit * cairo_side_limit; tx < bx1; tx += cairo_side_limit) {
      const int tw = static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, width - tx));
      const int th = static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, last - ty));
      auto* data = reinterpret_cast<unsigned char*>(target.words + (ty - first) * width + tx);
      cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, tw, th, stride);
      cairo_t* cr = cairo_create(surface);
      draw(cr, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
      cairo_destroy(cr);
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    }
  }
}

void with_source_pieces(SourceRows source,
                        const std::function<void(cairo_surface_t*, std::uint32_t, std::uint32_t)>& draw) {
  const int stride = static_cast<int>(std::uint64_t{source.width} * 4);
  for (std::uint64_t py = source.first_row; py < source.last_row; py += cairo_side_limit) {
    for (std::uint64_t px = 0; px < source.width; px += cairo_side_limit) {
      const int pw = static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, source.width - px));
      const int ph = static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, source.last_row - py));
      // The rasteriser only reads a source surface; its interface takes the bytes as writable.
      auto* data = const_cast<unsigned char*>(
          reinterpret_cast<const unsigned char*>(source.words + (py - source.first_row) * source.width + px));
      cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, pw, ph, stride);
      draw(surface, static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    }
  }
}

void emit_path(cairo_t* cr, const RasterPath& path) {
  cairo_new_path(cr);
  std::size_t i = 0;
  FPoint last{};
  for (const RasterPath::Verb verb : path.verbs) {
    switch (verb) {
      case RasterPath::Verb::Move:
        last = path.points[i++];
        cairo_move_to(cr, last.x, last.y);
        break;
      case RasterPath::Verb::Line:
        last = path.points[i++];
        cairo_line_to(cr, last.x, last.y);
        break;
      case RasterPath::Verb::Quad: {
        const FPoint q = path.points[i++];
        const FPoint e = path.points[i++];
        // The quadratic as the cubic with the same curve.
        const double k = 2.0 / 3.0;
        cairo_curve_to(cr, last.x + k * (q.x - last.x), last.y + k * (q.y - last.y), e.x + k * (q.x - e.x),
                       e.y + k * (q.y - e.y), e.x, e.y);
        last = e;
        break;
      }
      case RasterPath::Verb::Cubic: {
        const FPoint c1 = path.points[i++];
        const FPoint c2 = path.points[i++];
        last = path.points[i++];
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, last.x, last.y);
        break;
      }
      case RasterPath::Verb::Close: cairo_close_path(cr); break;
    }
  }
}

bool set_source(cairo_t* cr, const Shader& shader) {
  if (shader.is_solid()) {
    const auto& c = shader.color();
    cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
    return true;
  }
  const auto inverse = shader.transform().inverse();
  if (!inverse) return false;
  const cairo_matrix_t m = to_cairo(*inverse);
  cairo_pattern_set_matrix(shader.raw(), &m);
  cairo_set_source(cr, shader.raw());
  return true;
}

std::optional<RasterPath> transform_path(const RasterPath& path, const core::Affine& affine) {
  const float a = static_cast<float>(affine.a), b = static_cast<float>(affine.b), c = static_cast<float>(affine.c),
              d = static_cast<float>(affine.d), tx = static_cast<float>(affine.tx), ty = static_cast<float>(affine.ty);
  RasterPath out = path;
  float l = std::numeric_limits<float>::infinity(), t = l, r = -l, bo = -l;
  for (FPoint& p : out.points) {
    const FPoint q{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return std::nullopt;
    p = q;
    l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), bo = std::max(bo, q.y);
  }
  if (out.points.empty()) return std::nullopt;
  out.left = l, out.top = t, out.right = r, out.bottom = bo;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Fills

namespace {

struct Box {
  core::Pt min;
  core::Pt max;
  bool in_trusted_square() const {
    return min.x >= -trusted_coordinate && min.y >= -trusted_coordinate && max.x <= trusted_coordinate &&
           max.y <= trusted_coordinate;
  }
};

// The box of every point mapped in f64; none when a coordinate is not finite.
std::optional<Box> transformed_bounds(const RasterPath& path, const core::Affine& m) {
  Box box{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
          {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}};
  for (const FPoint p : path.points) {
    const core::Pt q = m.apply({p.x, p.y});
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return std::nullopt;
    box.min = {std::min(box.min.x, q.x), std::min(box.min.y, q.y)};
    box.max = {std::max(box.max.x, q.x), std::max(box.max.y, q.y)};
  }
  return box;
}

void apply_paint_state(cairo_t* cr, const RasterPaint& paint) {
  cairo_set_antialias(cr, paint.anti_alias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr, paint.op);
}

// Fills under `ctm` (the path's space to device), pieces of the pixmap inside the device box.
void fill_on_tiles(TargetRows target, const RasterPath& path, const RasterPaint& paint, core::FillRule rule,
                   const core::Affine& ctm, const Box& device) {
  with_target_tiles(target, device.min.x, device.min.y, device.max.x, device.max.y,
                    [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                      if (!set_tile_matrix(cr, ctm, ox, oy)) return;
                      apply_paint_state(cr, paint);
                      cairo_set_fill_rule(
                          cr, rule == core::FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                      if (!set_source(cr, paint.shader)) return;
                      emit_path(cr, path);
                      if (!paint.shader.is_solid() && paint.opacity < 1.0) {
                        cairo_clip(cr);
                        cairo_paint_with_alpha(cr, std::max(paint.opacity, 0.0));
                      } else {
                        cairo_fill(cr);
                      }
                    });
}

}  // namespace

bool raster_fill_helper(TargetRows target, const RasterPath& path, const RasterPaint& paint, core::FillRule rule,
                        const core::Affine& affine) {
  const auto box = transformed_bounds(path, affine);
  if (!box) return false;
  if (box->in_trusted_square()) {
    fill_on_tiles(target, path, paint, rule, narrow_affine(affine), *box);
    return true;
  }
  const double w = target.width, h = target.height;
  const auto built = build_raster_path(path, affine, ClipRect{-4.0, -4.0, w + 4.0, h + 4.0}, true);
  if (!built) return true;
  RasterPaint device_paint = paint;
  if (!paint.shader.is_solid()) {
    device_paint.shader.set_transform(core::affine_then(paint.shader.transform(), narrow_affine(affine)));
  }
  const Box device{{built->left, built->top}, {built->right, built->bottom}};
  fill_on_tiles(target, *built, device_paint, rule, core::Affine{}, device);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Strokes

namespace {

constexpr double sqrt2 = 1.4142135623730951;
// A hairline within this many pixels of the top or left edge takes the scratch route.
constexpr double near_edge_px = 2.0;
// The scratch pixmap reaches this many pixels beyond the visible part's top-left.
constexpr std::int64_t scratch_margin_px = 6;
constexpr double box_limit = 1e9;
constexpr std::uint64_t dirty_piece_limit = 1'000'000;

float fast_length(float x, float y) {
  const float ax = std::abs(x), ay = std::abs(y);
  return std::max(ax, ay) + 0.5f * std::min(ax, ay);
}

cairo_line_cap_t cairo_cap(core::LineCap cap) {
  switch (cap) {
    case core::LineCap::Butt: return CAIRO_LINE_CAP_BUTT;
    case core::LineCap::Round: return CAIRO_LINE_CAP_ROUND;
    case core::LineCap::Square: return CAIRO_LINE_CAP_SQUARE;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairo_join(core::LineJoin join) {
  switch (join) {
    case core::LineJoin::Miter: return CAIRO_LINE_JOIN_MITER;
    case core::LineJoin::Round: return CAIRO_LINE_JOIN_ROUND;
    case core::LineJoin::Bevel: return CAIRO_LINE_JOIN_BEVEL;
  }
  return CAIRO_LINE_JOIN_MITER;
}

// A hairline of a device-space path. The rasteriser draws no hairlines of its own, so one is a
// one-pixel stroke at the hairline's coverage; round joins keep its corners free of spikes.
void stroke_hairline(TargetRows target, const RasterPath& device, const RasterPaint& paint,
                     const StrokeSettings& stroke, float coverage) {
  constexpr double hairline_width_px = 1.0;
  with_target_tiles(target, device.left, device.top, device.right, device.bottom,
                    [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                      set_tile_matrix(cr, core::Affine{}, ox, oy);
                      apply_paint_state(cr, paint);
                      cairo_set_line_width(cr, hairline_width_px);
                      cairo_set_line_cap(cr, cairo_cap(stroke.cap));
                      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                      const double alpha = std::clamp(static_cast<double>(coverage), 0.0, 1.0) *
                                           (paint.shader.is_solid() ? 1.0 : std::clamp(paint.opacity, 0.0, 1.0));
                      if (paint.shader.is_solid()) {
                        const auto& c = paint.shader.color();
                        cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3] * alpha);
                        emit_path(cr, device);
                        cairo_stroke(cr);
                        return;
                      }
                      if (alpha >= 1.0) {
                        if (!set_source(cr, paint.shader)) return;
                        emit_path(cr, device);
                        cairo_stroke(cr);
                        return;
                      }
                      cairo_push_group(cr);
                      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                      if (set_source(cr, paint.shader)) {
                        emit_path(cr, device);
                        cairo_stroke(cr);
                      }
                      cairo_pop_group_to_source(cr);
                      cairo_set_operator(cr, paint.op);
                      cairo_paint_with_alpha(cr, alpha);
                    });
}

struct DirtyRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
};

// The box of the points grown by 3, cut to the area [6, area_w) × [6, area_h).
void add_dirty_box(std::vector<DirtyRect>& out, std::initializer_list<FPoint> points, std::int64_t area_w,
                   std::int64_t area_h) {
  constexpr double grow = 3.0;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const FPoint p : points) {
    x0 = std::min(x0, static_cast<double>(p.x)), y0 = std::min(y0, static_cast<double>(p.y));
    x1 = std::max(x1, static_cast<double>(p.x)), y1 = std::max(y1, static_cast<double>(p.y));
  }
  x0 = std::clamp(std::floor(x0 - grow), -box_limit, box_limit);
  y0 = std::clamp(std::floor(y0 - grow), -box_limit, box_limit);
  x1 = std::clamp(std::ceil(x1 + grow), -box_limit, box_limit);
  y1 = std::clamp(std::ceil(y1 + grow), -box_limit, box_limit);
  if (!(x1 > x0) || !(y1 > y0)) return;
  const std::int64_t rx = saturate_i32(x0), ry = saturate_i32(y0);
  const std::int64_t rx1 = rx + saturate_u32(x1 - x0), ry1 = ry + saturate_u32(y1 - y0);
  const std::int64_t cx0 = std::max(rx, scratch_margin_px), cy0 = std::max(ry, scratch_margin_px);
  const std::int64_t cx1 = std::min(rx1, area_w), cy1 = std::min(ry1, area_h);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  out.push_back({static_cast<std::int32_t>(cx0), static_cast<std::int32_t>(cy0), static_cast<std::uint32_t>(cx1 - cx0),
                 static_cast<std::uint32_t>(cy1 - cy0)});
}

// Small boxes along the path: a long diagonal dirties a band, not its whole bounding box.
std::vector<DirtyRect> dirty_rects(const RasterPath& path, std::int64_t area_w, std::int64_t area_h) {
  constexpr float piece_scale = 0.0625f;
  std::vector<DirtyRect> out;
  FPoint current{}, move{};
  std::size_t i = 0;
  const auto line = [&](FPoint from, FPoint to) {
    const FPoint d{to.x - from.x, to.y - from.y};
    const float pieces = std::ceil(std::min(std::abs(d.x), std::abs(d.y)) * piece_scale);
    if (std::isnan(pieces)) return;
    const std::uint64_t n =
        std::clamp<std::uint64_t>(pieces < 1.0f                                    ? 1
                                  : pieces > static_cast<float>(dirty_piece_limit) ? dirty_piece_limit
                                                                                   : static_cast<std::uint64_t>(pieces),
                                  1, dirty_piece_limit);
    for (std::uint64_t k = 0; k < n; ++k) {
      const float t0 = static_cast<float>(k) / static_cast<float>(n);
      const float t1 = static_cast<float>(k + 1) / static_cast<float>(n);
      add_dirty_box(out, {{from.x + d.x * t0, from.y + d.y * t0}, {from.x + d.x * t1, from.y + d.y * t1}}, area_w,
                    area_h);
    }
  };
  for (const RasterPath::Verb verb : path.verbs) {
    switch (verb) {
      case RasterPath::Verb::Move: current = move = path.points[i++]; break;
      case RasterPath::Verb::Line: {
        const FPoint e = path.points[i++];
        line(current, e);
        current = e;
        break;
      }
      case RasterPath::Verb::Quad: {
        const FPoint q = path.points[i++], e = path.points[i++];
        add_dirty_box(out, {current, q, e}, area_w, area_h);
        current = e;
        break;
      }
      case RasterPath::Verb::Cubic: {
        const FPoint c1 = path.points[i++], c2 = path.points[i++], e = path.points[i++];
        add_dirty_box(out, {current, c1, c2, e}, area_w, area_h);
        current = e;
        break;
      }
      case RasterPath::Verb::Close:
        line(current, move);
        current = move;
        break;
    }
  }
  return out;
}

bool scratch_route(TargetRows target, const RasterPath& path, const RasterPaint& paint, const StrokeSettings& stroke,
                   const core::Affine& affine, const Box& box, float coverage) {
  const double x0 = std::clamp(std::floor(box.min.x - near_edge_px), -box_limit, box_limit);
  const double y0 = std::clamp(std::floor(box.min.y - near_edge_px), -box_limit, box_limit);
  const double x1 = std::clamp(std::ceil(box.max.x + near_edge_px), -box_limit, box_limit);
  const double y1 = std::clamp(std::ceil(box.max.y + near_edge_px), -box_limit, box_limit);
  if (x1 <= x0 || y1 <= y0) return true;
  const std::int64_t ix0 = saturate_i32(x0), iy0 = saturate_i32(y0);
  const std::int64_t w = saturate_u32(x1 - x0), h = saturate_u32(y1 - y0);
  const std::int64_t cx0 = std::max<std::int64_t>(ix0, 0), cy0 = std::max<std::int64_t>(iy0, 0);
  const std::int64_t ex = std::min<std::int64_t>(ix0 + w, target.width);
  const std::int64_t ey = std::min<std::int64_t>(iy0 + h, target.height);
  if (ex <= cx0 || ey <= cy0) return true;
  const std::int64_t cw = ex - cx0, ch = ey - cy0;
  const double ox = static_cast<double>(scratch_margin_px - cx0), oy = static_cast<double>(scratch_margin_px - cy0);

  constexpr double inner_lower = 1.5;  // a line may run one pixel past a picture edge …
  constexpr double outer_lower = 5.0;  // … or, at the picture's own top and left, stays in the margin
  constexpr double upper_slack = 10.5;
  const ClipRect clip{ix0 > 0 ? inner_lower : outer_lower, iy0 > 0 ? inner_lower : outer_lower,
                      static_cast<double>(cw) + upper_slack, static_cast<double>(ch) + upper_slack};

  std::optional<RasterPath> built;
  if (box.in_trusted_square()) {
    const auto device = transform_path(path, affine);
    if (!device) return true;
    built = build_raster_path(*device, core::Affine{1, 0, 0, 1, ox, oy}, clip, false);
  } else {
    built = build_raster_path(
        path, core::Affine{affine.a, affine.b, affine.c, affine.d, affine.tx + ox, affine.ty + oy}, clip, false);
  }
  if (!built) return true;

  RasterPaint scratch_paint = paint;
  if (!paint.shader.is_solid()) {
    const core::Affine offset{1, 0, 0, 1, static_cast<float>(ox), static_cast<float>(oy)};
    scratch_paint.shader.set_transform(
        core::affine_then(core::affine_then(paint.shader.transform(), narrow_affine(affine)), offset));
  }

  const std::uint64_t sw = static_cast<std::uint64_t>(cw + scratch_margin_px);
  const std::uint64_t sh = static_cast<std::uint64_t>(ch + scratch_margin_px);
  const auto fail = [&] {
    release_thin_line_scratch();
    if (box.in_trusted_square()) {
      if (const auto device = transform_path(path, affine)) {
        stroke_hairline(target, *device, paint, stroke, coverage);
      }
    }
    thin_line_fix_failed() = true;
    return true;
  };
  if (sw > max_pixmap_width || sh > max_pixmap_width || sw * sh >= (std::uint64_t{1} << 62)) return fail();
  std::vector<std::uint32_t>& scratch = thin_line_scratch();
  try {
    scratch.resize(static_cast<std::size_t>(sw * sh));
  } catch (const std::bad_alloc&) {
    return fail();
  } catch (const std::length_error&) {
    return fail();
  }
  const auto sw32 = static_cast<std::uint32_t>(sw), sh32 = static_cast<std::uint32_t>(sh);

  std::vector<DirtyRect> dirty = dirty_rects(*built, cw + scratch_margin_px, ch + scratch_margin_px);
  const std::int64_t row_shift = cy0 - scratch_margin_px;  // scratch row + shift = picture row
  // Only the target's own rows go through the scratch: a band never touches another band's rows.
  std::erase_if(dirty, [&](DirtyRect& r) {
    const std::int64_t top = std::max<std::int64_t>(r.y + row_shift, target.first_row);
    const std::int64_t bottom = std::min<std::int64_t>(r.y + row_shift + r.h, target.last_row);
    if (bottom <= top) return true;
    r.y = static_cast<std::int32_t>(top - row_shift);
    r.h = static_cast<std::uint32_t>(bottom - top);
    return false;
  });
  const auto target_x = [&](const DirtyRect& r) { return static_cast<std::uint32_t>(r.x + cx0 - scratch_margin_px); };
  const auto target_row = [&](const DirtyRect& r) {
    return static_cast<std::uint32_t>(r.y + row_shift - target.first_row);
  };
  for (const DirtyRect& r : dirty) {
    copy_words_block(target.words, target.width, target.rows(), target_x(r), target_row(r), scratch.data(), sw32, sh32,
                     static_cast<std::uint32_t>(r.x), static_cast<std::uint32_t>(r.y), r.w, r.h);
  }
  stroke_hairline(TargetRows(scratch.data(), sw32, sh32, 0, sh32), *built, scratch_paint, stroke, coverage);
  for (const DirtyRect& r : dirty) {
    copy_words_block(scratch.data(), sw32, sh32, static_cast<std::uint32_t>(r.x), static_cast<std::uint32_t>(r.y),
                     target.words, target.width, target.rows(), target_x(r), target_row(r), r.w, r.h);
  }
  if (render_depth() == 0 && !thin_line_scratch_kept()) release_thin_line_scratch();
  return true;
}

// Whether the linear part keeps angles (a rotation and a uniform scale, maybe mirrored): the
// rasteriser's own stroker draws round caps and joins correctly only under such maps.
bool conformal(const core::Affine& m) {
  constexpr double relative_slack = 1e-9;
  const double s = relative_slack * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
  return (std::abs(m.a - m.d) <= s && std::abs(m.b + m.c) <= s) ||
         (std::abs(m.a + m.d) <= s && std::abs(m.b - m.c) <= s);
}

// A thick stroke as the outline from the geometry's stroker, at a tolerance fine enough for the
// device scale, filled like any shape (through the clipped route when it reaches far out).
bool outline_stroke(TargetRows target, const RasterPath& path, const RasterPaint& paint, const StrokeSettings& stroke,
                    const core::Affine& affine, const core::Affine& narrow, double k, bool far) {
  constexpr float max_resolution_scale = 2048.0f;
  constexpr double device_tolerance_px = 0.25;
  const auto length = [](double x, double y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float l = std::sqrt(fx * fx + fy * fy);
    if (!std::isfinite(fx * fx + fy * fy)) l = static_cast<float>(std::sqrt(x * x + y * y));
    return l;
  };
  const float la = length(narrow.a, narrow.c), lb = length(narrow.b, narrow.d);
  const float larger = std::max(la, lb);
  float scale = std::isfinite(la) && std::isfinite(lb) && larger > 0.0f ? larger : 1.0f;
  const double j = std::max({0.0, std::abs(static_cast<double>(path.left)), std::abs(static_cast<double>(path.top)),
                             std::abs(static_cast<double>(path.right)), std::abs(static_cast<double>(path.bottom))});
  if (far) {
    scale = std::min(std::min(scale, max_resolution_scale),
                     static_cast<float>(trusted_coordinate / (j + k * stroke.width)));
  }
  if (!(scale > 0.0f)) scale = 1.0f;

  core::CubicPath cubic;
  std::size_t i = 0;
  core::Pt last{};
  const auto pt = [&](FPoint p) { return core::Pt{p.x, p.y}; };
  for (const RasterPath::Verb verb : path.verbs) {
    switch (verb) {
      case RasterPath::Verb::Move:
        last = pt(path.points[i++]);
        cubic.push_back({core::PathEl::Verb::MoveTo, {}, {}, last});
        break;
      case RasterPath::Verb::Line:
        last = pt(path.points[i++]);
        cubic.push_back({core::PathEl::Verb::LineTo, {}, {}, last});
        break;
      case RasterPath::Verb::Quad: {
        const core::Pt q = pt(path.points[i++]), e = pt(path.points[i++]);
        const double t = 2.0 / 3.0;
        cubic.push_back({core::PathEl::Verb::CubicTo,
                         {last.x + t * (q.x - last.x), last.y + t * (q.y - last.y)},
                         {e.x + t * (q.x - e.x), e.y + t * (q.y - e.y)},
                         e});
        last = e;
        break;
      }
      case RasterPath::Verb::Cubic: {
        const core::Pt c1 = pt(path.points[i++]), c2 = pt(path.points[i++]);
        last = pt(path.points[i++]);
        cubic.push_back({core::PathEl::Verb::CubicTo, c1, c2, last});
        break;
      }
      case RasterPath::Verb::Close: cubic.push_back({core::PathEl::Verb::Close, {}, {}, {}}); break;
    }
  }
  const core::StrokeShape shape{stroke.width, stroke.cap, stroke.join, std::max(stroke.miter_limit, 1.0f)};
  const auto polygons = core::stroke_outline(cubic, shape, device_tolerance_px / scale);
  PathBuilder b;
  for (const core::Polyline& poly : polygons) {
    if (poly.size() < 3) continue;
    b.move_to(static_cast<float>(poly[0].x), static_cast<float>(poly[0].y));
    for (std::size_t p = 1; p < poly.size(); ++p)
      b.line_to(static_cast<float>(poly[p].x), static_cast<float>(poly[p].y));
    b.close();
  }
  const auto outline = b.finish();
  if (!outline) return true;
  return raster_fill_helper(target, *outline, paint, core::FillRule::NonZero, affine);
}

}  // namespace

bool paint_path(TargetRows target, const RasterPath& path, const RasterPaint& paint, const StrokeSettings& stroke,
                const core::Affine& affine) {
  const auto box = transformed_bounds(path, affine);
  if (!box) return false;

  const core::Affine n = narrow_affine(affine);
  bool hairline = stroke.width == 0.0f;
  float coverage = 1.0f;
  if (!hairline && stroke.width > 0.0f && paint.anti_alias) {
    const float w = stroke.width;
    const float lx = fast_length(static_cast<float>(n.a) * w, static_cast<float>(n.b) * w);
    const float ly = fast_length(static_cast<float>(n.c) * w, static_cast<float>(n.d) * w);
    if (lx <= 1.0f && ly <= 1.0f) {
      hairline = true;
      coverage = (lx + ly) * 0.5f;
    }
  }

  if (!hairline) {
    if (!(stroke.width > 0.0f) || !std::isfinite(stroke.width)) return true;
    const double k =
        stroke.join == core::LineJoin::Miter ? std::max(std::max<double>(stroke.miter_limit, 1.0), sqrt2) : sqrt2;
    const double reach =
        std::sqrt(affine.a * affine.a + affine.b * affine.b + affine.c * affine.c + affine.d * affine.d) *
        (0.5 * stroke.width * k);
    const bool near = std::isfinite(reach) && box->min.x - reach >= -trusted_coordinate &&
                      box->min.y - reach >= -trusted_coordinate && box->max.x + reach <= trusted_coordinate &&
                      box->max.y + reach <= trusted_coordinate;
    if (!near || !conformal(n)) return outline_stroke(target, path, paint, stroke, affine, n, k, !near);
    const Box device{{box->min.x - reach, box->min.y - reach}, {box->max.x + reach, box->max.y + reach}};
    with_target_tiles(target, device.min.x, device.min.y, device.max.x, device.max.y,
                      [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                        if (!set_tile_matrix(cr, n, ox, oy)) return;
                        apply_paint_state(cr, paint);
                        cairo_set_line_width(cr, stroke.width);
                        cairo_set_miter_limit(cr, std::max(stroke.miter_limit, 1.0f));
                        cairo_set_line_cap(cr, cairo_cap(stroke.cap));
                        cairo_set_line_join(cr, cairo_join(stroke.join));
                        if (!set_source(cr, paint.shader)) return;
                        emit_path(cr, path);
                        if (!paint.shader.is_solid() && paint.opacity < 1.0) {
                          cairo_push_group(cr);
                          cairo_stroke(cr);
                          cairo_pop_group_to_source(cr);
                          cairo_paint_with_alpha(cr, std::max(paint.opacity, 0.0));
                        } else {
                          cairo_stroke(cr);
                        }
                      });
    return true;
  }

  const bool near_edge = paint.anti_alias && (box->min.x < near_edge_px || box->min.y < near_edge_px);
  if (box->in_trusted_square() && !near_edge) {
    const auto device = transform_path(path, affine);
    if (device) stroke_hairline(target, *device, paint, stroke, coverage);
    return true;
  }
  return scratch_route(target, path, paint, stroke, affine, *box, coverage);
}

bool stroke_rect_outline(TargetRows target, float width, float height, const core::Affine& affine,
                         const std::array<float, 4>& color) {
  constexpr float least_side = 0.001f;
  width = std::isnan(width) ? least_side : std::max(width, least_side);
  height = std::isnan(height) ? least_side : std::max(height, least_side);
  if (width >= std::numeric_limits<float>::max() || height >= std::numeric_limits<float>::max()) return true;
  RasterPaint paint;
  paint.shader = Shader::solid(color[0], color[1], color[2], color[3]);
  const StrokeSettings hairline{0.0f, 4.0f, core::LineCap::Butt, core::LineJoin::Miter};
  return paint_path(target, rect_path(0.0f, 0.0f, width, height), paint, hairline, affine);
}

}  // namespace kinu::render
