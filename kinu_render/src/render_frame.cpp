// Frame compositing: the items of a scene drawn bottom first, masked and isolated content in
// offscreen layers under the memory budget, and plain fills that touch without overlapping
// drawn additively in one layer so their shared edges leave no seam.
//
// A frame is planned once, in the order of the one-band render: the batches, the layers with
// their rectangles, what fits the budget, the offscreen peak, and every bitmap decoded (those it
// meets all decoded at once on the cache's decoding threads, each taken in its turn). Then
// horizontal bands draw the plan at once on the cache's workers, each band only the items that
// reach its rows and only its rows of every layer, in memory the cache keeps for the next frame.
// Nothing a band draws reads another band's rows, so the pixels are the one-band render's; notes
// carry their place in the one-band order and are added to the cache in that order. An item that
// more than one band reaches has its outlines and paths built once, by the first band that draws
// it, in device space: each band draws the same points (see `DevicePath`). The cuts between bands
// weigh each row's cost and that of the items a cut crosses, which both bands take up.
//
// Sections:
//   Plan records          what a plan holds: enclosures, planned layers, batches of plain fills,
//                         the operations in one-band order
//   Planning              plan_frame: the scene walked once into operations and layers, under
//                         the memory budget
//   Drawing a band        draw_band: the operations drawn into one band's rows of the frame and
//                         of each layer
//   Shared item geometry  SharedGeometry: outlines and paths built once for the bands that share
//                         an item
//   Bands                 how many bands and where they are cut, the frame's memory, the notes in
//                         one-band order, and render_frame itself
//   Kept frames           render_frame_kept: the pixels of a scene drawn before are not drawn again
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "render_cairo.hpp"

namespace kinu::render {

void RenderContext::grow(std::uint64_t bytes) {
  offscreen_in_use += bytes;
  offscreen_peak = std::max(offscreen_peak, offscreen_in_use);
}

void RenderContext::shrink(std::uint64_t bytes) {
  offscreen_in_use -= std::min(bytes, offscreen_in_use);
}

// Plan records

namespace {

constexpr double batch_margin_px = 1.0;
constexpr std::uint64_t coverage_pixel_limit = std::uint64_t{1} << 62;
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// A mask or isolation group around an item, by its index in the scene.
struct Enclosure {
  enum class Kind : std::uint8_t { Mask, Group };
  Kind kind = Kind::Mask;
  std::size_t index = 0;
  bool operator==(const Enclosure&) const = default;
};

using Enclosures = std::vector<Enclosure>;

// Live: drawn in a layer of its own; Skipped: a group drawn without isolation; Dead: nothing
// inside is drawn.
enum class LayerState : std::uint8_t { Live, Skipped, Dead };

// A layer of the stack as planned: its place in the frame and what became of it.
struct PlannedLayer {
  Enclosure enclosure;
  LayerState state = LayerState::Dead;
  std::int32_t x = 0;  // in the frame's pixels
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PlannedLayer&) const = default;
};

// The layer a batch of touching fills is drawn in: the pixels of every item's box with a margin,
// inside the target.
struct BatchBox {
  double x0 = 0.0;
  double y0 = 0.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes() const { return std::uint64_t{width} * height * 4; }
  bool operator==(const BatchBox&) const = default;
};

// One step of the one-band render.
struct PlanOp {
  enum class Kind : std::uint8_t { Open, Close, Draw };
  Kind kind = Kind::Draw;
  std::size_t ordinal = 0;  // the place of its first note in the one-band order
  std::size_t layer =
      none;  // Open, Close: the planned layer; Draw: the one drawn into (none: the frame)
  std::size_t coverage = none;  // Close of a live mask: its coverage (none: it cannot be made)
  std::size_t first = 0;        // Draw: items [first, end)
  std::size_t end = 0;
  std::optional<BatchBox>
      batch;                  // Draw: the batch drawn in a layer of its own, placed in the target
  bool bitmap_layer = false;  // Draw: a bitmap in an own-formula mode has room for its exact layer
  bool operator==(const PlanOp&) const = default;
};

using CoverageKey =
    std::tuple<std::size_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>;

// What every band draws, and the notes the planning made itself.
struct FramePlan {
  std::vector<Enclosures> enclosures;             // kept per item
  std::vector<std::optional<core::Rect>> bounds;  // per item in frame pixels, for layer rectangles
  std::vector<std::optional<core::Rect>> reach;   // per item: where it may draw; none: anywhere
  std::vector<PlannedLayer> layers;
  std::vector<PlanOp> ops;
  std::size_t coverages = 0;
  std::vector<std::size_t> coverage_masks;  // per coverage: the mask it is made from
  std::vector<NoteLog::Entry> notes;
};

struct Planner {
  RenderContext& ctx;
  const RenderOverride& style;
  std::uint32_t width;  // of the frame
  std::uint32_t height;
  FramePlan plan;
  bool layered = false;
  std::vector<std::size_t> stack;  // planned layers, bottom first
  std::map<CoverageKey, std::size_t> coverage_ids;
  std::size_t ordinal = 1;  // 0 is the preparation of a layered frame

  // Runs `f`, moving the notes it adds to the cache into the plan at `at`.
  template <typename F>
  void noting(std::size_t at, F&& f) {
    std::vector<std::string>& notes = ctx.cache.notes;
    const std::size_t before = notes.size();
    f();
    for (std::size_t k = before; k < notes.size(); ++k)
      plan.notes.push_back({at, std::move(notes[k])});
    notes.resize(before);
  }
  void note(std::size_t at, std::string_view text) {
    plan.notes.push_back({at, std::string(text)});
  }
};

bool plain_fill(const core::EvalItem& item) {
  if (item.outline || item.blend != core::BlendMode::Normal || !item.element) return false;
  const auto* path = std::get_if<core::VectorPath>(&item.element->type);
  return path && path->fill && !path->stroke;
}

std::size_t batch_end(Planner& p, std::size_t i) {
  const auto& items = p.ctx.scene.items;
  if (p.style.outline || !plain_fill(items[i])) return i + 1;
  std::size_t j = i + 1;
  for (; j < items.size(); ++j) {
    const core::EvalItem& next = items[j];
    if (!plain_fill(next) || next.pass != items[i].pass || !(next.xform == items[i].xform)) break;
    if (p.layered && p.plan.enclosures[j] != p.plan.enclosures[i]) break;
    bool overlaps = false;
    for (std::size_t k = i; k < j && !overlaps; ++k) {
      overlaps = elements_overlap(p.ctx.cache, items[k].element, next.element);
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

// None when no item of the batch has a box or the box misses the target.
std::optional<BatchBox> batch_box(RenderContext& ctx, std::size_t first, std::size_t end,
                                  const core::Affine& transform, bool outline_override,
                                  std::uint32_t target_width, std::uint32_t target_height) {
  const auto& items = ctx.scene.items;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  for (std::size_t k = first; k < end; ++k) {
    const auto b = prepare_element(ctx.cache, ctx.doc, items[k], transform, outline_override);
    if (!b) continue;
    any = true;
    x0 = std::min(x0, b->x0), y0 = std::min(y0, b->y0), x1 = std::max(x1, b->x1),
    y1 = std::max(y1, b->y1);
  }
  if (!any) return std::nullopt;
  const double lx0 = std::max(std::floor(x0) - batch_margin_px, 0.0);
  const double ly0 = std::max(std::floor(y0) - batch_margin_px, 0.0);
  const double lx1 = std::min(std::ceil(x1) + batch_margin_px, static_cast<double>(target_width));
  const double ly1 = std::min(std::ceil(y1) + batch_margin_px, static_cast<double>(target_height));
  if (!(lx1 > lx0) || !(ly1 > ly0)) return std::nullopt;
  return BatchBox{lx0, ly0, static_cast<std::uint32_t>(lx1 - lx0),
                  static_cast<std::uint32_t>(ly1 - ly0)};
}

bool real_blend(core::BlendMode mode) { return mode >= core::BlendMode::Multiply; }

bool group_needs_layer(const RenderContext& ctx, const Enclosure& e) {
  if (e.kind == Enclosure::Kind::Mask) return true;
  if (e.index >= ctx.scene.groups.size()) return false;
  const core::EvalGroup& g = ctx.scene.groups[e.index];
  return (!ctx.no_isolation && g.blend != core::BlendMode::Normal) || g.opacity < 1.0f;
}

// Whether the item is drawn from its pixels (a bitmap or raster element not drawn as an outline).
bool drawn_from_pixels(const core::EvalItem& item, const RenderOverride& style) {
  if (!item.element || item.outline || style.outline) return false;
  return std::holds_alternative<core::BitmapElement>(item.element->type) ||
         std::holds_alternative<core::Raw>(item.element->type);
}

// Where an item may draw, from its pixel bounds: none (anywhere) for a bitmap or raster outline,
// whose rectangle comes from the asset rather than the pixels, and for bounds that are not
// small finite numbers, whose drawing may still add a note.
std::optional<core::Rect> reach_of(const core::EvalItem& item, const RenderOverride& style,
                                   const std::optional<core::Rect>& bounds) {
  constexpr double far_px = 1e15;
  if (!bounds) return std::nullopt;
  const bool pixels =
      item.element && (std::holds_alternative<core::BitmapElement>(item.element->type) ||
                       std::holds_alternative<core::Raw>(item.element->type));
  if (pixels && !drawn_from_pixels(item, style)) return std::nullopt;
  for (const double v : {bounds->x0, bounds->y0, bounds->x1, bounds->y1}) {
    if (!(std::abs(v) < far_px)) return std::nullopt;
  }
  return bounds;
}

// Planning

std::size_t top_live(const Planner& p) {
  for (std::size_t k = p.stack.size(); k-- > 0;) {
    if (p.plan.layers[p.stack[k]].state == LayerState::Live) return p.stack[k];
  }
  return none;
}

bool stack_dead(const Planner& p) {
  return std::any_of(p.stack.begin(), p.stack.end(),
                     [&](std::size_t l) { return p.plan.layers[l].state == LayerState::Dead; });
}

void push_layer(Planner& p, const PlannedLayer& layer, std::size_t ordinal) {
  p.plan.layers.push_back(layer);
  const std::size_t index = p.plan.layers.size() - 1;
  p.stack.push_back(index);
  p.plan.ops.push_back({PlanOp::Kind::Open, ordinal, index});
}

// Opens the layer of item i's enclosure at depth d.
void plan_open(Planner& p, std::size_t i, std::size_t d) {
  RenderContext& ctx = p.ctx;
  const Enclosures& mine = p.plan.enclosures[i];
  const std::size_t ordinal = p.ordinal++;
  PlannedLayer layer;
  layer.enclosure = mine[d];
  if (stack_dead(p)) return push_layer(p, layer, ordinal);
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  for (std::size_t k = i; k < p.plan.enclosures.size(); ++k) {
    const Enclosures& e = p.plan.enclosures[k];
    if (e.size() <= d ||
        !std::equal(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(d + 1), e.begin())) {
      break;
    }
    if (const auto& b = p.plan.bounds[k]) {
      any = true;
      x0 = std::min(x0, b->x0), y0 = std::min(y0, b->y0), x1 = std::max(x1, b->x1),
      y1 = std::max(y1, b->y1);
    }
  }
  if (!any) return push_layer(p, layer, ordinal);
  x0 = std::clamp(std::floor(x0 - layer_box_margin_px), -layer_box_limit, layer_box_limit);
  y0 = std::clamp(std::floor(y0 - layer_box_margin_px), -layer_box_limit, layer_box_limit);
  x1 = std::clamp(std::ceil(x1 + layer_box_margin_px), -layer_box_limit, layer_box_limit);
  y1 = std::clamp(std::ceil(y1 + layer_box_margin_px), -layer_box_limit, layer_box_limit);
  if (!(x1 > x0) || !(y1 > y0)) return push_layer(p, layer, ordinal);

  const std::size_t parent_index = top_live(p);
  const PlannedLayer* parent = parent_index == none ? nullptr : &p.plan.layers[parent_index];
  const std::int64_t px0 = parent ? parent->x : 0, py0 = parent ? parent->y : 0;
  const std::int64_t px1 = px0 + (parent ? parent->width : p.width);
  const std::int64_t py1 = py0 + (parent ? parent->height : p.height);
  const std::int64_t lx0 = std::max<std::int64_t>(saturate_i32(x0), px0);
  const std::int64_t ly0 = std::max<std::int64_t>(saturate_i32(y0), py0);
  const std::int64_t lx1 =
      std::min<std::int64_t>(std::int64_t{saturate_i32(x0)} + saturate_u32(x1 - x0), px1);
  const std::int64_t ly1 =
      std::min<std::int64_t>(std::int64_t{saturate_i32(y0)} + saturate_u32(y1 - y0), py1);
  if (lx1 <= lx0 || ly1 <= ly0) return push_layer(p, layer, ordinal);
  layer.x = static_cast<std::int32_t>(lx0);
  layer.y = static_cast<std::int32_t>(ly0);
  layer.width = static_cast<std::uint32_t>(lx1 - lx0);
  layer.height = static_cast<std::uint32_t>(ly1 - ly0);
  const std::uint64_t bytes = std::uint64_t{layer.width} * layer.height * 4;
  // A group over the budget is drawn without isolation; masked content never asks the budget.
  if (layer.enclosure.kind == Enclosure::Kind::Group && !ctx.fits(bytes)) {
    p.note(ordinal, budget_note(ctx.offscreen_budget));
    layer.state = LayerState::Skipped;
    return push_layer(p, layer, ordinal);
  }
  ctx.grow(bytes);
  layer.state = LayerState::Live;
  push_layer(p, layer, ordinal);
}

void plan_close(Planner& p) {
  RenderContext& ctx = p.ctx;
  PlanOp op{PlanOp::Kind::Close, p.ordinal++, p.stack.back()};
  p.stack.pop_back();
  const PlannedLayer& layer = p.plan.layers[op.layer];
  if (layer.state == LayerState::Live && layer.enclosure.kind == Enclosure::Kind::Mask) {
    const CoverageKey key{layer.enclosure.index, layer.x, layer.y, layer.width, layer.height};
    if (const auto it = p.coverage_ids.find(key); it != p.coverage_ids.end()) {
      op.coverage = it->second;
    } else {
      // Made here: each mask item's notes in its turn, then the failure's.
      const auto& mask_items = ctx.scene.masks[layer.enclosure.index].items;
      p.ordinal += mask_items.size();
      const std::uint64_t pixels = std::uint64_t{layer.width} * layer.height;
      if (pixels == 0 || pixels >= coverage_pixel_limit) {
        p.note(op.ordinal + mask_items.size(), notes::masked_content);
      } else {
        for (std::size_t m = 0; m < mask_items.size(); ++m) {
          const core::EvalItem& item = mask_items[m];
          if (!item.element) continue;
          p.noting(op.ordinal + m, [&] {
            if (const auto* bitmap = std::get_if<core::BitmapElement>(&item.element->type)) {
              bitmap_for_asset(ctx.cache, ctx.doc, bitmap->asset);
            } else if (const auto* raster = std::get_if<core::Raw>(&item.element->type)) {
              prepare_raster_item(
                  ctx.cache, *raster,
                  core::affine_then(item.xform, moved(ctx.transform, layer.x, layer.y)),
                  layer.width, layer.height);
            }
          });
        }
        op.coverage = p.plan.coverages++;
        p.plan.coverage_masks.push_back(layer.enclosure.index);
        ctx.grow(pixels);
      }
      p.coverage_ids.emplace(key, op.coverage);
    }
  }
  if (layer.state == LayerState::Live) ctx.shrink(std::uint64_t{layer.width} * layer.height * 4);
  p.plan.ops.push_back(op);
}

void plan_draw(Planner& p, std::size_t i, std::size_t j) {
  RenderContext& ctx = p.ctx;
  if (stack_dead(p)) return;
  const auto& items = ctx.scene.items;
  PlanOp op{PlanOp::Kind::Draw, p.ordinal, top_live(p)};
  op.first = i;
  op.end = j;
  p.ordinal += j - i;
  const bool outline = p.style.outline.has_value();
  if (!p.layered) {
    // A flat frame meets its bitmaps where it draws them.
    for (std::size_t k = i; k < j; ++k) {
      p.noting(op.ordinal + (k - i), [&] {
        const bool pixels = drawn_from_pixels(items[k], p.style);
        const bool path =
            items[k].element && std::holds_alternative<core::VectorPath>(items[k].element->type);
        if (pixels || path) {
          p.plan.reach[k] =
              reach_of(items[k], p.style,
                       prepare_element(ctx.cache, ctx.doc, items[k], ctx.transform, outline));
        }
      });
    }
  }
  const PlannedLayer* target = op.layer == none ? nullptr : &p.plan.layers[op.layer];
  const std::uint32_t tw = target ? target->width : p.width,
                      th = target ? target->height : p.height;
  const core::Affine transform =
      target ? moved(ctx.transform, target->x, target->y) : ctx.transform;
  // A raster element is composed for the target it is drawn into (its bands only read it).
  for (std::size_t k = i; k < j; ++k) {
    if (!drawn_from_pixels(items[k], p.style)) continue;
    if (const auto* raster = std::get_if<core::Raw>(&items[k].element->type))
      prepare_raster_item(ctx.cache, *raster, core::affine_then(items[k].xform, transform), tw, th);
  }
  if (j - i > 1) {
    const auto box = batch_box(ctx, i, j, transform, outline, tw, th);
    if (!box) return;
    if (ctx.fits(box->bytes())) {
      op.batch = box;
      ctx.grow(box->bytes());
      ctx.shrink(box->bytes());
    }
  } else if (const core::EvalItem& item = items[i]; drawn_from_pixels(item, p.style) &&
                                                    !p.style.color &&
                                                    item.blend >= core::BlendMode::Hue) {
    const auto* bitmap = std::get_if<core::BitmapElement>(&item.element->type);
    const SharedPixmap pixmap = bitmap ? kept_bitmap(ctx.cache, ctx.doc, bitmap->asset) : nullptr;
    bool far = false;
    const auto box =
        pixmap ? bitmap_layer_box(*pixmap, core::affine_then(item.xform, transform), tw, th, far)
               : std::nullopt;
    if (box && ctx.fits(box->bytes())) {
      op.bitmap_layer = true;
      ctx.grow(box->bytes());
      ctx.shrink(box->bytes());
    }
  }
  p.plan.ops.push_back(op);
}

FramePlan plan_frame(RenderContext& ctx, const RenderOverride& style, std::uint32_t width,
                     std::uint32_t height) {
  const auto& items = ctx.scene.items;
  Planner p{ctx, style, width, height, {}};
  p.plan.enclosures.reserve(items.size());
  for (const core::EvalItem& item : items) {
    Enclosures kept;
    for (const auto& [kind, index] : core::item_nesting(ctx.scene, item)) {
      const Enclosure e{
          kind == core::NestKind::Mask ? Enclosure::Kind::Mask : Enclosure::Kind::Group, index};
      if (group_needs_layer(ctx, e)) kept.push_back(e);
    }
    p.layered = p.layered || !kept.empty();
    p.plan.enclosures.push_back(std::move(kept));
  }
  p.plan.reach.resize(items.size());
  // The images this plan will meet one by one (every bitmap's bounds when layered, else those drawn
  // from their pixels) are decoded at once, on workers and here as the plan takes them.
  if (const unsigned decoders = decode_threads(ctx.cache); decoders > 1) {
    start_item_decodes(
        ctx.cache, ctx.doc, items,
        [&](const core::EvalItem& item) { return p.layered || drawn_from_pixels(item, style); },
        decoders - 1, 2);
  }
  if (p.layered) {
    // Layer rectangles need every item's bounds first.
    p.plan.bounds.reserve(items.size());
    p.noting(0, [&] {
      for (const core::EvalItem& item : items) {
        p.plan.bounds.push_back(
            prepare_element(ctx.cache, ctx.doc, item, ctx.transform, style.outline.has_value()));
      }
    });
    for (std::size_t k = 0; k < items.size(); ++k)
      p.plan.reach[k] = reach_of(items[k], style, p.plan.bounds[k]);
  }
  for (std::size_t i = 0; i < items.size();) {
    const std::size_t j = batch_end(p, i);
    if (p.layered) {
      const Enclosures& mine = p.plan.enclosures[i];
      std::size_t common = 0;
      while (common < p.stack.size() && common < mine.size() &&
             p.plan.layers[p.stack[common]].enclosure == mine[common]) {
        ++common;
      }
      while (p.stack.size() > common) plan_close(p);
      for (std::size_t d = p.stack.size(); d < mine.size(); ++d) plan_open(p, i, d);
    }
    plan_draw(p, i, j);
    i = j;
  }
  while (!p.stack.empty()) plan_close(p);
  return std::move(p.plan);
}

// Drawing a band

// Whether an item with this reach may draw into rows [first_row, last_row).
bool touches(const std::optional<core::Rect>& reach, double first_row, double last_row) {
  return !reach || (reach->y1 + band_touch_margin_px > first_row &&
                    reach->y0 - band_touch_margin_px < last_row);
}

// A layer of a band's stack: the plan's layer, and the band's rows of it.
struct BandLayer {
  std::size_t planned = none;
  LayerState state = LayerState::Dead;  // the plan's, unless the band could not have the memory
  std::optional<Pixmap> pixels;         // rows [top, bottom) of the layer; none: no row of it here
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
  PieceContexts contexts;  // over those rows
};

struct Band {
  DrawContext& dc;
  const FramePlan& plan;
  TargetRows frame;  // the band's rows of the frame
  std::vector<BandLayer> stack;
  std::vector<std::optional<std::vector<std::uint8_t>>> coverages;  // the band's rows of each
  std::vector<bool> tried;
};

TargetRows rows_of(BandLayer& layer, const PlannedLayer& planned) {
  TargetRows rows(layer.pixels->words(), planned.width, planned.height, layer.top, layer.bottom);
  rows.contexts = &layer.contexts;
  return rows;
}

BandLayer* band_top_live(std::vector<BandLayer>& stack) {
  for (std::size_t k = stack.size(); k-- > 0;) {
    if (stack[k].state == LayerState::Live) return &stack[k];
  }
  return nullptr;
}

// The layer's parent in the band: its rows and the layer's offset in it.
struct Parent {
  TargetRows rows;
  std::int64_t dx = 0;
  std::int64_t dy = 0;
};

Parent parent_of(Band& b, const PlannedLayer& layer) {
  BandLayer* parent = band_top_live(b.stack);
  if (!parent) return {b.frame, layer.x, layer.y};
  const PlannedLayer& planned = b.plan.layers[parent->planned];
  return {rows_of(*parent, planned), std::int64_t{layer.x} - planned.x,
          std::int64_t{layer.y} - planned.y};
}

void band_open(Band& b, const PlanOp& op) {
  const PlannedLayer& planned = b.plan.layers[op.layer];
  BandLayer layer{op.layer, planned.state};
  if (std::any_of(b.stack.begin(), b.stack.end(),
                  [](const BandLayer& l) { return l.state == LayerState::Dead; })) {
    layer.state = LayerState::Dead;
  }
  const std::int64_t top = std::max<std::int64_t>(planned.y, b.frame.first_row);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{planned.y} + planned.height, b.frame.last_row);
  if (layer.state == LayerState::Live && bottom > top) {
    layer.top = static_cast<std::uint32_t>(top - planned.y);
    layer.bottom = static_cast<std::uint32_t>(bottom - planned.y);
    const std::uint32_t rows = layer.bottom - layer.top;
    const bool mask = planned.enclosure.kind == Enclosure::Kind::Mask;
    if (mask && b.dc.scene_blends) {
      // Masked content over a blending scene starts from the backdrop it is drawn over.
      const Parent parent = parent_of(b, planned);
      layer.pixels =
          copy_pixmap_region(parent.rows, static_cast<std::uint32_t>(parent.dx),
                             static_cast<std::uint32_t>(layer.top + parent.dy), planned.width, rows,
                             b.dc.memory.storage(std::uint64_t{planned.width} * rows));
    } else {
      layer.pixels = b.dc.memory.pixmap(planned.width, rows);
    }
    b.dc.notes.ordinal = op.ordinal;
    if (!layer.pixels) {
      b.dc.notes.note(mask ? notes::masked_content : notes::offscreen_memory);
      layer.state = mask ? LayerState::Dead : LayerState::Skipped;
    }
  }
  b.stack.push_back(std::move(layer));
}

// The band's rows of a mask's coverage over the layer: the alpha of the mask's own items drawn
// there. Each mask item's notes at its place after `ordinal`.
std::optional<std::vector<std::uint8_t>> make_coverage(Band& b, std::size_t ordinal,
                                                       std::size_t coverage,
                                                       const PlannedLayer& planned,
                                                       std::uint32_t top, std::uint32_t bottom) {
  DrawContext& dc = b.dc;
  auto canvas = dc.memory.pixmap(planned.width, bottom - top);
  if (!canvas) return std::nullopt;
  PieceContexts contexts;
  TargetRows rows(canvas->words(), planned.width, planned.height, top, bottom);
  rows.contexts = &contexts;
  const core::Affine render = moved(dc.transform, planned.x, planned.y);
  const auto& mask_items = dc.scene.masks[planned.enclosure.index].items;
  const core::ColorFx identity;
  for (std::size_t m = 0; m < mask_items.size(); ++m) {
    const core::EvalItem& item = mask_items[m];
    if (!item.element) continue;
    dc.notes.ordinal = ordinal + m;
    const core::Affine at = core::affine_then(item.xform, render);
    if (const auto* path = std::get_if<core::VectorPath>(&item.element->type)) {
      const std::size_t geometry = coverage < dc.geometry.mask_first.size()
                                       ? dc.geometry.mask_first[coverage] + m
                                       : no_geometry;
      draw_vector_path(dc, *path, at, identity, false, {}, rows, true, false, geometry, true);
    } else if (const auto* bitmap = std::get_if<core::BitmapElement>(&item.element->type)) {
      if (const SharedPixmap p = kept_bitmap(dc.cache, dc.doc, bitmap->asset)) {
        if (!draw_pixmap_with_color_fx(
                rows, *p, at, identity, CAIRO_OPERATOR_OVER,
                bitmap->smooth ? FilterQuality::Bilinear : FilterQuality::Nearest)) {
          dc.notes.note(notes::far_coordinates);
        }
      }
    } else if (const auto* raster = std::get_if<core::Raw>(&item.element->type)) {
      if (!draw_raster_pixels(dc.cache, dc.memory, rows, *raster, at, identity))
        dc.notes.note(notes::far_coordinates);
    }
  }
  contexts.clear();
  std::vector<std::uint8_t> alpha = dc.memory.bytes(canvas->pixel_count());
  for (std::size_t k = 0; k < alpha.size(); ++k)
    alpha[k] = static_cast<std::uint8_t>(canvas->words()[k] >> 24);
  dc.memory.keep(std::move(*canvas));
  return alpha;
}

// The masked layer's rows into its parent through the coverage of those rows.
void apply_mask(SourceRows layer, const std::uint8_t* coverage, TargetRows parent, std::int64_t dx,
                std::int64_t dy, bool from_backdrop) {
  for (std::uint32_t y = layer.first_row; y < layer.last_row; ++y) {
    const std::size_t r = y - layer.first_row;
    const std::uint32_t* lrow = layer.words + r * layer.width;
    const std::uint8_t* crow = coverage + r * layer.width;
    std::uint32_t* prow = parent.words +
                          static_cast<std::size_t>(y + dy - parent.first_row) * parent.width +
                          static_cast<std::size_t>(dx);
    for (std::uint32_t x = 0; x < layer.width; ++x) {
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
      prow[x] = pack_pixel(
          {over(scaled(l.r), p.r), over(scaled(l.g), p.g), over(scaled(l.b), p.b), over(sa, p.a)});
    }
  }
}

void band_close(Band& b, const PlanOp& op) {
  DrawContext& dc = b.dc;
  BandLayer layer = std::move(b.stack.back());
  b.stack.pop_back();
  if (layer.state != LayerState::Live || !layer.pixels) return;
  const PlannedLayer& planned = b.plan.layers[layer.planned];
  const Parent parent = parent_of(b, planned);
  const TargetRows mine = rows_of(layer, planned);
  if (planned.enclosure.kind == Enclosure::Kind::Group) {
    const core::EvalGroup& g = dc.scene.groups[planned.enclosure.index];
    blend_pixels_onto(parent.rows, static_cast<std::int32_t>(parent.dx),
                      static_cast<std::int32_t>(parent.dy), mine,
                      dc.no_isolation ? core::BlendMode::Normal : g.blend, g.opacity);
  } else if (op.coverage != none) {
    auto& coverage = b.coverages[op.coverage];
    if (!b.tried[op.coverage]) {
      b.tried[op.coverage] = true;
      coverage = make_coverage(b, op.ordinal, op.coverage, planned, layer.top, layer.bottom);
      if (!coverage) {
        dc.notes.ordinal = op.ordinal + dc.scene.masks[planned.enclosure.index].items.size();
        dc.notes.note(notes::masked_content);
      }
    }
    if (coverage)
      apply_mask(mine, coverage->data(), parent.rows, parent.dx, parent.dy, dc.scene_blends);
  }
  layer.contexts.clear();
  dc.memory.keep(std::move(*layer.pixels));
}

void band_draw(Band& b, const PlanOp& op) {
  DrawContext& dc = b.dc;
  if (std::any_of(b.stack.begin(), b.stack.end(),
                  [](const BandLayer& l) { return l.state == LayerState::Dead; })) {
    return;
  }
  // The opacity that could not be applied to a layer as a whole is applied to each part.
  float alpha = 1.0f;
  for (const BandLayer& l : b.stack) {
    const Enclosure& e = b.plan.layers[l.planned].enclosure;
    if (l.state == LayerState::Skipped && e.kind == Enclosure::Kind::Group)
      alpha *= dc.scene.groups[e.index].opacity;
  }
  BandLayer* live = band_top_live(b.stack);
  if (live && !live->pixels) return;  // none of the layer's rows is in this band
  const PlannedLayer* planned = live ? &b.plan.layers[live->planned] : nullptr;
  const TargetRows target = live ? rows_of(*live, *planned) : b.frame;
  const core::Affine transform =
      planned ? moved(dc.transform, planned->x, planned->y) : dc.transform;
  // What the plan decided for its target holds only when this band draws into that target too.
  const bool as_planned = (live ? live->planned : none) == op.layer;
  const auto& items = dc.scene.items;
  // Only what is drawn as planned has the geometry every band shares.
  const auto draw = [&](std::size_t k, TargetRows into, const core::Affine& m, bool additive,
                        bool planned_target) {
    if (!touches(b.plan.reach[k], b.frame.first_row, b.frame.last_row)) return;
    dc.notes.ordinal = op.ordinal + (k - op.first);
    draw_element(dc, items[k], m, into, alpha, additive, op.bitmap_layer && as_planned, k,
                 planned_target);
  };
  if (op.batch && as_planned) {
    // The band's rows of the batch layer, placed as in the one-band render.
    const BatchBox& box = *op.batch;
    const auto y0 = static_cast<std::uint32_t>(box.y0);
    const std::uint32_t top = std::max(y0, target.first_row);
    const std::uint32_t bottom = std::min(y0 + box.height, target.last_row);
    if (bottom <= top) return;
    if (auto layer = dc.memory.pixmap(box.width, bottom - top)) {
      PieceContexts contexts;
      TargetRows into(layer->words(), box.width, box.height, top - y0, bottom - y0);
      into.contexts = &contexts;
      const core::Affine local = moved(transform, box.x0, box.y0);
      for (std::size_t k = op.first; k < op.end; ++k) draw(k, into, local, true, true);
      contexts.clear();
      blend_pixels_onto(target, static_cast<std::int32_t>(box.x0), static_cast<std::int32_t>(y0),
                        into, core::BlendMode::Normal, 1.0f);
      dc.memory.keep(std::move(*layer));
      return;
    }
  }
  const bool planned_target = as_planned && !op.batch;
  for (std::size_t k = op.first; k < op.end; ++k) draw(k, target, transform, false, planned_target);
}

// Ops [first, last) of the plan, the layer stack empty before the first.
void draw_band(const FramePlan& plan, std::size_t first, std::size_t last, DrawContext& dc,
               TargetRows frame) {
  PieceContexts contexts;
  frame.contexts = &contexts;
  Band b{dc, plan, frame, {}, {}, {}};
  b.coverages.resize(plan.coverages);
  b.tried.resize(plan.coverages);
  ++render_depth();
  for (std::size_t k = first; k < last; ++k) {
    const PlanOp& op = plan.ops[k];
    switch (op.kind) {
      case PlanOp::Kind::Open: band_open(b, op); break;
      case PlanOp::Kind::Close: band_close(b, op); break;
      case PlanOp::Kind::Draw: band_draw(b, op); break;
    }
  }
  for (auto& coverage : b.coverages) {
    if (coverage) dc.memory.keep(std::move(*coverage));
  }
  end_render_depth();
}

}  // namespace

// Shared item geometry

void SharedGeometry::reset(std::size_t count) {
  if (slots_.size() < count) slots_.resize(count);
  for (std::size_t k = 0; k < count; ++k) slots_[k].state.store(empty, std::memory_order_relaxed);
}

const ItemGeometry& SharedGeometry::get(std::size_t slot, BuildGeometry build, bool& built) {
  Slot& s = slots_[slot];
  for (;;) {
    int state = s.state.load(std::memory_order_acquire);
    if (state == ready) return s.geometry;
    if (state == empty) {
      if (!s.state.compare_exchange_strong(state, building, std::memory_order_acquire)) continue;
      try {
        build(s.geometry);
      } catch (...) {
        // Another band may take it up; this one's failure goes to the caller of the run.
        s.state.store(empty, std::memory_order_release);
        s.state.notify_all();
        throw;
      }
      s.state.store(ready, std::memory_order_release);
      s.state.notify_all();
      built = true;
      return s.geometry;
    }
    s.state.wait(building, std::memory_order_acquire);
  }
}

std::size_t SharedGeometry::kept_bytes() const {
  std::size_t total = slots_.capacity() * sizeof(Slot);
  for (const Slot& s : slots_) total += s.geometry.kept_bytes();
  return total;
}

std::size_t GeometryMemory::kept_bytes() const {
  return own.kept_bytes() + drawn.capacity() + shared.kept_bytes() +
         slot_of.capacity() * sizeof(std::uint32_t) + mask_first.capacity() * sizeof(std::size_t);
}

// Bands

namespace {

unsigned bands_for(const RenderCache& cache, std::size_t items, std::uint32_t height) {
  if (cache.band_count != 0) return std::min(cache.band_count, height);
  if (items < band_min_items) return 1;
  const unsigned cores = usable_cores();
  return std::max(1u, std::min({cores, band_limit, height / band_min_rows}));
}

// What a row of an item's box costs, in pixels of span, besides the width of a fill: the
// rasteriser's work on a row grows with the edges it crosses and the pixels it covers.
constexpr double band_row_cost_px = 32.0;
// What drawing an item at all costs a band, in the same pixels: the rasteriser takes up each of
// its shapes whatever the rows (measured on the heavy tween document, about a tenth of an item's
// cost there).
constexpr double band_item_cost_px = 400.0;

// The rows each item's box covers and their cost: a fill covers its box's width, a line only
// crosses it, and each band that draws the item pays for taking it up; a live layer costs its
// width on each of its rows to composite, a mask's twice (its coverage too).
// Items [first_item, end_item) and layers [first_layer, end_layer) count.
std::vector<RowCost> row_costs(const FramePlan& plan, const core::EvalScene& scene,
                               const RenderOverride& style, double width, std::size_t first_item,
                               std::size_t end_item, std::size_t first_layer,
                               std::size_t end_layer) {
  std::vector<RowCost> out;
  out.reserve(end_item - first_item + end_layer - first_layer);
  for (std::size_t k = first_item; k < end_item; ++k) {
    const auto& b = plan.reach[k];
    if (!b) continue;
    const core::EvalItem& item = scene.items[k];
    const auto* path = item.element ? std::get_if<core::VectorPath>(&item.element->type) : nullptr;
    const bool covers =
        (path && path->fill && !item.outline && !style.outline) || drawn_from_pixels(item, style);
    const double across =
        covers ? std::clamp(b->x1, 0.0, width) - std::clamp(b->x0, 0.0, width) : 0.0;
    out.push_back(
        {b->y0, b->y1, band_row_cost_px + (across > 0.0 ? across : 0.0), band_item_cost_px});
  }
  for (std::size_t k = first_layer; k < end_layer; ++k) {
    const PlannedLayer& l = plan.layers[k];
    if (l.state != LayerState::Live) continue;
    const double per_row = l.enclosure.kind == Enclosure::Kind::Mask ? 2.0 * l.width : l.width;
    out.push_back({static_cast<double>(l.y), static_cast<double>(l.y) + l.height, per_row});
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> band_edges(std::span<const RowCost> items, std::uint32_t height,
                                      unsigned bands) {
  assert(bands >= 1 && bands <= height && "at least one row a band");
  const double h = height;
  const std::size_t rows = height;
  std::vector<double> change(rows + 1, 0.0);
  // What the items cost the bands that draw them: the part of those starting before each row and
  // of those ending by it.
  std::vector<double> starting(rows + 1, 0.0);
  std::vector<double> ending(rows + 1, 0.0);
  for (const RowCost& item : items) {
    const double y0 = std::clamp(std::floor(item.top), 0.0, h),
                 y1 = std::clamp(std::ceil(item.bottom), 0.0, h);
    if (!(y1 > y0) || !(item.per_row_px >= 0.0)) continue;
    change[static_cast<std::size_t>(y0)] += item.per_row_px;
    change[static_cast<std::size_t>(y1)] -= item.per_row_px;
    if (!(item.per_band_px > 0.0)) continue;
    const double t0 = std::clamp(std::floor(item.top - band_touch_margin_px), 0.0, h);
    const double t1 = std::clamp(std::ceil(item.bottom + band_touch_margin_px), 0.0, h);
    starting[static_cast<std::size_t>(t0) + 1] += item.per_band_px;
    ending[static_cast<std::size_t>(t1)] += item.per_band_px;
  }
  std::vector<double> cost_before(rows + 1, 0.0);  // of rows [0, r)
  double row = 0.0;
  for (std::size_t r = 0; r < rows; ++r) {
    row += change[r];
    cost_before[r + 1] = cost_before[r] + std::max(row, 0.0) + 1.0;
    starting[r + 1] += starting[r];
    ending[r + 1] += ending[r];
  }
  // Rows [a, b): their own cost and that of every item reaching them (begun before b, not ended
  // by a).
  const auto cost = [&](std::size_t a, std::size_t b) {
    return cost_before[b] - cost_before[a] + starting[b] - ending[a];
  };
  // The last row a band from `a` may end at without costing more than `most`.
  const auto farthest = [&](std::size_t a, double most) {
    std::size_t lo = a + 1, hi = rows;
    if (cost(a, lo) > most) return lo;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (cost(a, mid) <= most)
        lo = mid;
      else
        hi = mid - 1;
    }
    return lo;
  };
  const auto bands_needed = [&](double most) {
    unsigned n = 0;
    for (std::size_t a = 0; a < rows; a = farthest(a, most)) ++n;
    return n;
  };
  // The least cost of the costliest band: bisected to a thousandth of the whole, then the cost of
  // the costliest band cut by that bound, which cuts the same way.
  double lo = 0.0, hi = cost(0, rows);
  const double precision = hi * 1e-3;
  while (hi - lo > precision) {
    const double mid = 0.5 * (lo + hi);
    if (bands_needed(mid) <= bands)
      hi = mid;
    else
      lo = mid;
  }
  double costliest = 0.0;
  for (std::size_t a = 0; a < rows;) {
    const std::size_t b = farthest(a, hi);
    costliest = std::max(costliest, cost(a, b));
    a = b;
  }
  hi = costliest;
  std::vector<std::uint32_t> edges(bands + 1, height);
  edges[0] = 0;
  for (unsigned k = 1; k < bands; ++k) {
    const auto at = static_cast<std::uint32_t>(farthest(edges[k - 1], hi));
    edges[k] = std::clamp(at, edges[k - 1] + 1, height - (bands - k));
  }
  return edges;
}

namespace {

void fit_frame_memory(RenderCache& cache, const Pixmap& target) {
  if (cache.frame_memory.fit_target(target.width(), target.height()) && cache.band_workers) {
    cache.band_workers->release_memory();
  }
}

RenderContext frame_context(RenderCache& cache, const core::Document& doc,
                            const core::EvalScene& scene, const core::Affine& transform,
                            const RenderOverride& style) {
  cache.exact_tests_left = exact_tests_per_render;
  RenderContext ctx{cache, doc, scene, transform};
  ctx.offscreen_budget = cache.budget();
  ctx.no_isolation = style.color.has_value() || style.outline.has_value();
  ctx.scene_blends = !ctx.no_isolation &&
                     (std::any_of(scene.items.begin(), scene.items.end(),
                                  [](const core::EvalItem& it) { return real_blend(it.blend); }) ||
                      std::any_of(scene.groups.begin(), scene.groups.end(),
                                  [](const core::EvalGroup& g) { return real_blend(g.blend); }));
  return ctx;
}

// Draws ops [first, last) of the plan, the layer stack empty at both ends, in as many bands as
// `items` items are worth; the bands' notes are added to `notes`.
void draw_ops(const RenderContext& ctx, const RenderOverride& style, const FramePlan& plan,
              std::size_t first, std::size_t last, std::size_t items, Pixmap& target,
              std::vector<NoteLog::Entry>& notes) {
  RenderCache& cache = ctx.cache;
  const unsigned bands = bands_for(cache, items, target.height());
  std::vector<NoteLog> logs(bands);
  std::vector<std::uint64_t> builds(bands, 0);

  // Geometry indices: the scene's items, then each coverage's mask items.
  GeometryMemory& geometry = cache.frame_memory.geometry();
  geometry.mask_first.clear();
  std::size_t indices = ctx.scene.items.size();
  for (const std::size_t mask : plan.coverage_masks) {
    geometry.mask_first.push_back(indices);
    indices += ctx.scene.masks[mask].items.size();
  }
  FrameGeometry frame{nullptr, {}, geometry.mask_first, indices};

  const auto draw = [&](unsigned band, FrameMemory& memory, TargetRows rows) {
    memory.geometry().drawn.assign(indices, 0);
    DrawContext dc{
        cache,  ctx.doc,    ctx.scene, ctx.transform, style, ctx.no_isolation, ctx.scene_blends,
        memory, logs[band], frame};
    draw_band(plan, first, last, dc, rows);
    builds[band] = dc.geometry_builds;
  };
  if (bands == 1) {
    draw(0, cache.frame_memory, target);
  } else {
    std::size_t first_item = ctx.scene.items.size(), end_item = 0;
    std::size_t first_layer = plan.layers.size(), end_layer = 0;
    for (std::size_t k = first; k < last; ++k) {
      const PlanOp& op = plan.ops[k];
      if (op.kind == PlanOp::Kind::Draw)
        first_item = std::min(first_item, op.first), end_item = std::max(end_item, op.end);
      if (op.kind == PlanOp::Kind::Open)
        first_layer = std::min(first_layer, op.layer), end_layer = op.layer + 1;
    }
    end_item = std::max(first_item, end_item);
    const std::vector<std::uint32_t> edges =
        band_edges(row_costs(plan, ctx.scene, style, target.width(), first_item, end_item,
                             first_layer, std::max(first_layer, end_layer)),
                   target.height(), bands);

    // A slot for each vector item more than one band reaches, and for every mask item.
    geometry.slot_of.assign(indices, GeometryMemory::no_slot);
    std::uint32_t slots = 0;
    const auto is_path = [](const core::EvalItem& item) {
      return item.element && std::holds_alternative<core::VectorPath>(item.element->type);
    };
    for (std::size_t k = first_item; k < end_item; ++k) {
      if (!is_path(ctx.scene.items[k])) continue;
      unsigned reached = 0;
      for (unsigned b = 0; b < bands && reached < 2; ++b)
        reached += touches(plan.reach[k], edges[b], edges[b + 1]);
      if (reached > 1) geometry.slot_of[k] = slots++;
    }
    for (std::size_t c = 0; c < plan.coverage_masks.size(); ++c) {
      const auto& mask_items = ctx.scene.masks[plan.coverage_masks[c]].items;
      for (std::size_t m = 0; m < mask_items.size(); ++m) {
        if (is_path(mask_items[m])) geometry.slot_of[geometry.mask_first[c] + m] = slots++;
      }
    }
    geometry.shared.reset(slots);
    frame.shared = &geometry.shared;
    frame.slot_of = geometry.slot_of;

    // Grown in place, not replaced: other caches may draw their bands on the same workers.
    if (!cache.band_workers) cache.band_workers = std::make_shared<BandWorkers>();
    cache.band_workers->reserve_threads(bands - 1);
    cache.frame_memory.reserve_bands(bands);
    std::vector<double> took(bands, 0.0);
    cache.band_workers->run(bands, [&](unsigned b) {
      const auto started = std::chrono::steady_clock::now();
      const std::uint32_t top = edges[b], bottom = edges[b + 1];
      draw(b, cache.frame_memory.band(b),
           TargetRows(target.words() + std::size_t{top} * target.width(), target.width(),
                      target.height(), top, bottom));
      took[b] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    });
    cache.frame_counts.longest_band_seconds += *std::max_element(took.begin(), took.end());
    for (const double t : took) cache.frame_counts.mean_band_seconds += t / bands;
  }
  for (NoteLog& log : logs)
    std::move(log.entries.begin(), log.entries.end(), std::back_inserter(notes));

  FrameCounts& counts = cache.frame_counts;
  for (const std::uint64_t n : builds) counts.geometry_builds += n;
  for (std::size_t k = 0; k < indices; ++k) {
    unsigned drawn = 0;
    for (unsigned b = 0; b < bands; ++b) {
      FrameMemory& memory = bands == 1 ? cache.frame_memory : cache.frame_memory.band(b);
      drawn += memory.geometry().drawn[k];
    }
    counts.band_draws += drawn;
    counts.items += drawn > 0;
  }
}

// The plan's notes and the bands', in the one-band order; the plan's come first at one place, as
// a bitmap is decoded before it is drawn.
void add_notes(RenderCache& cache, std::vector<NoteLog::Entry> all) {
  std::stable_sort(all.begin(), all.end(), [](const NoteLog::Entry& a, const NoteLog::Entry& b) {
    return a.ordinal < b.ordinal;
  });
  for (const NoteLog::Entry& n : all) cache.note(n.text);
}

// A render from its start to its end: the cache's memory fitted to the target, its thin-line
// scratch kept, the render depth entered, the context and the whole scene's plan.
struct PlannedFrame {
  KeptThinLineScratch thin_lines;
  int depth = ++render_depth();
  RenderContext ctx;
  RenderContext planning;
  FramePlan plan;

  PlannedFrame(RenderCache& cache, const core::Document& doc, const core::EvalScene& scene,
               const core::Affine& transform, const Pixmap& target, const RenderOverride& style)
      : thin_lines(fitted_thin_line_scratch(cache, target)),
        ctx(frame_context(cache, doc, scene, transform, style)),
        planning(ctx),
        plan(plan_frame(planning, style, target.width(), target.height())) {
    cache.frame_counts = {};
  }
  ~PlannedFrame() { end_render_depth(); }
  PlannedFrame(const PlannedFrame&) = delete;
  PlannedFrame& operator=(const PlannedFrame&) = delete;

  // The notes in the one-band order, and the offscreen peak, into the cache.
  void finish(std::vector<NoteLog::Entry> notes) {
    add_notes(ctx.cache, std::move(notes));
    ctx.cache.peak_offscreen_bytes = planning.offscreen_peak;
  }

  static std::vector<std::uint32_t>& fitted_thin_line_scratch(RenderCache& cache,
                                                              const Pixmap& target) {
    fit_frame_memory(cache, target);
    return cache.frame_memory.thin_line_scratch();
  }
};

}  // namespace

void render_frame(RenderCache& cache, const core::Document& doc, const core::EvalScene& scene,
                  const core::Affine& transform, Pixmap& target,
                  const RenderOverride& override_style) {
  PlannedFrame f(cache, doc, scene, transform, target, override_style);
  std::vector<NoteLog::Entry> notes = f.plan.notes;
  draw_ops(f.ctx, override_style, f.plan, 0, f.plan.ops.size(), scene.items.size(), target, notes);
  f.finish(std::move(notes));
}

// Kept frames

// What decides the pixels of a render besides the scene and its plan.
struct FrameKey {
  std::uint64_t backdrop = 0;
  core::Affine transform;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool scene_blends = false;
  bool operator==(const FrameKey&) const = default;
};

struct KeptScene::State {
  // The last render's.
  std::optional<FrameKey> key;
  std::vector<core::EvalItem> items;
  std::vector<SharedPixmap> item_bitmaps;  // per item: the decoded image it drew from, if any
  std::vector<core::EvalMask> masks;
  std::vector<std::vector<SharedPixmap>> mask_bitmaps;
  std::vector<core::EvalGroup> groups;
  std::vector<Enclosures> enclosures;
  std::vector<PlannedLayer> layers;
  std::vector<PlanOp> ops;
  // The frame after ops [0, picture_ops) of that plan (none kept while 0), and the notes their
  // drawing made.
  std::optional<Pixmap> picture;
  std::size_t picture_ops = 0;
  std::vector<NoteLog::Entry> picture_notes;
  std::size_t last_boundary =
      0;  // the last render's: the end of the steps it shared with the one before
};

KeptScene::KeptScene() : state_(std::make_unique<State>()) {}
KeptScene::~KeptScene() = default;
KeptScene::KeptScene(const KeptScene&) : state_(std::make_unique<State>()) {}
KeptScene& KeptScene::operator=(const KeptScene&) {
  release();
  return *this;
}
KeptScene::KeptScene(KeptScene&&) noexcept = default;
KeptScene& KeptScene::operator=(KeptScene&&) noexcept = default;

std::size_t KeptScene::kept_bytes() const {
  return state_ && state_->picture ? state_->picture->pixel_count() * 4 : 0;
}

void KeptScene::release() { state_ = std::make_unique<State>(); }

namespace {

bool same_item(const core::EvalItem& a, const core::EvalItem& b) {
  return a.element == b.element && a.xform == b.xform && a.color == b.color &&
         a.owner_xform == b.owner_xform && a.owner == b.owner && a.mask == b.mask &&
         a.group == b.group && a.pass == b.pass && a.outline == b.outline &&
         a.layer_color == b.layer_color && a.guide == b.guide && a.blend == b.blend;
}

SharedPixmap drawn_bitmap(const RenderCache& cache, const core::Document& doc,
                          const core::EvalItem& item) {
  const auto* bitmap =
      item.element ? std::get_if<core::BitmapElement>(&item.element->type) : nullptr;
  return bitmap ? kept_bitmap(cache, doc, bitmap->asset) : nullptr;
}

std::vector<SharedPixmap> drawn_bitmaps(const RenderCache& cache, const core::Document& doc,
                                        const std::vector<core::EvalItem>& items) {
  std::vector<SharedPixmap> out;
  out.reserve(items.size());
  for (const core::EvalItem& item : items) out.push_back(drawn_bitmap(cache, doc, item));
  return out;
}

bool same_mask(const core::EvalMask& a, const std::vector<SharedPixmap>& a_bitmaps,
               const core::EvalMask& b, const std::vector<SharedPixmap>& b_bitmaps) {
  if (a.mask != b.mask || a.group != b.group || a.layer != b.layer || a.position != b.position)
    return false;
  if (a.items.size() != b.items.size() || a_bitmaps != b_bitmaps) return false;
  for (std::size_t k = 0; k < a.items.size(); ++k) {
    if (!same_item(a.items[k], b.items[k])) return false;
  }
  return true;
}

bool same_group(const core::EvalGroup& a, const core::EvalGroup& b) {
  return a.owner == b.owner && a.parent == b.parent && a.mask == b.mask && a.opacity == b.opacity &&
         a.blend == b.blend;
}

}  // namespace

std::size_t render_frame_kept(RenderCache& cache, const core::Document& doc,
                              const core::EvalScene& scene, const core::Affine& transform,
                              Pixmap& target, KeptScene& kept, std::uint64_t backdrop) {
  const RenderOverride style;
  PlannedFrame f(cache, doc, scene, transform, target, style);
  const RenderContext& ctx = f.ctx;
  const FramePlan& plan = f.plan;
  if (!kept.state_) kept.state_ = std::make_unique<KeptScene::State>();
  KeptScene::State& s = *kept.state_;
  const FrameKey key{backdrop, transform, target.width(), target.height(), ctx.scene_blends};
  std::vector<SharedPixmap> item_bitmaps = drawn_bitmaps(cache, doc, scene.items);
  std::vector<std::vector<SharedPixmap>> mask_bitmaps;
  mask_bitmaps.reserve(scene.masks.size());
  for (const core::EvalMask& mask : scene.masks)
    mask_bitmaps.push_back(drawn_bitmaps(cache, doc, mask.items));

  // The first item unlike the last render's, and the last place before it where the layer stack is
  // empty and every step so far was the last render's: the frame there is the same.
  std::size_t same_items = 0;
  std::size_t boundary = 0;
  if (s.key && (s.key->width != key.width || s.key->height != key.height)) s.picture.reset();
  if (s.key == key) {
    const std::size_t n = std::min(scene.items.size(), s.items.size());
    while (same_items < n && same_item(scene.items[same_items], s.items[same_items]) &&
           item_bitmaps[same_items] == s.item_bitmaps[same_items] &&
           plan.enclosures[same_items] == s.enclosures[same_items]) {
      ++same_items;
    }
    std::size_t depth = 0;
    for (std::size_t k = 0; k < plan.ops.size() && k < s.ops.size(); ++k) {
      const PlanOp& op = plan.ops[k];
      if (!(op == s.ops[k])) break;
      if (op.kind == PlanOp::Kind::Draw && op.end > same_items) break;
      if (op.kind == PlanOp::Kind::Open) {
        const PlannedLayer& layer = plan.layers[op.layer];
        if (!(layer == s.layers[op.layer])) break;
        const std::size_t e = layer.enclosure.index;
        const bool alike = layer.enclosure.kind == Enclosure::Kind::Mask
                               ? e < s.masks.size() && same_mask(scene.masks[e], mask_bitmaps[e],
                                                                 s.masks[e], s.mask_bitmaps[e])
                               : e < s.groups.size() && same_group(scene.groups[e], s.groups[e]);
        if (!alike) break;
        ++depth;
      } else if (op.kind == PlanOp::Kind::Close) {
        --depth;
      }
      if (depth == 0) boundary = k + 1;
    }
  }

  std::vector<NoteLog::Entry> notes = plan.notes;
  std::size_t from = 0;
  if (s.picture_ops > 0 && s.picture_ops <= boundary) {
    std::copy(s.picture->words(), s.picture->words() + s.picture->pixel_count(), target.words());
    notes.insert(notes.end(), s.picture_notes.begin(), s.picture_notes.end());
    from = s.picture_ops;
  } else {
    s.picture_ops = 0;
    s.picture_notes.clear();
  }
  const auto items_before = [&](std::size_t op_end) {
    std::size_t end = 0;
    for (std::size_t k = 0; k < op_end; ++k) {
      if (plan.ops[k].kind == PlanOp::Kind::Draw) end = std::max(end, plan.ops[k].end);
    }
    return end;
  };
  const std::size_t reused = items_before(from);
  // A picture in use moves up only to where two renders running first differed: moved to where
  // an unchanged render stops, it would miss the next changed one.
  if ((from == 0 && boundary > 0) || (boundary > from && boundary == s.last_boundary)) {
    const std::size_t end = items_before(boundary);
    std::vector<NoteLog::Entry> drawn;
    draw_ops(ctx, style, plan, from, boundary, end - reused, target, drawn);
    s.picture = target;  // into the kept memory while the size holds
    s.picture_ops = boundary;
    s.picture_notes.insert(s.picture_notes.end(), drawn.begin(), drawn.end());
    notes.insert(notes.end(), drawn.begin(), drawn.end());
    from = boundary;
  }
  draw_ops(ctx, style, plan, from, plan.ops.size(), scene.items.size() - items_before(from), target,
           notes);
  f.finish(std::move(notes));

  s.key = key;
  s.last_boundary = boundary;
  s.items = scene.items;
  s.item_bitmaps = std::move(item_bitmaps);
  s.masks = scene.masks;
  s.mask_bitmaps = std::move(mask_bitmaps);
  s.groups = scene.groups;
  s.enclosures = plan.enclosures;
  s.layers = plan.layers;
  s.ops = plan.ops;
  return reused;
}

}  // namespace kinu::render
