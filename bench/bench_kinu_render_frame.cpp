// A 1920 × 1080 frame of 1,000 filled and stroked shapes through the renderer, beside the same
// flattened paths drawn straight into a rasteriser surface on one thread (the goal: within 1.25×
// of it in one band; at least 2× faster in 4 bands and 3× in 8; `x_raw` is that ratio, from raw
// frames drawn in the same benchmark), the same frame again with the cache kept warm between
// renders, and the page faults of warm frames that draw batch layers, a group layer, a mask layer,
// bitmaps or thin lines along the top edge. Frames with layers and bitmaps are drawn in bands too:
// `x_one_band` is how many times faster than the same frame in one band, drawn in the same run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "path.hpp"
#include "render.hpp"
#include "page_faults.hpp"

namespace {

namespace core = kinu::core;
namespace render = kinu::render;

constexpr std::uint32_t frame_width = 1920;
constexpr std::uint32_t frame_height = 1080;
constexpr int shape_count = 1000;
constexpr double stroke_width = 2.0;
// The circle's handle length for four cubic quarters.
constexpr double kappa = 0.5522847498;

struct Shape {
  core::SharedElement element;
  std::vector<core::Polyline> flat;
  core::Rgba8 fill;
  core::Rgba8 line;
};

// Ellipses of four cubic segments, rotated, of varied sizes and half-transparent colours.
std::vector<Shape> make_shapes() {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> x(0, frame_width), y(0, frame_height), r(8, 60),
      turn(0, 6.283);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Shape> shapes;
  for (int i = 0; i < shape_count; ++i) {
    const double cx = x(rng), cy = y(rng), rx = r(rng), ry = r(rng), a = turn(rng);
    const double ca = std::cos(a), sa = std::sin(a);
    const auto at = [&](double u, double v) {
      return core::Pt{cx + u * ca - v * sa, cy + u * sa + v * ca};
    };
    const auto vec = [&](double u, double v) { return core::Pt{u * ca - v * sa, u * sa + v * ca}; };
    core::Contour c;
    c.closed = true;
    c.nodes = {{0, at(rx, 0), vec(0, -ry * kappa), vec(0, ry * kappa), 1.0f},
               {1, at(0, ry), vec(rx * kappa, 0), vec(-rx * kappa, 0), 1.0f},
               {2, at(-rx, 0), vec(0, ry * kappa), vec(0, -ry * kappa), 1.0f},
               {3, at(0, -ry), vec(-rx * kappa, 0), vec(rx * kappa, 0), 1.0f}};
    Shape s;
    s.fill = {static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
              static_cast<std::uint8_t>(byte(rng)), 200};
    s.line = {static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
              static_cast<std::uint8_t>(byte(rng)), 255};
    core::VectorPath p;
    p.contours.push_back(c);
    p.fill = core::Paint{core::Paint::Solid{s.fill}};
    core::StrokeStyle st;
    st.paint = core::Paint{core::Paint::Solid{s.line}};
    st.width = stroke_width;
    p.stroke = st;
    s.flat = core::flatten_contours(p.contours, core::Affine{}, 0.25);
    s.element = std::make_shared<core::Element>(core::Element{std::move(p)});
    shapes.push_back(std::move(s));
  }
  return shapes;
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = make_shapes();
  return all;
}

core::EvalScene scene_of(const std::vector<Shape>& all) {
  core::EvalScene scene;
  std::uint32_t pass = 0;
  for (const Shape& s : all) {
    core::EvalItem it;
    it.element = s.element;
    it.pass = ++pass;
    scene.items.push_back(it);
  }
  return scene;
}

void render_once(render::RenderCache& cache, const core::Document& doc,
                 const core::EvalScene& scene, render::Pixmap& target) {
  render::RenderOptions clear;
  clear.clear = core::Rgba8{255, 255, 255, 255};
  paint_background(cache, clear, target);
  render_frame(cache, doc, scene, core::Affine{}, target, {});
}

void BM_RendererColdCache(benchmark::State& state) {
  const core::EvalScene scene = scene_of(shapes());
  const core::Document doc;
  render::Pixmap target = *render::Pixmap::create(frame_width, frame_height);
  for (auto _ : state) {
    render::RenderCache cache = render::new_render_cache();
    render_once(cache, doc, scene, target);
    benchmark::DoNotOptimize(target.words());
  }
}

void BM_RendererWarmCache(benchmark::State& state) {
  const core::EvalScene scene = scene_of(shapes());
  const core::Document doc;
  render::Pixmap target = *render::Pixmap::create(frame_width, frame_height);
  render::RenderCache cache = render::new_render_cache();
  render_once(cache, doc, scene, target);
  for (auto _ : state) {
    render_once(cache, doc, scene, target);
    benchmark::DoNotOptimize(target.words());
  }
}

void draw_raw_frame(cairo_surface_t* surface) {
  const auto& all = shapes();
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, stroke_width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const Shape& s : all) {
    for (const core::Polyline& poly : s.flat) {
      cairo_move_to(cr, poly[0].x, poly[0].y);
      for (std::size_t i = 1; i < poly.size(); ++i) cairo_line_to(cr, poly[i].x, poly[i].y);
      cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, s.fill.r / 255.0, s.fill.g / 255.0, s.fill.b / 255.0,
                          s.fill.a / 255.0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, s.line.r / 255.0, s.line.g / 255.0, s.line.b / 255.0,
                          s.line.a / 255.0);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
}

void BM_RasteriserFlattenedPaths(benchmark::State& state) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame_width, frame_height);
  for (auto _ : state) draw_raw_frame(surface);
  cairo_surface_destroy(surface);
}

using Clock = std::chrono::steady_clock;

// Seconds of one raw frame on this thread, the best of a few: the reference of `x_raw`.
double raw_frame_seconds() {
  constexpr int frames = 5;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame_width, frame_height);
  double best = 1e9;
  for (int k = 0; k < frames; ++k) {
    const auto start = Clock::now();
    draw_raw_frame(surface);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  cairo_surface_destroy(surface);
  return best;
}

// Seconds of one warm frame in one band on this thread, the best of a few: the reference of
// `x_one_band`.
double one_band_seconds(const core::Document& doc, const core::EvalScene& scene,
                        const render::RenderCache& seed) {
  constexpr int frames = 3;
  render::Pixmap target = *render::Pixmap::create(frame_width, frame_height);
  render::RenderCache cache = seed;
  cache.band_count = 1;
  render_once(cache, doc, scene, target);
  double best = 1e9;
  for (int k = 0; k < frames; ++k) {
    const auto start = Clock::now();
    render_once(cache, doc, scene, target);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Warm frames in the benchmark's count of bands. Wall time: the bands run on the cache's worker
// threads. With `against_raw`, raw frames drawn just before and after give `x_raw`, how many times
// faster than raw a frame is; otherwise one-band frames drawn just before give `x_one_band`.
// `seed` is the cache the frames start from.
void time_warm_frames(benchmark::State& state, const core::EvalScene& scene,
                      bool against_raw = false, const core::Document& doc = {},
                      const render::RenderCache& seed = render::new_render_cache()) {
  render::Pixmap target = *render::Pixmap::create(frame_width, frame_height);
  render::RenderCache cache = seed;
  cache.band_count = static_cast<std::uint32_t>(state.range(0));
  render_once(cache, doc, scene, target);
  const double raw_before = against_raw ? raw_frame_seconds() : 0.0;
  const double one_band = against_raw ? 0.0 : one_band_seconds(doc, scene, seed);
  const double faults = kinu::bench::minor_faults();
  const auto start = Clock::now();
  for (auto _ : state) {
    render_once(cache, doc, scene, target);
    benchmark::DoNotOptimize(target.words());
  }
  const double frame =
      std::chrono::duration<double>(Clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["faults/frame"] =
      benchmark::Counter(kinu::bench::minor_faults() - faults, benchmark::Counter::kAvgIterations);
  if (against_raw) {
    state.counters["x_raw"] = std::min(raw_before, raw_frame_seconds()) / frame;
  } else {
    state.counters["x_one_band"] = one_band / frame;
  }
}

void BM_RendererBands(benchmark::State& state) {
  time_warm_frames(state, scene_of(shapes()), true);
}

// The shapes in one instance at half opacity: drawn in a group layer over the whole frame.
void BM_RendererGroupLayer(benchmark::State& state) {
  core::EvalScene scene = scene_of(shapes());
  scene.groups.push_back({std::nullopt, std::nullopt, std::nullopt, 0.5f, core::BlendMode::Normal});
  for (core::EvalItem& it : scene.items) it.group = 0;
  time_warm_frames(state, scene);
}

// The shapes under a mask of one large ellipse: a mask layer and its coverage.
void BM_RendererMaskLayer(benchmark::State& state) {
  core::EvalScene scene = scene_of(shapes());
  core::EvalMask mask;
  mask.items.push_back(scene.items[0]);
  core::Contour c;
  c.closed = true;
  const double cx = frame_width / 2.0, cy = frame_height / 2.0, rx = frame_width * 0.45,
               ry = frame_height * 0.45;
  c.nodes = {{0, {cx - rx, cy}, {0, ry * 1.33}, {0, -ry * 1.33}, 1.0f},
             {1, {cx + rx, cy}, {0, -ry * 1.33}, {0, ry * 1.33}, 1.0f}};
  core::VectorPath p;
  p.contours.push_back(c);
  p.fill = core::Paint{core::Paint::Solid{core::Rgba8{0, 0, 0, 255}}};
  mask.items[0].element = std::make_shared<core::Element>(core::Element{std::move(p)});
  scene.masks.push_back(mask);
  for (core::EvalItem& it : scene.items) it.mask = 0;
  time_warm_frames(state, scene);
}

// The shapes and thin lines from near the top-left corner across the frame: each line goes
// through the thin-line scratch, as large as the frame, in every band it crosses.
void BM_RendererTopEdgeThinLines(benchmark::State& state) {
  core::EvalScene scene = scene_of(shapes());
  for (const double y : {frame_height * 0.25, frame_height * 0.5, frame_height - 1.0}) {
    core::Contour c;
    c.nodes = {{0, {1.0, 0.5}, {}, {}, 1.0f}, {1, {frame_width - 1.0, y}, {}, {}, 1.0f}};
    core::VectorPath p;
    p.contours.push_back(c);
    core::StrokeStyle st;
    st.paint = core::Paint{core::Paint::Solid{core::Rgba8{0, 0, 0, 255}}};
    st.width = 0.0;
    p.stroke = st;
    core::EvalItem it;
    it.element = std::make_shared<core::Element>(core::Element{std::move(p)});
    it.pass = static_cast<std::uint32_t>(scene.items.size() + 1);
    scene.items.push_back(it);
  }
  time_warm_frames(state, scene);
}

// Rows of touching square cells, each row one pass: every row is one batch of additive fills in a
// layer of its own, which each band draws its part of.
core::EvalScene touching_cells() {
  constexpr double cell_px = 40.0;
  core::EvalScene scene;
  std::uint32_t pass = 0;
  for (double y = 0; y < frame_height; y += cell_px) {
    ++pass;
    for (double x = 0; x < frame_width; x += cell_px) {
      core::Contour c;
      c.closed = true;
      c.nodes = {{0, {x, y}, {}, {}, 1.0f},
                 {1, {x + cell_px, y}, {}, {}, 1.0f},
                 {2, {x + cell_px, y + cell_px}, {}, {}, 1.0f},
                 {3, {x, y + cell_px}, {}, {}, 1.0f}};
      core::VectorPath p;
      p.contours.push_back(c);
      const auto shade = static_cast<std::uint8_t>(static_cast<int>(x + y) % 256);
      p.fill = core::Paint{core::Paint::Solid{core::Rgba8{shade, 90, 160, 255}}};
      core::EvalItem it;
      it.element = std::make_shared<core::Element>(core::Element{std::move(p)});
      it.pass = pass;
      scene.items.push_back(it);
    }
  }
  return scene;
}

void BM_RendererTouchingFills(benchmark::State& state) {
  time_warm_frames(state, touching_cells());
}

// The shapes with 40 photographs of 320 × 240 among them, turned and scaled, smoothed, some in a
// blend mode of the rasteriser's and some in one of the renderer's own formulas (each then in a
// layer of its own).
void BM_RendererBitmaps(benchmark::State& state) {
  constexpr std::uint32_t w = 320, h = 240;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint8_t>(x ^ y), 255});
    }
  }
  auto asset = std::make_shared<core::Asset>();
  asset->id = core::AssetId{1};
  asset->name = "photograph";
  asset->kind.type = core::AssetKind::Bitmap{w, h};
  asset->sha256 = "photograph";
  core::Document doc;
  doc.assets[asset->id] = asset;
  render::RenderCache decoded = render::new_render_cache();
  decoded.bitmap_cache[asset->id] = render::BitmapEntry{
      asset->sha256,
      std::make_shared<const render::Pixmap>(*render::Pixmap::from_rgba(w, h, rgba))};

  core::EvalScene scene = scene_of(shapes());
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> x(0, frame_width), y(0, frame_height), scale(0.5, 1.5),
      turn(0, 6.283);
  const core::BlendMode modes[] = {core::BlendMode::Normal, core::BlendMode::Multiply,
                                   core::BlendMode::Screen, core::BlendMode::Luminosity};
  for (int k = 0; k < 40; ++k) {
    core::BitmapElement b;
    b.asset = asset->id;
    b.smooth = true;
    core::EvalItem it;
    it.element = std::make_shared<core::Element>(core::Element{b});
    const double s = scale(rng), a = turn(rng);
    it.xform = core::Affine{s * std::cos(a), s * std::sin(a), -s * std::sin(a),
                            s * std::cos(a), x(rng),          y(rng)};
    it.blend = modes[k % 4];
    it.pass = static_cast<std::uint32_t>(scene.items.size() + 1);
    scene.items.insert(scene.items.begin() + 25 * k, it);
  }
  // The frames decode nothing: every cache starts from the decoded photograph.
  time_warm_frames(state, scene, false, doc, decoded);
}

// A paint layer's strokes near the stage's corner, a dab about 100 and 57 tiles away and a stroke
// across the view, drawn at the view's 2 % floor into the frame: with Arg 1 the dab's tile is
// painted anew before every frame, as each sample of a stroke's preview draws it; with Arg 0 the
// frames are steady. `kept_mb` is what the cache keeps after a frame (composed pixmaps and the
// next frame's memory), `faults/frame` the pages first touched; the window must answer within
// `goal_ms`.
void BM_RendererSpreadPaint(benchmark::State& state) {
  const auto tile_of = [](std::uint8_t shade) {
    auto t = std::make_shared<core::Tile>();
    for (std::size_t i = 0; i < t->size(); i += 4) {
      (*t)[i] = shade, (*t)[i + 1] = 40, (*t)[i + 2] = 200, (*t)[i + 3] = 255;
    }
    return t;
  };
  core::Raw raw;
  raw.id = core::ElementId{1};
  for (const core::TileKey key : {core::TileKey{0, 0}, core::TileKey{1, 0}, core::TileKey{0, 1}})
    raw.tiles[key] = tile_of(200);
  for (std::int32_t k = 0; k < 110; ++k) raw.tiles[{k, k / 2}] = tile_of(90);
  const core::SharedTile dabs[2] = {tile_of(10), tile_of(250)};
  const core::Affine view{0.02, 0, 0, 0.02, 200, 120};
  render::Pixmap target = *render::Pixmap::create(frame_width, frame_height);
  render::RenderCache cache = render::new_render_cache();
  const bool painting = state.range(0) != 0;
  std::size_t frame = 0;
  const auto draw = [&] {
    if (painting || frame == 0) raw.tiles[{101, 57}] = dabs[frame % 2];
    ++frame;
    core::EvalScene scene;
    core::EvalItem it;
    it.element = std::make_shared<core::Element>(core::Element{raw});
    scene.items.push_back(std::move(it));
    render::render_frame(cache, core::Document{}, scene, view, target, {});
  };
  draw();
  const double faults = kinu::bench::minor_faults();
  for (auto _ : state) {
    draw();
    benchmark::DoNotOptimize(target.words());
  }
  std::uint64_t kept = cache.frame_memory.kept_bytes();
  for (const auto& [id, entry] : cache.raster_cache) kept += entry.pixmap->pixel_count() * 4;
  state.counters["faults/frame"] =
      benchmark::Counter(kinu::bench::minor_faults() - faults, benchmark::Counter::kAvgIterations);
  state.counters["kept_mb"] = static_cast<double>(kept) / (1024.0 * 1024.0);
  state.counters["goal_ms"] = 500;
}

BENCHMARK(BM_RasteriserFlattenedPaths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererBands)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RendererTouchingFills)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RendererGroupLayer)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RendererMaskLayer)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RendererBitmaps)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RendererTopEdgeThinLines)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RendererSpreadPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererWarmCache)->Unit(benchmark::kMillisecond);

}  // namespace
