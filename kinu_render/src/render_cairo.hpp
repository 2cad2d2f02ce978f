// The renderer's inner interface over the rasteriser: paths, paints, drawing into pixmaps of any
// size, and the routines the renderer's files share. Included only inside kinu_render (and its
// tests).
//
// Sections:
//   rasteriser paths ...... RasterPath, PathBuilder, segment clipping, build_raster_path
//   paints ................ Shader, RasterPaint, StrokeSettings
//   drawing surfaces ...... TargetRows, PieceContexts, with_target_tiles, with_source_pieces
//   fills and strokes ..... raster_fill_helper, paint_path, stroke_rect_outline
//   device shapes ......... DevicePath, DeviceShape, build_fill, build_stroke, draw_shape
//   per-thread state ...... render depth, thin-line scratch and failure flag
//   band workers .......... BandWorkers, the threads that draw the bands of one frame, band_edges
//   bitmap decoders ....... BitmapDecodes, the threads that decode a frame's images at once
//   pixels ................ draw_pixmap_transformed, draw_pixmap_with_color_fx, blend modes
//   elements and frames ... the context of one render, item geometry, element and bitmap drawing
#pragma once

#include <cairo.h>

#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "render.hpp"

namespace kinu::render {

// Rasteriser paths

// Device coordinates the rasteriser is trusted with, borders included.
inline constexpr double trusted_coordinate = 131072.0;

// How far an offscreen layer's box may reach in device pixels, and the margin around what it holds.
inline constexpr double layer_box_limit = 1e9;
inline constexpr double layer_box_margin_px = 2.0;

// A pixel position or extent from a double, saturated at the type's range; NaN gives 0.
inline std::int32_t saturate_i32(double v) {
  if (v != v) return 0;
  return static_cast<std::int32_t>(v < -2147483648.0  ? -2147483648.0
                                   : v > 2147483647.0 ? 2147483647.0
                                                      : v);
}
inline std::uint32_t saturate_u32(double v) {
  if (!(v > 0.0)) return 0;
  return static_cast<std::uint32_t>(v > 4294967295.0 ? 4294967295.0 : v);
}

struct FPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const FPoint&) const = default;
};

// Verbs with single-precision points: a move and a line take one point, a quadratic two, a
// cubic three, a close none.
struct RasterPath {
  enum class Verb : std::uint8_t { Move, Line, Quad, Cubic, Close };
  std::vector<Verb> verbs;
  std::vector<FPoint> points;
  float left = 0.0f;  // bounds of every point
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// Builds a RasterPath: a move right after a move replaces it, a trailing move is dropped, and
// finishing gives none without a drawing verb or with bounds that are not finite.
class PathBuilder {
 public:
  PathBuilder() = default;
  // Builds in the memory of `storage`, whatever it held.
  explicit PathBuilder(RasterPath storage);
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float x1, float y1, float x, float y);
  void cubic_to(float x1, float y1, float x2, float y2, float x, float y);
  void close();
  // A closed subpath through the points (at least two): a move to the first, lines to the others
  // and a close, as those calls would make it.
  void closed_polygon(std::span<const core::Pt> ring);
  std::optional<RasterPath> finish();

 private:
  void ensure_start();
  RasterPath path_;
  bool last_was_move_ = false;
  bool has_drawing_ = false;
  bool open_ = false;  // a subpath has started
};

// A rectangle path (0, 0)–(w, h) or any box.
RasterPath rect_path(float x0, float y0, float x1, float y1);

// The rendering thread's kept path memory: what building an item's paths takes and gives back,
// so that a frame's paths are built in memory already held (a path larger than
// `kept_path_limit_bytes` is given up instead).
RasterPath take_path_storage();
void give_path_storage(RasterPath&& path);
inline constexpr std::size_t kept_path_limit_bytes = 256 * 1024;

// Up to four f64 points; 2 for a line, 3 for a quadratic, 4 for a cubic; extra points repeat the
// end.
struct Segment {
  std::array<core::Pt, 4> p{};
  int count = 2;
  core::Pt start() const { return p[0]; }
  core::Pt end() const { return p[static_cast<std::size_t>(count - 1)]; }
  static Segment line(core::Pt a, core::Pt b) { return {{a, b, b, b}, 2}; }
};

// Keeps the points whose coordinate on the axis is ≥ k (keep_above) or ≤ k.
struct HalfPlane {
  bool axis_y = false;
  double k = 0.0;
  bool keep_above = true;
};

void clip_segment_to_half_plane(const HalfPlane& plane, const Segment& segment, std::uint32_t depth,
                                std::vector<Segment>& out);

struct ClipRect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

// The path mapped by the affine in f64 and cut to the rectangle; `close_all` for fills.
std::optional<RasterPath> build_raster_path(const RasterPath& path, const core::Affine& affine,
                                            const ClipRect& clip, bool close_all);

// Paints

// A solid colour (straight, 0 … 1) or a rasteriser pattern with its own transform (pattern space
// to the space the path is given in).
class Shader {
 public:
  static Shader solid(double r, double g, double b, double a);
  // Takes over one reference of the pattern.
  static Shader pattern(cairo_pattern_t* pattern, const core::Affine& transform);

  Shader(const Shader& other);
  Shader& operator=(const Shader& other);
  ~Shader();

  bool is_solid() const { return pattern_ == nullptr; }
  const std::array<double, 4>& color() const { return color_; }
  cairo_pattern_t* raw() const { return pattern_; }
  const core::Affine& transform() const { return transform_; }
  void set_transform(const core::Affine& t) { transform_ = t; }

 private:
  Shader() = default;
  std::array<double, 4> color_{0.0, 0.0, 0.0, 1.0};
  cairo_pattern_t* pattern_ = nullptr;
  core::Affine transform_;
};

struct RasterPaint {
  Shader shader = Shader::solid(0.0, 0.0, 0.0, 1.0);
  double opacity = 1.0;  // of a pattern shader
  bool anti_alias = true;
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
};

struct StrokeSettings {
  float width = 1.0f;
  float miter_limit = 4.0f;
  core::LineCap cap = core::LineCap::Butt;
  core::LineJoin join = core::LineJoin::Miter;
};

// Drawing surfaces

// The rasteriser's largest side.
inline constexpr std::uint32_t cairo_side_limit = 32'767;

// The affine in f32, as the rasteriser receives it.
core::Affine narrow_affine(const core::Affine& m);
cairo_matrix_t to_cairo(const core::Affine& m);
// Sets `m` (to device) on the context of the piece at (ox, oy); false when the rasteriser refuses
// it (a singular map, which draws nothing).
bool set_tile_matrix(cairo_t* cr, const core::Affine& m, std::uint32_t ox, std::uint32_t oy);

class PieceContexts;

// Rows [first_row, last_row) of a width × height picture: all of a pixmap, or the band of a frame
// (or of one of its layers) that one thread draws. Device coordinates stay those of the whole
// picture, so a shape lands on the same pixels whichever rows are drawn; `words` is the start of
// `first_row`.
struct TargetRows {
  std::uint32_t* words = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  PieceContexts* contexts =
      nullptr;  // kept over these rows while a band draws them; none: made per draw

  // Implicit: whatever draws into rows draws into a whole pixmap as well.
  TargetRows(Pixmap& pixmap)
      : words(pixmap.words()),
        width(pixmap.width()),
        height(pixmap.height()),
        last_row(pixmap.height()) {}
  TargetRows(std::uint32_t* first_words, std::uint32_t w, std::uint32_t h, std::uint32_t first,
             std::uint32_t last)
      : words(first_words), width(w), height(h), first_row(first), last_row(last) {}
  std::uint32_t rows() const { return last_row - first_row; }
};

// The same for a picture that is only read: a bitmap, or a band's part of a layer.
struct SourceRows {
  const std::uint32_t* words = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;

  SourceRows(const Pixmap& pixmap)
      : words(pixmap.words()),
        width(pixmap.width()),
        height(pixmap.height()),
        last_row(pixmap.height()) {}
  SourceRows(const TargetRows& rows)
      : words(rows.words),
        width(rows.width),
        height(rows.height),
        first_row(rows.first_row),
        last_row(rows.last_row) {}
};

// A callable passed down by reference for the length of one call: unlike std::function it
// neither copies nor allocates what it calls.
template <typename... Args>
class CallRef {
 public:
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, CallRef>)
      CallRef(F&& f)  // implicit: a lambda is passed where a CallRef is taken
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* object, Args... args) {
          (*static_cast<std::remove_reference_t<F>*>(object))(args...);
        }) {}
  void operator()(Args... args) const { call_(object_, args...); }

 private:
  void* object_;
  void (*call_)(void*, Args...);
};

using PieceDraw = CallRef<cairo_t*, std::uint32_t, std::uint32_t>;
using SourcePieceDraw = CallRef<cairo_surface_t*, std::uint32_t, std::uint32_t>;

// Contexts over the pieces of one run of rows, kept while a band draws into them so that it
// draws item after item without a new surface and context for each. Every draw starts from a
// context's first state (saved and restored around it, its path cleared after it); one left in
// an error is made anew for the next draw. The pixels are those of fresh contexts.
class PieceContexts {
 public:
  PieceContexts() = default;
  ~PieceContexts() { clear(); }
  PieceContexts(PieceContexts&& other) noexcept : pieces_(std::move(other.pieces_)) {
    other.pieces_.clear();
  }
  PieceContexts& operator=(PieceContexts&& other) noexcept;
  PieceContexts(const PieceContexts&) = delete;
  PieceContexts& operator=(const PieceContexts&) = delete;

  // The context over the piece whose first word is `data`, ready for a draw; `finish` after it.
  cairo_t* begin(unsigned char* data, int width, int height, int stride);
  void finish(cairo_t* cr);
  // Gives back every context and surface: before the rows' memory goes to another use.
  void clear();

 private:
  struct Piece {
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
  };
  std::vector<Piece> pieces_;
};

// Calls `draw` with a context over each piece of the rows (at most `cairo_side_limit` a side)
// that the device box [x0, x1) × [y0, y1) touches, and the piece's position in the picture.
// Drawing in a piece must subtract that position from device coordinates.
void with_target_tiles(TargetRows target, double x0, double y0, double x1, double y1,
                       PieceDraw draw);

// Calls `draw` with a read-only surface over each piece of the source's rows and its position in
// the whole source.
void with_source_pieces(SourceRows source, SourcePieceDraw draw);

// Emits the path into the context's current path.
void emit_path(cairo_t* cr, const RasterPath& path);
// Sets the shader as source in the context's current user space; false when the shader's
// transform cannot be inverted (nothing can be drawn with it).
bool set_source(cairo_t* cr, const Shader& shader);
// The path with every point mapped by the affine (f32 arithmetic, as the rasteriser's own).
std::optional<RasterPath> transform_path(const RasterPath& path, const core::Affine& affine);

// copy_pixmap_region from rows of a picture: y counted in the whole picture, and none as well
// unless the region lies in the rows the source holds. The region is made in `storage`'s memory
// when that is large enough.
std::optional<Pixmap> copy_pixmap_region(SourceRows source, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t w, std::uint32_t h,
                                         std::vector<std::uint32_t> storage);
// copy_pixmap_block between rows of pictures: the w × h block at (sx, sy) of the source to
// (tx, ty) of the target, rows counted in the whole picture; nothing unless the block lies
// wholly inside the rows each holds.
void copy_pixmap_block(SourceRows source, std::uint32_t sx, std::uint32_t sy, TargetRows target,
                       std::uint32_t tx, std::uint32_t ty, std::uint32_t w, std::uint32_t h);

// Fills and strokes (false only when a transformed point is not finite)

bool raster_fill_helper(TargetRows target, const RasterPath& path, const RasterPaint& paint,
                        core::FillRule rule, const core::Affine& affine);
bool paint_path(TargetRows target, const RasterPath& path, const RasterPaint& paint,
                const StrokeSettings& stroke, const core::Affine& affine);
bool stroke_rect_outline(TargetRows target, float width, float height, const core::Affine& affine,
                         const std::array<float, 4>& color);

// Device shapes
//
// What a fill or a stroke hands the rasteriser, computed once and drawn into any rows: every band
// of a frame that an item reaches draws the same shape, and only the drawing is repeated.

// A path in the device pixels of a whole picture, each point where the rasteriser would put it on
// the piece at the picture's origin (on its 1/256-pixel grid). Moved by whole pixels onto any
// other piece it keeps its points exactly, so every piece and band draws the same geometry.
struct DevicePath {
  std::vector<RasterPath::Verb> verbs;  // moves, lines, cubics and closes; no quadratics
  std::vector<core::Pt> points;
  void clear() {
    verbs.clear();
    points.clear();
  }
};

// A box of the thin-line scratch to copy between the picture and the scratch, in scratch pixels.
struct DirtyRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
};

// Up to three transforms a pattern shader's own is followed by (`affine_then` each, in order):
// the spaces a shape's path passed through on its way to the rasteriser.
struct ShaderSteps {
  std::array<core::Affine, 3> steps{};
  std::uint8_t count = 0;
  void push(const core::Affine& m) {
    assert(count < steps.size() && "a shape's path passes through three spaces at most");
    steps[count++] = m;
  }
};

// One fill or stroke as `raster_fill_helper` or `paint_path` would draw it.
struct DeviceShape {
  enum class Kind : std::uint8_t {
    None,      // nothing to draw
    Fill,      // `path` filled under `ctm` by `rule`
    Stroke,    // `path` stroked by the rasteriser under `ctm` (a conformal map near the picture)
    Hairline,  // `path` as a one-pixel line at `coverage`
    ThinLine,  // a hairline near the top or left edge, drawn through the thin-line scratch
  };
  Kind kind = Kind::None;
  DevicePath path;   // ThinLine: in the scratch's pixels
  core::Affine ctm;  // Fill and Stroke: set once the path is in (the path's space to device)
  double x0 = 0.0;   // the device box whose pieces are drawn (ThinLine: of the path in the scratch)
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  core::FillRule rule = core::FillRule::NonZero;
  StrokeSettings stroke;  // Stroke: all of it; Hairline and ThinLine: the cap
  float coverage = 1.0f;  // Hairline and ThinLine
  ShaderSteps shader;     // a pattern's transforms for this shape
  // ThinLine: the scratch, the visible part's top-left in the picture, the boxes to copy, and the
  // hairline drawn without the scratch when it cannot be had (`fallback_steps` of the shader's).
  std::uint64_t scratch_width = 0;
  std::uint64_t scratch_height = 0;
  std::int64_t visible_x = 0;
  std::int64_t visible_y = 0;
  std::vector<DirtyRect> dirty;
  bool has_fallback = false;
  DevicePath fallback;
  double fallback_box[4] = {0.0, 0.0, 0.0, 0.0};
  std::uint8_t fallback_steps = 0;

  void clear();
  std::size_t kept_bytes() const;
};

// The shapes of `raster_fill_helper` and `paint_path` into a picture of width × height, built and
// not drawn: false (and nothing to draw) only when a transformed point is not finite. `steps` are
// the pattern transforms the caller's paint has been through already.
bool build_fill(DeviceShape& out, const RasterPath& path, core::FillRule rule,
                const core::Affine& affine, std::uint32_t width, std::uint32_t height,
                ShaderSteps steps = {});
bool build_stroke(DeviceShape& out, const RasterPath& path, const StrokeSettings& stroke,
                  const core::Affine& affine, bool anti_alias, std::uint32_t width,
                  std::uint32_t height, ShaderSteps steps = {});
// Draws the shape into the rows with the caller's paint, its pattern carried through the
// shape's steps.
void draw_shape(TargetRows target, const DeviceShape& shape, const RasterPaint& paint);

// Per-thread state

int& render_depth();
// Leaves a render: after the outermost one the thin-line scratch is released, unless it is kept.
void end_render_depth();
bool& thin_line_fix_failed();
// This thread's thin-line scratch: a kept one while a `KeptThinLineScratch` lives, else one of
// its own that is released after the outermost render.
std::vector<std::uint32_t>& thin_line_scratch();
void release_thin_line_scratch();
bool thin_line_scratch_kept();

// Makes `kept` this thread's thin-line scratch while it lives (and the one before it again
// afterwards): a cache's render and each band worker keep theirs from frame to frame.
class KeptThinLineScratch {
 public:
  explicit KeptThinLineScratch(std::vector<std::uint32_t>& kept);
  ~KeptThinLineScratch();
  KeptThinLineScratch(const KeptThinLineScratch&) = delete;
  KeptThinLineScratch& operator=(const KeptThinLineScratch&) = delete;

 private:
  std::vector<std::uint32_t>* previous_;
};

// Band workers

// The threads that draw the bands of frames: a cache's own, or one pool that several caches share
// (the studio's frame loop and its render ahead), so that two renders at once take turns on the
// same threads instead of each starting as many as there are processors. Runs of several callers
// go on at once: a worker takes the next band of the oldest run that has one left, and each caller
// draws bands of its own run only, so a pool whose threads could not be started still finishes
// every band.
class BandWorkers {
 public:
  explicit BandWorkers(unsigned threads = 0);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  // Starts threads until there are `threads` (fewer where the system refuses some).
  void reserve_threads(unsigned threads);
  // Calls task(0) … task(count − 1), each once, on the workers and the caller; returns when all
  // are done, rethrowing on the caller what a task threw.
  void run(unsigned count, const std::function<void(unsigned)>& task);
  unsigned threads() const;
  // Gives back the workers' thin-line scratch: at once for an idle worker, after its band for one
  // that draws a band of another caller's run.
  void release_memory();

 private:
  struct Run {
    const std::function<void(unsigned)>* task = nullptr;
    unsigned next = 0;
    unsigned count = 0;
    unsigned unfinished = 0;
    std::exception_ptr failure;
  };
  struct Worker {
    std::vector<std::uint32_t> scratch;  // the thread's thin-line scratch, kept between bands
    bool release = false;
  };
  void work(Worker& me);
  // Takes the next task of `run` and draws it with the lock released.
  void draw_one(Run& run, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Run*> runs_;  // runs with a task not yet taken, oldest first
  bool stop_ = false;
  std::deque<Worker> workers_;  // a deque: a worker's place stays while more are added
  std::vector<std::thread> threads_;
};

// What an item costs when a frame is cut into bands, in pixels of span: each device row of
// [top, bottom), and once more each band that draws it (those whose rows come within
// `band_touch_margin_px` of its rows).
struct RowCost {
  double top = 0.0;
  double bottom = 0.0;
  double per_row_px = 0.0;
  double per_band_px = 0.0;
};

// Margin of an item's rows when deciding which bands draw it: more than any slack the drawing
// routines add (anti-aliasing, the reach of the thin-line scratch).
inline constexpr double band_touch_margin_px = 8.0;

// The rows where a frame's bands start and end (bands + 1 of them, from 0 to the height): cut so
// that the costliest band costs as little as it can, every row costing one pixel more, at least
// one row a band. An item a cut crosses costs both bands it reaches.
std::vector<std::uint32_t> band_edges(std::span<const RowCost> items, std::uint32_t height,
                                      unsigned bands);

// Bitmap decoders

// Images decoded on worker threads before a render asks for them. The render takes each one where
// it would have decoded it itself (see `bitmap_for_asset`), so its pixels and notes do not depend
// on which thread decoded what, or when.
class BitmapDecodes {
 public:
  struct Request {
    core::AssetId asset;
    std::string sha256;  // the asset's digest when the decode was asked for
    core::SharedBytes content;
  };

  BitmapDecodes() = default;
  // Drops the decodes not begun and waits for those running.
  ~BitmapDecodes();
  BitmapDecodes(const BitmapDecodes&) = delete;
  BitmapDecodes& operator=(const BitmapDecodes&) = delete;

  // Queues, in order, each request not queued already from the same digest, and starts workers
  // until `threads` are at work or every queued decode has one.
  void start(std::vector<Request> requests, unsigned threads);
  // The decode asked for the asset from content of this digest, taken out of the queue: decoded
  // here when no worker has begun it, else waited for (decoding other queued images meanwhile).
  // None when none was asked for; one asked for from other content is dropped. Rethrows what the
  // decoder threw.
  std::optional<std::expected<Pixmap, RenderError>> take(core::AssetId asset,
                                                         std::string_view sha256);
  // Forgets every decode not taken; those running finish on their threads unseen.
  void drop();

 private:
  struct Job;
  void work();
  // The first job no thread has begun, begun by the caller; null when none is left.
  std::shared_ptr<Job> begin_next();
  // Decodes the job and wakes whoever waits for it; the lock is released meanwhile.
  void run(Job& job, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::shared_ptr<Job>> jobs_;  // not taken yet, in the order queued
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> exited_;  // workers that found no work left, to be joined
  unsigned working_ = 0;
  bool stop_ = false;
};

// The cache's decoders, made when first asked for.
BitmapDecodes& bitmap_decodes(RenderCache& cache);
// Queues the decodes of the items' bitmaps that the cache does not hold decoded from their asset's
// present content and that are not queued yet, one per asset, in the items' order; `wanted` picks
// the items. Starts at most `threads` workers, and none for fewer than `min_requests` new decodes.
void start_item_decodes(RenderCache& cache, const core::Document& doc,
                        std::span<const core::EvalItem> items,
                        const std::function<bool(const core::EvalItem&)>& wanted, unsigned threads,
                        std::size_t min_requests);
// The threads that decode a frame's images: the cache's choice, else one per usable processor.
unsigned decode_threads(const RenderCache& cache);

// Pixels

enum class FilterQuality : std::uint8_t { Nearest, Bilinear };

struct PixmapPaint {
  float opacity = 1.0f;
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  FilterQuality quality = FilterQuality::Nearest;
};

// Part of a larger picture, drawn as the whole would be drawn: `pixels` are the columns x … and
// rows y … of a whole of full_width × full_height. Where the whole's pixels beyond the part would
// reach the target, the part's edge is repeated instead, so a part is drawn alike only where it
// holds every pixel the target samples.
struct PixmapWindow {
  const Pixmap& pixels;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t full_width = 0;
  std::uint32_t full_height = 0;
  PixmapWindow(const Pixmap& whole)  // implicit: a pixmap is the window of all of itself
      : pixels(whole), full_width(whole.width()), full_height(whole.height()) {}
  PixmapWindow(const Pixmap& part, std::uint32_t px, std::uint32_t py, std::uint32_t fw,
               std::uint32_t fh)
      : pixels(part), x(px), y(py), full_width(fw), full_height(fh) {}
};

bool draw_pixmap_transformed(TargetRows target, PixmapWindow source, const PixmapPaint& paint,
                             const core::Affine& transform);
bool draw_pixmap_with_color_fx(TargetRows target, PixmapWindow source,
                               const core::Affine& transform, const core::ColorFx& fx,
                               cairo_operator_t op, FilterQuality quality);
// The premultiplied word recoloured by a colour effect, as `draw_pixmap_with_color_fx` recolours
// each pixel of its source.
std::uint32_t recolour_pixel(std::uint32_t word, const core::ColorFx& fx);
// Whether the effect changes only the alpha, by `mul[3]`: then a pixmap is drawn at that opacity.
bool alpha_only_fx(const core::ColorFx& fx);

// `blend_pixels` of the source's rows onto the destination's rows: a band composites its part of
// a layer. `dy` places source row 0 on destination row `dy`, whichever rows either holds.
void blend_pixels_onto(TargetRows dest, std::int32_t dx, std::int32_t dy, SourceRows source,
                       core::BlendMode mode, float opacity);

// The rasteriser's operator of a separable mode, source-over for normal and layer.
cairo_operator_t cairo_operator_of(core::BlendMode mode);

// Where a bitmap in one of the own-formula modes (hue, saturation, color, luminosity, add) is drawn
// exactly: its placed box with a margin, cut to a target of w × h. None when it misses the target,
// and `far` is set when a corner cannot be computed.
struct PixelBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes() const { return std::uint64_t{width} * height * 4; }
};
std::optional<PixelBox> bitmap_layer_box(const Pixmap& bitmap, const core::Affine& m,
                                         std::uint32_t w, std::uint32_t h, bool& far);

// Elements and frames

// The context of planning one render: the cache it fills, and the offscreen memory that the
// one-band render would hold at each moment, against the budget.
struct RenderContext {
  RenderCache& cache;
  const core::Document& doc;
  const core::EvalScene& scene;
  core::Affine transform;
  bool no_isolation = false;
  bool scene_blends = false;
  std::uint64_t offscreen_in_use = 0;
  std::uint64_t offscreen_peak = 0;
  std::uint64_t offscreen_budget = default_offscreen_budget_bytes;

  void grow(std::uint64_t bytes);
  void shrink(std::uint64_t bytes);
  bool fits(std::uint64_t bytes) const { return offscreen_in_use + bytes <= offscreen_budget; }
};

// The notes a band's drawing adds, each with its place in the one-band render's order, so that
// notes from every band are added to the cache as one band would add them.
struct NoteLog {
  struct Entry {
    std::size_t ordinal = 0;
    std::string text;
  };
  std::vector<Entry> entries;
  std::size_t ordinal = 0;  // of what is being drawn now
  void note(std::string_view text) { entries.push_back({ordinal, std::string(text)}); }
};

// What an item's vector path draws under one placement into a target of one size: its fill and
// its line (or its outline), each with whether there was one to draw and whether its points
// could be computed.
struct ItemGeometry {
  DeviceShape fill;
  DeviceShape line;
  bool has_fill = false;
  bool has_line = false;
  bool fill_finite = true;
  bool line_finite = true;
  // What it was built for.
  core::Affine placement;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  void clear();
  bool built_for(const core::Affine& m, std::uint32_t w, std::uint32_t h) const {
    return placement == m && width == w && height == h;
  }
  std::size_t kept_bytes() const { return fill.kept_bytes() + line.kept_bytes(); }
};

using BuildGeometry = CallRef<ItemGeometry&>;

// The geometry of the items that more than one band of a frame reaches, one slot each: built by
// the first band that draws the item and read by the others, which wait for it if they come
// while it is being built. Kept from frame to frame, so that a steady frame builds into the same
// memory.
class SharedGeometry {
 public:
  // Before the bands start: `count` empty slots.
  void reset(std::size_t count);
  // The slot's geometry; built here by `build` (and `built` set) when no band has begun it.
  const ItemGeometry& get(std::size_t slot, BuildGeometry build, bool& built);
  std::size_t kept_bytes() const;

 private:
  enum : int { empty, building, ready };
  struct Slot {
    std::atomic<int> state{empty};
    ItemGeometry geometry;
    Slot() = default;
    Slot(Slot&& other) noexcept : state(other.state.load()), geometry(std::move(other.geometry)) {}
  };
  std::vector<Slot> slots_;
};

// The geometry memory a FrameMemory keeps: the geometry of an item drawn by one band alone, the
// marks of what a band drew (for the frame's counts), and, in the cache's own, the shared slots
// with each drawn item's slot.
struct GeometryMemory {
  ItemGeometry own;
  std::vector<std::uint8_t> drawn;  // per geometry index
  SharedGeometry shared;
  std::vector<std::uint32_t> slot_of;   // per geometry index: its slot, or `no_slot`
  std::vector<std::size_t> mask_first;  // per coverage: the geometry index of its first mask item
  static constexpr std::uint32_t no_slot = 0xffffffffu;
  std::size_t kept_bytes() const;
};

// How the bands of one frame come by an item's geometry: a geometry index is the item's place in
// the scene, and after the items, each coverage's mask items in turn.
struct FrameGeometry {
  SharedGeometry* shared = nullptr;  // none: each band builds what it draws
  std::span<const std::uint32_t> slot_of;
  std::span<const std::size_t> mask_first;
  std::size_t indices = 0;
};

// What drawing a band of a frame reads, and where it keeps its memory and notes. The cache is only
// read: the plan decoded every bitmap and composed every raster element beforehand, so any number
// of bands draw at once.
struct DrawContext {
  const RenderCache& cache;
  const core::Document& doc;
  const core::EvalScene& scene;
  core::Affine transform;
  const RenderOverride& override_style;
  bool no_isolation = false;
  bool scene_blends = false;
  FrameMemory& memory;
  NoteLog& notes;
  const FrameGeometry& geometry;
  std::uint64_t geometry_builds = 0;  // by this band
};

inline constexpr std::size_t no_geometry = static_cast<std::size_t>(-1);

SharedPixmap bitmap_for_asset(RenderCache& cache, const core::Document& doc, core::AssetId asset);
struct RasterPixmap {
  SharedPixmap pixmap;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
};
// The element composed over the whole box of its tiles; none when that passes the pixmap budget.
std::optional<RasterPixmap> raster_element_pixmap(RenderCache& cache, const core::Raw& raster);
// What `bitmap_for_asset` holds already, without decoding.
SharedPixmap kept_bitmap(const RenderCache& cache, const core::Document& doc, core::AssetId asset);

// A raster element is drawn from a pixmap composed over its whole box when that is small, else
// over the part of it a target shows, while that is small for the target; otherwise it is
// resampled straight from its tiles, pixel by pixel of the target, so its memory and time follow
// its tiles and the target, never the distance between its tiles.
//
// Before a render draws (while the cache may change): composes what the element drawn under `m`
// (stage pixels to the target's) into a target of width × height will be drawn from, unless the
// cache holds it, and marks it drawn now.
void prepare_raster_item(RenderCache& cache, const core::Raw& raster, const core::Affine& m,
                         std::uint32_t width, std::uint32_t height);
// Draws the element under `m` into the rows with the colour effect, bilinear and source-over;
// false when a corner of its box cannot be computed. `memory` lends the layer of a resampling.
bool draw_raster_pixels(const RenderCache& cache, FrameMemory& memory, TargetRows target,
                        const core::Raw& raster, const core::Affine& m, const core::ColorFx& fx);

// The item's colour effect with the extra alpha and the override's effect folded in.
core::ColorFx combined_color_fx(const core::ColorFx& own, float alpha,
                                const RenderOverride& override_style);

// `additive`: fills are added to what is there (the batch layer of touching fills) instead of
// drawn over it, so partial coverages along a shared edge add up to full coverage.
// `bitmap_layer`: a bitmap in an own-formula mode may have its exact layer (the plan found it
// within the budget); otherwise it is drawn with the approximate operators.
// `geometry`: the item's geometry index, whose shared slot is used when `shared` (the band draws
// into the target the plan chose for it); `no_geometry` for none.
void draw_element(DrawContext& ctx, const core::EvalItem& item, const core::Affine& transform,
                  TargetRows target, float alpha, bool additive, bool bitmap_layer,
                  std::size_t geometry, bool shared);
// A vector path's geometry under `m` into a target of width × height (`mask_mode`: the shapes of a
// mask's coverage), and its drawing.
void build_item_geometry(ItemGeometry& out, const core::VectorPath& path, const core::Affine& m,
                         bool outline, bool mask_mode, std::uint32_t width, std::uint32_t height);
void draw_item_geometry(NoteLog& notes, const ItemGeometry& geometry, const core::VectorPath& path,
                        const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                        TargetRows target, bool mask_mode, bool additive);
// Builds the item's geometry (or takes its shared slot's) and draws it.
void draw_vector_path(DrawContext& ctx, const core::VectorPath& path, const core::Affine& m,
                      const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                      TargetRows target, bool mask_mode, bool additive, std::size_t geometry,
                      bool shared);
void draw_bitmap_item(DrawContext& ctx, const core::BitmapElement& bitmap, const core::Affine& m,
                      const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                      core::BlendMode blend, TargetRows target, bool bitmap_layer);
void draw_raster_item(DrawContext& ctx, const core::Raw& raster, const core::Affine& m,
                      const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                      TargetRows target);

std::optional<RasterPath> build_vector_path(const core::VectorPath& path, bool closed_only,
                                            RasterPath storage = {});
std::optional<Shader> gradient_shader(const core::Paint& paint, const core::ColorFx& fx);

// Pixel bounds (min x, min y, max x, max y) of an item under world then `transform`.
std::optional<core::Rect> prepare_element(RenderCache& cache, const core::Document& doc,
                                          const core::EvalItem& item, const core::Affine& transform,
                                          bool outline_override);

}  // namespace kinu::render
