// Timeline evaluation, the camera view, and picking and bounds on an evaluated scene.
//
// Sections:
//   evaluator ........ clock stack, layer walk, masks, instances and their clocks
//   scene services ... remove_guides, transform_scene_items, mask_chain, item_nesting
//   camera ........... camera_at, apply_camera_view, is_valid
//   bounds ........... element, masked, selection, owner-local and timeline bounds
//   picking .......... hit tests, click and marquee picks, instance placement
#include "eval.hpp"

#include "path.hpp"
#include "raster.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <variant>

namespace kinu::core {
namespace {

// An instance met at depth 64 or deeper is not entered, so nested contexts have depths 0 to 64.
// This bounds the recursion even where no symbol contains itself.
constexpr std::uint32_t nesting_limit = 64;
constexpr std::uint32_t movie_clip_memo_depth_limit = 64;
// Number of frames appearance_start may step back before it gives up and falls back to the start
// of the enclosing clock.
constexpr std::uint64_t appearance_search_limit = 1'000'000;
// Each link of a chain leads from a mask to the one around its timeline, so a scene from the
// evaluator has at most one mask per depth, 65 for depths 0 to 64.
constexpr std::size_t mask_chain_limit = 65;
constexpr std::size_t nesting_entry_limit = 257;
// Tolerance within which local_bounds takes the linear part of a matrix for the identity.
constexpr double identity_eps = 1e-12;
// Keeps the division of the pick tolerance in hit_test_item by the item's scale from blowing up
// for very small scales.
constexpr double scale_floor = 1e-9;
// Pixels with alpha 0 to 8 let a click fall through to what lies below.
constexpr std::uint8_t raster_hit_alpha = 9;

// Evaluator

struct ClockRoot {};
// A copy of what graphic_frame needs, so that replay_clock can work out the frame at other times.
// `key` is a frame of the enclosing timeline, from which the elapsed frames are counted.
struct ClockGraphic {
  LoopMode loop_mode = LoopMode::Loop;
  std::uint32_t first_frame = 0;
  std::uint32_t length = 1;
  std::uint32_t key = 0;
};
// `start` is a global frame, unlike the `key` of a graphic, so the clip's local frame follows from
// the global frame alone.
struct ClockMovieClip {
  std::uint32_t length = 1;
  std::uint64_t start = 0;
};
using ClockLevel = std::variant<ClockRoot, ClockGraphic, ClockMovieClip>;

// Everything that flows down the walk, copied for each layer and each nested instance so that
// changes don't leak to siblings. `global_frame` stays the same throughout, while `frame` is local
// to the timeline being walked and `clock_start` is the global frame at which that timeline
// appeared. `owner` and `owner_xform` are fixed by the top-level element and inherited unchanged
// below it.
struct EvalContext {
  std::optional<ItemOwner> owner;
  std::optional<std::uint32_t> mask;
  std::optional<std::uint32_t> group;
  std::uint64_t global_frame = 0;
  std::uint64_t clock_start = 0;
  Affine xform;
  ColorFx color;
  Affine owner_xform;
  std::uint32_t frame = 0;
  std::uint32_t depth = 0;
  bool guide = false;
};

// The local frame a graphic symbol shows `elapsed` frames after its key.
std::uint64_t graphic_frame(LoopMode mode, std::uint32_t first_frame, std::uint32_t length,
                            std::uint64_t elapsed) {
  // A length of 0 counts as 1 and the first frame is clamped into the symbol, so the remainders
  // below have a nonzero divisor and every result is below `len`.
  const std::uint64_t len = std::max<std::uint32_t>(length, 1);
  const std::uint64_t f0 = std::min<std::uint64_t>(first_frame, len - 1);
  switch (mode) {
    case LoopMode::Loop: return (f0 + elapsed % len) % len;
    case LoopMode::PlayOnce: return std::min(f0 + elapsed, len - 1);
    case LoopMode::SingleFrame: return f0;
    // `len` is added before subtracting so that the unsigned value can't wrap. With first frame 1
    // and length 5 the frames run 1, 0, 4, 3: after 3 frames (1 + 5 − 3) % 5 = 3.
    case LoopMode::LoopReverse: return (f0 + len - elapsed % len) % len;
    case LoopMode::PlayOnceReverse: return elapsed >= f0 ? 0 : f0 - elapsed;
  }
  return f0;
}

// Then `inner` applied first, `outer` after: mul = m_i·m_o, add = a_i·m_o + a_o.
ColorFx color_then(const ColorFx& inner, const ColorFx& outer) {
  ColorFx out;
  // The order matters because the outer factor also scales the inner offset. Inner mul 0.5 and add
  // 0.2 under outer mul 0.5 and add 0.1 give mul 0.25 and add 0.2 · 0.5 + 0.1 = 0.2.
  for (std::size_t i = 0; i < 4; ++i) {
    out.mul[i] = inner.mul[i] * outer.mul[i];
    out.add[i] = inner.add[i] * outer.mul[i] + outer.add[i];
  }
  return out;
}

// Mask layers already evaluated, with their index in the scene's masks. It lives for one
// evaluate_layers call, since the same layers under another instance have another transform and
// need masks of their own.
struct MaskMemo {
  std::vector<std::pair<LayerId, std::uint32_t>> entries;
};

// Flattens a timeline into a list of drawable items. evaluate_layers picks the layers,
// evaluate_layer turns the elements of one layer into items, and evaluate_instance opens a symbol
// and calls evaluate_layers again with a nested context. `path_`, `clocks_` and `in_mask_`
// describe where the walk stands and must be restored on the way back up. The result is moved out
// at the end of run, so one evaluator serves one run, and the document and options are held by
// reference and must outlive it.
class Evaluator {
 public:
  Evaluator(const Document& doc, const EvalOptions& options) : doc_(doc), options_(options) {}
  // Evaluates into the storage of `reused`, emptied first.
  Evaluator(const Document& doc, const EvalOptions& options, EvalScene&& reused)
      : doc_(doc), options_(options), scene_(std::move(reused)) {
    scene_.items.clear();
    scene_.masks.clear();
    scene_.groups.clear();
    scene_.warnings.clear();
  }

  EvalScene run(TimelineRef timeline, std::uint32_t frame) {
    // The root clock sits at the bottom of the stack even when a symbol's timeline is evaluated on
    // its own: that timeline then runs directly on the requested frame, whatever the symbol's
    // kind.
    clocks_.push_back(ClockRoot{});
    const LayerList* layers = &doc_.root.layers;
    if (timeline.symbol) {
      auto symbol = doc_.symbol(*timeline.symbol);
      if (!symbol) {
        warn("Cannot evaluate timeline: " + symbol.error().display());
        return std::move(scene_);
      }
      // Counts the opened symbol as already entered, so an instance of it further down is caught
      // as a cycle.
      path_.push_back((*symbol)->id);
      layers = &(*symbol)->timeline.layers;
    }
    EvalContext ctx;
    ctx.global_frame = frame;
    ctx.frame = frame;
    evaluate_layers(*layers, ctx);
    return std::move(scene_);
  }

 private:
  void warn(std::string text) {
    // The same layer can be evaluated several times in one run through several instances, so a
    // repeated text is kept once.
    if (std::find(scene_.warnings.begin(), scene_.warnings.end(), text) == scene_.warnings.end())
      scene_.warnings.push_back(std::move(text));
  }

  void evaluate_layers(const LayerList& layers, const EvalContext& ctx) {
    MaskMemo memo;
    // Walked from the back, so the first layer in the list adds its items last. element_at_point
    // searches the items from the end and thus finds that layer first.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
      const Layer& layer = **it;
      if (layer.kind == LayerKind::Audio || layer.kind == LayerKind::Folder) continue;
      if (!options_.include_hidden && (!layer.visible || !layer_shown(layers, layer.id))) continue;
      // Guides count on the evaluated timeline itself but not inside symbols or masks.
      if (layer.role == LayerRole::Guide && (ctx.depth > 0 || in_mask_)) continue;
      // The filter applies to the top level alone; symbols placed on a chosen layer are evaluated
      // with all their layers. A mask layer left out here is still evaluated below when a chosen
      // layer needs it.
      if (ctx.depth == 0 && options_.only_layers &&
          std::find(options_.only_layers->begin(), options_.only_layers->end(), layer.id) ==
              options_.only_layers->end())
        continue;
      if (layer.role == LayerRole::Mask) {
        if (in_mask_) continue;
        // A masked layer reached earlier in the walk may have evaluated this mask already, in
        // which case the memo returns the same index. The position is then overwritten, so that it
        // reflects the mask layer's own place in the stack, which element_at_point relies on.
        const std::uint32_t index = evaluate_mask(layer, ctx, memo);
        scene_.masks[index].position = scene_.items.size();
        continue;
      }
      EvalContext copy = ctx;
      if (layer.role == LayerRole::Guide) copy.guide = true;
      if (!in_mask_) {
        if (const auto mask_id = mask_of(layers, layer.id)) {
          // A hidden mask layer leaves its layers unmasked rather than hiding them. This holds
          // with `include_hidden` too, as the option is not consulted here.
          const auto mask_layer = find_layer(layers, *mask_id);
          if (mask_layer && (*mask_layer)->visible && layer_shown(layers, *mask_id))
            copy.mask = evaluate_mask(**mask_layer, ctx, memo);
        }
      }
      evaluate_layer(layer, copy);
    }
  }

  // Collects the layer's items in a list of their own by setting the scene's list aside, running
  // evaluate_layer as usual and swapping back. While `in_mask_` is set neither masks nor groups
  // are added, so the index taken from the size afterwards is the right one.
  std::uint32_t evaluate_mask(const Layer& layer, const EvalContext& ctx, MaskMemo& memo) {
    for (const auto& [id, index] : memo.entries)
      if (id == layer.id) return index;
    std::vector<EvalItem> saved = std::move(scene_.items);
    scene_.items.clear();
    const bool was_in_mask = in_mask_;
    in_mask_ = true;
    // The items inside the mask carry no mask or group themselves. The surrounding ones are
    // recorded on the mask instead, where mask_chain and item_nesting follow them outwards.
    EvalContext inner = ctx;
    inner.mask.reset();
    inner.group.reset();
    inner.guide = false;
    evaluate_layer(layer, inner);
    in_mask_ = was_in_mask;
    EvalMask mask;
    mask.items = std::move(scene_.items);
    scene_.items = std::move(saved);
    mask.mask = ctx.mask;
    mask.group = ctx.group;
    mask.layer = layer.id;
    mask.position = scene_.items.size();
    const auto index = static_cast<std::uint32_t>(scene_.masks.size());
    scene_.masks.push_back(std::move(mask));
    memo.entries.emplace_back(layer.id, index);
    return index;
  }

  void evaluate_layer(const Layer& layer, const EvalContext& ctx) {
    // Past its own length a layer shows nothing, even if its last keyframe would still apply.
    if (ctx.frame >= layer.length) return;
    const auto at = layer.keyframe_at(ctx.frame);
    if (!at) return;
    const std::uint32_t key_frame = at->frame;
    KeyContent content = keyframe_elements_at(layer, key_frame, *at->key, ctx.frame);
    for (const auto& w : content.warnings)
      warn("Layer '" + layer.name + "', frame " + std::to_string(std::uint64_t{key_frame} + 1) +
           ": " + w);
    // One number per visit of a layer, so items of the same layer reached through two instances
    // differ. It is held in a local because nested instances advance the counter before the
    // remaining elements of this layer are added.
    const std::uint32_t pass = ++pass_;
    for (const auto& element : content.elements) {
      EvalItem item;
      item.owner =
          ctx.depth == 0 ? std::optional<ItemOwner>(ItemOwner{layer.id, element->id()}) : ctx.owner;
      item.mask = ctx.mask;
      item.group = ctx.group;
      item.guide = ctx.guide;
      item.outline = layer.outline;
      item.layer_color = layer.color;
      item.pass = pass;
      // An instance yields no item of its own, just those of the symbol's layers, so the item
      // prepared above is dropped.
      if (const auto* inst = std::get_if<SymbolInstance>(&element->type)) {
        evaluate_instance(layer, key_frame, *inst, ctx);
        continue;
      }
      item.element = element;
      if (const auto* bmp = std::get_if<BitmapElement>(&element->type)) {
        item.xform = affine_then(xform_matrix_about_pivot(bmp->xform, bmp->pivot), ctx.xform);
        item.color = color_then(bmp->color, ctx.color);
        // A lone bitmap with the Layer blend is treated as Normal, as are bitmaps in masks and on
        // outline layers.
        const bool plain = in_mask_ || layer.outline || bmp->blend == BlendMode::Layer;
        item.blend = plain ? BlendMode::Normal : bmp->blend;
        item.owner_xform = ctx.depth == 0 ? item.xform : ctx.owner_xform;
      } else {
        // These elements have no placement of their own: their geometry is already in timeline
        // coordinates. At the top level the owner's transform is therefore the identity, whereas a
        // bitmap or an instance brings its own.
        item.xform = ctx.xform;
        item.color = ctx.color;
        item.owner_xform = ctx.depth == 0 ? Affine{} : ctx.owner_xform;
      }
      scene_.items.push_back(std::move(item));
    }
  }

  // The local frame of the current timeline at global frame `g`, replaying every clock level.
  std::uint64_t replay_clock(std::uint64_t g) const {
    // Each level turns the frame of the level around it into its own, outermost first. A movie
    // clip discards that frame and starts again from `g`. For a clip of length 10 started at 5,
    // `g` = 18 gives 3; a looping graphic of length 4 keyed at 1 inside it then shows frame 2.
    std::uint64_t local = g;
    for (const auto& level : clocks_) {
      if (const auto* mc = std::get_if<ClockMovieClip>(&level)) {
        local = (g > mc->start ? g - mc->start : 0) % std::max<std::uint32_t>(mc->length, 1);
      } else if (const auto* gr = std::get_if<ClockGraphic>(&level)) {
        const std::uint64_t elapsed = local > gr->key ? local - gr->key : 0;
        local = graphic_frame(gr->loop_mode, gr->first_frame, gr->length, elapsed);
      } else {
        local = g;
      }
    }
    return local;
  }

  // The global frame at which the current showing of the keyframe span [key, span_end) began,
  // which is where a movie clip placed there starts to play. The innermost clock must still be
  // that of the timeline holding the span, so evaluate_instance calls this before pushing the
  // instance's own clock. The shortcuts handle the cases with a direct answer and the rest are
  // searched backwards.
  std::uint64_t appearance_start(std::uint32_t key, std::uint32_t span_end,
                                 const EvalContext& ctx) const {
    const std::uint64_t s = ctx.clock_start;
    const std::uint64_t g = ctx.global_frame;
    const ClockLevel& top = clocks_.back();
    if (std::holds_alternative<ClockRoot>(top)) return std::max<std::uint64_t>(key, s);
    if (const auto* gr = std::get_if<ClockGraphic>(&top)) {
      // The enclosing graphic stands still, so its contents have been there since it appeared
      // itself.
      if (gr->loop_mode == LoopMode::SingleFrame) return s;
      // A span that fills the whole loop is not interrupted when the loop wraps round, so the
      // contents don't restart.
      if ((gr->loop_mode == LoopMode::Loop || gr->loop_mode == LoopMode::LoopReverse) && key == 0 &&
          span_end >= gr->length)
        return s;
    }
    if (const auto* mc = std::get_if<ClockMovieClip>(&top)) {
      const std::uint64_t lp = std::max<std::uint32_t>(mc->length, 1);
      const std::uint64_t span = span_end > key ? span_end - key : 0;
      std::uint64_t start = 0;
      // As above, a span filling the whole loop keeps running from the clip's own start. A shorter
      // one restarts in every pass: with start 10, length 20, key 5 and `g` = 57, 47 frames have
      // passed, two full passes take 40, and the showing began at 10 + 40 + 5 = 55.
      if (span >= lp) {
        start = mc->start;
      } else {
        const std::uint64_t since = g > mc->start ? g - mc->start : 0;
        start = mc->start + since / lp * lp + key;
      }
      return std::max(start, s);
    }
    // Steps back until the frame before lies outside the span. For a looping graphic of length 10
    // keyed at 0 on the root and a span of 3 to 8, `g` = 25 shows frame 5, and the search stops at
    // 23 because frame 22 shows 2. The floor test comes first, so `gp` is above the floor and `gp
    // - 1` can't wrap below zero.
    const std::uint64_t floor = std::min(g, s);
    for (std::uint64_t n = 0; n < appearance_search_limit; ++n) {
      if (n == g - floor) return floor;
      const std::uint64_t gp = g - n;
      const std::uint64_t local = replay_clock(gp - 1);
      if (local < key || local >= span_end) return gp;
    }
    return s;
  }

  // Whether a movie clip can be reached through graphics alone. A graphic's own frame doesn't
  // depend on when it appeared, so evaluate_instance can skip the possibly long search of
  // appearance_start if nothing inside needs the answer.
  bool symbol_has_movie_clip(SymbolId id, std::uint32_t depth) {
    if (const auto it = movie_clip_memo_.find(id); it != movie_clip_memo_.end()) return it->second;
    if (depth > movie_clip_memo_depth_limit) return false;
    // A provisional answer stored before descending, so that a symbol containing itself finds it
    // and the recursion ends. The real result replaces it below.
    movie_clip_memo_[id] = false;
    const auto symbol = doc_.symbol(id);
    if (!symbol) return false;
    bool result = false;
    for (const SymbolId placed : symbols_placed_in((*symbol)->timeline.layers)) {
      const auto inner = doc_.symbol(placed);
      if (!inner) continue;
      if ((*inner)->kind == SymbolKind::MovieClip ||
          ((*inner)->kind == SymbolKind::Graphic && symbol_has_movie_clip(placed, depth + 1))) {
        result = true;
        break;
      }
    }
    movie_clip_memo_[id] = result;
    return result;
  }

  void evaluate_instance(const Layer& layer, std::uint32_t key_frame, const SymbolInstance& inst,
                         const EvalContext& ctx) {
    const auto found = doc_.symbol(inst.symbol);
    if (!found) {
      warn("Layer '" + layer.name + "': instance E" + std::to_string(inst.id.value) +
           " refers to missing symbol S" + std::to_string(inst.symbol.value) + ".");
      return;
    }
    const SymbolDef& symbol = **found;
    // `path_` holds just the symbols open at this moment, so placing one symbol several times side
    // by side is fine and only a symbol within itself is refused.
    if (std::find(path_.begin(), path_.end(), symbol.id) != path_.end() ||
        ctx.depth >= nesting_limit) {
      warn("Symbol '" + symbol.name +
           "' contains itself (cycle) or nests too deeply; the nested instance was not drawn.");
      return;
    }
    const std::uint32_t length = symbol_length(symbol);
    const std::uint32_t span_end = layer.span_end(key_frame);
    const bool movie_clip = symbol.kind == SymbolKind::MovieClip;
    const std::uint64_t start = movie_clip || symbol_has_movie_clip(symbol.id, 0)
                                    ? appearance_start(key_frame, span_end, ctx)
                                    : ctx.clock_start;
    std::uint64_t local = 0;
    // A movie clip runs on global time from its appearance, while a graphic is driven by the frame
    // of the timeline it sits in. Both push a clock level that nested calls replay and that must
    // be popped after the layers are done.
    if (movie_clip) {
      local = (ctx.global_frame > start ? ctx.global_frame - start : 0) % length;
      clocks_.push_back(ClockMovieClip{length, start});
    } else {
      local = graphic_frame(inst.loop_mode, inst.first_frame, length, ctx.frame - key_frame);
      clocks_.push_back(ClockGraphic{inst.loop_mode, inst.first_frame, length, key_frame});
    }

    EvalContext nested = ctx;
    const std::optional<ItemOwner> owner =
        ctx.depth == 0 ? std::optional<ItemOwner>(ItemOwner{layer.id, inst.id}) : ctx.owner;
    ColorFx color = inst.color;
    // A blended instance becomes a group that refers to its surrounding group and mask, and the
    // items inside refer to the group by index. In masks and on outline layers no group is made.
    if (!in_mask_ && !layer.outline && inst.blend != BlendMode::Normal) {
      EvalGroup group;
      group.owner = owner;
      group.parent = ctx.group;
      group.mask = ctx.mask;
      group.blend = inst.blend;
      // A plain alpha factor moves from the colour to the group, so it fades the combined picture
      // once instead of every item separately, which would show overlaps. For alpha 0.5 the group
      // gets opacity 0.5 and the items keep factor 1. With an alpha offset or a factor outside 0
      // to 1 the colour effect stays whole on the items.
      if (color.add[3] == 0.0f && color.mul[3] >= 0.0f && color.mul[3] <= 1.0f) {
        group.opacity = color.mul[3];
        color.mul[3] = 1.0f;
      }
      nested.group = static_cast<std::uint32_t>(scene_.groups.size());
      scene_.groups.push_back(group);
    }
    nested.owner = owner;
    nested.clock_start = start;
    nested.xform = affine_then(xform_matrix_about_pivot(inst.xform, inst.pivot), ctx.xform);
    nested.color = color_then(color, ctx.color);
    nested.owner_xform = ctx.depth == 0 ? nested.xform : ctx.owner_xform;
    nested.frame = static_cast<std::uint32_t>(local);
    nested.depth = ctx.depth + 1;

    // Sizes before the descent mark where the instance's own items, masks and groups begin, so the
    // outline pass below touches nothing older.
    const std::size_t items_before = scene_.items.size();
    const std::size_t masks_before = scene_.masks.size();
    const std::size_t groups_before = scene_.groups.size();
    path_.push_back(symbol.id);
    evaluate_layers(symbol.timeline.layers, nested);
    path_.pop_back();
    clocks_.pop_back();

    if (!layer.outline) return;
    // Runs after the nested layers are finished and overwrites what they set, so where outline
    // layers are nested the outermost one decides the colour.
    const auto outline = [&](EvalItem& item) {
      item.outline = true;
      item.layer_color = layer.color;
      item.blend = BlendMode::Normal;
    };
    for (std::size_t i = items_before; i < scene_.items.size(); ++i) outline(scene_.items[i]);
    for (std::size_t m = masks_before; m < scene_.masks.size(); ++m)
      for (auto& item : scene_.masks[m].items) outline(item);
    // Groups are neutralised and not removed, because items and masks refer to them by index.
    for (std::size_t g = groups_before; g < scene_.groups.size(); ++g) {
      scene_.groups[g].blend = BlendMode::Normal;
      scene_.groups[g].opacity = 1.0f;
    }
  }

  const Document& doc_;
  const EvalOptions& options_;
  EvalScene scene_;
  // Symbols entered and not yet left, outermost first.
  std::vector<SymbolId> path_;
  // Clock levels from the root inwards, one for each nested timeline; replay_clock depends on this
  // order.
  std::vector<ClockLevel> clocks_;
  std::map<SymbolId, bool> movie_clip_memo_;
  std::uint32_t pass_ = 0;
  bool in_mask_ = false;
};

// Bounds helpers

// NaN passed over: the minimum of a NaN and a number is the number.
double min_num(double a, double b) {
  // std::min alone would give a result that depends on the order of the arguments when one is NaN.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}
double max_num(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

Rect mapped_box(const Rect& r, const Affine& m) {
  const Pt corners[4] = {m.apply({r.x0, r.y0}), m.apply({r.x1, r.y0}), m.apply({r.x1, r.y1}),
                         m.apply({r.x0, r.y1})};
  Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Pt& p : corners) {
    out.x0 = min_num(out.x0, p.x);
    out.y0 = min_num(out.y0, p.y);
    out.x1 = max_num(out.x1, p.x);
    out.y1 = max_num(out.y1, p.y);
  }
  return out;
}

Rect union_of(const Rect& a, const Rect& b) {
  return {min_num(a.x0, b.x0), min_num(a.y0, b.y0), max_num(a.x1, b.x1), max_num(a.y1, b.y1)};
}

// Touching edges count; a comparison with NaN fails.
bool touches(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 && a.x1 >= b.x0 && a.y0 <= b.y1 && a.y1 >= b.y0;
}

// The box starts at the origin with the asset's own size. There is none if the asset is missing or
// is not a bitmap.
std::optional<Rect> bitmap_rect(const Document& doc, const BitmapElement& bmp) {
  const auto asset = doc.asset(bmp.asset);
  if (!asset) return std::nullopt;
  const auto* kind = std::get_if<AssetKind::Bitmap>(&(*asset)->kind.type);
  if (!kind) return std::nullopt;
  return Rect{0.0, 0.0, static_cast<double>(kind->width), static_cast<double>(kind->height)};
}

// The element's own bounds (stroke included) mapped by m; instances have none.
std::optional<Rect> bounds_under(const Document& doc, const Element& element, const Affine& m) {
  // The box is taken in the element's own coordinates first and then mapped, which is quick but
  // can be loose under rotation; local_bounds avoids this for paths.
  if (const auto* path = std::get_if<VectorPath>(&element.type)) {
    const auto b = bounds(*path);
    if (!b) return std::nullopt;
    return mapped_box(*b, m);
  }
  if (const auto* bmp = std::get_if<BitmapElement>(&element.type)) {
    const auto r = bitmap_rect(doc, *bmp);
    if (!r) return std::nullopt;
    return mapped_box(*r, m);
  }
  if (const auto* raw = std::get_if<Raw>(&element.type)) {
    const auto r = raster_bounds(*raw);
    if (!r) return std::nullopt;
    return mapped_box(*r, m);
  }
  return std::nullopt;
}

// Grows the owner's existing box or appends a new one, so each owner occurs once and owners stay
// in order of first appearance. marquee_keep passes this order on.
void add_box(std::vector<OwnerBounds>& entries, const ItemOwner& owner, const Rect& rect) {
  for (auto& e : entries)
    if (e.owner == owner) {
      e.rect = union_of(e.rect, rect);
      return;
    }
  entries.push_back({owner, rect});
}

// True for a mask layer of the evaluated timeline itself, whose items are owned through that
// layer. Items of a mask inside a symbol are owned by the top-level instance and its layer, so
// they are not selected through the mask.
bool is_mask_layer_item(const EvalMask& mask, const EvalItem& item) {
  return item.owner && item.owner->layer == mask.layer;
}

// The pointer is borrowed from the shared layer and stays valid as long as the list keeps that
// layer.
const Layer* layer_in(const LayerList& layers, LayerId id) {
  for (const auto& l : layers)
    if (l->id == id) return l.get();
  return nullptr;
}

bool layer_pickable(const LayerList& layers, LayerId id) {
  return layer_in(layers, id) != nullptr && !layer_locked(layers, id);
}

EvalScene evaluate_for_picking(const Document& doc, TimelineRef timeline, std::uint32_t frame) {
  return evaluate(doc, timeline, frame, EvalOptions{});
}

}  // namespace

EvalScene evaluate(const Document& doc, TimelineRef timeline, std::uint32_t frame,
                   const EvalOptions& options) {
  Evaluator evaluator(doc, options);
  return evaluator.run(timeline, frame);
}

// The scene's storage passes through the evaluator and back, so a caller that evaluates frame
// after frame can reuse it.
void evaluate_into(EvalScene& scene, const Document& doc, TimelineRef timeline, std::uint32_t frame,
                   const EvalOptions& options) {
  Evaluator evaluator(doc, options, std::move(scene));
  scene = evaluator.run(timeline, frame);
}

KeyContent keyframe_elements_at(const Layer& layer, std::uint32_t key_frame, const Keyframe& key,
                                std::uint32_t frame) {
  if (frame > key_frame && key.tween) {
    // The first keyframe strictly after this one, so the divisor below is positive. With keys at
    // 10 and 20, frame 13 gives the fraction 0.3. On the keyframe itself, without a tween or after
    // the last key, the stored elements are returned as they are.
    const auto next = layer.keys.upper_bound(key_frame);
    if (next != layer.keys.end()) {
      const double fraction =
          static_cast<double>(frame - key_frame) / static_cast<double>(next->first - key_frame);
      return tween_span(key, *next->second, *key.tween, fraction);
    }
  }
  return KeyContent{key.elements, {}};
}

// Scene services

void remove_guides(EvalScene& scene) {
  // Counts the items that stay before each index, with one extra slot for a mask positioned at the
  // very end. For keep, guide, keep the counts are 0, 1, 1, 2, so a mask at position 2 moves to 1.
  // The positions must be converted before the items are erased, as they refer to the old list.
  std::vector<std::size_t> kept_before(scene.items.size() + 1, 0);
  for (std::size_t i = 0; i < scene.items.size(); ++i)
    kept_before[i + 1] = kept_before[i] + (scene.items[i].guide ? 0 : 1);
  for (auto& mask : scene.masks) {
    mask.position = kept_before[std::min(mask.position, scene.items.size())];
    std::erase_if(mask.items, [](const EvalItem& item) { return item.guide; });
  }
  std::erase_if(scene.items, [](const EvalItem& item) { return item.guide; });
}

// `owner_xform` is left as evaluated, so owner_local_bounds expects a scene that has not been
// through this.
void transform_scene_items(EvalScene& scene, const Affine& m) {
  for (auto& item : scene.items) item.xform = affine_then(item.xform, m);
  for (auto& mask : scene.masks)
    for (auto& item : mask.items) item.xform = affine_then(item.xform, m);
}

// Follows the masks from the innermost outwards and then reverses, so the outermost comes first.
// An index out of range, a repeated mask or the length limit ends the walk.
std::vector<std::uint32_t> mask_chain(const EvalScene& scene, std::optional<std::uint32_t> mask) {
  std::vector<std::uint32_t> chain;
  std::optional<std::uint32_t> m = mask;
  while (m && *m < scene.masks.size() && chain.size() < mask_chain_limit &&
         std::find(chain.begin(), chain.end(), *m) == chain.end()) {
    chain.push_back(*m);
    m = scene.masks[*m].mask;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::vector<std::pair<NestKind, std::uint32_t>> item_nesting(const EvalScene& scene,
                                                             const EvalItem& item) {
  // Indices as 64-bit values with `none` for absent, which keeps the walk's comparisons plain.
  constexpr std::int64_t none = -1;
  const auto index_of = [](std::optional<std::uint32_t> v) { return v ? std::int64_t{*v} : none; };
  std::vector<std::pair<NestKind, std::uint32_t>> out;
  std::int64_t m = index_of(item.mask);
  std::int64_t g = index_of(item.group);
  // Each round takes whichever of mask and group is closer to the item. A mask recorded in the
  // current group lies inside it and comes first; otherwise the group does, and the walk goes on
  // with the group's own mask and parent. If an item has mask 0 and group 0 and mask 0 has no
  // group, group 0 is taken, then mask 0 through it, and the reversed result is mask, group.
  while (out.size() < nesting_entry_limit) {
    std::pair<NestKind, std::uint32_t> entry;
    if (m != none && static_cast<std::size_t>(m) < scene.masks.size() &&
        (index_of(scene.masks[static_cast<std::size_t>(m)].group) == g ||
         (scene.masks[static_cast<std::size_t>(m)].group && g == none))) {
      const EvalMask& mask = scene.masks[static_cast<std::size_t>(m)];
      entry = {NestKind::Mask, static_cast<std::uint32_t>(m)};
      if (std::find(out.begin(), out.end(), entry) != out.end()) break;
      out.push_back(entry);
      if (index_of(mask.group) != g) g = none;
      m = index_of(mask.mask);
    } else if (g != none && static_cast<std::size_t>(g) < scene.groups.size()) {
      const EvalGroup& group = scene.groups[static_cast<std::size_t>(g)];
      entry = {NestKind::Group, static_cast<std::uint32_t>(g)};
      if (std::find(out.begin(), out.end(), entry) != out.end()) break;
      out.push_back(entry);
      m = index_of(group.mask);
      g = index_of(group.parent);
    } else {
      break;
    }
  }
  std::reverse(out.begin(), out.end());
  // Outlined items are drawn without blending, so their groups drop out while the masks still
  // apply.
  if (item.outline) std::erase_if(out, [](const auto& e) { return e.first == NestKind::Group; });
  return out;
}

// Camera

std::optional<CameraState> camera_at(const Document& doc, std::uint32_t frame) {
  // The first visible camera layer in the root decides alone: if it has no camera state at this
  // frame, later camera layers are not tried.
  const Layer* camera = nullptr;
  for (const auto& l : doc.root.layers)
    if (l->kind == LayerKind::Camera && l->visible) {
      camera = l.get();
      break;
    }
  if (!camera || frame >= camera->length) return std::nullopt;
  const auto at = camera->keyframe_at(frame);
  if (!at || !at->key->camera) return std::nullopt;
  const CameraState& a = *at->key->camera;
  const auto next = camera->keys.upper_bound(at->frame);
  if (frame == at->frame || !at->key->tween || next == camera->keys.end() || !next->second->camera)
    return a;
  const CameraState& b = *next->second->camera;
  const Tween& tween = *at->key->tween;
  // The eased fraction of the way to the next key; position, zoom and rotation share it.
  const double w = eval(tween.ease, static_cast<double>(frame - at->frame) /
                                        static_cast<double>(next->first - at->frame));
  CameraState out;
  out.x = a.x + (b.x - a.x) * w;
  out.y = a.y + (b.y - a.y) * w;
  // Zoom is interpolated by ratio so that it seems to change at an even speed: halfway from 1 to 4
  // it is 2, not 2.5. Logarithms need positive values, so other zooms are interpolated linearly.
  if (a.zoom > 0.0 && b.zoom > 0.0)
    out.zoom = std::exp(std::log(a.zoom) + w * (std::log(b.zoom) - std::log(a.zoom)));
  else
    out.zoom = a.zoom + (b.zoom - a.zoom) * w;
  // The angles go through lerp_xform so that the tween's rotation setting is applied as for
  // elements.
  Xform xa;
  xa.rot = a.rot;
  Xform xb;
  xb.rot = b.rot;
  out.rot = lerp_xform(xa, xb, w, tween.rotate).rot;
  return out;
}

void apply_camera_view(const Document& doc, std::uint32_t frame, EvalScene& scene) {
  const auto cam = camera_at(doc, frame);
  if (!cam) return;
  // The scene turns opposite to the camera.
  const double theta = -cam->rot * std::numbers::pi / 180.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double z = cam->zoom;
  const double cx = doc.stage.width / 2.0;
  const double cy = doc.stage.height / 2.0;
  Affine view{z * c, z * s, -z * s, z * c, 0.0, 0.0};
  // The offset puts the camera's point at the centre of the stage. On a 1920 by 1080 stage with
  // zoom 2, no rotation and the camera at (100, 50), it is (760, 440), and the point (100, 50)
  // lands on 200 + 760 = 960 and 100 + 440 = 540.
  view.tx = cx - z * (c * cam->x - s * cam->y);
  view.ty = cy - z * (s * cam->x + c * cam->y);
  transform_scene_items(scene, view);
}

bool is_valid(const CameraState& state) {
  // Both zoom limits are themselves allowed.
  return std::isfinite(state.x) && std::isfinite(state.y) && std::isfinite(state.rot) &&
         std::isfinite(state.zoom) && state.zoom >= camera_zoom_min &&
         state.zoom <= camera_zoom_max;
}

// Bounds

std::optional<Rect> element_bounds(const Document& doc, const EvalItem& item) {
  if (!item.element) return std::nullopt;
  return bounds_under(doc, *item.element, item.xform);
}

// Crops the item's box by the box around each mask's contents. It works on boxes, so the result
// may cover places where the shapes themselves don't meet. A mask without any bounds hides the
// item altogether, and one that touches it along an edge leaves a box of zero width or height.
std::optional<Rect> masked_item_bounds(const EvalScene& scene, const Document& doc,
                                       const EvalItem& item) {
  auto b = element_bounds(doc, item);
  if (!b) return std::nullopt;
  for (const std::uint32_t index : mask_chain(scene, item.mask)) {
    std::optional<Rect> m;
    for (const auto& mi : scene.masks[index].items)
      if (const auto mb = element_bounds(doc, mi)) m = m ? union_of(*m, *mb) : *mb;
    if (!m) return std::nullopt;
    if (!touches(*b, *m)) return std::nullopt;
    *b = Rect{std::max(b->x0, m->x0), std::max(b->y0, m->y0), std::min(b->x1, m->x1),
              std::min(b->y1, m->y1)};
  }
  return b;
}

std::vector<OwnerBounds> selection_bounds(const Document& doc, const EvalScene& scene) {
  std::vector<OwnerBounds> entries;
  for (const auto& item : scene.items)
    if (item.owner)
      if (const auto b = masked_item_bounds(scene, doc, item)) add_box(entries, *item.owner, *b);
  // Elements on mask layers are not among the scene's items, so they are added here, uncropped, to
  // stay selectable.
  for (const auto& mask : scene.masks)
    for (const auto& item : mask.items)
      if (is_mask_layer_item(mask, item))
        if (const auto b = element_bounds(doc, item)) add_box(entries, *item.owner, *b);
  return entries;
}

namespace {

// Bounds in the owner's coordinates: the item's transform followed by the inverse of the owner's
// leaves the placement inside the owner. There are none if the owner's transform is singular,
// since it can't be undone.
std::optional<Rect> local_bounds(const Document& doc, const EvalItem& item) {
  const Affine& o = item.owner_xform;
  const double det = o.a * o.d - o.b * o.c;
  if (!std::isfinite(det) || std::abs(det) < singular_det || !item.element) return std::nullopt;
  const auto inv = o.inverse();
  if (!inv) return std::nullopt;
  const Affine l = affine_then(item.xform, *inv);
  if (const auto* path = std::get_if<VectorPath>(&item.element->type)) {
    // A shift maps a box exactly, so the offset is not tested and the path needn't be copied.
    const bool plain = std::abs(l.a - 1.0) < identity_eps && std::abs(l.b) < identity_eps &&
                       std::abs(l.c) < identity_eps && std::abs(l.d - 1.0) < identity_eps;
    if (plain) return bounds_under(doc, *item.element, l);
    // Turning or scaling the path itself gives a tighter box than mapping its old one. It is done
    // on a copy because the element is shared with the document.
    VectorPath copy = path->clone();
    transform(copy, l);
    return bounds(copy);
  }
  return bounds_under(doc, *item.element, l);
}

// The item must have an owner. The transform is stored from the owner's first item, which is
// enough because all items of one top-level element carry the same one.
void add_local(std::vector<OwnerLocalBounds>& entries, const Document& doc, const EvalItem& item) {
  const auto r = local_bounds(doc, item);
  if (!r) return;
  for (auto& e : entries)
    if (e.owner == *item.owner) {
      e.rect = union_of(e.rect, *r);
      return;
    }
  entries.push_back({*r, *item.owner, item.owner_xform});
}

}  // namespace

std::vector<OwnerLocalBounds> owner_local_bounds(const Document& doc, const EvalScene& scene) {
  std::vector<OwnerLocalBounds> entries;
  // The masked bounds serve just as a test of whether the item shows at all; the box that is added
  // is not cropped by the masks.
  for (const auto& item : scene.items)
    if (item.owner && masked_item_bounds(scene, doc, item)) add_local(entries, doc, item);
  for (const auto& mask : scene.masks)
    for (const auto& item : mask.items)
      if (is_mask_layer_item(mask, item)) add_local(entries, doc, item);
  return entries;
}

// Guides are taken out first so they don't enlarge the result, which is none when nothing shows at
// this frame.
std::optional<Rect> timeline_bounds_at(const Document& doc, SymbolId symbol, std::uint32_t frame) {
  EvalScene scene = evaluate_for_picking(doc, TimelineRef::of(symbol), frame);
  remove_guides(scene);
  std::optional<Rect> out;
  for (const auto& item : scene.items)
    if (const auto b = masked_item_bounds(scene, doc, item)) out = out ? union_of(*out, *b) : *b;
  return out;
}

// Picking

bool hit_test_item(const Document& doc, const EvalItem& item, double x, double y,
                   double tolerance) {
  // The point is brought into the item's coordinates instead of moving the geometry, which needs
  // an invertible transform; an item squashed to a line or a point can't be hit.
  const Affine& m = item.xform;
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::abs(det) < singular_det || !item.element) return false;
  const auto inv = m.inverse();
  if (!inv) return false;
  const Pt q = inv->apply({x, y});
  // The tolerance is given in scene units and is divided by the average scale, the root of the
  // determinant. At scale 2 the determinant is 4, so a tolerance of 6 becomes 3 in the path's own
  // units.
  if (const auto* path = std::get_if<VectorPath>(&item.element->type))
    return hit_test(*path, q.x, q.y, tolerance / std::max(std::sqrt(std::abs(det)), scale_floor));
  // Bitmaps are hit anywhere in their rectangle, edges included, whatever their pixels hold; the
  // tolerance is not used.
  if (const auto* bmp = std::get_if<BitmapElement>(&item.element->type)) {
    const auto r = bitmap_rect(doc, *bmp);
    return r && q.x >= 0.0 && q.x <= r->x1 && q.y >= 0.0 && q.y <= r->y1;
  }
  if (const auto* raw = std::get_if<Raw>(&item.element->type))
    return raster_pixel_at(raw->tiles, floor_to_i64(q.x), floor_to_i64(q.y)).a >= raster_hit_alpha;
  return false;
}

// The point must hit something in every mask of the chain. An empty mask therefore rejects every
// point, and without a mask the answer is true.
bool point_in_masks(const EvalScene& scene, const Document& doc, std::optional<std::uint32_t> mask,
                    double x, double y) {
  for (const std::uint32_t index : mask_chain(scene, mask)) {
    const auto& items = scene.masks[index].items;
    if (std::none_of(items.begin(), items.end(),
                     [&](const EvalItem& item) { return hit_test_item(doc, item, x, y, 0.0); }))
      return false;
  }
  return true;
}

std::optional<ItemOwner> element_at_point(const Document& doc, TimelineRef timeline,
                                          std::uint32_t frame, double x, double y,
                                          double tolerance) {
  const auto layers = doc.timeline(timeline);
  if (!layers) return std::nullopt;
  const EvalScene scene = evaluate_for_picking(doc, timeline, frame);
  // A mask's position is the number of items below it, so position n lies just above item n − 1.
  // The loop below asks for it before testing that item, and the last call with 0 covers masks
  // beneath everything.
  const auto mask_hit = [&](std::size_t position) -> std::optional<ItemOwner> {
    for (const auto& mask : scene.masks) {
      if (mask.position != position) continue;
      for (auto it = mask.items.rbegin(); it != mask.items.rend(); ++it)
        if (is_mask_layer_item(mask, *it) && layer_pickable(**layers, it->owner->layer) &&
            hit_test_item(doc, *it, x, y, tolerance))
          return it->owner;
    }
    return std::nullopt;
  };
  for (std::size_t n = scene.items.size(); n > 0; --n) {
    if (const auto hit = mask_hit(n)) return hit;
    const EvalItem& item = scene.items[n - 1];
    // Items on locked layers are passed over, so a click reaches what lies under them.
    if (item.owner && layer_pickable(**layers, item.owner->layer) &&
        hit_test_item(doc, item, x, y, tolerance) && point_in_masks(scene, doc, item.mask, x, y))
      return item.owner;
  }
  return mask_hit(0);
}

// Filters by box first, then checks paths against their real shape, since a slanted line can miss
// a rectangle that its box touches. Other elements are judged by the box alone.
std::vector<ItemOwner> marquee_keep(const std::vector<OwnerBounds>& entries, const Rect& rect,
                                    const LayerList& layers, std::uint32_t frame,
                                    const EvalScene& scene) {
  std::vector<ItemOwner> kept;
  for (const auto& entry : entries) {
    if (!touches(entry.rect, rect)) continue;
    const Layer* layer = layer_in(layers, entry.owner.layer);
    if (!layer || layer_locked(layers, entry.owner.layer)) continue;
    const Element* element = layer->element_at(frame, entry.owner.element);
    if (element && std::holds_alternative<VectorPath>(element->type)) {
      // Only what the scene shows of the path can miss the rectangle: a path it does not show
      // at all is judged by its bounds alone.
      bool shown = false;
      bool meets = false;
      // One hit is enough to keep the owner, so further items are skipped once `meets` is set. An
      // item without a path counts as meeting the rectangle.
      const auto visit = [&](const EvalItem& item) {
        if (meets || !item.owner || !(*item.owner == entry.owner)) return;
        shown = true;
        const auto* path = item.element ? std::get_if<VectorPath>(&item.element->type) : nullptr;
        meets = !path || intersects_rect(*path, item.xform, rect);
      };
      for (const auto& item : scene.items) visit(item);
      for (const auto& mask : scene.masks)
        for (const auto& item : mask.items)
          if (is_mask_layer_item(mask, item)) visit(item);
      if (shown && !meets) continue;
    }
    kept.push_back(entry.owner);
  }
  return kept;
}

std::vector<ItemOwner> pick_in_rect(const Document& doc, TimelineRef timeline, std::uint32_t frame,
                                    const Rect& rect) {
  const auto layers = doc.timeline(timeline);
  if (!layers) return {};
  const EvalScene scene = evaluate_for_picking(doc, timeline, frame);
  return marquee_keep(selection_bounds(doc, scene), rect, **layers, frame, scene);
}

// Maps each local box back with its owner's transform, so the boxes are in the coordinates of the
// evaluated timeline.
std::vector<std::pair<ElementId, Rect>> collect_layer_boxes(
    const std::vector<OwnerLocalBounds>& entries, LayerId layer) {
  std::vector<std::pair<ElementId, Rect>> boxes;
  for (const auto& e : entries)
    if (e.owner.layer == layer)
      boxes.emplace_back(e.owner.element, mapped_box(e.rect, e.owner_xform));
  return boxes;
}

// Reads the layer directly without evaluating a scene, so hidden and locked layers are answered
// too. Going through keyframe_elements_at gives the tweened placement between keys.
std::optional<InstancePlacement> instance_placement(const Document& doc, TimelineRef timeline,
                                                    LayerId layer_id, std::uint32_t frame,
                                                    ElementId instance) {
  const auto layers = doc.timeline(timeline);
  if (!layers) return std::nullopt;
  const Layer* layer = layer_in(**layers, layer_id);
  if (!layer || frame >= layer->length) return std::nullopt;
  const auto at = layer->keyframe_at(frame);
  if (!at) return std::nullopt;
  const KeyContent content = keyframe_elements_at(*layer, at->frame, *at->key, frame);
  for (const auto& element : content.elements)
    if (const auto* inst = std::get_if<SymbolInstance>(&element->type);
        inst && inst->id == instance)
      return InstancePlacement{inst->symbol, xform_matrix_about_pivot(inst->xform, inst->pivot)};
  return std::nullopt;
}

}  // namespace kinu::core
