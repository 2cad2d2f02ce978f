// Small anti-aliased fills drawn five ways into the same bands: the rasteriser the renderer uses
// today (one context per band, one fill call per shape with its state saved around it), the same
// rasteriser without that per-fill set-up, FreeType's anti-aliasing scan converter with direct
// spans, a sparse-cell exact-area coverage accumulator of our own (non-zero and even-odd), and
// the same cells from the rasteriser's kind of point samples (15 rows a pixel). Every way gets the
// same device-space polygons, so what differs is the scan converter and its compositing alone;
// the tool prints the pixel differences from the rasteriser's picture and the time per frame, and
// `--only NAME` draws the frames with one way for an instruction count (callgrind with
// --toggle-collect on the band routines).
//
// Usage: bench_fill_scan_prototype [--rounds N] [--threads N]
//        [--only cairo|lean|freetype|cells|cells15 [--scene 0|1]]
//
// Sections: scenes · pixels · today's way and the lean one · the scan converter with direct
// spans · our own cells and their point samples · frames in bands, the comparison and the run.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fill_scan {

struct Pt {
  double x = 0.0;
  double y = 0.0;
};
using Contour = std::vector<Pt>;  // closed: the last point joins the first

struct Fill {
  std::vector<Contour> contours;
  bool even_odd = false;
  bool additive = false;                  // plus instead of source-over, as in a batch layer
  std::array<double, 4> rgba{};           // straight, 0 … 1
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // device box
};

struct Scene {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool white_background = true;  // else transparent, as a batch layer starts
  std::vector<Fill> fills;
};

void finish_box(Fill& f) {
  f.x0 = f.y0 = 1e300;
  f.x1 = f.y1 = -1e300;
  for (const Contour& c : f.contours)
    for (const Pt p : c) {
      f.x0 = std::min(f.x0, p.x), f.y0 = std::min(f.y0, p.y);
      f.x1 = std::max(f.x1, p.x), f.y1 = std::max(f.y1, p.y);
    }
}

// Scenes

// Points of a rotated ellipse, flattened as the rasteriser would at its 0.1-pixel tolerance, and
// the outline of a stroke of width w about it (outer ring forward, inner ring backward: non-zero).
struct Ellipse {
  double cx, cy, rx, ry, turn;
  Pt at(double t, double offset) const {
    const double ux = rx * std::cos(t), uy = ry * std::sin(t);
    // Outward normal of the ellipse at t, in its own axes.
    double nx = ry * std::cos(t), ny = rx * std::sin(t);
    const double n = std::hypot(nx, ny);
    nx /= n, ny /= n;
    const double ex = ux + offset * nx, ey = uy + offset * ny;
    const double ca = std::cos(turn), sa = std::sin(turn);
    return {cx + ex * ca - ey * sa, cy + ex * sa + ey * ca};
  }
  int steps(double offset) const {
    const double r = std::max(rx, ry) + std::abs(offset);
    // A chord of angle θ on radius r sags r(1 − cos(θ/2)); keep that under 0.1.
    const double theta = 2.0 * std::acos(std::max(-1.0, 1.0 - 0.1 / std::max(r, 0.1)));
    return std::clamp(static_cast<int>(std::ceil(6.283185307179586 / theta)), 8, 4096);
  }
  Contour ring(double offset, bool backward) const {
    const int n = steps(offset);
    Contour c;
    c.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double t = 6.283185307179586 * (backward ? n - i : i) / n;
      c.push_back(at(t, offset));
    }
    return c;
  }
};

void add_ellipse(Scene& s, const Ellipse& e, std::array<double, 4> fill, double stroke_width,
                 std::array<double, 4> line) {
  Fill f;
  f.contours.push_back(e.ring(0.0, false));
  f.rgba = fill;
  finish_box(f);
  s.fills.push_back(std::move(f));
  if (stroke_width <= 0.0) return;
  Fill r;
  r.contours.push_back(e.ring(0.5 * stroke_width, false));
  r.contours.push_back(e.ring(-0.5 * stroke_width, true));
  r.rgba = line;
  finish_box(r);
  s.fills.push_back(std::move(r));
}

// The frame benchmark's 1,000 shapes at 1920 × 1080: fills at alpha 200, 2-pixel outlines.
Scene thousand_shapes() {
  Scene s{"1000 shapes 1920x1080", 1920, 1080, true, {}};
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> x(0, 1920), y(0, 1080), r(8, 60), turn(0, 6.283);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 1000; ++i) {
    const Ellipse e{x(rng), y(rng), r(rng), r(rng), turn(rng)};
    const std::array<double, 4> fill{byte(rng) / 255.0, byte(rng) / 255.0, byte(rng) / 255.0,
                                     200 / 255.0};
    const std::array<double, 4> line{byte(rng) / 255.0, byte(rng) / 255.0, byte(rng) / 255.0, 1.0};
    add_ellipse(s, e, fill, 2.0, line);
  }
  return s;
}

// The heavy tween's frame in the window: 1,000 instances of three petals (22 × 10 about points 24
// from the centre, outlined 1.5 wide) on a 1920 × 1080 stage shown at 1130 × 610, each instance
// turned and grown as the tween has it half way.
Scene heavy_tween() {
  Scene s{"heavy tween 1130x610", 1130, 610, true, {}};
  const double view = 1130.0 / 1920.0;
  for (std::uint32_t n = 0; n < 1000; ++n) {
    const std::uint32_t l = n / 10;
    const double x0 = std::fmod(n * 197.0, 1920.0), y0 = std::fmod(n * 113.0 + l * 7.0, 1080.0);
    const double x1 = std::fmod(x0 + 700.0 + n * 31.0, 1920.0),
                 y1 = std::fmod(y0 + 400.0 + n * 17.0, 1080.0);
    const double cx = 0.5 * (x0 + x1) * view, cy = 0.5 * (y0 + y1) * view;
    const double grow = (0.6 + 0.8 * std::fmod(n * 0.618034, 1.0)) * view;
    const double spin = std::fmod(n * 2.39996, 6.283185307179586);
    for (std::uint32_t k = 0; k < 3; ++k) {
      const double a = 6.283185307179586 * k / 3 + spin;
      const double shade = (60 + 60 * k) / 255.0;
      const Ellipse e{cx + 24 * grow * std::cos(a), cy + 24 * grow * std::sin(a), 22 * grow,
                      10 * grow, a};
      add_ellipse(s, e, {shade, 120 / 255.0, 1.0 - shade, 220 / 255.0}, 1.5 * grow,
                  {20 / 255.0, 20 / 255.0, 40 / 255.0, 1.0});
    }
  }
  return s;
}

Fill polygon(std::vector<Pt> pts, std::array<double, 4> rgba, bool even_odd = false,
             bool additive = false) {
  Fill f;
  f.contours.push_back(std::move(pts));
  f.rgba = rgba;
  f.even_odd = even_odd;
  f.additive = additive;
  finish_box(f);
  return f;
}

// A quadrilateral outline of a line from a to b, w wide.
Fill thin_quad(Pt a, Pt b, double w, std::array<double, 4> rgba) {
  const double dx = b.x - a.x, dy = b.y - a.y, n = std::hypot(dx, dy);
  const double ox = -dy / n * 0.5 * w, oy = dx / n * 0.5 * w;
  return polygon(
      {{a.x + ox, a.y + oy}, {b.x + ox, b.y + oy}, {b.x - ox, b.y - oy}, {a.x - ox, a.y - oy}},
      rgba);
}

Scene thin_lines() {
  Scene s{"thin lines", 512, 512, true, {}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-20, 532), len(5, 400), turn(0, 6.283), w(0.2, 1.2);
  for (int i = 0; i < 300; ++i) {
    const Pt a{pos(rng), pos(rng)};
    const double t = turn(rng), l = len(rng);
    s.fills.push_back(
        thin_quad(a, {a.x + l * std::cos(t), a.y + l * std::sin(t)}, w(rng), {0.1, 0.1, 0.2, 1.0}));
  }
  return s;
}

// Outlines of one-pixel hairlines at their coverage, some crossing the top and left edges.
Scene hairlines() {
  Scene s{"hairlines", 256, 256, true, {}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(-3, 259), turn(0, 6.283), cover(0.3, 1.0);
  for (int i = 0; i < 200; ++i) {
    const Pt a = i % 4 == 0   ? Pt{pos(rng), 1.9}
                 : i % 4 == 1 ? Pt{1.9, pos(rng)}
                              : Pt{pos(rng), pos(rng)};
    const double t = turn(rng);
    s.fills.push_back(thin_quad(a, {a.x + 150 * std::cos(t), a.y + 150 * std::sin(t)}, 1.0,
                                {0, 0, 0, cover(rng)}));
  }
  return s;
}

Scene tiny_shapes() {
  Scene s{"tiny shapes", 256, 256, true, {}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(0, 256), size(0.05, 1.5), turn(0, 6.283);
  for (int i = 0; i < 3000; ++i) {
    const Pt c{pos(rng), pos(rng)};
    const double r = size(rng), t = turn(rng);
    std::vector<Pt> pts;
    for (int k = 0; k < 3 + i % 3; ++k) {
      const double a = t + 6.283185307179586 * k / (3 + i % 3);
      pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    s.fills.push_back(polygon(std::move(pts), {0.8, 0.1, 0.1, 0.9}));
  }
  return s;
}

// Shapes that reach the ends of the trusted square (±131072) and far beyond the picture.
Scene huge_shapes() {
  Scene s{"huge shapes, +-131072", 640, 360, true, {}};
  s.fills.push_back(
      polygon({{-131072, -131072}, {131072, -100}, {500, 131072}}, {0.2, 0.5, 0.9, 0.6}));
  s.fills.push_back(
      polygon({{131072, 131072}, {-131072, 300.25}, {600.5, -131072}}, {0.9, 0.4, 0.1, 0.5}, true));
  const Ellipse big{-4000, 180, 4300, 4000, 0.3};
  s.fills.push_back(polygon(big.ring(0.0, false), {0.1, 0.7, 0.3, 0.5}));
  const Ellipse far{320, 131072 - 1000, 90000, 130800, 0.0};
  s.fills.push_back(polygon(far.ring(0.0, false), {0.5, 0.1, 0.6, 0.4}));
  return s;
}

// Stars and doubly wound outlines under both fill rules.
Scene self_intersections(bool even_odd) {
  Scene s{
      even_odd ? "self-intersections even-odd" : "self-intersections non-zero", 400, 400, true, {}};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> pos(20, 380), r(3, 60), turn(0, 6.283);
  for (int i = 0; i < 120; ++i) {
    const Pt c{pos(rng), pos(rng)};
    const double rad = r(rng), t = turn(rng);
    const int n = 5 + 2 * (i % 3), step = 2 + i % 3;
    std::vector<Pt> star;
    for (int k = 0; k < n; ++k) {
      const double a = t + 6.283185307179586 * ((k * step) % n) / n;
      star.push_back({c.x + rad * std::cos(a), c.y + rad * std::sin(a)});
    }
    Fill f = polygon(std::move(star), {0.2, 0.2, 0.7, 0.8}, even_odd);
    // Every third: the star's own outline again, and an overlapping square wound the other way.
    if (i % 3 == 0) {
      f.contours.push_back(f.contours[0]);
      f.contours.push_back({{c.x + 2.3, c.y + 1.7},
                            {c.x + 2.3, c.y - 20.1},
                            {c.x + 30.6, c.y - 20.1},
                            {c.x + 30.6, c.y + 1.7}});
      finish_box(f);
    }
    s.fills.push_back(std::move(f));
  }
  return s;
}

// Abutting shapes of one opaque colour added into a transparent layer, as a batch is drawn: along
// every shared edge the two partial coverages must add up to full alpha.
Scene additive_edges() {
  Scene s{"additive shared edges", 256, 256, false, {}};
  const std::array<double, 4> c{0.3, 0.6, 0.2, 1.0};
  for (int i = 0; i < 8; ++i) {
    const double e = 20.0 + 28.0 * i + 0.125 * i + 0.37;  // shared edge at a fraction
    // Vertical, horizontal and diagonal shared edges.
    s.fills.push_back(
        polygon({{e - 9.6, 10.2}, {e, 10.2}, {e, 60.7}, {e - 9.6, 60.7}}, c, false, true));
    s.fills.push_back(
        polygon({{e, 10.2}, {e + 7.3, 10.2}, {e + 7.3, 60.7}, {e, 60.7}}, c, false, true));
    s.fills.push_back(
        polygon({{10.3, e - 6.1}, {80.2, e - 6.1}, {80.2, e}, {10.3, e}}, c, false, true));
    s.fills.push_back(
        polygon({{10.3, e}, {80.2, e}, {80.2, e + 5.4}, {10.3, e + 5.4}}, c, false, true));
    const Pt a{100.0 + 0.3 * i, 80.0 + 20.0 * i}, b{240.0 - 0.7 * i, 95.0 + 19.3 * i};
    s.fills.push_back(polygon({a, b, {a.x, b.y + 8.0}}, c, false, true));
    s.fills.push_back(polygon({a, {b.x, a.y - 6.0}, b}, c, false, true));
  }
  return s;
}

// Pixels: premultiplied ARGB words, the rasteriser's own layout.

struct Source {
  std::uint32_t a, r, g, b;  // premultiplied bytes
};

// The colour as the rasteriser turns it into bytes: premultiplied in 16 bits, then the high byte.
Source source_of(const std::array<double, 4>& c) {
  const auto short_of = [](double v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8;
  };
  return {short_of(c[3]), short_of(c[0] * c[3]), short_of(c[1] * c[3]), short_of(c[2] * c[3])};
}

inline std::uint32_t mul_un8(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 0x80;
  return ((t >> 8) + t) >> 8;
}

// One run of pixels at one coverage, composited as the rasteriser composites a solid colour.
inline void composite_run(std::uint32_t* d, int len, std::uint32_t coverage, const Source& s,
                          bool additive) {
  const std::uint32_t sa = mul_un8(s.a, coverage), sr = mul_un8(s.r, coverage),
                      sg = mul_un8(s.g, coverage), sb = mul_un8(s.b, coverage);
  if (additive) {
    for (int i = 0; i < len; ++i) {
      const std::uint32_t p = d[i];
      const std::uint32_t a = std::min(255u, (p >> 24) + sa),
                          r = std::min(255u, ((p >> 16) & 255) + sr),
                          g = std::min(255u, ((p >> 8) & 255) + sg),
                          b = std::min(255u, (p & 255) + sb);
      d[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return;
  }
  if (sa == 255) {
    const std::uint32_t word = 0xff000000u | sr << 16 | sg << 8 | sb;
    std::fill(d, d + len, word);
    return;
  }
  const std::uint32_t keep = 255 - sa;
  for (int i = 0; i < len; ++i) {
    const std::uint32_t p = d[i];
    const std::uint32_t a = sa + mul_un8(p >> 24, keep), r = sr + mul_un8((p >> 16) & 255, keep),
                        g = sg + mul_un8((p >> 8) & 255, keep), b = sb + mul_un8(p & 255, keep);
    d[i] = a << 24 | r << 16 | g << 8 | b;
  }
}

struct Band {
  std::uint32_t* words = nullptr;  // the band's first row
  std::uint32_t width = 0;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
};

bool touches(const Fill& f, const Band& band) {
  return f.y1 >= band.first_row && f.y0 <= band.last_row && f.x1 >= 0.0 && f.x0 <= band.width;
}

// Today's way: one kept context over the band, each fill with its own state, path and fill call.

struct CairoBand {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

CairoBand cairo_band_open(const Band& band) {
  CairoBand out;
  const int stride = static_cast<int>(band.width * 4);
  out.surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(band.words), CAIRO_FORMAT_ARGB32,
      static_cast<int>(band.width), static_cast<int>(band.last_row - band.first_row), stride);
  out.cr = cairo_create(out.surface);
  return out;
}

void cairo_band_close(CairoBand& b) {
  cairo_destroy(b.cr);
  cairo_surface_destroy(b.surface);
}

void draw_cairo_band(const Scene& scene, const Band& band, CairoBand& ctx) {
  cairo_t* cr = ctx.cr;
  const double oy = band.first_row;
  for (const Fill& f : scene.fills) {
    if (!touches(f, band)) continue;
    cairo_save(cr);
    cairo_new_path(cr);
    for (const Contour& c : f.contours) {
      cairo_move_to(cr, c[0].x, c[0].y - oy);
      for (std::size_t i = 1; i < c.size(); ++i) cairo_line_to(cr, c[i].x, c[i].y - oy);
      cairo_close_path(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_operator(cr, f.additive ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr, f.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_surface_flush(ctx.surface);
}

// The same rasteriser without the per-fill set-up: no saved state around each fill, and the
// anti-aliasing, operator and fill rule set only when they change. Its pixels are today's.
void draw_lean_cairo_band(const Scene& scene, const Band& band, CairoBand& ctx) {
  cairo_t* cr = ctx.cr;
  const double oy = band.first_row;
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
  cairo_set_operator(cr, op);
  cairo_set_fill_rule(cr, rule);
  for (const Fill& f : scene.fills) {
    if (!touches(f, band)) continue;
    for (const Contour& c : f.contours) {
      cairo_move_to(cr, c[0].x, c[0].y - oy);
      for (std::size_t i = 1; i < c.size(); ++i) cairo_line_to(cr, c[i].x, c[i].y - oy);
      cairo_close_path(cr);
    }
    const cairo_operator_t want_op = f.additive ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER;
    if (want_op != op) cairo_set_operator(cr, op = want_op);
    const cairo_fill_rule_t want_rule =
        f.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    if (want_rule != rule) cairo_set_fill_rule(cr, rule = want_rule);
    cairo_set_source_rgba(cr, f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]);
    cairo_fill(cr);
  }
  cairo_surface_flush(ctx.surface);
}

// FreeType's scan converter with direct spans, clipped to the band.

struct FreeTypeBand {
  FT_Library library = nullptr;
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> ends;
};

struct SpanTarget {
  const Band* band;
  Source source;
  bool additive;
};

void freetype_spans(int y, int count, const FT_Span* spans, void* user) {
  const auto* t = static_cast<const SpanTarget*>(user);
  std::uint32_t* row =
      t->band->words +
      static_cast<std::size_t>(y - static_cast<int>(t->band->first_row)) * t->band->width;
  for (int i = 0; i < count; ++i)
    composite_run(row + spans[i].x, spans[i].len, spans[i].coverage, t->source, t->additive);
}

void draw_freetype_band(const Scene& scene, const Band& band, FreeTypeBand& ctx) {
  for (const Fill& f : scene.fills) {
    if (!touches(f, band)) continue;
    ctx.points.clear();
    ctx.tags.clear();
    ctx.ends.clear();
    for (const Contour& c : f.contours) {
      for (const Pt p : c) ctx.points.push_back({std::lrint(p.x * 64.0), std::lrint(p.y * 64.0)});
      ctx.ends.push_back(static_cast<short>(ctx.points.size() - 1));
    }
    ctx.tags.assign(ctx.points.size(), FT_CURVE_TAG_ON);
    FT_Outline outline{};
    outline.n_contours = static_cast<short>(ctx.ends.size());
    outline.n_points = static_cast<short>(ctx.points.size());
    outline.points = ctx.points.data();
    outline.tags = ctx.tags.data();
    outline.contours = ctx.ends.data();
    outline.flags = f.even_odd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
    SpanTarget target{&band, source_of(f.rgba), f.additive};
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = freetype_spans;
    params.user = &target;
    params.clip_box = {0, static_cast<FT_Pos>(band.first_row), static_cast<FT_Pos>(band.width),
                       static_cast<FT_Pos>(band.last_row)};
    FT_Outline_Render(ctx.library, &outline, &params);
  }
}

// Our own: exact area per cell on the rasteriser's 1/256-pixel grid. Each edge leaves, in every
// pixel cell it crosses, the height it covers there (`cover`) and twice the area it leaves to
// its right within the cell's width (`area`); a row's cells in order give every pixel's signed
// winding area, and the runs between cells a constant one.

constexpr std::int64_t one = 256;  // grid steps per pixel

struct Cell {
  std::int32_t y;
  std::int32_t x;
  std::int32_t cover;
  std::int32_t area;
};

struct CellsBand {
  std::vector<Cell> cells;
};

struct CellSink {
  std::vector<Cell>& cells;
  std::int64_t width_fixed;  // band width in grid steps
  std::int64_t top;          // band rows in grid steps
  std::int64_t bottom;

  void add(std::int64_t cx, std::int64_t row, std::int64_t dy, std::int64_t fx0, std::int64_t fx1) {
    if (dy == 0) return;
    cells.push_back({static_cast<std::int32_t>(row), static_cast<std::int32_t>(cx),
                     static_cast<std::int32_t>(dy), static_cast<std::int32_t>(dy * (fx0 + fx1))});
  }

  // A piece inside one pixel row (y relative to the row, 0 … one) and inside [−one, width] in x.
  void row_piece(std::int64_t row, std::int64_t xa, std::int64_t ya, std::int64_t xb,
                 std::int64_t yb) {
    std::int64_t ca = xa >= 0 ? xa / one : -1, cb = xb >= 0 ? xb / one : -1;
    // A point on the right border of a cell belongs to the cell on its left for this piece.
    if (xb > xa && xb % one == 0 && cb > ca) --cb;
    if (xa > xb && xa % one == 0 && ca > cb) --ca;
    if (ca == cb) {
      add(ca, row, yb - ya, xa - ca * one, xb - ca * one);
      return;
    }
    const std::int64_t dx = xb - xa, dy = yb - ya;
    const int step = dx > 0 ? 1 : -1;
    std::int64_t x = xa, y = ya, c = ca;
    while (c != cb) {
      const std::int64_t border = step > 0 ? (c + 1) * one : c * one;
      const std::int64_t ny = ya + (border - xa) * dy / dx;
      add(c, row, ny - y, x - c * one, border - c * one);
      x = border, y = ny, c += step;
    }
    add(cb, row, yb - y, x - cb * one, xb - cb * one);
  }

  // A piece between two rows of the band, already kept in [−one, width] in x.
  void rows_piece(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
    if (ya == yb) return;
    const bool down = yb > ya;
    const std::int64_t y0 = down ? ya : yb, y1 = down ? yb : ya;
    const std::int64_t x0 = down ? xa : xb, x1 = down ? xb : xa;
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    for (std::int64_t r = y0 / one; r * one < y1; ++r) {
      const std::int64_t s = std::max(y0, r * one), e = std::min(y1, (r + 1) * one);
      const std::int64_t sx = x0 + (s - y0) * dx / dy, ex = x0 + (e - y0) * dx / dy;
      if (down) {
        row_piece(r, sx, s - r * one, ex, e - r * one);
      } else {
        row_piece(r, ex, e - r * one, sx, s - r * one);
      }
    }
  }

  // An edge in grid steps: cut to the band's rows and to the picture's sides, where whatever lies
  // left of the picture only winds the pixels to its right and whatever lies right of it nothing.
  void edge(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
    if (ya == yb) return;
    if (std::max(ya, yb) <= top || std::min(ya, yb) >= bottom) return;
    const std::int64_t oxa = xa, oya = ya, oxb = xb, oyb = yb;
    const auto x_at = [&](std::int64_t y) {
      return oxa + static_cast<std::int64_t>(
                       std::llround(static_cast<double>(oxb - oxa) * static_cast<double>(y - oya) /
                                    static_cast<double>(oyb - oya)));
    };
    if (ya < top) xa = x_at(top), ya = top;
    if (yb < top) xb = x_at(top), yb = top;
    if (ya > bottom) xa = x_at(bottom), ya = bottom;
    if (yb > bottom) xb = x_at(bottom), yb = bottom;
    // Split where the edge crosses x = 0 and x = width, then keep each part's x in range.
    std::int64_t xs[4] = {xa, 0, 0, xb}, ys[4] = {ya, 0, 0, yb};
    int n = 1;
    const auto y_at = [&](std::int64_t x) {
      return ya + static_cast<std::int64_t>(
                      std::llround(static_cast<double>(yb - ya) * static_cast<double>(x - xa) /
                                   static_cast<double>(xb - xa)));
    };
    std::int64_t cuts[2] = {0, width_fixed};
    if (xb < xa) std::swap(cuts[0], cuts[1]);
    for (const std::int64_t k : cuts)
      if ((xa < k && k < xb) || (xb < k && k < xa)) xs[n] = k, ys[n] = y_at(k), ++n;
    xs[n] = xb, ys[n] = yb;
    for (int i = 0; i < n; ++i) {
      const auto keep = [&](std::int64_t x) { return std::clamp(x, -one, width_fixed); };
      const std::int64_t pa = xs[i], pb = xs[i + 1];
      if (std::min(pa, pb) >= width_fixed) continue;  // right of the picture: winds nothing
      rows_piece(pa < 0 && pb <= 0 ? -one : keep(pa), ys[i], pa <= 0 && pb < 0 ? -one : keep(pb),
                 ys[i + 1]);
    }
  }
};

// The same cells from point samples on `sub_rows` rows per pixel, each crossing a step in x on
// the 1/256 grid: the rasteriser's own sampling, tried to see whether it brings the pixels within
// reach. Every sample leaves a cover of 1 and twice its place in the cell.
constexpr std::int64_t sub_rows = 15;

void sampled_edge(CellSink& sink, std::int64_t xa, std::int64_t ya, std::int64_t xb,
                  std::int64_t yb) {
  if (ya == yb) return;
  const std::int64_t sign = yb > ya ? 1 : -1;
  if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
  // Sample k of the picture lies at y = (2k + 1) · one / (2 · sub_rows), in units of 1 / (2 ·
  // sub_rows) grid steps.
  const std::int64_t lo = std::max(ya, sink.top) * 2 * sub_rows,
                     hi = std::min(yb, sink.bottom) * 2 * sub_rows;
  if (lo >= hi) return;
  std::int64_t k = (lo - one + 2 * one - 1) / (2 * one);
  if (k * 2 * one + one < lo) ++k;
  const double slope = static_cast<double>(xb - xa) / static_cast<double>((yb - ya) * 2 * sub_rows);
  for (std::int64_t ys = k * 2 * one + one; ys < hi; ys += 2 * one) {
    const std::int64_t x =
        xa +
        static_cast<std::int64_t>(std::floor(slope * static_cast<double>(ys - ya * 2 * sub_rows)));
    if (x >= sink.width_fixed) continue;
    const std::int64_t row = ys / (2 * sub_rows * one);
    const std::int64_t cx = x < 0 ? -1 : x / one, fx = x < 0 ? 0 : x - cx * one;
    sink.cells.push_back({static_cast<std::int32_t>(row), static_cast<std::int32_t>(cx),
                          static_cast<std::int32_t>(sign),
                          static_cast<std::int32_t>(sign * 2 * fx)});
  }
}

// The coverage byte of twice a winding area (a pixel is 2 · one² exact, 2 · one · sub_rows
// sampled).
inline std::uint32_t coverage_byte(std::int64_t area2, bool even_odd, std::int64_t full) {
  std::int64_t a = area2 < 0 ? -area2 : area2;
  if (even_odd) {
    a %= 2 * full;
    if (a > full) a = 2 * full - a;
  } else if (a > full) {
    a = full;
  }
  return static_cast<std::uint32_t>((a * 255 + full / 2) / full);
}

void sweep_cells(std::vector<Cell>& cells, const Band& band, const Source& s, bool even_odd,
                 bool additive, std::int64_t full) {
  std::sort(cells.begin(), cells.end(),
            [](const Cell& a, const Cell& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  const std::int64_t w = band.width;
  std::size_t i = 0;
  while (i < cells.size()) {
    const std::int32_t y = cells[i].y;
    std::uint32_t* row =
        band.words +
        static_cast<std::size_t>(y - static_cast<std::int32_t>(band.first_row)) * band.width;
    std::int64_t winding = 0;  // cover of the cells left of x, in grid steps
    while (i < cells.size() && cells[i].y == y) {
      const std::int32_t x = cells[i].x;
      std::int64_t cover = 0, area = 0;
      for (; i < cells.size() && cells[i].y == y && cells[i].x == x; ++i)
        cover += cells[i].cover, area += cells[i].area;
      if (x >= 0 && x < w) {
        const std::uint32_t c =
            coverage_byte(winding * 2 * one + cover * 2 * one - area, even_odd, full);
        if (c) composite_run(row + x, 1, c, s, additive);
      }
      winding += cover;
      const std::int64_t next = i < cells.size() && cells[i].y == y ? cells[i].x : w;
      const std::int64_t from = std::max<std::int64_t>(x + 1, 0), to = std::min(next, w);
      if (winding != 0 && from < to) {
        const std::uint32_t c = coverage_byte(winding * 2 * one, even_odd, full);
        if (c) composite_run(row + from, static_cast<int>(to - from), c, s, additive);
      }
    }
  }
  cells.clear();
}

void draw_cells_band(const Scene& scene, const Band& band, CellsBand& ctx, bool sampled) {
  CellSink sink{ctx.cells, static_cast<std::int64_t>(band.width) * one,
                static_cast<std::int64_t>(band.first_row) * one,
                static_cast<std::int64_t>(band.last_row) * one};
  for (const Fill& f : scene.fills) {
    if (!touches(f, band)) continue;
    for (const Contour& c : f.contours) {
      std::int64_t px = std::llrint(c.back().x * one), py = std::llrint(c.back().y * one);
      for (const Pt p : c) {
        const std::int64_t x = std::llrint(p.x * one), y = std::llrint(p.y * one);
        if (sampled) {
          sampled_edge(sink, px, py, x, y);
        } else {
          sink.edge(px, py, x, y);
        }
        px = x, py = y;
      }
    }
    sweep_cells(ctx.cells, band, source_of(f.rgba), f.even_odd, f.additive,
                sampled ? 2 * one * sub_rows : 2 * one * one);
  }
}

// Frames in bands

enum class Way { Cairo, LeanCairo, FreeType, Cells, SampledCells };
constexpr std::array<Way, 5> ways{Way::Cairo, Way::LeanCairo, Way::FreeType, Way::Cells,
                                  Way::SampledCells};
const char* way_name(Way w) {
  return w == Way::Cairo       ? "cairo"
         : w == Way::LeanCairo ? "lean"
         : w == Way::FreeType  ? "freetype"
         : w == Way::Cells     ? "cells"
                               : "cells15";
}

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> words;
};

// Everything one band thread keeps from frame to frame.
struct Worker {
  FreeTypeBand freetype;
  CellsBand cells;
  Worker() { FT_Init_FreeType(&freetype.library); }
  ~Worker() { FT_Done_FreeType(freetype.library); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
};

void clear_band(const Scene& scene, const Band& band) {
  const std::uint32_t word = scene.white_background ? 0xffffffffu : 0u;
  std::fill(band.words, band.words + std::size_t{band.width} * (band.last_row - band.first_row),
            word);
}

void draw_band(const Scene& scene, const Band& band, Way way, Worker& worker) {
  clear_band(scene, band);
  switch (way) {
    case Way::Cairo: {
      CairoBand ctx = cairo_band_open(band);
      draw_cairo_band(scene, band, ctx);
      cairo_band_close(ctx);
      break;
    }
    case Way::LeanCairo: {
      CairoBand ctx = cairo_band_open(band);
      draw_lean_cairo_band(scene, band, ctx);
      cairo_band_close(ctx);
      break;
    }
    case Way::FreeType: draw_freetype_band(scene, band, worker.freetype); break;
    case Way::Cells: draw_cells_band(scene, band, worker.cells, false); break;
    case Way::SampledCells: draw_cells_band(scene, band, worker.cells, true); break;
  }
}

std::vector<Band> bands_of(Picture& p, std::uint32_t count) {
  std::vector<Band> out;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t a = p.height * k / count, b = p.height * (k + 1) / count;
    out.push_back({p.words.data() + std::size_t{a} * p.width, p.width, a, b});
  }
  return out;
}

// One frame in `bands.size()` bands, each on a thread of its own (or all on this one).
void draw_frame(const Scene& scene, const std::vector<Band>& bands, Way way,
                std::vector<Worker>& workers, bool threads) {
  if (!threads) {
    for (const Band& b : bands) draw_band(scene, b, way, workers[0]);
    return;
  }
  std::vector<std::thread> running;
  for (std::size_t k = 0; k < bands.size(); ++k)
    running.emplace_back([&, k] { draw_band(scene, bands[k], way, workers[k]); });
  for (std::thread& t : running) t.join();
}

struct Difference {
  int largest = 0;
  double mean = 0.0;
  std::size_t pixels = 0;  // pixels that differ at all
};

Difference difference(const Picture& a, const Picture& b) {
  Difference d;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.words.size(); ++i) {
    if (a.words[i] == b.words[i]) continue;
    ++d.pixels;
    for (int shift = 0; shift < 32; shift += 8) {
      const int x = static_cast<int>((a.words[i] >> shift) & 255),
                y = static_cast<int>((b.words[i] >> shift) & 255);
      d.largest = std::max(d.largest, std::abs(x - y));
      sum += std::abs(x - y);
    }
  }
  d.mean = sum / (4.0 * static_cast<double>(a.words.size()));
  return d;
}

// Pixels along the additive scene's shared edges whose alpha is short of full although both
// sides cover them entirely between them: the seam a batch must not show.
std::size_t short_seam_pixels(const Picture& p) {
  std::size_t count = 0;
  for (int i = 0; i < 8; ++i) {
    const double e = 20.0 + 28.0 * i + 0.125 * i + 0.37;
    const auto x = static_cast<std::uint32_t>(e);
    for (std::uint32_t y = 12; y < 59; ++y)
      if ((p.words[std::size_t{y} * p.width + x] >> 24) != 255) ++count;
    for (std::uint32_t xx = 12; xx < 79; ++xx)
      if ((p.words[std::size_t{x} * p.width + xx] >> 24) != 255) ++count;
  }
  return count;
}

using Clock = std::chrono::steady_clock;

}  // namespace fill_scan

int main(int argc, char** argv) {
  using namespace fill_scan;
  int rounds = 5;
  std::uint32_t band_count = 4;
  std::string only;
  int only_scene = -1;  // with --only: both timed scenes, or this one of them
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--only") only = argv[i + 1];
    if (flag == "--scene") only_scene = std::clamp(std::atoi(argv[i + 1]), 0, 1);
    if (flag == "--threads")
      band_count = static_cast<std::uint32_t>(std::clamp(std::atoi(argv[i + 1]), 1, 64));
  }
  std::vector<Scene> scenes;
  scenes.push_back(thousand_shapes());
  scenes.push_back(heavy_tween());
  scenes.push_back(thin_lines());
  scenes.push_back(hairlines());
  scenes.push_back(tiny_shapes());
  scenes.push_back(huge_shapes());
  scenes.push_back(self_intersections(false));
  scenes.push_back(self_intersections(true));
  scenes.push_back(additive_edges());
  std::vector<Worker> workers(band_count);

  if (!only.empty()) {
    // The two timed scenes on this thread, band after band, for an instruction count.
    Way way = Way::Cairo;
    for (const Way w : ways)
      if (only == way_name(w)) way = w;
    for (std::size_t s = 0; s < 2; ++s) {
      if (only_scene >= 0 && s != static_cast<std::size_t>(only_scene)) continue;
      Picture p{scenes[s].width, scenes[s].height,
                std::vector<std::uint32_t>(std::size_t{scenes[s].width} * scenes[s].height)};
      const auto bands = bands_of(p, band_count);
      for (int r = 0; r < rounds; ++r) draw_frame(scenes[s], bands, way, workers, false);
    }
    return 0;
  }

  std::printf("%-30s %-9s %8s %8s %10s %9s\n", "case", "way", "largest", "mean", "pixels", "seam");
  for (const Scene& scene : scenes) {
    std::array<Picture, ways.size()> pictures;
    for (std::size_t k = 0; k < ways.size(); ++k) {
      pictures[k] = {scene.width, scene.height,
                     std::vector<std::uint32_t>(std::size_t{scene.width} * scene.height)};
      draw_frame(scene, bands_of(pictures[k], band_count), ways[k], workers, true);
    }
    for (std::size_t k = 0; k < ways.size(); ++k) {
      const Difference d = difference(pictures[0], pictures[k]);
      const std::string seam = scene.white_background
                                   ? std::string("-")
                                   : std::to_string(short_seam_pixels(pictures[k]));
      std::printf("%-30s %-9s %8d %8.4f %10zu %9s\n", scene.name.c_str(), way_name(ways[k]),
                  d.largest, d.mean, d.pixels, seam.c_str());
    }
    // The two exact-area ways against each other: what is left is their grids (1/64 and 1/256).
    const Difference exact = difference(pictures[2], pictures[3]);
    std::printf("%-30s %-9s %8d %8.4f %10zu %9s\n", scene.name.c_str(), "cells~ft", exact.largest,
                exact.mean, exact.pixels, "-");
  }

  // Time per frame of the two heavy scenes, the ways interleaved round after round; the best.
  std::printf("\n%-30s %-9s %10s\n", "scene (ms per frame, best)", "way", "ms");
  for (std::size_t s = 0; s < 2; ++s) {
    Picture p{scenes[s].width, scenes[s].height,
              std::vector<std::uint32_t>(std::size_t{scenes[s].width} * scenes[s].height)};
    const auto bands = bands_of(p, band_count);
    std::array<double, ways.size()> best{1e9, 1e9, 1e9, 1e9, 1e9};
    for (int r = 0; r < rounds; ++r)
      for (std::size_t k = 0; k < ways.size(); ++k) {
        const auto start = Clock::now();
        draw_frame(scenes[s], bands, ways[k], workers, true);
        best[k] = std::min(best[k], std::chrono::duration<double>(Clock::now() - start).count());
      }
    for (std::size_t k = 0; k < ways.size(); ++k)
      std::printf("%-30s %-9s %10.3f\n", scenes[s].name.c_str(), way_name(ways[k]), best[k] * 1e3);
  }
  return 0;
}
