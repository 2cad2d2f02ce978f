// Pixmaps, the render cache with its notes and overlap test, the scene's enclosure lookup, and
// the entry points that make a picture and paint its background.
#include "render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "render_cairo.hpp"

namespace kinu::render {

// Pixmaps

namespace {

// w × h reaching this many pixels is refused before any multiplication can overflow.
constexpr std::uint64_t pixel_count_limit = std::uint64_t{1} << 62;

// In `storage`, whose memory is kept when it is large enough. The budget is asked before the
// allocation, so a refused request touches no page.
std::optional<std::vector<std::uint32_t>> allocate_words(std::uint32_t width, std::uint32_t height,
                                                         std::uint64_t budget_bytes,
                                                         std::vector<std::uint32_t> storage = {}) {
  // A zero side is refused here, so a pixmap that exists has at least one pixel until its words
  // are taken.
  if (width == 0 || height == 0 || width > max_pixmap_width) return std::nullopt;
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count >= pixel_count_limit || count > std::numeric_limits<std::size_t>::max() / 4)
    return std::nullopt;
  // Dividing the budget avoids multiplying the count. At the default 512 MiB the limit is
  // 134,217,728 pixels, so 16384 × 8192 just fits and one more row does not.
  if (count > budget_bytes / 4) return std::nullopt;
  try {
    // Assigning, rather than resizing, also clears the pixels left in reused storage. Nothing is
    // reallocated when the capacity already suffices.
    storage.assign(static_cast<std::size_t>(count), 0u);
    return storage;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace

// Red 0x11, green 0x22, blue 0x33 and alpha 0xFF give 0xFF112233. The channels must be
// premultiplied already, as none is scaled here.
std::uint32_t pack_pixel(core::Rgba8 c) {
  return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

core::Rgba8 unpack_pixel(std::uint32_t w) {
  return core::Rgba8{static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8),
                     static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 24)};
}

core::Rgba8 premultiply(core::Rgba8 c) {
  const auto mul = [a = unsigned{c.a}](std::uint8_t v) {
    // Adding 127 before the division rounds to the nearest value: 128 at alpha 128 gives 16511 /
    // 255 = 64. At alpha 255 each channel comes out unchanged.
    return static_cast<std::uint8_t>((v * a + 127) / 255);
  };
  return core::Rgba8{mul(c.r), mul(c.g), mul(c.b), c.a};
}

std::optional<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height,
                                     std::uint64_t budget_bytes) {
  auto words = allocate_words(width, height, budget_bytes);
  if (!words) return std::nullopt;
  return Pixmap(width, height, std::move(*words));
}

// The storage is taken by value, so a refused request frees it instead of handing it back.
std::optional<Pixmap> Pixmap::create_in(std::vector<std::uint32_t> storage, std::uint32_t width,
                                        std::uint32_t height) {
  auto words = allocate_words(width, height, pixmap_budget_bytes, std::move(storage));
  if (!words) return std::nullopt;
  return Pixmap(width, height, std::move(*words));
}

// Both sides go to zero along with the words, so the emptied pixmap still has width × height
// words. The returned words keep their old pixels; whoever reuses them has to clear them, as
// create_in does.
std::vector<std::uint32_t> Pixmap::take_words() && {
  width_ = 0;
  height_ = 0;
  return std::exchange(words_, {});
}

std::optional<Pixmap> Pixmap::from_rgba(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgba) {
  // Dividing the byte count drops a remainder, which the second test catches: 17 bytes for a 2 × 2
  // picture pass the first test as 4 pixels and fail on the odd byte.
  if (rgba.size() / 4 != std::uint64_t{width} * height || rgba.size() % 4 != 0) return std::nullopt;
  auto pixmap = create(width, height);
  if (!pixmap) return std::nullopt;
  for (std::size_t i = 0; i < pixmap->words_.size(); ++i) {
    pixmap->words_[i] =
        pack_pixel({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]});
  }
  return pixmap;
}

core::Rgba8 Pixmap::pixel(std::uint32_t x, std::uint32_t y) const {
  assert(x < width_ && y < height_ && "pixel position outside the pixmap");
  // The row is widened before the multiplication, so the index is not computed in 32 bits, where a
  // large pixmap would wrap.
  return unpack_pixel(words_[std::size_t{y} * width_ + x]);
}

void Pixmap::set_pixel(std::uint32_t x, std::uint32_t y, core::Rgba8 premultiplied) {
  assert(x < width_ && y < height_ && "pixel position outside the pixmap");
  words_[std::size_t{y} * width_ + x] = pack_pixel(premultiplied);
}

void Pixmap::fill(core::Rgba8 premultiplied) {
  std::fill(words_.begin(), words_.end(), pack_pixel(premultiplied));
}

std::vector<std::uint8_t> Pixmap::rgba() const {
  std::vector<std::uint8_t> out(words_.size() * 4);
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const core::Rgba8 c = unpack_pixel(words_[i]);
    out[i * 4] = c.r;
    out[i * 4 + 1] = c.g;
    out[i * 4 + 2] = c.b;
    out[i * 4 + 3] = c.a;
  }
  return out;
}

// Undoes premultiply up to rounding, because low alphas have already lost detail. Opaque pixels
// are left as they are, and fully transparent ones become black, which avoids a division by zero.
std::vector<std::uint8_t> unpremultiply(const Pixmap& pixmap) {
  std::vector<std::uint8_t> out = pixmap.rgba();
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const unsigned a = out[i + 3];
    if (a == 255) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      // Half of alpha is added to round to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. The cap matters for a channel above its alpha, such as 200 at alpha 100, which would
      // give 510 and wrap in a byte.
      out[i + k] =
          a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (out[i + k] * 255u + a / 2) / a));
    }
  }
  return out;
}

std::optional<Pixmap> copy_pixmap_region(SourceRows source, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t w, std::uint32_t h,
                                         std::vector<std::uint32_t> storage) {
  const auto negative = [](std::uint32_t v) { return static_cast<std::int32_t>(v) < 0; };
  if (negative(x) || negative(y)) return std::nullopt;
  // The sums are taken in 64 bits so that a huge w or h cannot wrap round to a small edge. The row
  // bounds are those of the source's window, with last_row one past its end.
  if (std::uint64_t{x} + w > source.width || y < source.first_row ||
      std::uint64_t{y} + h > source.last_row)
    return std::nullopt;
  if (w == 0 || h == 0 || std::uint64_t{w} * h >= pixel_count_limit || w > max_pixmap_width)
    return std::nullopt;
  auto region = Pixmap::create_in(std::move(storage), w, h);
  if (!region) return std::nullopt;
  // The words of row y of a window are at row y − first_row of its buffer.
  for (std::uint32_t r = 0; r < h; ++r) {
    // For a window starting at row 64 and 100 words wide, x = 5, y = 70 and r = 2 give word (70 −
    // 64 + 2) × 100 + 5 = 805.
    const std::uint32_t* from =
        source.words + std::size_t{y - source.first_row + r} * source.width + x;
    std::copy(from, from + w, region->words() + std::size_t{r} * w);
  }
  return region;
}

std::optional<Pixmap> copy_pixmap_region(const Pixmap& pixmap, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t w, std::uint32_t h) {
  return copy_pixmap_region(SourceRows(pixmap), x, y, w, h, {});
}

// A block that passes an edge of either window is dropped whole, not clipped, so a caller wanting
// the visible part must cut the block down first. Both windows are checked before the first word
// is written, so the target is never left half copied.
void copy_pixmap_block(SourceRows source, std::uint32_t sx, std::uint32_t sy, TargetRows target,
                       std::uint32_t tx, std::uint32_t ty, std::uint32_t w, std::uint32_t h) {
  const auto negative = [](std::uint32_t v) { return static_cast<std::int32_t>(v) < 0; };
  if (negative(sx) || negative(sy) || negative(tx) || negative(ty) || h == 0) return;
  if (std::uint64_t{sx} + w > source.width || sy < source.first_row ||
      std::uint64_t{sy} + h > source.last_row)
    return;
  if (std::uint64_t{tx} + w > target.width || ty < target.first_row ||
      std::uint64_t{ty} + h > target.last_row)
    return;
  // The words of row y of a window are at row y − first_row of its buffer.
  for (std::uint32_t r = 0; r < h; ++r) {
    const std::uint32_t* from =
        source.words + std::size_t{sy - source.first_row + r} * source.width + sx;
    std::copy(from, from + w,
              target.words + std::size_t{ty - target.first_row + r} * target.width + tx);
  }
}

void copy_pixmap_block(const Pixmap& source, std::uint32_t sx, std::uint32_t sy, Pixmap& target,
                       std::uint32_t tx, std::uint32_t ty, std::uint32_t w, std::uint32_t h) {
  copy_pixmap_block(SourceRows(source), sx, sy, TargetRows(target), tx, ty, w, h);
}

// Cache and notes

std::uint64_t TileSpan::pixels() const {
  // Both end keys are included, hence the + 1: keys 0 to 2 span three tiles. The subtraction is
  // done in 64 bits because the keys may lie at opposite ends of the 32-bit range. The span must
  // not be inverted, as h is the divisor below.
  const std::uint64_t side = core::tile_side_px;
  const std::uint64_t w = static_cast<std::uint64_t>(std::int64_t{tx1} - tx0 + 1) * side;
  const std::uint64_t h = static_cast<std::uint64_t>(std::int64_t{ty1} - ty0 + 1) * side;
  // Both are below 2^41: saturated where the product would not fit.
  if (w > std::numeric_limits<std::uint64_t>::max() / h)
    return std::numeric_limits<std::uint64_t>::max();
  return w * h;
}

void RenderCache::note(std::string_view text) {
  // A linear search keeps the notes in the order they were first added, and a note raised for many
  // items in one render appears once.
  if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.emplace_back(text);
}

RenderCache new_render_cache() { return RenderCache{}; }

std::shared_ptr<BandWorkers> shared_band_workers(RenderCache& cache) {
  if (!cache.band_workers) cache.band_workers = std::make_shared<BandWorkers>();
  return cache.band_workers;
}

void RenderCache::release_frame_memory() {
  frame_memory.release();
  if (band_workers) band_workers->release_memory();
}

namespace {

// The kept buffer to reuse for `count` elements: the smallest that holds them, else the largest.
template <typename T>
std::vector<T> take_buffer(std::vector<std::vector<T>>& kept, std::uint64_t count) {
  // With kept capacities 100, 400 and 200, a request for 150 moves from 100 to 400, the first that
  // fits, then to 200, the tighter fit. A request for 500 fits none and ends at 400. The chosen
  // buffer leaves the list, so two users never share one, and it comes back only through keep.
  auto best = kept.end();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (best == kept.end()) {
      best = it;
      continue;
    }
    const bool fits = it->capacity() >= count;
    const bool best_fits = best->capacity() >= count;
    if (fits ? !best_fits || it->capacity() < best->capacity()
             : !best_fits && it->capacity() > best->capacity()) {
      best = it;
    }
  }
  if (best == kept.end()) return {};
  std::vector<T> out = std::move(*best);
  kept.erase(best);
  return out;
}

}  // namespace

FrameMemory::FrameMemory() = default;
// Defined here rather than in the header, where GeometryMemory is only declared: destroying or
// moving the unique pointer to it needs the full type.
FrameMemory::~FrameMemory() = default;
// Copies nothing on purpose, as the kept memory is scratch that can be made again.
FrameMemory::FrameMemory(const FrameMemory&) {}
// The assigned-to object keeps its own buffers and size, and takes none from the other.
FrameMemory& FrameMemory::operator=(const FrameMemory&) { return *this; }
// Being noexcept matters: growing the bands' vector then moves its elements. Otherwise it would
// use the copy constructor, which would silently drop what each band had kept.
FrameMemory::FrameMemory(FrameMemory&&) noexcept = default;
FrameMemory& FrameMemory::operator=(FrameMemory&&) noexcept = default;

GeometryMemory& FrameMemory::geometry() {
  if (!geometry_) geometry_ = std::make_unique<GeometryMemory>();
  return *geometry_;
}

std::optional<Pixmap> FrameMemory::pixmap(std::uint32_t width, std::uint32_t height) {
  // The buffer leaves the kept list before the size is checked, so a refused pixmap also frees
  // that buffer.
  return Pixmap::create_in(storage(std::uint64_t{width} * height), width, height);
}

std::vector<std::uint32_t> FrameMemory::storage(std::uint64_t pixels) {
  return take_buffer(words_, pixels);
}

void FrameMemory::keep(Pixmap&& pixmap) {
  std::vector<std::uint32_t> words = std::move(pixmap).take_words();
  // Pixmaps whose words were already taken are skipped, so the list holds no empty buffers.
  if (words.capacity() > 0) words_.push_back(std::move(words));
}

std::vector<std::uint8_t> FrameMemory::bytes(std::size_t count) {
  std::vector<std::uint8_t> out = take_buffer(bytes_, count);
  out.assign(count, 0);
  return out;
}

void FrameMemory::keep(std::vector<std::uint8_t>&& bytes) {
  if (bytes.capacity() > 0) bytes_.push_back(std::move(bytes));
}

// Buffers sized for another target would otherwise linger at the wrong size. The size starts at 0
// × 0, so the first real frame also returns true.
bool FrameMemory::fit_target(std::uint32_t width, std::uint32_t height) {
  if (width == width_ && height == height_) return false;
  release();
  width_ = width;
  height_ = height;
  return true;
}

void FrameMemory::reserve_bands(std::size_t count) {
  // The list only grows, so a frame with fewer bands leaves the memory of the further ones in
  // place. Growing may move the elements, which invalidates references obtained from band()
  // earlier.
  if (bands_.size() < count) bands_.resize(count);
}

// The remembered target size stays, so fit_target still returns false for the next frame of the
// same size after a release.
void FrameMemory::release() {
  words_ = {};
  bytes_ = {};
  // Assigning an empty list to a vector may keep its capacity. That does for the lists of buffers,
  // whose elements are destroyed, but here the capacity is the memory to give back, so it is
  // swapped into a temporary.
  std::vector<std::uint32_t>().swap(thin_line_);
  bands_ = {};
  geometry_.reset();
}

std::size_t FrameMemory::kept_bytes() const {
  // Capacities are counted, not sizes, because a buffer holds its whole allocation however little
  // of it is in use. The bands are added recursively.
  std::size_t total = thin_line_.capacity() * 4;
  for (const auto& w : words_) total += w.capacity() * 4;
  for (const auto& b : bytes_) total += b.capacity();
  for (const FrameMemory& band : bands_) total += band.kept_bytes();
  if (geometry_) total += geometry_->kept_bytes();
  return total;
}

std::size_t FrameMemory::geometry_kept_bytes() const {
  std::size_t total = geometry_ ? geometry_->kept_bytes() : 0;
  for (const FrameMemory& band : bands_) total += band.geometry_kept_bytes();
  return total;
}

std::string budget_note(std::uint64_t budget) {
  constexpr std::uint64_t kib = 1024;
  constexpr std::uint64_t mib = 1'048'576;
  // Kilobytes round up, so 1500 bytes read as 2 KB and a small budget never shows as 0 KB unless
  // it is zero. Megabytes round down.
  const std::string amount = budget < mib ? std::to_string((budget + kib - 1) / kib) + " KB"
                                          : std::to_string(budget / mib) + " MB";
  return "Some blended or isolated symbol instances were drawn without isolation, because their offscreen layers "
         "would need more than " +
         amount +
         " at once: their blend mode was not applied and their alpha was applied to each part.";
}

std::string missing_image_note(std::string_view name) {
  return "Image '" + std::string(name) + "' is missing; relink it from the Library.";
}

std::string undecodable_image_note(std::string_view name, std::string_view error) {
  return "Image '" + std::string(name) + "' could not be decoded: " + std::string(error);
}

namespace {

// Before an entry is added: the entries of gone elements swept out when the map has doubled since
// the last sweep (so the gone never outnumber the live by more than a sweep's worth), then the map
// emptied at its limit.
template <class Map>
void make_room(Map& map, std::size_t& sweep_at, std::size_t limit) {
  // If a sweep at 256 entries leaves 200, the next comes at 400; if it leaves 50, the next is at
  // 256 again. The cost of walking the map is thus spread over many additions.
  if (map.size() >= sweep_at) {
    std::erase_if(map, [](const auto& entry) { return entry.second.gone(); });
    sweep_at = std::max(cache_sweep_min_entries, 2 * map.size());
  }
  // Emptying the map loses only answers that can be worked out again. Callers must not hold
  // iterators into it across this call.
  if (map.size() >= limit) map.clear();
}

}  // namespace

SharedExactShape exact_shape_for(RenderCache& cache, const core::SharedElement& element) {
  if (const auto it = cache.exact_shapes.find(element.get()); it != cache.exact_shapes.end()) {
    // A gone element's address may have been given to a new one.
    if (!it->second.gone()) return it->second.shape;
    // The stale entry has to go, because emplace below would leave an existing key untouched.
    cache.exact_shapes.erase(it);
  }
  // Null elements and those that are not vector paths return null without being stored.
  const auto* path = element ? std::get_if<core::VectorPath>(&element->type) : nullptr;
  if (!path) return nullptr;
  auto shape = std::make_shared<const core::ExactShape>(core::exact_shape_of(*path));
  make_room(cache.exact_shapes, cache.exact_sweep_at, exact_shapes_limit);
  cache.exact_shapes.emplace(element.get(), ExactShapeEntry{element, shape});
  return shape;
}

// Tests run from cheapest to dearest: the memo, then the bounding boxes, then the exact test. Only
// exact answers are stored, since the others are quick to repeat or provisional.
bool elements_overlap(RenderCache& cache, const core::SharedElement& a,
                      const core::SharedElement& b) {
  // The key is ordered, so (a, b) and (b, a) are remembered separately; callers that keep one
  // order get more hits.
  const auto key = std::make_pair<const core::Element*, const core::Element*>(a.get(), b.get());
  if (const auto it = cache.overlap_memo.find(key); it != cache.overlap_memo.end()) {
    if (!it->second.gone()) return it->second.overlap;
    cache.overlap_memo.erase(it);
  }
  // Holding shared pointers keeps the first shape alive even if looking up the second empties the
  // map.
  const SharedExactShape sa = exact_shape_for(cache, a);
  const SharedExactShape sb = exact_shape_for(cache, b);
  // A missing shape means the region is unknown, so overlap is assumed. A shape without bounds,
  // tested next, overlaps nothing.
  if (!sa || !sb) return true;
  if (!sa->has_bounds || !sb->has_bounds) return false;
  const core::ExactShape& p = *sa;
  const core::ExactShape& q = *sb;
  // The comparisons are strict, so boxes that merely touch, one ending at x = 10 where the other
  // starts, count as apart.
  if (!(p.max_x > q.min_x && q.max_x > p.min_x && p.max_y > q.min_y && q.max_y > p.min_y))
    return false;
  // The guess is not memoised, so a later render with tests left can still find the exact answer.
  // The count starts at zero in a new cache, and until it is set each pair that gets this far is
  // taken as overlapping.
  if (cache.exact_tests_left == 0) return true;
  --cache.exact_tests_left;
  const bool answer = core::exact_overlaps(*sa, *sb);
  make_room(cache.overlap_memo, cache.overlap_sweep_at, overlap_memo_limit);
  cache.overlap_memo.emplace(key, OverlapEntry{a, b, answer});
  return answer;
}

// Entry points

std::optional<Pixmap> render_to_pixmap(RenderCache& cache, const core::Document& doc,
                                       const core::EvalScene& scene, const RenderOptions& options) {
  const std::uint32_t w = std::max(options.width, 1u);
  const std::uint32_t h = std::max(options.height, 1u);
  auto pixmap = Pixmap::create(w, h);
  if (!pixmap) return std::nullopt;
  // The background goes first because filling replaces every pixel and would wipe out anything
  // already drawn.
  paint_background(cache, options, *pixmap);
  render_frame(cache, doc, scene, options.transform, *pixmap, RenderOverride{});
  return pixmap;
}

void paint_background(RenderCache& cache, const RenderOptions& options, Pixmap& target) {
  target.fill(options.clear ? premultiply(*options.clear) : core::Rgba8{});
  if (!options.fill_stage || options.stage_width == 0 || options.stage_height == 0) return;

  // Inside the trusted square the rectangle is filled directly, else through the clipped route.
  const double sw = options.stage_width;
  const double sh = options.stage_height;
  const core::Rgba8 c = options.stage_color;
  RasterPaint paint;
  // The stage colour is passed on straight, scaled to 0 to 1, unlike the clear colour, which is
  // premultiplied before it is written directly.
  paint.shader = Shader::solid(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
  paint.anti_alias = false;
  const RasterPath rect = rect_path(0.0f, 0.0f, static_cast<float>(sw), static_cast<float>(sh));
  if (!raster_fill_helper(target, rect, paint, core::FillRule::NonZero, options.transform)) {
    // The failure is only noted: the cleared background stays, and the caller goes on to draw the
    // scene over it.
    cache.note(notes::far_coordinates);
  }
}

}  // namespace kinu::render
