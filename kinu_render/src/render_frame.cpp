// Frame compositing: the items of a scene drawn bottom first, masked and isolated content in
// offscreen layers under the memory budget, and plain fills that touch without overlapping
// drawn additively in one layer so their shared edges leave no seam; frames without layers or
// images drawn in horizontal bands on the cache's workers, with the one-band render's pixels.
// Every layer is drawn in memory the cache keeps for the next frame.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "render_cairo.hpp"

namespace kinu::render {

void RenderContext::grow(std::uint64_t bytes) {
  offscreen_in_use += bytes;
  offscreen_peak = std::max(offscreen_peak, offscreen_in_use);
}

void RenderContext::shrink(std::uint64_t bytes) { offscreen_in_use -= std::min(bytes, offscreen_in_use); }

namespace {

constexpr double layer_box_limit = 1e9;
constexpr double layer_margin_px = 2.0;
constexpr double batch_margin_px = 1.0;
constexpr std::uint64_t coverage_pixel_limit = std::uint64_t{1} << 62;

// A mask or isolation group around an item, by its index in the scene.
struct Enclosure {
  enum class Kind : std::uint8_t { Mask, Group };
  Kind kind = Kind::Mask;
  std::size_t index = 0;
  bool operator==(const Enclosure&) const = default;
};

using Enclosures = std::vector<Enclosure>;

struct OffscreenLayer {
  enum class State : std::uint8_t { Live, Skipped, Dead };
  State state = State::Dead;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Enclosure enclosure;
  std::optional<Pixmap> pixels;
};

using CoverageKey = std::tuple<std::size_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>;
using Coverage = std::optional<std::vector<std::uint8_t>>;  // none: it could not be made

struct Frame {
  RenderContext& ctx;
  const RenderOverride& override_style;
  Pixmap& target;
  std::vector<Enclosures> enclosures;             // kept per item
  std::vector<std::optional<core::Rect>> bounds;  // per item, layered rendering only
  std::vector<OffscreenLayer> stack;
  std::map<CoverageKey, Coverage> coverages;
};

bool plain_fill(const core::EvalItem& item) {
  if (item.outline || item.blend != core::BlendMode::Normal || !item.element) return false;
  const auto* path = std::get_if<core::VectorPath>(&item.element->type);
  return path && path->fill && !path->stroke;
}

std::size_t batch_end(Frame& f, std::size_t i, bool layered) {
  const auto& items = f.ctx.scene.items;
  if (f.override_style.outline || !plain_fill(items[i])) return i + 1;
  std::size_t j = i + 1;
  for (; j < items.size(); ++j) {
    const core::EvalItem& next = items[j];
    if (!plain_fill(next) || next.pass != items[i].pass || !(next.xform == items[i].xform)) break;
    if (layered && f.enclosures[j] != f.enclosures[i]) break;
    bool overlaps = false;
    for (std::size_t k = i; k < j && !overlaps; ++k) {
      overlaps = elements_overlap(f.ctx.cache, items[k].element, next.element);
    }
    if (overlaps) break;
  }
  return j;
}

core::Affine moved(core::Affine m, double x, double y) {
  m.tx -= x;
  m.ty -= y;
  return m;
}

// The layer a batch of touching fills is drawn in: the pixels of every item's box with a margin,
// inside the target.
struct BatchBox {
  double x0 = 0.0;
  double y0 = 0.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes() const { return std::uint64_t{width} * height * 4; }
};

// None when no item of the batch has a box or the box misses the target.
std::optional<BatchBox> batch_box(RenderContext& ctx, std::size_t first, std::size_t end, const core::Affine& transform,
                                  bool outline_override, std::uint32_t target_width, std::uint32_t target_height) {
  const auto& items = ctx.scene.items;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  for (std::size_t k = first; k < end; ++k) {
    const auto b = prepare_element(ctx.cache, ctx.doc, items[k], transform, outline_override);
    if (!b) continue;
    any = true;
    x0 = std::min(x0, b->x0), y0 = std::min(y0, b->y0), x1 = std::max(x1, b->x1), y1 = std::max(y1, b->y1);
  }
  if (!any) return std::nullopt;
  const double lx0 = std::max(std::floor(x0) - batch_margin_px, 0.0);
  const double ly0 = std::max(std::floor(y0) - batch_margin_px, 0.0);
  const double lx1 = std::min(std::ceil(x1) + batch_margin_px, static_cast<double>(target_width));
  const double ly1 = std::min(std::ceil(y1) + batch_margin_px, static_cast<double>(target_height));
  if (!(lx1 > lx0) || !(ly1 > ly0)) return std::nullopt;
  return BatchBox{lx0, ly0, static_cast<std::uint32_t>(lx1 - lx0), static_cast<std::uint32_t>(ly1 - ly0)};
}

void draw_group(Frame& f, std::size_t first, std::size_t end, const core::Affine& transform, Pixmap& target,
                float alpha) {
  RenderContext& ctx = f.ctx;
  const auto& items = ctx.scene.items;
  const auto one_by_one = [&] {
    for (std::size_t k = first; k < end; ++k) {
      draw_element(ctx, items[k], transform, target, f.override_style, alpha, false);
    }
  };
  if (end - first == 1) {
    one_by_one();
    return;
  }
  const auto box =
      batch_box(ctx, first, end, transform, f.override_style.outline.has_value(), target.width(), target.height());
  if (!box) return;
  const std::uint64_t bytes = box->bytes();
  std::optional<Pixmap> layer;
  if (ctx.fits(bytes)) layer = ctx.cache.frame_memory.pixmap(box->width, box->height);
  if (!layer) {
    one_by_one();
    return;
  }
  ctx.grow(bytes);
  const core::Affine local = moved(transform, box->x0, box->y0);
  for (std::size_t k = first; k < end; ++k) draw_element(ctx, items[k], local, *layer, f.override_style, alpha, true);
  blend_pixels(target, static_cast<std::int32_t>(box->x0), static_cast<std::int32_t>(box->y0), *layer,
               core::BlendMode::Normal, 1.0f);
  ctx.cache.frame_memory.keep(std::move(*layer));
  ctx.shrink(bytes);
}

// ---------------------------------------------------------------------------------------------
// Layer stack

OffscreenLayer* top_live(std::vector<OffscreenLayer>& stack, std::size_t below) {
  for (std::size_t k = below; k-- > 0;) {
    if (stack[k].state == OffscreenLayer::State::Live) return &stack[k];
  }
  return nullptr;
}

Coverage make_coverage(Frame& f, const OffscreenLayer& layer) {
  RenderContext& ctx = f.ctx;
  const std::uint64_t pixels = std::uint64_t{layer.width} * layer.height;
  if (pixels == 0 || pixels >= coverage_pixel_limit) return std::nullopt;
  FrameMemory& memory = ctx.cache.frame_memory;
  auto canvas = memory.pixmap(layer.width, layer.height);
  if (!canvas) return std::nullopt;
  const core::Affine render = moved(ctx.transform, layer.x, layer.y);
  const core::EvalMask& mask = ctx.scene.masks[layer.enclosure.index];
  const core::ColorFx identity;
  for (const core::EvalItem& item : mask.items) {
    if (!item.element) continue;
    const core::Affine m = core::affine_then(item.xform, render);
    if (const auto* path = std::get_if<core::VectorPath>(&item.element->type)) {
      draw_vector_path(ctx.cache, *path, m, identity, false, {}, *canvas, true, false);
    } else if (const auto* bitmap = std::get_if<core::BitmapElement>(&item.element->type)) {
      if (const SharedPixmap p = bitmap_for_asset(ctx.cache, ctx.doc, bitmap->asset)) {
        if (!draw_pixmap_with_color_fx(*canvas, *p, m, identity, CAIRO_OPERATOR_OVER,
                                       bitmap->smooth ? FilterQuality::Bilinear : FilterQuality::Nearest)) {
          ctx.cache.note(notes::far_coordinates);
        }
      }
    } else if (const auto* raster = std::get_if<core::Raw>(&item.element->type)) {
      if (const auto composed = raster_element_pixmap(ctx.cache, *raster)) {
        const core::Affine at = core::affine_then(
            core::Affine{1, 0, 0, 1, static_cast<double>(composed->origin_x), static_cast<double>(composed->origin_y)},
            m);
        if (!draw_pixmap_with_color_fx(*canvas, *composed->pixmap, at, identity, CAIRO_OPERATOR_OVER,
                                       FilterQuality::Bilinear)) {
          ctx.cache.note(notes::far_coordinates);
        }
      }
    }
  }
  std::vector<std::uint8_t> alpha = memory.bytes(canvas->pixel_count());
  for (std::size_t k = 0; k < alpha.size(); ++k) alpha[k] = static_cast<std::uint8_t>(canvas->words()[k] >> 24);
  memory.keep(std::move(*canvas));
  ctx.grow(pixels);
  return alpha;
}

// The masked layer into its parent through the coverage.
void apply_mask(const Pixmap& layer, const std::vector<std::uint8_t>& coverage, Pixmap& parent, std::uint32_t dx,
                std::uint32_t dy, bool from_backdrop) {
  for (std::uint32_t y = 0; y < layer.height(); ++y) {
    const std::uint32_t* lrow = layer.words() + std::size_t{y} * layer.width();
    const std::uint8_t* crow = coverage.data() + std::size_t{y} * layer.width();
    std::uint32_t* prow = parent.words() + std::size_t{y + dy} * parent.width() + dx;
    for (std::uint32_t x = 0; x < layer.width(); ++x) {
      const unsigned m = crow[x];
      if (m == 0) continue;
      if (from_backdrop && m == 255) {
        prow[x] = lrow[x];
        continue;
      }
      const core::Rgba8 l = unpack_pixel(lrow[x]);
      const core::Rgba8 p = unpack_pixel(prow[x]);
      if (from_backdrop) {
        const auto mix = [m](unsigned pc, unsigned lc) {
          return static_cast<std::uint8_t>((pc * (255 - m) + lc * m + 127) / 255);
        };
        prow[x] = pack_pixel({mix(p.r, l.r), mix(p.g, l.g), mix(p.b, l.b), mix(p.a, l.a)});
        continue;
      }
      const auto scaled = [m](unsigned c) { return (c * m + 127) / 255; };
      const unsigned sa = scaled(l.a);
      const auto over = [&](unsigned sc, unsigned pc) {
        return static_cast<std::uint8_t>(std::min(255u, sc + (pc * (255 - sa) + 127) / 255));
      };
      prow[x] = pack_pixel({over(scaled(l.r), p.r), over(scaled(l.g), p.g), over(scaled(l.b), p.b), over(sa, p.a)});
    }
  }
}

void composite_layers(Frame& f) {
  RenderContext& ctx = f.ctx;
  OffscreenLayer layer = std::move(f.stack.back());
  f.stack.pop_back();
  if (layer.state != OffscreenLayer::State::Live) return;
  OffscreenLayer* parent_layer = top_live(f.stack, f.stack.size());
  Pixmap& parent = parent_layer ? *parent_layer->pixels : f.target;
  const std::int64_t dx = std::int64_t{layer.x} - (parent_layer ? parent_layer->x : 0);
  const std::int64_t dy = std::int64_t{layer.y} - (parent_layer ? parent_layer->y : 0);
  const std::uint64_t bytes = std::uint64_t{layer.width} * layer.height * 4;

  if (layer.enclosure.kind == Enclosure::Kind::Group) {
    const core::EvalGroup& g = ctx.scene.groups[layer.enclosure.index];
    blend_pixels(parent, static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), *layer.pixels,
                 ctx.no_isolation ? core::BlendMode::Normal : g.blend, g.opacity);
  } else {
    const CoverageKey key{layer.enclosure.index, layer.x, layer.y, layer.width, layer.height};
    auto it = f.coverages.find(key);
    if (it == f.coverages.end()) {
      Coverage made = make_coverage(f, layer);
      if (!made) ctx.cache.note(notes::masked_content);
      it = f.coverages.emplace(key, std::move(made)).first;
    }
    if (it->second) {
      apply_mask(*layer.pixels, *it->second, parent, static_cast<std::uint32_t>(dx), static_cast<std::uint32_t>(dy),
                 ctx.scene_blends);
    }
  }
  ctx.cache.frame_memory.keep(std::move(*layer.pixels));
  ctx.shrink(bytes);
}

std::int32_t saturate_i32(double v) { return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); }
std::uint32_t saturate_u32(double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 4294967295.0)); }

OffscreenLayer open_layer(Frame& f, std::size_t i, std::size_t d) {
  RenderContext& ctx = f.ctx;
  const Enclosures& mine = f.enclosures[i];
  OffscreenLayer layer;
  layer.enclosure = mine[d];
  if (std::any_of(f.stack.begin(), f.stack.end(),
                  [](const OffscreenLayer& l) { return l.state == OffscreenLayer::State::Dead; })) {
    return layer;
  }
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  for (std::size_t k = i; k < f.enclosures.size(); ++k) {
    const Enclosures& e = f.enclosures[k];
    if (e.size() <= d || !std::equal(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(d + 1), e.begin())) {
      break;
    }
    if (const auto& b = f.bounds[k]) {
      any = true;
      x0 = std::min(x0, b->x0), y0 = std::min(y0, b->y0), x1 = std::max(x1, b->x1), y1 = std::max(y1, b->y1);
    }
  }
  if (!any) return layer;
  x0 = std::clamp(std::floor(x0 - layer_margin_px), -layer_box_limit, layer_box_limit);
  y0 = std::clamp(std::floor(y0 - layer_margin_px), -layer_box_limit, layer_box_limit);
  x1 = std::clamp(std::ceil(x1 + layer_margin_px), -layer_box_limit, layer_box_limit);
  y1 = std::clamp(std::ceil(y1 + layer_margin_px), -layer_box_limit, layer_box_limit);
  if (!(x1 > x0) || !(y1 > y0)) return layer;

  const OffscreenLayer* parent = top_live(f.stack, f.stack.size());
  const std::int64_t px0 = parent ? parent->x : 0, py0 = parent ? parent->y : 0;
  const std::int64_t px1 = px0 + (parent ? parent->width : f.target.width());
  const std::int64_t py1 = py0 + (parent ? parent->height : f.target.height());
  const std::int64_t lx0 = std::max<std::int64_t>(saturate_i32(x0), px0);
  const std::int64_t ly0 = std::max<std::int64_t>(saturate_i32(y0), py0);
  const std::int64_t lx1 = std::min<std::int64_t>(std::int64_t{saturate_i32(x0)} + saturate_u32(x1 - x0), px1);
  const std::int64_t ly1 = std::min<std::int64_t>(std::int64_t{saturate_i32(y0)} + saturate_u32(y1 - y0), py1);
  if (lx1 <= lx0 || ly1 <= ly0) return layer;
  layer.x = static_cast<std::int32_t>(lx0);
  layer.y = static_cast<std::int32_t>(ly0);
  layer.width = static_cast<std::uint32_t>(lx1 - lx0);
  layer.height = static_cast<std::uint32_t>(ly1 - ly0);
  const std::uint64_t bytes = std::uint64_t{layer.width} * layer.height * 4;

  if (layer.enclosure.kind == Enclosure::Kind::Group) {
    layer.state = OffscreenLayer::State::Skipped;
    if (!ctx.fits(bytes)) {
      ctx.cache.note(budget_note(ctx.offscreen_budget));
      return layer;
    }
    layer.pixels = ctx.cache.frame_memory.pixmap(layer.width, layer.height);
    if (!layer.pixels) {
      ctx.cache.note(notes::offscreen_memory);
      return layer;
    }
  } else {
    layer.pixels = ctx.cache.frame_memory.pixmap(layer.width, layer.height);
    if (layer.pixels && ctx.scene_blends) {
      // Masked content over a blending scene starts from the backdrop it is drawn over.
      const Pixmap& parent_pixels = parent ? *parent->pixels : f.target;
      copy_pixmap_block(parent_pixels, static_cast<std::uint32_t>(lx0 - px0), static_cast<std::uint32_t>(ly0 - py0),
                        *layer.pixels, 0, 0, layer.width, layer.height);
    }
    if (!layer.pixels) {
      ctx.cache.note(notes::masked_content);
      return layer;
    }
  }
  ctx.grow(bytes);
  layer.state = OffscreenLayer::State::Live;
  return layer;
}

bool group_needs_layer(const RenderContext& ctx, const Enclosure& e) {
  if (e.kind == Enclosure::Kind::Mask) return true;
  if (e.index >= ctx.scene.groups.size()) return false;
  const core::EvalGroup& g = ctx.scene.groups[e.index];
  return (!ctx.no_isolation && g.blend != core::BlendMode::Normal) || g.opacity < 1.0f;
}

void render_layered(Frame& f) {
  RenderContext& ctx = f.ctx;
  const auto& items = ctx.scene.items;
  for (std::size_t i = 0; i < items.size();) {
    const std::size_t j = batch_end(f, i, true);
    const Enclosures& mine = f.enclosures[i];
    std::size_t common = 0;
    while (common < f.stack.size() && common < mine.size() && f.stack[common].enclosure == mine[common]) ++common;
    while (f.stack.size() > common) composite_layers(f);
    for (std::size_t d = f.stack.size(); d < mine.size(); ++d) f.stack.push_back(open_layer(f, i, d));

    const bool dead = std::any_of(f.stack.begin(), f.stack.end(),
                                  [](const OffscreenLayer& l) { return l.state == OffscreenLayer::State::Dead; });
    if (!dead) {
      float alpha = 1.0f;
      for (const OffscreenLayer& l : f.stack) {
        if (l.state == OffscreenLayer::State::Skipped && l.enclosure.kind == Enclosure::Kind::Group) {
          alpha *= ctx.scene.groups[l.enclosure.index].opacity;
        }
      }
      OffscreenLayer* live = top_live(f.stack, f.stack.size());
      Pixmap& target = live ? *live->pixels : f.target;
      const core::Affine transform = live ? moved(ctx.transform, live->x, live->y) : ctx.transform;
      draw_group(f, i, j, transform, target, alpha);
    }
    i = j;
  }
  while (!f.stack.empty()) composite_layers(f);
  for (auto& [key, coverage] : f.coverages) {
    if (coverage) ctx.cache.frame_memory.keep(std::move(*coverage));
  }
}

bool real_blend(core::BlendMode mode) { return mode >= core::BlendMode::Multiply; }

// ---------------------------------------------------------------------------------------------
// Bands

// Margin of an item's box when deciding which bands it touches: more than any slack the drawing
// routines add (anti-aliasing, the reach of the thin-line scratch).
constexpr double band_touch_margin_px = 8.0;

// Bands are drawn apart only when nothing reads or writes pixels beyond the rows of its own band:
// no offscreen layer of a mask or group, and no bitmap or raster element.
bool bands_possible(const core::EvalScene& scene, bool layered) {
  if (layered) return false;
  return std::none_of(scene.items.begin(), scene.items.end(), [](const core::EvalItem& it) {
    return it.element && (std::holds_alternative<core::BitmapElement>(it.element->type) ||
                          std::holds_alternative<core::Raw>(it.element->type));
  });
}

unsigned bands_for(const RenderCache& cache, std::size_t items, std::uint32_t height) {
  if (cache.band_count != 0) return std::min(cache.band_count, height);
  if (items < band_min_items) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max(1u, std::min({cores, band_limit, height / band_min_rows}));
}

// One step of a banded frame, decided once for every band in the one-band order: a batch of
// touching fills in its layer, or items drawn one by one.
struct BandStep {
  std::size_t first = 0;
  std::size_t end = 0;
  std::optional<BatchBox> layer;
};

struct BandNote {
  std::size_t item = 0;
  std::string text;
};

struct BandPlan {
  std::vector<BandStep> steps;
  std::vector<std::optional<core::Rect>> bounds;  // per item, under the frame's transform
};

BandPlan plan_bands(Frame& f) {
  RenderContext& ctx = f.ctx;
  const auto& items = ctx.scene.items;
  const bool outline = f.override_style.outline.has_value();
  BandPlan plan;
  plan.bounds.reserve(items.size());
  for (const core::EvalItem& item : items) {
    plan.bounds.push_back(prepare_element(ctx.cache, ctx.doc, item, ctx.transform, outline));
  }
  for (std::size_t i = 0; i < items.size();) {
    const std::size_t j = batch_end(f, i, false);
    BandStep step{i, j, std::nullopt};
    if (j - i > 1) {
      const auto box = batch_box(ctx, i, j, ctx.transform, outline, f.target.width(), f.target.height());
      if (!box) {
        i = j;
        continue;
      }
      if (ctx.fits(box->bytes())) {
        step.layer = box;
        ctx.grow(box->bytes());
        ctx.shrink(box->bytes());
      }
    }
    plan.steps.push_back(step);
    i = j;
  }
  return plan;
}

// Draws the plan onto the band's rows; the notes its items add go to `notes` with their item.
// Batch layers are made in `layer_storage` and leave their memory there for the next.
void draw_band(const Frame& f, const BandPlan& plan, TargetRows rows, RenderCache& band_cache,
               std::vector<BandNote>& notes, std::vector<std::uint32_t>& layer_storage) {
  const RenderContext& whole = f.ctx;
  RenderContext ctx{band_cache, whole.doc, whole.scene, whole.transform};
  ctx.no_isolation = whole.no_isolation;
  ctx.scene_blends = whole.scene_blends;
  const auto& items = ctx.scene.items;
  const auto touches = [&](std::size_t k) {
    const auto& b = plan.bounds[k];
    return !b || (b->y1 + band_touch_margin_px > rows.first_row && b->y0 - band_touch_margin_px < rows.last_row);
  };
  const auto draw = [&](std::size_t k, TargetRows into, const core::Affine& transform, bool additive) {
    if (!touches(k)) return;
    const std::size_t before = band_cache.notes.size();
    draw_element(ctx, items[k], transform, into, f.override_style, 1.0f, additive);
    for (std::size_t n = before; n < band_cache.notes.size(); ++n) notes.push_back({k, band_cache.notes[n]});
  };
  ++render_depth();
  for (const BandStep& step : plan.steps) {
    std::optional<Pixmap> layer;
    std::uint32_t top = 0, bottom = 0;
    if (step.layer) {
      const auto y0 = static_cast<std::uint32_t>(step.layer->y0);
      top = std::max(y0, rows.first_row);
      bottom = std::min(y0 + step.layer->height, rows.last_row);
      if (bottom <= top) continue;
      layer = Pixmap::create_in(std::move(layer_storage), step.layer->width, bottom - top);
    }
    if (!layer) {
      for (std::size_t k = step.first; k < step.end; ++k) draw(k, rows, ctx.transform, false);
      continue;
    }
    // The band's rows of the batch layer, placed as in the one-band render.
    const BatchBox& box = *step.layer;
    const auto y0 = static_cast<std::uint32_t>(box.y0);
    const TargetRows into(layer->words(), box.width, box.height, top - y0, bottom - y0);
    const core::Affine local = moved(ctx.transform, box.x0, box.y0);
    for (std::size_t k = step.first; k < step.end; ++k) draw(k, into, local, true);
    blend_pixels_onto(rows, static_cast<std::int32_t>(box.x0), static_cast<std::int32_t>(top), *layer,
                      core::BlendMode::Normal, 1.0f);
    layer_storage = std::move(*layer).take_words();
  }
  end_render_depth();
}

// What a row of an item's box costs, in pixels of span, besides the width of a fill: the
// rasteriser's work on a row grows with the edges it crosses and the pixels it covers.
constexpr double band_row_cost_px = 32.0;

// The rows each item's box covers and their cost: a fill covers its box's width, a line only
// crosses it.
std::vector<RowCost> row_costs(const Frame& f, const BandPlan& plan) {
  const auto& items = f.ctx.scene.items;
  const double width = f.target.width();
  std::vector<RowCost> out;
  out.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    const auto& b = plan.bounds[k];
    if (!b) continue;
    const auto* path = items[k].element ? std::get_if<core::VectorPath>(&items[k].element->type) : nullptr;
    const bool filled = path && path->fill && !items[k].outline && !f.override_style.outline;
    const double across = filled ? std::clamp(b->x1, 0.0, width) - std::clamp(b->x0, 0.0, width) : 0.0;
    out.push_back({b->y0, b->y1, band_row_cost_px + (across > 0.0 ? across : 0.0)});
  }
  return out;
}

void render_in_bands(Frame& f, unsigned bands) {
  RenderCache& cache = f.ctx.cache;
  const BandPlan plan = plan_bands(f);
  const std::vector<std::uint32_t> edges = band_edges(row_costs(f, plan), f.target.height(), bands);
  if (!cache.band_workers || cache.band_workers->threads() + 1 < bands) {
    cache.band_workers = std::make_shared<BandWorkers>(bands - 1);
  }
  std::vector<RenderCache> band_caches(bands);
  std::vector<std::vector<BandNote>> band_notes(bands);
  cache.band_workers->run(bands, [&](unsigned b) {
    const std::uint32_t first = edges[b], last = edges[b + 1];
    const TargetRows rows(f.target.words() + std::size_t{first} * f.target.width(), f.target.width(),
                          f.target.height(), first, last);
    draw_band(f, plan, rows, band_caches[b], band_notes[b], cache.band_workers->layer_storage(b));
  });
  // The one-band render adds a note at the first item that meets it: the same order here.
  std::vector<BandNote> all;
  for (auto& notes : band_notes) std::move(notes.begin(), notes.end(), std::back_inserter(all));
  std::stable_sort(all.begin(), all.end(), [](const BandNote& a, const BandNote& b) { return a.item < b.item; });
  for (const BandNote& n : all) cache.note(n.text);
}

}  // namespace

std::vector<std::uint32_t> band_edges(std::span<const RowCost> items, std::uint32_t height, unsigned bands) {
  assert(bands >= 1 && bands <= height && "at least one row a band");
  const double h = height;
  std::vector<double> change(std::size_t{height} + 1, 0.0);
  for (const RowCost& item : items) {
    const double y0 = std::clamp(std::floor(item.top), 0.0, h), y1 = std::clamp(std::ceil(item.bottom), 0.0, h);
    if (!(y1 > y0) || !(item.per_row_px >= 0.0)) continue;
    change[static_cast<std::size_t>(y0)] += item.per_row_px;
    change[static_cast<std::size_t>(y1)] -= item.per_row_px;
  }
  std::vector<double> cost_before(std::size_t{height} + 1, 0.0);  // of rows [0, r)
  double row = 0.0;
  for (std::size_t r = 0; r < height; ++r) {
    row += change[r];
    cost_before[r + 1] = cost_before[r] + std::max(row, 0.0) + 1.0;
  }
  std::vector<std::uint32_t> edges(bands + 1, height);
  edges[0] = 0;
  for (unsigned k = 1; k < bands; ++k) {
    const double goal = cost_before[height] * k / bands;
    const auto at = static_cast<std::uint32_t>(std::lower_bound(cost_before.begin(), cost_before.end(), goal) -
                                               cost_before.begin());
    edges[k] = std::clamp(at, edges[k - 1] + 1, height - (bands - k));
  }
  return edges;
}

void render_frame(RenderCache& cache, const core::Document& doc, const core::EvalScene& scene,
                  const core::Affine& transform, Pixmap& target, const RenderOverride& override_style) {
  if (cache.frame_memory.fit_target(target.width(), target.height()) && cache.band_workers) {
    cache.band_workers->release_memory();
  }
  const KeptThinLineScratch kept(cache.frame_memory.thin_line_scratch());
  ++render_depth();
  cache.exact_tests_left = exact_tests_per_render;
  RenderContext ctx{cache, doc, scene, transform};
  ctx.offscreen_budget = cache.budget();
  ctx.no_isolation = override_style.color.has_value() || override_style.outline.has_value();
  ctx.scene_blends = !ctx.no_isolation && (std::any_of(scene.items.begin(), scene.items.end(),
                                                       [](const core::EvalItem& it) { return real_blend(it.blend); }) ||
                                           std::any_of(scene.groups.begin(), scene.groups.end(),
                                                       [](const core::EvalGroup& g) { return real_blend(g.blend); }));

  Frame f{ctx, override_style, target, {}, {}, {}, {}};
  f.enclosures.reserve(scene.items.size());
  bool layered = false;
  for (const core::EvalItem& item : scene.items) {
    Enclosures kept;
    for (const auto& [kind, index] : core::item_nesting(scene, item)) {
      const Enclosure e{kind == core::NestKind::Mask ? Enclosure::Kind::Mask : Enclosure::Kind::Group, index};
      if (group_needs_layer(ctx, e)) kept.push_back(e);
    }
    layered = layered || !kept.empty();
    f.enclosures.push_back(std::move(kept));
  }

  const unsigned bands = bands_possible(scene, layered) ? bands_for(cache, scene.items.size(), target.height()) : 1;
  if (bands > 1) {
    render_in_bands(f, bands);
  } else if (!layered) {
    for (std::size_t i = 0; i < scene.items.size();) {
      const std::size_t j = batch_end(f, i, false);
      draw_group(f, i, j, transform, target, 1.0f);
      i = j;
    }
  } else {
    f.bounds.reserve(scene.items.size());
    for (const core::EvalItem& item : scene.items) {
      f.bounds.push_back(prepare_element(cache, doc, item, transform, override_style.outline.has_value()));
    }
    render_layered(f);
  }

  cache.peak_offscreen_bytes = ctx.offscreen_peak;
  end_render_depth();
}

}  // namespace kinu::render
