// Fills and strokes into pixmaps of any size: the rasteriser's surfaces over pieces of a pixmap,
// shaders, the far-coordinate route, emulated hairlines and the thin-line fix at the top and
// left edges, and the renderer's per-thread state.
//
// Sections:
//   Per-thread state  the render depth and the thin-line fix's scratch rows
//   Shaders           Shader: a solid colour or a pattern with its transform
//   Surfaces          the rasteriser's contexts over pieces of a pixmap, the tiles a draw covers,
//                     sources, and paths in the rasteriser's own form
//   Device paths      paths moved into device space once (append_device, DeviceShape), with the
//                     route for coordinates too far for the rasteriser
//   Fills             draw_fill
//   Strokes           stroke_whole, the emulated hairlines and thin lines at the top and left
//                     edges, draw_stroke and draw_shape
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "curve.hpp"
#include "render_cairo.hpp"

namespace kinu::render {

// Per-thread state

namespace {
thread_local int tl_render_depth = 0;
thread_local bool tl_thin_line_fix_failed = false;
thread_local std::vector<std::uint32_t> tl_thin_line_scratch;
thread_local std::vector<std::uint32_t>* tl_kept_scratch = nullptr;
}  // namespace

int& render_depth() { return tl_render_depth; }
bool& thin_line_fix_failed() { return tl_thin_line_fix_failed; }
std::vector<std::uint32_t>& thin_line_scratch() {
  return tl_kept_scratch ? *tl_kept_scratch : tl_thin_line_scratch;
}
void release_thin_line_scratch() { std::vector<std::uint32_t>().swap(thin_line_scratch()); }
bool thin_line_scratch_kept() { return tl_kept_scratch != nullptr; }

void end_render_depth() {
  if (--tl_render_depth == 0 && !tl_kept_scratch) release_thin_line_scratch();
}

KeptThinLineScratch::KeptThinLineScratch(std::vector<std::uint32_t>& kept)
    : previous_(std::exchange(tl_kept_scratch, &kept)) {}

KeptThinLineScratch::~KeptThinLineScratch() { tl_kept_scratch = previous_; }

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

// Kept contexts: the surface and context of a piece live as long as the band draws its rows.
PieceContexts& PieceContexts::operator=(PieceContexts&& other) noexcept {
  if (this != &other) {
    clear();
    pieces_ = std::move(other.pieces_);
    other.pieces_.clear();
  }
  return *this;
}

void PieceContexts::clear() {
  for (Piece& p : pieces_) {
    cairo_destroy(p.cr);
    cairo_surface_finish(p.surface);
    cairo_surface_destroy(p.surface);
  }
  pieces_.clear();
}

cairo_t* PieceContexts::begin(unsigned char* data, int width, int height, int stride) {
  auto it =
      std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.data == data; });
  if (it != pieces_.end() && (it->width != width || it->height != height)) {
    cairo_destroy(it->cr);
    cairo_surface_finish(it->surface);
    cairo_surface_destroy(it->surface);
    pieces_.erase(it);
    it = pieces_.end();
  }
  if (it == pieces_.end()) {
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    pieces_.push_back({data, width, height, surface, cairo_create(surface)});
    it = pieces_.end() - 1;
  } else {
    // What was drawn into the rows since, by the renderer's own pixel loops, is news to the
    // rasteriser.
    cairo_surface_mark_dirty(it->surface);
  }
  cairo_save(it->cr);
  return it->cr;
}

void PieceContexts::finish(cairo_t* cr) {
  cairo_restore(cr);
  cairo_new_path(cr);
  const auto it =
      std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.cr == cr; });
  if (it == pieces_.end()) return;
  cairo_surface_flush(it->surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(it->cr);
    cairo_surface_finish(it->surface);
    cairo_surface_destroy(it->surface);
    pieces_.erase(it);
  }
}

void with_target_tiles(TargetRows target, double x0, double y0, double x1, double y1,
                       PieceDraw draw) {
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
    for (std::uint64_t tx = bx0 / cairo_side_limit * cairo_side_limit; tx < bx1;
         tx += cairo_side_limit) {
      const int tw = static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, width - tx));
      const int th = static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, last - ty));
      auto* data = reinterpret_cast<unsigned char*>(target.words + (ty - first) * width + tx);
      if (target.contexts) {
        cairo_t* cr = target.contexts->begin(data, tw, th, stride);
        draw(cr, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
        target.contexts->finish(cr);
        continue;
      }
      cairo_surface_t* surface =
          cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, tw, th, stride);
      cairo_t* cr = cairo_create(surface);
      draw(cr, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
      cairo_destroy(cr);
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    }
  }
}

void with_source_pieces(SourceRows source, SourcePieceDraw draw) {
  const int stride = static_cast<int>(std::uint64_t{source.width} * 4);
  for (std::uint64_t py = source.first_row; py < source.last_row; py += cairo_side_limit) {
    for (std::uint64_t px = 0; px < source.width; px += cairo_side_limit) {
      const int pw = static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, source.width - px));
      const int ph =
          static_cast<int>(std::min<std::uint64_t>(cairo_side_limit, source.last_row - py));
      // The rasteriser only reads a source surface; its interface takes the bytes as writable.
      auto* data = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(
          source.words + (py - source.first_row) * source.width + px));
      cairo_surface_t* surface =
          cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, pw, ph, stride);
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
        cairo_curve_to(cr, last.x + k * (q.x - last.x), last.y + k * (q.y - last.y),
                       e.x + k * (q.x - e.x), e.y + k * (q.y - e.y), e.x, e.y);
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

namespace {

// The rasteriser's solid sources, kept per thread by colour. The rasteriser makes one for each
// draw from a pool every thread takes from and gives back to: the bands of a frame would meet
// there for each item.
class SolidSources {
 public:
  SolidSources() = default;
  SolidSources(const SolidSources&) = delete;
  SolidSources& operator=(const SolidSources&) = delete;
  ~SolidSources() {
    for (Entry& e : entries_) {
      if (e.pattern) cairo_pattern_destroy(e.pattern);
    }
  }

  // The same source as `cairo_set_source_rgba` makes of the colour.
  cairo_pattern_t* get(double r, double g, double b, double a) {
    const std::array<double, 4> c{r, g, b, a};
    for (Entry& e : entries_) {
      if (e.pattern && std::memcmp(e.color.data(), c.data(), sizeof c) == 0) return e.pattern;
    }
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    if (e.pattern) cairo_pattern_destroy(e.pattern);
    e.color = c;
    e.pattern = cairo_pattern_create_rgba(r, g, b, a);
    return e.pattern;
  }

 private:
  struct Entry {
    std::array<double, 4> color{};
    cairo_pattern_t* pattern = nullptr;
  };
  std::array<Entry, 16> entries_{};
  std::size_t next_ = 0;
};

void set_solid_source(cairo_t* cr, double r, double g, double b, double a) {
  thread_local SolidSources sources;
  cairo_set_source(cr, sources.get(r, g, b, a));
}

}  // namespace

bool set_source(cairo_t* cr, const Shader& shader) {
  if (shader.is_solid()) {
    const auto& c = shader.color();
    set_solid_source(cr, c[0], c[1], c[2], c[3]);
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
  const float a = static_cast<float>(affine.a), b = static_cast<float>(affine.b),
              c = static_cast<float>(affine.c), d = static_cast<float>(affine.d),
              tx = static_cast<float>(affine.tx), ty = static_cast<float>(affine.ty);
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

// Device paths

namespace {

// The rasteriser's own rounding of a device coordinate to its 1/256-pixel grid: adding 1.5 × 2^44
// leaves the grid steps in the last bits, ties to even. Beyond ±2^43 a coordinate is left as it
// is (the rasteriser clamps such values, the same whether rounded or not).
constexpr double grid_magic = 26388279066624.0;
constexpr double grid_reach = 8796093022208.0;

double on_grid(double v) {
  if (!(std::abs(v) < grid_reach)) return v;
  return (v + grid_magic) - grid_magic;
}

// Appends the path's points as the rasteriser receives them from `emit_path` under `ctm` on the
// piece at the origin (nothing when `identity`): the quadratics as cubics in the path's space,
// each point mapped as the rasteriser maps it, then put on its grid.
template <bool identity>
void append_device_as(DevicePath& out, const RasterPath& path, const core::Affine& ctm) {
  // Sized once: every point of the path, and one more for each quadratic, which becomes a cubic.
  std::size_t quads = 0;
  for (const RasterPath::Verb verb : path.verbs) quads += verb == RasterPath::Verb::Quad;
  const std::size_t first_point = out.points.size(), first_verb = out.verbs.size();
  out.points.resize(first_point + path.points.size() + quads);
  out.verbs.resize(first_verb + path.verbs.size());
  core::Pt* to = out.points.data() + first_point;
  RasterPath::Verb* verb_to = out.verbs.data() + first_verb;
  const auto put = [&](double x, double y) {
    if constexpr (!identity) {
      // The rasteriser's own order of operations: the linear part, then the translation.
      const double dx = ctm.a * x + ctm.c * y;
      const double dy = ctm.b * x + ctm.d * y;
      x = dx + ctm.tx;
      y = dy + ctm.ty;
    }
    *to++ = {on_grid(x), on_grid(y)};
  };
  const FPoint* p = path.points.data();
  FPoint last{};
  for (const RasterPath::Verb verb : path.verbs) {
    switch (verb) {
      case RasterPath::Verb::Move:
      case RasterPath::Verb::Line:
        last = *p++;
        put(last.x, last.y);
        *verb_to++ = verb;
        break;
      case RasterPath::Verb::Quad: {
        const FPoint q = p[0];
        const FPoint e = p[1];
        p += 2;
        const double k = 2.0 / 3.0;
        put(last.x + k * (q.x - last.x), last.y + k * (q.y - last.y));
        put(e.x + k * (q.x - e.x), e.y + k * (q.y - e.y));
        put(e.x, e.y);
        *verb_to++ = RasterPath::Verb::Cubic;
        last = e;
        break;
      }
      case RasterPath::Verb::Cubic:
        for (int k = 0; k < 3; ++k) put(p[k].x, p[k].y);
        last = p[2];
        p += 3;
        *verb_to++ = verb;
        break;
      case RasterPath::Verb::Close: *verb_to++ = verb; break;
    }
  }
}

void append_device(DevicePath& out, const RasterPath& path, const core::Affine& ctm,
                   bool identity) {
  if (identity) {
    append_device_as<true>(out, path, ctm);
  } else {
    append_device_as<false>(out, path, ctm);
  }
}

// Into a piece at (ox, oy) whose context maps device pixels as they are: the same grid points,
// moved by whole pixels.
void emit_device(cairo_t* cr, const DevicePath& path, std::uint32_t ox, std::uint32_t oy) {
  cairo_new_path(cr);
  const double dx = ox, dy = oy;
  const core::Pt* p = path.points.data();
  for (const RasterPath::Verb verb : path.verbs) {
    switch (verb) {
      case RasterPath::Verb::Move:
        cairo_move_to(cr, p->x - dx, p->y - dy);
        ++p;
        break;
      case RasterPath::Verb::Line:
        cairo_line_to(cr, p->x - dx, p->y - dy);
        ++p;
        break;
      case RasterPath::Verb::Quad:
      case RasterPath::Verb::Cubic:
        cairo_curve_to(cr, p[0].x - dx, p[0].y - dy, p[1].x - dx, p[1].y - dy, p[2].x - dx,
                       p[2].y - dy);
        p += 3;
        break;
      case RasterPath::Verb::Close: cairo_close_path(cr); break;
    }
  }
}

}  // namespace

void DeviceShape::clear() {
  kind = Kind::None;
  path.clear();
  ctm = {};
  x0 = y0 = x1 = y1 = 0.0;
  rule = core::FillRule::NonZero;
  stroke = {};
  coverage = 1.0f;
  shader = {};
  scratch_width = scratch_height = 0;
  visible_x = visible_y = 0;
  dirty.clear();
  has_fallback = false;
  fallback.clear();
  fallback_steps = 0;
}

std::size_t DeviceShape::kept_bytes() const {
  return path.verbs.capacity() + path.points.capacity() * sizeof(core::Pt) +
         dirty.capacity() * sizeof(DirtyRect) + fallback.verbs.capacity() +
         fallback.points.capacity() * sizeof(core::Pt);
}

// Fills

namespace {

struct Box {
  core::Pt min;
  core::Pt max;
  bool in_trusted_square() const {
    return min.x >= -trusted_coordinate && min.y >= -trusted_coordinate &&
           max.x <= trusted_coordinate && max.y <= trusted_coordinate;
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

// The paint with its pattern carried through the first `count` of the steps.
RasterPaint stepped(const RasterPaint& paint, const ShaderSteps& steps, std::size_t count) {
  RasterPaint out = paint;
  if (!out.shader.is_solid()) {
    for (std::size_t k = 0; k < count; ++k)
      out.shader.set_transform(core::affine_then(out.shader.transform(), steps.steps[k]));
  }
  return out;
}

void draw_fill(TargetRows target, const DeviceShape& shape, const RasterPaint& paint) {
  with_target_tiles(target, shape.x0, shape.y0, shape.x1, shape.y1,
                    [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                      emit_device(cr, shape.path, ox, oy);
                      if (!set_tile_matrix(cr, shape.ctm, ox, oy)) return;
                      apply_paint_state(cr, paint);
                      cairo_set_fill_rule(cr, shape.rule == core::FillRule::EvenOdd
                                                  ? CAIRO_FILL_RULE_EVEN_ODD
                                                  : CAIRO_FILL_RULE_WINDING);
                      if (!set_source(cr, paint.shader)) return;
                      if (!paint.shader.is_solid() && paint.opacity < 1.0) {
                        cairo_clip(cr);
                        cairo_paint_with_alpha(cr, std::max(paint.opacity, 0.0));
                      } else {
                        cairo_fill(cr);
                      }
                    });
}

}  // namespace

bool build_fill(DeviceShape& out, const RasterPath& path, core::FillRule rule,
                const core::Affine& affine, std::uint32_t width, std::uint32_t height,
                ShaderSteps steps) {
  out.clear();
  const auto box = transformed_bounds(path, affine);
  if (!box) return false;
  out.rule = rule;
  if (box->in_trusted_square()) {
    out.kind = DeviceShape::Kind::Fill;
    out.ctm = narrow_affine(affine);
    append_device(out.path, path, out.ctm, false);
    out.x0 = box->min.x, out.y0 = box->min.y, out.x1 = box->max.x, out.y1 = box->max.y;
    out.shader = steps;
    return true;
  }
  const double w = width, h = height;
  const auto built = build_raster_path(path, affine, ClipRect{-4.0, -4.0, w + 4.0, h + 4.0}, true);
  if (!built) return true;
  out.kind = DeviceShape::Kind::Fill;
  append_device(out.path, *built, core::Affine{}, true);
  out.x0 = built->left, out.y0 = built->top, out.x1 = built->right, out.y1 = built->bottom;
  out.shader = steps;
  out.shader.push(narrow_affine(affine));
  return true;
}

bool raster_fill_helper(TargetRows target, const RasterPath& path, const RasterPaint& paint,
                        core::FillRule rule, const core::Affine& affine) {
  DeviceShape shape;
  const bool finite = build_fill(shape, path, rule, affine, target.width, target.height);
  draw_shape(target, shape, paint);
  return finite;
}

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

// How far past its path's box the rasteriser's stroker may look, in device pixels: at least its
// own reach (half the width, a square cap's corner, a miter's tip under the map's scale), with
// slack for its rounding to whole pixels.
double stroker_reach_px(double width, core::LineCap cap, core::LineJoin join, double miter_limit,
                        const core::Affine& ctm) {
  constexpr double slack_px = 2.0;
  double expansion = cap == core::LineCap::Square ? 0.5 * sqrt2 : 0.5;
  if (join == core::LineJoin::Miter)
    expansion = std::max(expansion, sqrt2 * std::max(miter_limit, 1.0));
  const double scale = std::abs(ctm.a) + std::abs(ctm.b) + std::abs(ctm.c) + std::abs(ctm.d);
  return expansion * width * std::max(scale, 1.0) + slack_px;
}

// Draws a line whose device box is [x0, x1) × [y0, y1) into the rows. The rasteriser draws a
// line within the bounds of the part of the picture it is asked for (its curves there that lie
// wholly outside become straight, its scan converter starts at the bounds' first row), so a line
// that a band's edge cuts would not come out on the band's rows as in one band. Such a line is
// drawn whole, bounded as the whole picture bounds it, into a scratch holding all that it may
// touch of the picture, and the band's rows are copied back. `reach`: how far past the box the
// stroker may look, in pixels.
//
// Fills are drawn into the band's rows as they are: cut by a band's edge they come out as in one
// band but for rare pixels a level apart below the cut (the scan converter's state), and drawing
// them whole would have each band that meets a large shape draw all of it.
void stroke_whole(TargetRows target, double x0, double y0, double x1, double y1, double reach,
                  PieceDraw draw) {
  const double w = target.width, h = target.height;
  const double sx0 = std::clamp(std::floor(x0 - reach), 0.0, w),
               sx1 = std::clamp(std::ceil(x1 + reach), 0.0, w);
  const double sy0 = std::clamp(std::floor(y0 - reach), 0.0, h),
               sy1 = std::clamp(std::ceil(y1 + reach), 0.0, h);
  if (!(sx1 > sx0) || !(sy1 > sy0) || (sy0 >= target.first_row && sy1 <= target.last_row)) {
    return with_target_tiles(target, x0, y0, x1, y1, draw);
  }
  if (sy1 <= target.first_row || sy0 >= target.last_row) return;
  // The pieces the whole picture is drawn in, each bounded by its own sides.
  const auto px_first = static_cast<std::uint64_t>(sx0) / cairo_side_limit * cairo_side_limit;
  const auto py_first = static_cast<std::uint64_t>(sy0) / cairo_side_limit * cairo_side_limit;
  for (std::uint64_t py = py_first; py < sy1; py += cairo_side_limit) {
    for (std::uint64_t px = px_first; px < sx1; px += cairo_side_limit) {
      const std::uint64_t bx0 = std::max<std::uint64_t>(px, static_cast<std::uint64_t>(sx0));
      const std::uint64_t bx1 =
          std::min<std::uint64_t>(px + cairo_side_limit, static_cast<std::uint64_t>(sx1));
      const std::uint64_t by0 = std::max<std::uint64_t>(py, static_cast<std::uint64_t>(sy0));
      const std::uint64_t by1 =
          std::min<std::uint64_t>(py + cairo_side_limit, static_cast<std::uint64_t>(sy1));
      const std::uint64_t r0 = std::max<std::uint64_t>(by0, target.first_row);
      const std::uint64_t r1 = std::min<std::uint64_t>(by1, target.last_row);
      if (bx1 <= bx0 || r1 <= r0) continue;
      const auto sw = static_cast<std::uint32_t>(bx1 - bx0),
                 sh = static_cast<std::uint32_t>(by1 - by0);
      std::vector<std::uint32_t>& scratch = thin_line_scratch();
      try {
        scratch.resize(std::size_t{sw} * sh);
      } catch (const std::bad_alloc&) {
        return with_target_tiles(target, x0, y0, x1, y1, draw);
      } catch (const std::length_error&) {
        return with_target_tiles(target, x0, y0, x1, y1, draw);
      }
      const auto x = static_cast<std::uint32_t>(bx0);
      const auto rows = static_cast<std::uint32_t>(r1 - r0);
      const auto row = static_cast<std::uint32_t>(r0);
      const auto scratch_row = static_cast<std::uint32_t>(r0 - by0);
      const TargetRows piece(scratch.data(), sw, sh, 0, sh);
      copy_pixmap_block(target, x, row, piece, 0, scratch_row, sw, rows);
      cairo_surface_t* surface = cairo_image_surface_create_for_data(
          reinterpret_cast<unsigned char*>(scratch.data()), CAIRO_FORMAT_ARGB32,
          static_cast<int>(sw), static_cast<int>(sh), static_cast<int>(sw * 4));
      cairo_t* cr = cairo_create(surface);
      draw(cr, x, static_cast<std::uint32_t>(by0));
      cairo_destroy(cr);
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
      copy_pixmap_block(piece, 0, scratch_row, target, x, row, sw, rows);
    }
  }
  if (render_depth() == 0 && !thin_line_scratch_kept()) release_thin_line_scratch();
}

// A hairline of a device-space path. The rasteriser draws no hairlines of its own, so one is a
// one-pixel stroke at the hairline's coverage; round joins keep its corners free of spikes.
void stroke_hairline(TargetRows target, const DevicePath& device, const double box[4],
                     const RasterPaint& paint, core::LineCap cap, float coverage) {
  constexpr double hairline_width_px = 1.0;
  const double reach =
      stroker_reach_px(hairline_width_px, cap, core::LineJoin::Round, 1.0, core::Affine{});
  stroke_whole(target, box[0], box[1], box[2], box[3], reach,
               [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                 set_tile_matrix(cr, core::Affine{}, ox, oy);
                 apply_paint_state(cr, paint);
                 cairo_set_line_width(cr, hairline_width_px);
                 cairo_set_line_cap(cr, cairo_cap(cap));
                 cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                 const double alpha =
                     std::clamp(static_cast<double>(coverage), 0.0, 1.0) *
                     (paint.shader.is_solid() ? 1.0 : std::clamp(paint.opacity, 0.0, 1.0));
                 // The context maps device pixels moved by the piece's position: the points go in
                 // as they are.
                 if (paint.shader.is_solid()) {
                   const auto& c = paint.shader.color();
                   set_solid_source(cr, c[0], c[1], c[2], c[3] * alpha);
                   emit_device(cr, device, 0, 0);
                   cairo_stroke(cr);
                   return;
                 }
                 if (alpha >= 1.0) {
                   if (!set_source(cr, paint.shader)) return;
                   emit_device(cr, device, 0, 0);
                   cairo_stroke(cr);
                   return;
                 }
                 cairo_push_group(cr);
                 cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                 if (set_source(cr, paint.shader)) {
                   emit_device(cr, device, 0, 0);
                   cairo_stroke(cr);
                 }
                 cairo_pop_group_to_source(cr);
                 cairo_set_operator(cr, paint.op);
                 cairo_paint_with_alpha(cr, alpha);
               });
}

// The box of the points grown by 3, cut to the area [6, area_w) × [6, area_h).
void add_dirty_box(std::vector<DirtyRect>& out, std::initializer_list<FPoint> points,
                   std::int64_t area_w, std::int64_t area_h) {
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
  out.push_back({static_cast<std::int32_t>(cx0), static_cast<std::int32_t>(cy0),
                 static_cast<std::uint32_t>(cx1 - cx0), static_cast<std::uint32_t>(cy1 - cy0)});
}

// Small boxes along the path: a long diagonal dirties a band, not its whole bounding box.
void dirty_rects(std::vector<DirtyRect>& out, const RasterPath& path, std::int64_t area_w,
                 std::int64_t area_h) {
  constexpr float piece_scale = 0.0625f;
  FPoint current{}, move{};
  std::size_t i = 0;
  const auto line = [&](FPoint from, FPoint to) {
    const FPoint d{to.x - from.x, to.y - from.y};
    const float pieces = std::ceil(std::min(std::abs(d.x), std::abs(d.y)) * piece_scale);
    if (std::isnan(pieces)) return;
    const std::uint64_t n = std::clamp<std::uint64_t>(
        pieces < 1.0f                                    ? 1
        : pieces > static_cast<float>(dirty_piece_limit) ? dirty_piece_limit
                                                         : static_cast<std::uint64_t>(pieces),
        1, dirty_piece_limit);
    for (std::uint64_t k = 0; k < n; ++k) {
      const float t0 = static_cast<float>(k) / static_cast<float>(n);
      const float t1 = static_cast<float>(k + 1) / static_cast<float>(n);
      add_dirty_box(
          out, {{from.x + d.x * t0, from.y + d.y * t0}, {from.x + d.x * t1, from.y + d.y * t1}},
          area_w, area_h);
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
}

// A hairline near the top or left edge: the path is drawn in a scratch pixmap reaching beyond
// the visible part's top-left, so that the rasteriser never meets a coordinate near its own
// origin, and copied back box by box along the path.
void build_thin_line(DeviceShape& out, const RasterPath& path, const core::Affine& affine,
                     const Box& box, std::uint32_t width, std::uint32_t height) {
  const double x0 = std::clamp(std::floor(box.min.x - near_edge_px), -box_limit, box_limit);
  const double y0 = std::clamp(std::floor(box.min.y - near_edge_px), -box_limit, box_limit);
  const double x1 = std::clamp(std::ceil(box.max.x + near_edge_px), -box_limit, box_limit);
  const double y1 = std::clamp(std::ceil(box.max.y + near_edge_px), -box_limit, box_limit);
  if (x1 <= x0 || y1 <= y0) return;
  const std::int64_t ix0 = saturate_i32(x0), iy0 = saturate_i32(y0);
  const std::int64_t w = saturate_u32(x1 - x0), h = saturate_u32(y1 - y0);
  const std::int64_t cx0 = std::max<std::int64_t>(ix0, 0), cy0 = std::max<std::int64_t>(iy0, 0);
  const std::int64_t ex = std::min<std::int64_t>(ix0 + w, width);
  const std::int64_t ey = std::min<std::int64_t>(iy0 + h, height);
  if (ex <= cx0 || ey <= cy0) return;
  const std::int64_t cw = ex - cx0, ch = ey - cy0;
  const double ox = static_cast<double>(scratch_margin_px - cx0),
               oy = static_cast<double>(scratch_margin_px - cy0);

  constexpr double inner_lower = 1.5;  // a line may run one pixel past a picture edge …
  constexpr double outer_lower =
      5.0;  // … or, at the picture's own top and left, stays in the margin
  constexpr double upper_slack = 10.5;
  const ClipRect clip{ix0 > 0 ? inner_lower : outer_lower, iy0 > 0 ? inner_lower : outer_lower,
                      static_cast<double>(cw) + upper_slack, static_cast<double>(ch) + upper_slack};

  std::optional<RasterPath> built;
  std::optional<RasterPath> device;
  if (box.in_trusted_square()) {
    device = transform_path(path, affine);
    if (!device) return;
    built = build_raster_path(*device, core::Affine{1, 0, 0, 1, ox, oy}, clip, false);
  } else {
    built = build_raster_path(
        path, core::Affine{affine.a, affine.b, affine.c, affine.d, affine.tx + ox, affine.ty + oy},
        clip, false);
  }
  if (!built) return;

  out.kind = DeviceShape::Kind::ThinLine;
  out.fallback_steps = out.shader.count;
  out.shader.push(narrow_affine(affine));
  out.shader.push(core::Affine{1, 0, 0, 1, static_cast<float>(ox), static_cast<float>(oy)});
  if (device) {
    out.has_fallback = true;
    append_device(out.fallback, *device, core::Affine{}, true);
    out.fallback_box[0] = device->left, out.fallback_box[1] = device->top;
    out.fallback_box[2] = device->right, out.fallback_box[3] = device->bottom;
  }
  append_device(out.path, *built, core::Affine{}, true);
  out.x0 = built->left, out.y0 = built->top, out.x1 = built->right, out.y1 = built->bottom;
  out.scratch_width = static_cast<std::uint64_t>(cw + scratch_margin_px);
  out.scratch_height = static_cast<std::uint64_t>(ch + scratch_margin_px);
  out.visible_x = cx0;
  out.visible_y = cy0;
  dirty_rects(out.dirty, *built, cw + scratch_margin_px, ch + scratch_margin_px);
}

void draw_thin_line(TargetRows target, const DeviceShape& shape, const RasterPaint& paint) {
  const auto fail = [&] {
    release_thin_line_scratch();
    if (shape.has_fallback) {
      stroke_hairline(target, shape.fallback, shape.fallback_box,
                      stepped(paint, shape.shader, shape.fallback_steps), shape.stroke.cap,
                      shape.coverage);
    }
    thin_line_fix_failed() = true;
  };
  const std::uint64_t sw = shape.scratch_width, sh = shape.scratch_height;
  if (sw > max_pixmap_width || sh > max_pixmap_width || sw * sh >= (std::uint64_t{1} << 62))
    return fail();
  const std::int64_t row_shift =
      shape.visible_y - scratch_margin_px;  // scratch row + shift = picture row
  // Only the target's own rows go through the scratch: a band never touches another band's rows.
  const auto scratch_rows = static_cast<std::int64_t>(sh);
  const std::int64_t first =
      std::clamp<std::int64_t>(target.first_row - row_shift, 0, scratch_rows);
  const std::int64_t last =
      std::clamp<std::int64_t>(target.last_row - row_shift, first, scratch_rows);
  if (last <= first) return;
  std::vector<std::uint32_t>& scratch = thin_line_scratch();
  try {
    scratch.resize(static_cast<std::size_t>(sw * sh));
  } catch (const std::bad_alloc&) {
    return fail();
  } catch (const std::length_error&) {
    return fail();
  }
  const auto sw32 = static_cast<std::uint32_t>(sw), sh32 = static_cast<std::uint32_t>(sh);
  const auto each_box = [&](auto&& copy) {
    for (const DirtyRect& r : shape.dirty) {
      const std::int64_t top = std::max<std::int64_t>(r.y, first);
      const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{r.y} + r.h, last);
      if (bottom <= top) continue;
      copy(static_cast<std::uint32_t>(r.x), static_cast<std::uint32_t>(top),
           static_cast<std::uint32_t>(r.x + shape.visible_x - scratch_margin_px),
           static_cast<std::uint32_t>(top + row_shift), r.w,
           static_cast<std::uint32_t>(bottom - top));
    }
  };
  const TargetRows whole(scratch.data(), sw32, sh32, 0, sh32);
  each_box([&](std::uint32_t sx, std::uint32_t sy, std::uint32_t tx, std::uint32_t ty,
               std::uint32_t w,
               std::uint32_t h) { copy_pixmap_block(target, tx, ty, whole, sx, sy, w, h); });
  // The whole scratch, as in one band: given fewer rows the rasteriser draws a line otherwise
  // (see `stroke_whole`).
  const double box[4] = {shape.x0, shape.y0, shape.x1, shape.y1};
  stroke_hairline(whole, shape.path, box, stepped(paint, shape.shader, shape.shader.count),
                  shape.stroke.cap, shape.coverage);
  each_box([&](std::uint32_t sx, std::uint32_t sy, std::uint32_t tx, std::uint32_t ty,
               std::uint32_t w,
               std::uint32_t h) { copy_pixmap_block(whole, sx, sy, target, tx, ty, w, h); });
  if (render_depth() == 0 && !thin_line_scratch_kept()) release_thin_line_scratch();
}

// Whether the linear part keeps angles (a rotation and a uniform scale, maybe mirrored): the
// rasteriser's own stroker draws round caps and joins correctly only under such maps.
bool conformal(const core::Affine& m) {
  constexpr double relative_slack = 1e-9;
  const double s = relative_slack * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
  return (std::abs(m.a - m.d) <= s && std::abs(m.b + m.c) <= s) ||
         (std::abs(m.a + m.d) <= s && std::abs(m.b - m.c) <= s);
}

// Whether a sub-path of the path draws from its first point only back to it (a dot, as SVG's
// "M 10 10 Z" or "M 10 10 L 10 10" leaves).
bool has_point_subpath(const RasterPath& path) {
  std::size_t i = 0;
  FPoint start{};
  bool drawn = false;    // the current sub-path has a segment or a close
  bool on_start = true;  // and all its points lie on its first one
  for (const RasterPath::Verb verb : path.verbs) {
    if (verb == RasterPath::Verb::Move) {
      if (drawn && on_start) return true;
      start = path.points[i++];
      drawn = false;
      on_start = true;
      continue;
    }
    const std::size_t n = verb == RasterPath::Verb::Cubic   ? 3
                          : verb == RasterPath::Verb::Quad  ? 2
                          : verb == RasterPath::Verb::Close ? 0
                                                            : 1;
    for (std::size_t k = 0; k < n; ++k, ++i) on_start = on_start && path.points[i] == start;
    drawn = true;
  }
  return drawn && on_start;
}

// What stroking outlines works in, kept per thread: a frame's outlines are made in memory
// already held.
struct OutlineScratch {
  core::CubicPath cubic;
  core::StrokeScratch stroke;

  // Gives up what a path larger than the kept paths left behind.
  void trim() {
    const std::size_t bytes = cubic.capacity() * sizeof(core::PathEl) +
                              stroke.vertices.capacity() * sizeof(core::StrokeScratch::Vertex) +
                              stroke.directions.capacity() * sizeof(core::Pt) +
                              stroke.params.capacity() * sizeof(double) +
                              stroke.ring.capacity() * sizeof(core::Pt);
    if (bytes > kept_path_limit_bytes) *this = OutlineScratch{};
  }
};

OutlineScratch& outline_scratch() {
  thread_local OutlineScratch scratch;
  return scratch;
}

// The outline's polygons as closed sub-paths, in their order.
class OutlineToPath final : public core::PolygonSink {
 public:
  explicit OutlineToPath(PathBuilder& builder) : builder_(builder) {}
  void polygon(const core::Polyline& poly) override {
    if (poly.size() < 3) return;
    builder_.closed_polygon(poly);
  }

 private:
  PathBuilder& builder_;
};

// A thick stroke as the outline from the geometry's stroker, at a tolerance fine enough for the
// device scale, filled like any shape (through the clipped route when it reaches far out).
bool build_outline_stroke(DeviceShape& out, const RasterPath& path, const StrokeSettings& stroke,
                          const core::Affine& affine, const core::Affine& narrow, double k,
                          bool far, std::uint32_t width, std::uint32_t height, ShaderSteps steps) {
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
  const double j = std::max(
      {0.0, std::abs(static_cast<double>(path.left)), std::abs(static_cast<double>(path.top)),
       std::abs(static_cast<double>(path.right)), std::abs(static_cast<double>(path.bottom))});
  if (far) {
    scale = std::min(std::min(scale, max_resolution_scale),
                     static_cast<float>(trusted_coordinate / (j + k * stroke.width)));
  }
  if (!(scale > 0.0f)) scale = 1.0f;

  OutlineScratch& kept = outline_scratch();
  core::CubicPath& cubic = kept.cubic;
  cubic.clear();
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
  const core::StrokeShape shape{stroke.width, stroke.cap, stroke.join,
                                std::max(stroke.miter_limit, 1.0f)};
  PathBuilder b(take_path_storage());
  OutlineToPath sink(b);
  core::stroke_outline(cubic, shape, device_tolerance_px / scale, kept.stroke, sink);
  kept.trim();
  auto outline = b.finish();
  if (!outline) return true;
  const bool finite =
      build_fill(out, *outline, core::FillRule::NonZero, affine, width, height, steps);
  give_path_storage(std::move(*outline));
  return finite;
}

void draw_stroke(TargetRows target, const DeviceShape& shape, const RasterPaint& paint) {
  const StrokeSettings& settings = shape.stroke;
  const double reach = stroker_reach_px(settings.width, settings.cap, settings.join,
                                        settings.miter_limit, shape.ctm);
  stroke_whole(target, shape.x0, shape.y0, shape.x1, shape.y1, reach,
               [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                 emit_device(cr, shape.path, ox, oy);
                 if (!set_tile_matrix(cr, shape.ctm, ox, oy)) return;
                 apply_paint_state(cr, paint);
                 const StrokeSettings& stroke = shape.stroke;
                 cairo_set_line_width(cr, stroke.width);
                 cairo_set_miter_limit(cr, std::max(stroke.miter_limit, 1.0f));
                 cairo_set_line_cap(cr, cairo_cap(stroke.cap));
                 cairo_set_line_join(cr, cairo_join(stroke.join));
                 if (!set_source(cr, paint.shader)) return;
                 if (!paint.shader.is_solid() && paint.opacity < 1.0) {
                   cairo_push_group(cr);
                   cairo_stroke(cr);
                   cairo_pop_group_to_source(cr);
                   cairo_paint_with_alpha(cr, std::max(paint.opacity, 0.0));
                 } else {
                   cairo_stroke(cr);
                 }
               });
}

}  // namespace

bool build_stroke(DeviceShape& out, const RasterPath& path, const StrokeSettings& stroke,
                  const core::Affine& affine, bool anti_alias, std::uint32_t width,
                  std::uint32_t height, ShaderSteps steps) {
  out.clear();
  const auto box = transformed_bounds(path, affine);
  if (!box) return false;

  const core::Affine n = narrow_affine(affine);
  bool hairline = stroke.width == 0.0f;
  float coverage = 1.0f;
  if (!hairline && stroke.width > 0.0f && anti_alias) {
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
    const double k = stroke.join == core::LineJoin::Miter
                         ? std::max(std::max<double>(stroke.miter_limit, 1.0), sqrt2)
                         : sqrt2;
    const double reach = std::sqrt(affine.a * affine.a + affine.b * affine.b + affine.c * affine.c +
                                   affine.d * affine.d) *
                         (0.5 * stroke.width * k);
    const bool near = std::isfinite(reach) && box->min.x - reach >= -trusted_coordinate &&
                      box->min.y - reach >= -trusted_coordinate &&
                      box->max.x + reach <= trusted_coordinate &&
                      box->max.y + reach <= trusted_coordinate;
    // The rasteriser's stroker draws no square where a sub-path is a single point; the geometry's
    // stroker draws it on the path's own axes.
    const bool square_dots = stroke.cap == core::LineCap::Square && has_point_subpath(path);
    if (!near || !conformal(n) || square_dots) {
      return build_outline_stroke(out, path, stroke, affine, n, k, !near, width, height, steps);
    }
    out.kind = DeviceShape::Kind::Stroke;
    out.ctm = n;
    append_device(out.path, path, n, false);
    out.x0 = box->min.x - reach, out.y0 = box->min.y - reach, out.x1 = box->max.x + reach,
    out.y1 = box->max.y + reach;
    out.stroke = stroke;
    out.shader = steps;
    return true;
  }

  out.stroke.cap = stroke.cap;
  out.coverage = coverage;
  out.shader = steps;
  const bool near_edge = anti_alias && (box->min.x < near_edge_px || box->min.y < near_edge_px);
  if (box->in_trusted_square() && !near_edge) {
    const auto device = transform_path(path, affine);
    if (!device) return true;
    out.kind = DeviceShape::Kind::Hairline;
    append_device(out.path, *device, core::Affine{}, true);
    out.x0 = device->left, out.y0 = device->top, out.x1 = device->right, out.y1 = device->bottom;
    return true;
  }
  build_thin_line(out, path, affine, *box, width, height);
  return true;
}

void draw_shape(TargetRows target, const DeviceShape& shape, const RasterPaint& paint) {
  switch (shape.kind) {
    case DeviceShape::Kind::None: return;
    case DeviceShape::Kind::Fill:
      if (shape.shader.count == 0 || paint.shader.is_solid())
        return draw_fill(target, shape, paint);
      return draw_fill(target, shape, stepped(paint, shape.shader, shape.shader.count));
    case DeviceShape::Kind::Stroke:
      if (shape.shader.count == 0 || paint.shader.is_solid())
        return draw_stroke(target, shape, paint);
      return draw_stroke(target, shape, stepped(paint, shape.shader, shape.shader.count));
    case DeviceShape::Kind::Hairline: {
      const double box[4] = {shape.x0, shape.y0, shape.x1, shape.y1};
      if (shape.shader.count == 0 || paint.shader.is_solid()) {
        return stroke_hairline(target, shape.path, box, paint, shape.stroke.cap, shape.coverage);
      }
      return stroke_hairline(target, shape.path, box,
                             stepped(paint, shape.shader, shape.shader.count), shape.stroke.cap,
                             shape.coverage);
    }
    case DeviceShape::Kind::ThinLine: return draw_thin_line(target, shape, paint);
  }
}

bool paint_path(TargetRows target, const RasterPath& path, const RasterPaint& paint,
                const StrokeSettings& stroke, const core::Affine& affine) {
  DeviceShape shape;
  const bool finite =
      build_stroke(shape, path, stroke, affine, paint.anti_alias, target.width, target.height);
  draw_shape(target, shape, paint);
  return finite;
}

bool stroke_rect_outline(TargetRows target, float width, float height, const core::Affine& affine,
                         const std::array<float, 4>& color) {
  constexpr float least_side = 0.001f;
  width = std::isnan(width) ? least_side : std::max(width, least_side);
  height = std::isnan(height) ? least_side : std::max(height, least_side);
  if (width >= std::numeric_limits<float>::max() || height >= std::numeric_limits<float>::max())
    return true;
  RasterPaint paint;
  paint.shader = Shader::solid(color[0], color[1], color[2], color[3]);
  const StrokeSettings hairline{0.0f, 4.0f, core::LineCap::Butt, core::LineJoin::Miter};
  return paint_path(target, rect_path(0.0f, 0.0f, width, height), paint, hairline, affine);
}

}  // namespace kinu::render
