// The frame renderer: draws an evaluated scene into a premultiplied RGBA pixmap on the CPU and
// keeps, in the caller's cache, decoded images and the notes on what a render left out.
//
// Sections:
//   pixmaps .............. Pixmap, unpremultiply, copy_pixmap_region, copy_pixmap_block
//   requests ............. RenderOptions, RenderOverride
//   cache and notes ...... FrameMemory, RenderCache, new_render_cache, the note texts
//   entry points ......... render_to_pixmap, render_frame, paint_background, KeptScene,
//                          render_frame_kept, start_bitmap_decodes
//   pixel routines ....... blend_pixels, RenderError, decode_bitmap
//
// The library's files: render.cpp (pixmaps, cache, entry points), render_path.cpp (clipping and
// path building), render_paint.cpp (fills, strokes, hairlines), render_pixels.cpp (blend modes,
// colour effects, bitmaps and raster elements), render_decode.cpp (image decoding, with the PNG
// reader and the GIF walk that render_decode.hpp offers the project file and the exports),
// render_element.cpp (element drawing), render_frame.cpp (frame compositing and bands),
// render_workers.cpp (the band and decoding threads); render_cairo.hpp is their shared inner
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "color.hpp"
#include "eval.hpp"
#include "exact.hpp"
#include "model.hpp"

namespace kinu::render {

// Pixmaps

// A row of width × 4 bytes must fit a signed 32-bit count, the rasteriser's stride.
inline constexpr std::uint32_t max_pixmap_width = 536'870'911;
// The most bytes one pixmap of the renderer may take. A larger request is refused before any of
// its memory is touched: the system hands out untouched pages without asking, so a request that
// cannot be had would otherwise be found out only page by page, as the pages are filled.
inline constexpr std::uint64_t pixmap_budget_bytes = 512ull * 1024 * 1024;

// Width × height premultiplied RGBA8 pixels, rows top to bottom. The bytes are R, G, B, A as
// far as any caller can see; inside, each pixel is one 32-bit word 0xAARRGGBB (the rasteriser's
// native order), converted only by the accessors below.
class Pixmap {
 public:
  // Transparent black; none when a side is 0, the width is above `max_pixmap_width`, its bytes
  // pass `budget_bytes` or the memory cannot be had. Only decoding asks for more than
  // `pixmap_budget_bytes`: an image's own limits are its decoder's.
  static std::optional<Pixmap> create(std::uint32_t width, std::uint32_t height,
                                      std::uint64_t budget_bytes = pixmap_budget_bytes);
  // The same in the memory of `storage` (from `take_words`) when it is large enough: a scratch
  // layer drawn every frame reuses one allocation instead of touching fresh pages.
  static std::optional<Pixmap> create_in(std::vector<std::uint32_t> storage, std::uint32_t width,
                                         std::uint32_t height);
  // From premultiplied R, G, B, A bytes (width × height × 4 of them); none as for `create` or
  // when the byte count differs.
  static std::optional<Pixmap> from_rgba(std::uint32_t width, std::uint32_t height,
                                         std::span<const std::uint8_t> rgba);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::size_t pixel_count() const { return words_.size(); }

  // Premultiplied; the position must lie inside.
  core::Rgba8 pixel(std::uint32_t x, std::uint32_t y) const;
  void set_pixel(std::uint32_t x, std::uint32_t y, core::Rgba8 premultiplied);
  void fill(core::Rgba8 premultiplied);
  // Premultiplied R, G, B, A bytes, rows top to bottom.
  std::vector<std::uint8_t> rgba() const;

  // The native words, row by row with no padding: for the renderer's own loops.
  std::uint32_t* words() { return words_.data(); }
  const std::uint32_t* words() const { return words_.data(); }
  // Gives up the memory for a later `create_in`, leaving an empty pixmap.
  std::vector<std::uint32_t> take_words() &&;

  bool operator==(const Pixmap&) const = default;

 private:
  Pixmap(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> words)
      : width_(width), height_(height), words_(std::move(words)) {}

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<std::uint32_t> words_;
};

using SharedPixmap = std::shared_ptr<const Pixmap>;

// Native word ↔ premultiplied RGBA.
std::uint32_t pack_pixel(core::Rgba8 premultiplied);
core::Rgba8 unpack_pixel(std::uint32_t word);
// A straight colour in premultiplied form, each channel (c × a + 127) / 255.
core::Rgba8 premultiply(core::Rgba8 straight);

// Straight-alpha RGBA bytes for encoders, rows top to bottom.
std::vector<std::uint8_t> unpremultiply(const Pixmap& pixmap);

// The w × h region at (x, y) as a pixmap of its own. None when x or y, read as a signed 32-bit
// number, is negative, when the region passes the pixmap's right or bottom edge, when w or h is
// 0, when w × h reaches 2^62, when w exceeds `max_pixmap_width`, when the region's bytes pass
// `pixmap_budget_bytes`, or when the memory cannot be had.
std::optional<Pixmap> copy_pixmap_region(const Pixmap& pixmap, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t w, std::uint32_t h);
// Copies the block; nothing when it does not lie wholly inside both pixmaps.
void copy_pixmap_block(const Pixmap& source, std::uint32_t sx, std::uint32_t sy, Pixmap& target,
                       std::uint32_t tx, std::uint32_t ty, std::uint32_t w, std::uint32_t h);

// Requests

struct RenderOptions {
  core::Affine transform;  // stage units to pixmap pixels
  std::uint32_t stage_width = 0;
  std::uint32_t stage_height = 0;
  std::uint32_t width = 0;  // 0 is taken as 1
  std::uint32_t height = 0;
  std::optional<core::Rgba8> clear;  // straight; absent: transparent
  bool fill_stage = false;
  core::Rgba8 stage_color;
};

// Restyles a whole render (onion skins). With either field set no blend mode is applied.
struct RenderOverride {
  std::optional<core::ColorFx> color;  // after each item's own effect
  std::optional<core::Rgba8> outline;  // every item as a hairline outline in this colour
};

// Cache and notes

using SharedExactShape = std::shared_ptr<const core::ExactShape>;

struct ElementPairHash {
  std::size_t operator()(const std::pair<const core::Element*, const core::Element*>& p) const {
    const std::size_t a = std::hash<const void*>{}(p.first);
    return a ^ (std::hash<const void*>{}(p.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// What the cache knows of an element, or a pair, while a document still holds it. The element is
// held weakly: one that no document holds any longer (a drag's tentative shape, an undone edit)
// is given back at once, and its entry is dropped at the next sweep.
struct ExactShapeEntry {
  std::weak_ptr<core::Element> element;
  SharedExactShape shape;
  bool gone() const { return element.expired(); }
};
struct OverlapEntry {
  std::weak_ptr<core::Element> a;
  std::weak_ptr<core::Element> b;
  bool overlap = false;
  bool gone() const { return a.expired() || b.expired(); }
};
struct AssetIdHash {
  std::size_t operator()(core::AssetId id) const { return std::hash<std::uint64_t>{}(id.value); }
};
struct ElementIdHash {
  std::size_t operator()(core::ElementId id) const { return std::hash<std::uint64_t>{}(id.value); }
};

struct BitmapEntry {
  std::string sha256;   // the asset's digest when it was decoded
  SharedPixmap pixmap;  // null when missing or undecodable
};

// Tile keys from (tx0, ty0) to (tx1, ty1), both included: the box of a raster element's tiles, or
// the part of it a composed pixmap holds.
struct TileSpan {
  std::int32_t tx0 = 0;
  std::int32_t ty0 = 0;
  std::int32_t tx1 = 0;
  std::int32_t ty1 = 0;
  std::uint64_t pixels() const;
  bool contains(const TileSpan& other) const {
    return tx0 <= other.tx0 && ty0 <= other.ty0 && other.tx1 <= tx1 && other.ty1 <= ty1;
  }
  bool operator==(const TileSpan&) const = default;
};

// A raster element composed over `span` of its tiles' box `whole` (all of it, or the part a frame
// showed), from the tiles it held then. While no one but the cache holds `pixmap`, the tiles a
// stroke changed are composed into it in place.
struct RasterEntry {
  std::vector<std::pair<core::TileKey, std::weak_ptr<core::Tile>>> tiles;
  std::shared_ptr<Pixmap> pixmap;
  std::int32_t origin_x = 0;  // stage units: the top-left of `span`
  std::int32_t origin_y = 0;
  TileSpan whole;
  TileSpan span;
  std::uint64_t drawn = 0;  // the cache's `raster_stamp` when a render last planned to draw it
};

inline constexpr std::uint64_t default_offscreen_budget_bytes = 1'073'741'824;
// The bytes of composed raster pixmaps a cache keeps; the least recently drawn go first.
inline constexpr std::uint64_t default_raster_cache_budget_bytes = 256ull * 1024 * 1024;
inline constexpr std::size_t overlap_memo_limit = 131'072;
inline constexpr std::size_t exact_shapes_limit = 16'384;
// The entries of gone elements are swept out once a map has doubled since its last sweep, and not
// before it holds this many.
inline constexpr std::size_t cache_sweep_min_entries = 256;
inline constexpr std::uint64_t exact_tests_per_render = 3000;
// A frame is split into bands only when each band gets at least this many rows and the scene at
// least this many items: below that, starting the bands costs more than they gain.
inline constexpr std::uint32_t band_min_rows = 64;
inline constexpr std::size_t band_min_items = 32;
inline constexpr std::uint32_t band_limit = 8;

// The name the system shows for each band worker thread.
inline constexpr const char* band_thread_name = "kinu-bands";

// The processors this process may run on (a taskset or a container's cores), which the bands,
// the image decoders and the exports' workers are counted by.
unsigned usable_cores();

class BandWorkers;
class BitmapDecodes;
struct GeometryMemory;

// The memory a cache keeps for its next frame: the offscreen layers of batches, masks, groups and
// bitmaps, mask coverages, the rendering thread's thin-line scratch, and the items' geometry
// (outlines and paths in device space); for a frame drawn in bands, each band's own. Each is sized
// by the largest need met since the target last changed size; a steady frame then draws in the
// same memory instead of touching fresh pages. A copied cache starts with none of it.
class FrameMemory {
 public:
  FrameMemory();
  ~FrameMemory();
  FrameMemory(const FrameMemory&);
  FrameMemory& operator=(const FrameMemory&);
  FrameMemory(FrameMemory&&) noexcept;
  FrameMemory& operator=(FrameMemory&&) noexcept;

  // A transparent pixmap in kept memory (the smallest buffer that holds it, else the largest,
  // grown); none as for `Pixmap::create`.
  std::optional<Pixmap> pixmap(std::uint32_t width, std::uint32_t height);
  // The kept buffer `pixmap` would take for that many pixels, for `Pixmap::create_in`.
  std::vector<std::uint32_t> storage(std::uint64_t pixels);
  // Takes the pixmap's memory back for a later `pixmap`.
  void keep(Pixmap&& pixmap);
  // `count` zero bytes in kept memory, and their return.
  std::vector<std::uint8_t> bytes(std::size_t count);
  void keep(std::vector<std::uint8_t>&& bytes);
  std::vector<std::uint32_t>& thin_line_scratch() { return thin_line_; }
  // What band `index` of a frame drawn in bands keeps; made by `reserve_bands` before the bands
  // are drawn, so that each band touches only its own.
  void reserve_bands(std::size_t count);
  FrameMemory& band(std::size_t index) { return bands_[index]; }
  std::size_t bands() const { return bands_.size(); }
  GeometryMemory& geometry();

  // Before a frame: drops everything kept when the target's size differs from the last frame's.
  // True when it did.
  bool fit_target(std::uint32_t width, std::uint32_t height);
  void release();
  // What is kept now, for tests; and of it, the items' geometry.
  std::size_t kept_bytes() const;
  std::size_t geometry_kept_bytes() const;

 private:
  std::vector<std::vector<std::uint32_t>> words_;
  std::vector<std::vector<std::uint8_t>> bytes_;
  std::vector<std::uint32_t> thin_line_;
  std::vector<FrameMemory> bands_;
  std::unique_ptr<GeometryMemory> geometry_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// What the last frame drew, for benchmarks: its vector items (an item once for each placement
// it was drawn under), how many times one of their outlines and paths was built, and how many
// times a band drew one (the builds when every band built what it drew).
struct FrameCounts {
  std::uint64_t items = 0;
  std::uint64_t geometry_builds = 0;
  std::uint64_t band_draws = 0;
  // Of a frame drawn in bands, summed over its banded passes (a kept picture's and the rest): the
  // seconds the longest band of each took, and the mean of each pass's bands'.
  double longest_band_seconds = 0.0;
  double mean_band_seconds = 0.0;
};

// What a renderer keeps between renders. One cache serves one thread at a time; the band
// workers it starts only draw the bands of its own renders.
struct RenderCache {
  std::optional<std::uint64_t> offscreen_budget;  // absent: 1 GiB
  std::vector<std::string> notes;                 // distinct, in the order first added
  std::unordered_map<core::AssetId, BitmapEntry, AssetIdHash> bitmap_cache;
  std::unordered_map<core::ElementId, RasterEntry, ElementIdHash> raster_cache;
  std::uint64_t raster_cache_budget = default_raster_cache_budget_bytes;
  std::uint64_t raster_stamp = 0;  // counts the raster elements planned for drawing
  // Tiles composed into raster pixmaps by this cache since it was made (for tests and benchmarks).
  std::uint64_t raster_tiles_composed = 0;
  std::unordered_map<std::pair<const core::Element*, const core::Element*>, OverlapEntry,
                     ElementPairHash>
      overlap_memo;
  std::unordered_map<const core::Element*, ExactShapeEntry> exact_shapes;
  std::size_t overlap_sweep_at = cache_sweep_min_entries;
  std::size_t exact_sweep_at = cache_sweep_min_entries;
  std::uint64_t peak_offscreen_bytes = 0;  // of the last render_frame
  std::uint64_t exact_tests_left = 0;
  // Horizontal bands of a frame drawn at once on worker threads, each with its own part of every
  // offscreen layer: 0 chooses by the processor count (at most `band_limit`) and the frame's size;
  // 1 draws in one band; n asks for n, at most one a row. The pixels, notes and offscreen peak are
  // the same whichever count is used.
  std::uint32_t band_count = 0;
  // Started at the first frame drawn in bands; shared with another cache by `shared_band_workers`.
  std::shared_ptr<BandWorkers> band_workers;
  // Threads that decode the images a frame meets at once, the rendering thread among them: 0
  // chooses by the processor count; 1 decodes each image on the rendering thread where the frame
  // first needs it. The pixels and notes are the same whichever count is used.
  std::uint32_t decode_threads = 0;
  std::shared_ptr<BitmapDecodes>
      bitmap_decodes;  // images decoding ahead of the render that takes them
  FrameMemory frame_memory;
  FrameCounts frame_counts;  // of the last render_frame or render_frame_kept

  // Adds the text unless an equal one is already there.
  void note(std::string_view text);
  // Gives back the memory kept for the next frame, the band workers' too; the next frame makes
  // it anew. The decoded images and the other caches stay.
  void release_frame_memory();
  std::uint64_t budget() const { return offscreen_budget.value_or(default_offscreen_budget_bytes); }
};

RenderCache new_render_cache();
// The cache's band workers, made (without threads yet) where it has none: given to another cache,
// they draw that cache's bands too, so that two renders at once share the processors' threads.
std::shared_ptr<BandWorkers> shared_band_workers(RenderCache& cache);

// The exact fill region of a vector path, cached under the shared element; none otherwise.
SharedExactShape exact_shape_for(RenderCache& cache, const core::SharedElement& element);
// Whether two filled paths drawn under one transform may overlap; true may be a safe guess.
bool elements_overlap(RenderCache& cache, const core::SharedElement& a,
                      const core::SharedElement& b);

namespace notes {
inline constexpr std::string_view far_coordinates =
    "Some shapes or images are scaled or placed so far out that their coordinates cannot be computed; they were "
    "left out of the picture.";
inline constexpr std::string_view thin_lines =
    "Not enough memory to draw some thin lines exactly where they meet the picture's top or left edge: they may be "
    "a pixel off there, or were left out where they reach very far.";
inline constexpr std::string_view masked_content =
    "Not enough memory to draw some masked content; it was left out of the picture.";
inline constexpr std::string_view offscreen_memory =
    "Not enough memory for an offscreen layer: some blended or isolated symbol instances were drawn without "
    "isolation (blend mode not applied, alpha applied to each part).";
inline constexpr std::string_view approximate_bitmap_blend =
    "Some bitmaps in Add (Linear Dodge), Hue, Saturation, Color or Luminosity mode were drawn with an approximate "
    "formula: their offscreen layer did not fit in memory.";
}  // namespace notes

// The note of a group layer over the budget, the budget written as "{} KB" or "{} MB".
std::string budget_note(std::uint64_t budget_bytes);
std::string missing_image_note(std::string_view asset_name);
std::string undecodable_image_note(std::string_view asset_name, std::string_view error);

// Entry points

// A complete picture: a new pixmap, its background, the scene. None when the pixmap's memory
// cannot be had or its width passes `max_pixmap_width`.
std::optional<Pixmap> render_to_pixmap(RenderCache& cache, const core::Document& doc,
                                       const core::EvalScene& scene, const RenderOptions& options);

// Draws the scene onto the pixmap under `transform` (stage units to pixels). Never fails: what
// it leaves out or approximates is noted in the cache.
void render_frame(RenderCache& cache, const core::Document& doc, const core::EvalScene& scene,
                  const core::Affine& transform, Pixmap& target,
                  const RenderOverride& override_style);

// The clear colour over the whole pixmap, then the stage rectangle when asked for.
void paint_background(RenderCache& cache, const RenderOptions& options, Pixmap& target);

// What `render_frame_kept` keeps between renders: the last render's scene and plan, and the frame
// as it stood after the steps that drew the first items both renders shared. A gesture's preview
// draws the same items under the edited part at every sample; those are then copied, not drawn.
// One picture the target's size; a copy starts with none of it.
class KeptScene {
 public:
  KeptScene();
  ~KeptScene();
  KeptScene(const KeptScene&);
  KeptScene& operator=(const KeptScene&);
  KeptScene(KeptScene&&) noexcept;
  KeptScene& operator=(KeptScene&&) noexcept;

  std::size_t kept_bytes() const;
  void release();

  struct State;

 private:
  friend std::size_t render_frame_kept(RenderCache&, const core::Document&, const core::EvalScene&,
                                       const core::Affine&, Pixmap&, KeptScene&, std::uint64_t);
  std::unique_ptr<State> state_;
};

// `render_frame` without a restyling, with the same pixels, notes and offscreen peak, taking the
// frame after the scene's first items from `kept` when the last render through it drew the same
// items (the same shared elements and placements, masks, groups and decoded images), planned
// them alike, under the same transform, onto a target of the same size whose pixels before the
// call were the same: `backdrop` names those pixels, and equal values are the caller's promise
// of equal pixels. Returns how many of the scene's first items came from the kept picture (0: the
// whole scene was drawn).
std::size_t render_frame_kept(RenderCache& cache, const core::Document& doc,
                              const core::EvalScene& scene, const core::Affine& transform,
                              Pixmap& target, KeptScene& kept, std::uint64_t backdrop);

// Starts decoding, on worker threads, the bitmaps of the scene's items (outlines aside) that the
// cache does not hold decoded from their asset's present content: a caller that knows a frame
// early (a project just opened) has them decoded while it does other work. The render that needs
// one takes it where it would have decoded it, waiting for it if it must, with the same pixels
// and notes. Nothing when the cache decodes on one thread.
void start_bitmap_decodes(RenderCache& cache, const core::Document& doc,
                          const core::EvalScene& scene);
// Forgets the decodes started and not taken yet; those running finish unseen.
void drop_bitmap_decodes(RenderCache& cache);

// Pixel routines

// Composites `source` onto `dest` with source pixel (x, y) on (x + dx, y + dy), in one of the
// 18 blend modes at an opacity (NaN or ≤ 0 draws nothing, above 1 is 1).
void blend_pixels(Pixmap& dest, std::int32_t dx, std::int32_t dy, const Pixmap& source,
                  core::BlendMode mode, float opacity);

// Decoding limits of `decode_bitmap`.
inline constexpr std::uint32_t decode_max_side_px = 16'384;
inline constexpr std::uint64_t decode_max_bytes = 1'073'741'824;

// The error of decoding an image: a kind and the sentence for the user, which is the decoder's
// own description where the decoder found the fault.
struct RenderError {
  // Unsupported: none of the formats read here, or a feature of one that cannot be decoded.
  // Damaged: the decoder refused the data, or the image has no pixels or an impossible size.
  // TooLarge: the image passes the decoding limits of side or memory. NoMemory: the memory to
  // decode it could not be had.
  enum class Kind : std::uint8_t { Unsupported, Damaged, TooLarge, NoMemory };

  Kind kind = Kind::Damaged;
  std::string text;

  static RenderError unsupported(std::string sentence) {
    return {Kind::Unsupported, std::move(sentence)};
  }
  static RenderError damaged(std::string sentence) { return {Kind::Damaged, std::move(sentence)}; }
  static RenderError too_large(std::string sentence) {
    return {Kind::TooLarge, std::move(sentence)};
  }
  static RenderError no_memory(std::string sentence) {
    return {Kind::NoMemory, std::move(sentence)};
  }

  bool operator==(const RenderError&) const = default;
};

// A PNG, JPEG, GIF or WebP file's bytes as a premultiplied pixmap (the first frame of an
// animation), or the decoder's error. Sizes are checked before pixels are allocated.
std::expected<Pixmap, RenderError> decode_bitmap(std::span<const std::uint8_t> bytes);

}  // namespace kinu::render
