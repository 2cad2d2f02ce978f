// The document records' constructors, lookups, queries and copy-on-write access.
//
// Sections:
//   errors and matrices
//   records: constructors and time queries
//   document lookups
//   parent chains
//   document-wide queries
//   derived names
//   raster pixels
//   collection helpers
//   comparison and schema level
#include "model.hpp"

#include "text.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

namespace kinu::core {

// Errors and matrices

std::string CoreError::display() const {
  // Only NotFound gets a prefix, so the text of such an error names just the thing, as
  // missing_layer and its siblings below build it. Other kinds must carry a complete message
  // themselves.
  if (kind == Kind::NotFound) return "Not found: " + text;
  return text;
}

namespace {

constexpr double degrees_to_radians = std::numbers::pi / 180.0;

}  // namespace

std::optional<Affine> Affine::inverse() const {
  // Determinant of the 2×2 part; the translation has no influence on whether the matrix can be
  // inverted.
  const double det = a * d - c * b;
  // The finite test has to stand beside the size test: a NaN determinant compares false with
  // everything, so the size test alone would let it through.
  if (!std::isfinite(det) || std::abs(det) < singular_det) return std::nullopt;
  const double k = 1.0 / det;
  // The last two terms are the inverted 2×2 part applied to (−tx, −ty). With a = 2, d = 4, tx = 6,
  // ty = 8 and no b or c, det is 8 and the result is a = 0.5, d = 0.25, tx = −3, ty = −2, which
  // takes (6, 8) back to the origin.
  return Affine{d * k, -b * k, -c * k, a * k, (c * ty - d * tx) * k, (b * tx - a * ty) * k};
}

// The result maps a point through `first` and its output through `then`, so the order matters:
// scaling by 2 and then moving by 10 takes x = 3 to 16, while the opposite order gives 26.
Affine affine_then(const Affine& first, const Affine& then) {
  return Affine{
      then.a * first.a + then.c * first.b,
      then.b * first.a + then.d * first.b,
      then.a * first.c + then.c * first.d,
      then.b * first.c + then.d * first.d,
      then.a * first.tx + then.c * first.ty + then.tx,
      then.b * first.tx + then.d * first.ty + then.ty,
  };
}

// x and y of the transform are where the pivot lands, not a plain offset. The 2×2 part is built
// first because the translation is derived from it.
Affine xform_matrix_about_pivot(const Xform& xform, Pt pivot) {
  const double r = xform.rot * degrees_to_radians;
  const double kx = xform.skx * degrees_to_radians;
  const double ky = xform.sky * degrees_to_radians;
  Affine m;
  // The x axis turns by rot + sky and the y axis by rot + skx, so equal skews on both act as extra
  // rotation.
  m.a = xform.sx * std::cos(r + ky);
  m.b = xform.sx * std::sin(r + ky);
  m.c = -xform.sy * std::sin(r + kx);
  m.d = xform.sy * std::cos(r + kx);
  // The translation takes up whatever the 2×2 part does to the pivot. With rot = 90, unit scale,
  // no skew, pivot (10, 0) and target (100, 50), the pivot turns to (0, 10), so tx = 100 and ty =
  // 40, and the pivot ends at (100, 50).
  m.tx = xform.x - (m.a * pivot.x + m.c * pivot.y);
  m.ty = xform.y - (m.b * pivot.x + m.d * pivot.y);
  return m;
}

// Records: constructors and time queries

ElementId Element::id() const {
  // The id lives inside each alternative of the variant, so a new element type needs an `id` field
  // for this and set_id to compile.
  return std::visit([](const auto& e) { return e.id; }, type);
}

void Element::set_id(ElementId id) {
  std::visit([id](auto& e) { e.id = id; }, type);
}

namespace {

constexpr Rgba8 default_layer_color{79, 143, 255, 255};

// Each call allocates its own record, so two new layers do not start out sharing a keyframe.
SharedKeyframe empty_keyframe() { return std::make_shared<Keyframe>(); }

}  // namespace

// Goes through the Map constructor so that an empty list also leaves the pointer null.
KeyMap::KeyMap(std::initializer_list<value_type> entries) : KeyMap(Map(entries)) {}

KeyMap::KeyMap(Map entries) {
  // A null pointer stands for a map without keys, so code in this class has to test map_ before it
  // dereferences it.
  if (!entries.empty()) map_ = std::make_shared<Map>(std::move(entries));
}

// The way to a writable map, creating one when there is none yet. The call may swap map_ for a
// copy, after which iterators taken earlier still belong to the old map; the methods below carry
// them over with private_position.
KeyMap::Map& KeyMap::mut() {
  if (!map_) {
    map_ = std::make_shared<Map>();
    return *map_;
  }
  return shared_mut(map_);
}

// Turns a position in the possibly shared map into the same position in the private one. Once it
// has returned, another mut() finds a sole owner and keeps the map, so the result stays valid for
// the insert or erase that follows.
KeyMap::const_iterator KeyMap::private_position(const_iterator at) {
  // A sole owner is not copied, so the iterator already points into the right map.
  if (map_ && map_.use_count() == 1) return at;
  const bool at_end = at == end();
  // The end position has no frame to read; the 0 is a filler that the return below does not use.
  const std::uint32_t frame = at_end ? 0 : at->first;
  Map& keys = mut();
  return at_end ? keys.cend() : keys.find(frame);
}

// If the frame already has a key, nothing is replaced: the returned iterator points at the
// existing key and the caller's node handle keeps its content.
KeyMap::Map::iterator KeyMap::insert(const_iterator hint, node_type&& node) {
  const const_iterator at = private_position(hint);
  return mut().insert(at, std::move(node));
}

// As with std::map, an existing key at the same frame wins and the entry is not stored.
KeyMap::Map::iterator KeyMap::insert(const_iterator hint, const value_type& entry) {
  const const_iterator at = private_position(hint);
  return mut().insert(at, entry);
}

KeyMap::size_type KeyMap::erase(std::uint32_t frame) {
  // Tested before mut(), so erasing a frame that has no key does not copy a shared map.
  if (!contains(frame)) return 0;
  return mut().erase(frame);
}

KeyMap::Map::iterator KeyMap::erase(const_iterator at) {
  const const_iterator pos = private_position(at);
  return mut().erase(pos);
}

// Removes the half-open range: erasing from key 5 to key 12 takes out 5 and leaves 12 in place.
KeyMap::Map::iterator KeyMap::erase(const_iterator first, const_iterator last) {
  // Without other owners both iterators are already valid in the map that gets changed.
  if (map_ && map_.use_count() == 1) return mut().erase(first, last);
  // Both ends found again in the copy; the frame of the end is read before the copy is made.
  const bool to_end = last == end();
  const std::uint32_t last_frame = to_end ? 0 : last->first;
  // This call makes the copy and moves map_ to it, so from here on `last` belongs to the old map
  // and must not be used with `keys`.
  const const_iterator from = private_position(first);
  Map& keys = mut();
  return keys.erase(from, to_end ? keys.cend() : keys.find(last_frame));
}

// A missing frame gives an empty node handle and leaves the map shared; test the handle before
// using it.
KeyMap::node_type KeyMap::extract(std::uint32_t frame) {
  if (!contains(frame)) return {};
  return mut().extract(frame);
}

KeyMap::node_type KeyMap::extract(const_iterator at) {
  // The node must come out of the private map, or the other owners of the shared one would lose
  // their key.
  const const_iterator pos = private_position(at);
  return mut().extract(pos);
}

Layer Layer::new_default(LayerId id) {
  Layer layer;
  layer.id = id;
  layer.name = "Layer 1";
  layer.color = default_layer_color;
  // The key at frame 0 goes with the length of 1 below: keyframe_at needs both a key at or before
  // the frame and a length beyond it.
  layer.keys.emplace(0, empty_keyframe());
  layer.length = 1;
  return layer;
}

Layer Layer::create(LayerId id, std::string name, LayerKind kind, Rgba8 color,
                    std::uint32_t length) {
  Layer layer;
  layer.id = id;
  layer.name = std::move(name);
  layer.kind = kind;
  layer.color = color;
  // Audio and folder layers start without keys and with the default length, whatever length is
  // passed. A length of 0 gets no key either, since a key on frame 0 would lie past the end.
  if (kind != LayerKind::Audio && kind != LayerKind::Folder && length > 0) {
    layer.keys.emplace(0, empty_keyframe());
    layer.length = length;
  }
  return layer;
}

// Finds the key in force at a frame, that is, the last one at or before it. With keys at 0 and 10
// and a length of 20, frame 9 gives key 0, frame 10 gives key 10 and frame 20 gives nothing. The
// keyframe pointer is borrowed from the layer.
std::optional<KeyAt> Layer::keyframe_at(std::uint32_t frame) const {
  if (frame >= length) return std::nullopt;
  auto it = keys.upper_bound(frame);
  // Every key lies after the frame, for example a first key at 5 when frame 3 is asked for.
  // Stepping back from begin() would be undefined.
  if (it == keys.begin()) return std::nullopt;
  --it;
  return KeyAt{it->first, it->second.get()};
}

// The exclusive end of the span holding the frame: with keys at 0 and 10 and a length of 20, frame
// 4 gives 10 and frame 12 gives 20. The frame is not checked against the length, so one past the
// end can get a smaller number back.
std::uint32_t Layer::span_end(std::uint32_t frame) const {
  const auto it = keys.upper_bound(frame);
  return it == keys.end() ? length : it->first;
}

bool Layer::has_key_after(std::uint32_t frame) const {
  return keys.upper_bound(frame) != keys.end();
}

// Looks in the key in force at the frame, so any frame of a span finds the same elements. The
// pointer is borrowed from that key; null means no key or no such id.
const Element* Layer::element_at(std::uint32_t frame, ElementId id) const {
  const auto at = keyframe_at(frame);
  if (!at) return nullptr;
  for (const auto& element : at->key->elements) {
    if (element->id() == id) return element.get();
  }
  return nullptr;
}

// Document lookups

Document Document::create(std::string name, std::uint32_t width, std::uint32_t height,
                          std::uint32_t fps_num, std::uint32_t fps_den) {
  Document doc;
  doc.schema = 1;
  doc.name = std::move(name);
  doc.stage.width = width;
  doc.stage.height = height;
  doc.stage.background = Rgba8{255, 255, 255, 255};
  doc.stage.fps = Fps{fps_num, fps_den};
  doc.root.layers.push_back(std::make_shared<Layer>(Layer::new_default(LayerId{1})));
  // The first layer has taken id 1. Starting any lower would hand the same id out twice.
  doc.next_id = 2;
  return doc;
}

namespace {

CoreError missing_layer(LayerId id) {
  return CoreError::not_found("layer " + id_text(IdLetter::Layer, id.value));
}
CoreError missing_symbol(SymbolId id) {
  return CoreError::not_found("symbol " + id_text(IdLetter::Symbol, id.value));
}
CoreError missing_asset(AssetId id) {
  return CoreError::not_found("asset " + id_text(IdLetter::Asset, id.value));
}

// A linear search that answers null for an unknown id; the parent-chain functions rely on that to
// cope with parents that are not in the list.
const Layer* layer_in(const LayerList& layers, LayerId id) {
  for (const auto& layer : layers) {
    if (layer->id == id) return layer.get();
  }
  return nullptr;
}

}  // namespace

std::expected<const Asset*, CoreError> Document::asset(AssetId id) const {
  const auto it = assets.find(id);
  if (it == assets.end()) return std::unexpected(missing_asset(id));
  return it->second.get();
}

std::expected<const SymbolDef*, CoreError> Document::symbol(SymbolId id) const {
  const auto it = symbols.find(id);
  if (it == symbols.end()) return std::unexpected(missing_symbol(id));
  return it->second.get();
}

// Gives write access to one symbol. The map's own slot is passed on, so that a copy made for
// writing replaces the shared record in this document; pointers obtained earlier from symbol() may
// then show the old record.
std::expected<SymbolDef*, CoreError> Document::symbol_mut(SymbolId id) {
  const auto it = symbols.find(id);
  if (it == symbols.end()) return std::unexpected(missing_symbol(id));
  return &shared_mut(it->second);
}

// Lookup errors are passed on unchanged, so an unknown symbol reads the same here as in symbol().
// The returned list belongs to the document and must not outlive it.
std::expected<const LayerList*, CoreError> Document::timeline(TimelineRef tl) const {
  if (tl.is_root()) return &root.layers;
  const auto symbol_def = symbol(*tl.symbol);
  if (!symbol_def) return std::unexpected(symbol_def.error());
  return &(*symbol_def)->timeline.layers;
}

std::expected<LayerList*, CoreError> Document::timeline_mut(TimelineRef tl) {
  if (tl.is_root()) return &root.layers;
  const auto symbol_def = symbol_mut(*tl.symbol);
  if (!symbol_def) return std::unexpected(symbol_def.error());
  // Only the symbol record has been made writable at this point. The layers in the list may still
  // be shared, so change one through find_layer_mut rather than through its pointer.
  return &(*symbol_def)->timeline.layers;
}

std::expected<const Layer*, CoreError> find_layer(const LayerList& layers, LayerId id) {
  if (const Layer* layer = layer_in(layers, id)) return layer;
  return std::unexpected(missing_layer(id));
}

std::expected<Layer*, CoreError> find_layer_mut(LayerList& layers, LayerId id) {
  // The slot is taken by reference for a reason: a copied pointer would count as one more owner,
  // and the writable copy would never reach the list.
  for (auto& slot : layers) {
    if (slot->id == id) return &shared_layer_mut(slot);
  }
  return std::unexpected(missing_layer(id));
}

// Names are compared exactly, and the first match in the map's order wins when several symbols
// have the same name.
const SymbolDef* symbol_by_name(const Document& doc, std::string_view name) {
  for (const auto& [id, symbol] : doc.symbols) {
    if (symbol->name == name) return symbol.get();
  }
  return nullptr;
}

std::uint32_t timeline_length(const LayerList& layers) {
  // Starting at 1 gives an empty timeline, or one with only audio layers, a length of one frame.
  std::uint32_t longest = 1;
  for (const auto& layer : layers) {
    if (layer->kind != LayerKind::Audio) longest = std::max(longest, layer->length);
  }
  return longest;
}

std::uint32_t symbol_length(const SymbolDef& symbol) {
  return timeline_length(symbol.timeline.layers);
}

// Parent chains

namespace {

// Calls `visit` with each parent above the layer, nearest first, until it returns true or
// the chain ends; answers whether `visit` stopped it.
template <typename Visit>
bool walk_parents(const LayerList& layers, const Layer& layer, Visit visit) {
  std::optional<LayerId> next = layer.parent;
  // The depth limit ends the walk when parents form a loop, such as A under B under A. Parents
  // beyond the limit are not visited.
  for (int depth = 0; depth < parent_chain_limit && next; ++depth) {
    const Layer* parent = layer_in(layers, *next);
    // A parent id that is not in the list ends the chain as if the layer were at the top.
    if (!parent) return false;
    if (visit(*parent)) return true;
    next = parent->parent;
  }
  return false;
}

}  // namespace

// A layer is hidden by its own flag or by a hidden folder anywhere above it. Parents of other
// kinds do not hide it, and an unknown id counts as shown.
bool layer_shown(const LayerList& layers, LayerId id) {
  const Layer* layer = layer_in(layers, id);
  if (!layer) return true;
  if (!layer->visible) return false;
  return !walk_parents(layers, *layer,
                       [](const Layer& p) { return p.kind == LayerKind::Folder && !p.visible; });
}

// Follows the same chain as layer_shown with the locked flag, but here an unknown id answers
// false, meaning unlocked.
bool layer_locked(const LayerList& layers, LayerId id) {
  const Layer* layer = layer_in(layers, id);
  if (!layer) return false;
  if (layer->locked) return true;
  return walk_parents(layers, *layer,
                      [](const Layer& p) { return p.kind == LayerKind::Folder && p.locked; });
}

int layer_depth(const LayerList& layers, LayerId id) {
  const Layer* layer = layer_in(layers, id);
  if (!layer) return 0;
  int depth = 0;
  // The callback returns false each time so that the walk runs to the top. The count includes
  // every kind of parent and cannot exceed parent_chain_limit.
  walk_parents(layers, *layer, [&depth](const Layer&) {
    ++depth;
    return false;
  });
  return depth;
}

// Looks at the direct parent only: a layer in a folder that itself sits under a mask gets no
// answer here.
std::optional<LayerId> mask_of(const LayerList& layers, LayerId id) {
  const Layer* layer = layer_in(layers, id);
  if (!layer || !layer->parent) return std::nullopt;
  const Layer* parent = layer_in(layers, *layer->parent);
  if (!parent || parent->role != LayerRole::Mask) return std::nullopt;
  return parent->id;
}

// The walk begins at the parent, so a layer is not inside itself unless its parent chain loops
// back to it.
bool is_inside(const LayerList& layers, LayerId id, LayerId ancestor) {
  const Layer* layer = layer_in(layers, id);
  if (!layer) return false;
  return walk_parents(layers, *layer, [ancestor](const Layer& p) { return p.id == ancestor; });
}

// Document-wide queries

std::vector<TimelineEntry> all_timelines(const Document& doc) {
  // The root comes first and the symbols follow in map order. The entries point into the document,
  // so the list is good only while the document stays unchanged.
  std::vector<TimelineEntry> out;
  out.reserve(doc.symbols.size() + 1);
  out.push_back({TimelineRef::root(), &doc.root.layers});
  for (const auto& [id, symbol] : doc.symbols)
    out.push_back({TimelineRef::of(id), &symbol->timeline.layers});
  return out;
}

// Counts placements, not distinct elements: a bitmap held in three keys counts three times. A
// symbol's timeline is counted once, however often the symbol is placed.
std::size_t count_asset_uses(const Document& doc, AssetId asset) {
  std::size_t uses = 0;
  for (const auto& entry : all_timelines(doc)) {
    for (const auto& layer : *entry.layers) {
      uses += static_cast<std::size_t>(
          std::count_if(layer->clips.begin(), layer->clips.end(),
                        [asset](const AudioClip& c) { return c.asset == asset; }));
      for (const auto& [frame, key] : layer->keys) {
        for (const auto& element : key->elements) {
          const auto* bitmap = std::get_if<BitmapElement>(&element->type);
          if (bitmap && bitmap->asset == asset) ++uses;
        }
      }
    }
  }
  return uses;
}

std::size_t count_clips_past_end(const std::vector<AudioClip>& clips, AssetId asset,
                                 std::uint64_t source_frames) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  std::size_t count = 0;
  for (const auto& clip : clips) {
    if (clip.asset != asset) continue;
    // The sum is capped at the largest value instead of wrapping, since a wrapped end would look
    // small and pass as in range. An offset of 100 with a length of 50 ends at 150, which fits 150
    // source frames but is counted against 149.
    const std::uint64_t end =
        clip.length > most - clip.src_offset ? most : clip.src_offset + clip.length;
    if (end > source_frames) ++count;
  }
  return count;
}

// One entry per placement, in the order of timelines, layers, frames and elements. An instance
// held in several keys is listed for each of them.
std::vector<UseSite> symbol_use_sites(const Document& doc, SymbolId symbol) {
  std::vector<UseSite> sites;
  for (const auto& entry : all_timelines(doc)) {
    for (const auto& layer : *entry.layers) {
      for (const auto& [frame, key] : layer->keys) {
        for (const auto& element : key->elements) {
          const auto* instance = std::get_if<SymbolInstance>(&element->type);
          if (instance && instance->symbol == symbol)
            sites.push_back({entry.tl, layer->id, frame, instance->id});
        }
      }
    }
  }
  return sites;
}

std::vector<SymbolId> symbols_placed_in(const LayerList& layers) {
  std::vector<SymbolId> placed;
  std::set<SymbolId> seen;
  for (const auto& layer : layers) {
    for (const auto& [frame, key] : layer->keys) {
      for (const auto& element : key->elements) {
        const auto* instance = std::get_if<SymbolInstance>(&element->type);
        // The set decides whether the id is new and the vector keeps the order of first
        // appearance.
        if (instance && seen.insert(instance->symbol).second) placed.push_back(instance->symbol);
      }
    }
  }
  return placed;
}

// Searches depth first through placed symbols. If A places B and B places C, A reaches C on the
// second round. A symbol does not reach itself just by being the start; it has to be placed
// somewhere along the way.
bool symbol_reaches(const Document& doc, SymbolId start, SymbolId target) {
  std::vector<SymbolId> stack{start};
  std::set<SymbolId> visited;
  while (!stack.empty()) {
    const SymbolId id = stack.back();
    stack.pop_back();
    // Skipping visited symbols keeps the search finite when symbols place each other, and avoids
    // rereading one placed in many spots.
    if (!visited.insert(id).second) continue;
    const auto it = doc.symbols.find(id);
    if (it == doc.symbols.end()) continue;
    const auto placed = symbols_placed_in(it->second->timeline.layers);
    // Tested on the placed ids before they are looked up, so a target that is placed but has no
    // definition in the document is still found.
    if (std::find(placed.begin(), placed.end(), target) != placed.end()) return true;
    stack.insert(stack.end(), placed.begin(), placed.end());
  }
  return false;
}

std::optional<std::uint32_t> find_label(const SymbolDef& symbol, std::string_view label) {
  std::optional<std::uint32_t> found;
  for (const auto& layer : symbol.timeline.layers) {
    for (const auto& [frame, key] : layer->keys) {
      // Layers are visited one after the other, so a later layer may hold an earlier frame; the
      // smallest one is kept.
      if (key->label == label && (!found || frame < *found)) found = frame;
    }
  }
  return found;
}

std::vector<FrameLabel> frame_labels(const SymbolDef& symbol) {
  std::vector<FrameLabel> labels;
  // The views point at the labels inside the keyframes, which stay put while the symbol is only
  // read.
  std::set<std::string_view> seen;
  for (const auto& layer : symbol.timeline.layers) {
    for (const auto& [frame, key] : layer->keys) {
      if (key->label.empty() || !seen.insert(key->label).second) continue;
      labels.push_back({frame, key->label});
    }
  }
  // Labels on the same frame are ordered by their text, so their order does not depend on the
  // order of the layers.
  std::sort(labels.begin(), labels.end(), [](const FrameLabel& a, const FrameLabel& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.label < b.label;
  });
  return labels;
}

// Derived names

std::string fit_name(std::string_view base, std::string_view suffix) {
  // The limit counts characters, not bytes, so the cut is made with take_chars rather than substr
  // and cannot split a character.
  const std::size_t suffix_chars = char_count(suffix);
  // Guards the unsigned subtraction. A suffix as long as the limit leaves no room for the base,
  // and the suffix itself is never cut.
  const std::size_t room = suffix_chars >= name_limit_chars ? 0 : name_limit_chars - suffix_chars;
  std::string_view kept = take_chars(base, room);
  // White space is trimmed only when the base was cut: a cut after "Left " followed by " 2" would
  // otherwise leave two spaces. A base that fits keeps its own trailing space.
  if (kept.size() < base.size()) {
    while (const std::size_t n = trailing_white_space_bytes(kept)) kept.remove_suffix(n);
  }
  std::string out(kept);
  out += suffix;
  return out;
}

namespace {

// " 2": the suffix of a numbered name.
std::string number_suffix(std::uint64_t n) {
  std::string suffix(1, ' ');
  suffix += std::to_string(n);
  return suffix;
}

bool layer_named(const LayerList& layers, std::string_view name) {
  return std::any_of(layers.begin(), layers.end(),
                     [name](const SharedLayer& l) { return l->name == name; });
}

}  // namespace

std::string unique_layer_name(const Document& doc, TimelineRef tl, std::string_view base) {
  const auto layers = doc.timeline(tl);
  // An unknown timeline has no names to clash with, so the base comes back as it is, without a
  // number or a cut.
  if (!layers) return std::string(base);
  // Layer names carry a number from 1 on. The loop needs no bound: each n gives a different suffix
  // and the list is finite, so a free name turns up.
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = fit_name(base, number_suffix(n));
    if (!layer_named(**layers, candidate)) return candidate;
  }
}

// Unlike layers, a symbol may keep the base without a number: "Hero" stays "Hero" if it is free
// and becomes "Hero 2" if it is taken.
std::string unique_symbol_name(const Document& doc, std::string_view base) {
  std::string candidate = fit_name(base, "");
  for (std::uint64_t n = 2; symbol_by_name(doc, candidate); ++n)
    candidate = fit_name(base, number_suffix(n));
  return candidate;
}

// Raster pixels

TileKey tile_key_of(std::int32_t x, std::int32_t y) { return {x >> tile_shift, y >> tile_shift}; }

// Byte position of a pixel inside its tile: rows follow each other, with four bytes per pixel.
// Must be used with the tile that tile_key_of names for the same coordinates.
std::size_t tile_offset_of(std::int32_t x, std::int32_t y) {
  // Masking works because the side is a power of two, and it stays right for negative coordinates:
  // x = −1 falls in tile −1, in its last column, where the % operator would give −1.
  constexpr std::int32_t in_tile = tile_side_px - 1;
  return (static_cast<std::size_t>(y & in_tile) * tile_side_px +
          static_cast<std::size_t>(x & in_tile)) *
         4;
}

Rgba8 raster_pixel(const Raw& raster, std::int32_t x, std::int32_t y) {
  const auto it = raster.tiles.find(tile_key_of(x, y));
  // Tiles are stored sparsely; a pixel without one reads as fully transparent.
  if (it == raster.tiles.end()) return Rgba8{0, 0, 0, 0};
  const Tile& tile = *it->second;
  const std::size_t at = tile_offset_of(x, y);
  return Rgba8{tile[at], tile[at + 1], tile[at + 2], tile[at + 3]};
}

// The box covers whole tiles, not just painted pixels. Tiles (−1, 0) and (0, 0) give x from −side
// to side and y from 0 to side.
std::optional<Rect> raster_bounds(const Raw& raster) {
  if (raster.tiles.empty()) return std::nullopt;
  constexpr double side = tile_side_px;
  // An inverted infinite box, which the first tile replaces entirely. The test for an empty raster
  // above keeps it from being returned.
  Rect box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const auto& [key, tile] : raster.tiles) {
    box.x0 = std::min(box.x0, side * key.tx);
    box.y0 = std::min(box.y0, side * key.ty);
    box.x1 = std::max(box.x1, side * key.tx + side);
    box.y1 = std::max(box.y1, side * key.ty + side);
  }
  return box;
}

// Collection helpers

std::vector<PathNode> polygon_vertices(Pt center, double radius, std::uint32_t vertex_count,
                                       double rotation_deg, bool star, double inner_ratio,
                                       std::uint32_t first, std::uint32_t end) {
  std::vector<PathNode> nodes;
  // The test keeps the unsigned subtraction from wrapping into a huge reservation; the loop below
  // does nothing for such a range.
  if (end > first) nodes.reserve(end - first);
  const double count = vertex_count;
  // The −90 puts vertex 0 straight above the centre when y grows downwards. Four vertices with
  // radius 10 around (0, 0) begin at (0, −10) and go on to (10, 0).
  const double turn = (rotation_deg - 90.0) * degrees_to_radians;
  for (std::uint32_t k = first; k < end; ++k) {
    // Odd vertices of a star sit on the inner radius, so vertex_count covers both tips and
    // notches: a five-pointed star needs 10.
    const double d = star && k % 2 == 1 ? radius * inner_ratio : radius;
    // The angle comes from k and the full count, not from the previous vertex, so building a range
    // in pieces gives the same points as building it at once. vertex_count must not be 0 when the
    // range holds vertices.
    const double theta = (static_cast<double>(k) / count) * 2.0 * std::numbers::pi + turn;
    PathNode node;
    node.id = k;
    node.p = {center.x + std::cos(theta) * d, center.y + std::sin(theta) * d};
    nodes.push_back(node);
  }
  return nodes;
}

// node_id is a running counter that the caller keeps. Starting at 5 with rings of 2, 3 and 4
// points, the first ring is dropped, the others get ids 5 to 7 and 8 to 11, and the counter is
// left at 12.
std::vector<Contour> rings_to_contours(const std::vector<std::vector<Pt>>& rings,
                                       std::uint32_t& node_id) {
  constexpr std::size_t smallest_ring = 3;
  std::vector<Contour> contours;
  for (const auto& ring : rings) {
    // Fewer than three points enclose no area. Dropped rings use up no ids.
    if (ring.size() < smallest_ring) continue;
    Contour contour;
    contour.closed = true;
    contour.nodes.reserve(ring.size());
    for (Pt p : ring) {
      PathNode node;
      node.id = node_id++;
      node.p = p;
      contour.nodes.push_back(node);
    }
    contours.push_back(std::move(contour));
  }
  return contours;
}

std::optional<std::vector<KeyRun>> reverse_runs(const Layer& layer, std::uint32_t start,
                                                std::uint32_t end) {
  const std::uint32_t e = std::min(end, layer.length);
  // A range of one frame or none has nothing to reverse. The sum is made in 64 bits because start
  // + 1 would wrap to 0 at the largest frame number.
  if (static_cast<std::uint64_t>(start) + 1 >= e) return std::vector<KeyRun>{};
  if (!layer.keys.contains(start)) return std::nullopt;
  // An end inside the layer must fall on a key; otherwise the range would stop in the middle of a
  // span.
  if (end < layer.length && !layer.keys.contains(end)) return std::nullopt;

  // Frames start … e − 1: a frame with a key opens a run, every other frame lengthens it.
  std::vector<KeyRun> runs;
  for (auto it = layer.keys.lower_bound(start); it != layer.keys.end() && it->first < e; ++it) {
    const auto next = std::next(it);
    // A run lasts until the next key or the end of the range. Keys at 0, 3 and 5 with the range 0
    // to 8 give runs of 3, 2 and 3 frames.
    const std::uint32_t run_end = next == layer.keys.end() || next->first > e ? e : next->first;
    runs.push_back({it->second, run_end - it->first});
  }
  const std::size_t n = runs.size();
  for (std::size_t k = 0; k < n / 2; ++k) {
    const KeyRun& a = runs[k];
    const KeyRun& b = runs[n - 1 - k];
    if (a.frames != b.frames || !Keyframe::eq(*a.key, *b.key)) return std::nullopt;
  }
  return runs;
}

std::vector<std::pair<LayerId, std::uint32_t>> camera_keys_without_state(const LayerList& layers) {
  std::vector<std::pair<LayerId, std::uint32_t>> found;
  for (const auto& layer : layers) {
    if (layer->kind != LayerKind::Camera) continue;
    for (const auto& [frame, key] : layer->keys) {
      if (!key->camera) found.emplace_back(layer->id, frame);
    }
  }
  return found;
}

std::vector<std::size_t> layer_subtree_positions(const LayerList& layers, std::size_t from,
                                                 std::size_t to, LayerId id) {
  std::vector<std::size_t> positions;
  // Only positions in [from, to) are tested, but parents are looked up in the whole list, so a
  // descendant is found even when the layer itself lies outside the range.
  for (std::size_t i = from; i < to && i < layers.size(); ++i) {
    if (layers[i]->id == id || is_inside(layers, layers[i]->id, id)) positions.push_back(i);
  }
  return positions;
}

// The result follows the order of the ids, not of the layer list. Unknown ids are left out, a
// repeated id appears again, and the records are shared rather than copied.
LayerList layers_by_ids(const std::vector<LayerId>& ids, const LayerList& layers) {
  LayerList found;
  for (LayerId id : ids) {
    const auto it = std::find_if(layers.begin(), layers.end(),
                                 [id](const SharedLayer& l) { return l->id == id; });
    if (it != layers.end()) found.push_back(*it);
  }
  return found;
}

// Comparison and schema level
//
// Floating-point fields compare with ==, so 0 equals −0 and a NaN equals nothing. The fast
// equality takes two references to the same shared record as equal unread; the saved-file
// equality reads everything, since a document read back shares nothing with the original.

namespace {

enum class Sharing : bool { Shortcut, ReadAll };

// Equal lengths and equal bytes; one buffer shared by both is equal without reading it.
bool tiles_eq(const TileMap& a, const TileMap& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
    // Allowed in both sharing modes, because tiles hold plain bytes and a buffer always equals
    // itself.
    if (ia->second == ib->second) continue;
    // The null tests come first so that neither pointer is read when only one is set.
    if (!ia->second || !ib->second || *ia->second != *ib->second) return false;
  }
  return true;
}

bool samples_eq(const SharedSamples& a, const SharedSamples& b, Sharing sharing) {
  // Missing samples equal only missing samples; past this line both pointers can be read.
  if (!a || !b) return !a && !b;
  if (sharing == Sharing::Shortcut && a == b) return true;
  return *a == *b;
}

bool paths_eq(const VectorPath& a, const VectorPath& b, Sharing sharing) {
  return a.id == b.id && a.contours == b.contours && a.stroke == b.stroke && a.fill == b.fill &&
         a.fill_rule == b.fill_rule && samples_eq(a.samples, b.samples, sharing);
}

bool element_eq(const Element& a, const Element& b, Sharing sharing) {
  // With the same index on both sides, the std::get calls on b below cannot throw.
  if (a.type.index() != b.type.index()) return false;
  if (const auto* pa = std::get_if<VectorPath>(&a.type))
    return paths_eq(*pa, std::get<VectorPath>(b.type), sharing);
  if (const auto* ia = std::get_if<SymbolInstance>(&a.type))
    return *ia == std::get<SymbolInstance>(b.type);
  if (const auto* ba = std::get_if<BitmapElement>(&a.type))
    return *ba == std::get<BitmapElement>(b.type);
  // Whatever is left is taken to be Raw. A new element type needs its own branch above, or
  // std::get throws here.
  const Raw& ra = std::get<Raw>(a.type);
  const Raw& rb = std::get<Raw>(b.type);
  return ra.id == rb.id && raster_tiles_eq(ra, rb);
}

bool element_lists_eq(const ElementList& a, const ElementList& b, Sharing sharing) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (sharing == Sharing::Shortcut && a[i] == b[i]) continue;
    // Position counts: the same elements stacked in another order are not equal.
    if (!element_eq(*a[i], *b[i], sharing)) return false;
  }
  return true;
}

bool motion_eq(const SharedMotionPath& a, const SharedMotionPath& b) {
  if (!a || !b) return !a && !b;
  const auto& na = a->contour.nodes;
  const auto& nb = b->contour.nodes;
  // The sizes are compared before path_nodes_eq is called, since that function requires both lists
  // to hold the counted nodes.
  return a->orient == b->orient && a->contour.closed == b->contour.closed &&
         na.size() == nb.size() && path_nodes_eq(na, nb, na.size());
}

bool keyframe_eq(const Keyframe& a, const Keyframe& b, Sharing sharing) {
  // Both branches end in element_lists_eq and differ only in whether shared records may be
  // skipped.
  const bool elements = sharing == Sharing::ReadAll
                            ? elements_eq(a.elements, b.elements)
                            : element_lists_eq(a.elements, b.elements, sharing);
  return elements && a.tween == b.tween && a.label == b.label && a.camera == b.camera &&
         motion_eq(a.motion, b.motion);
}

bool key_maps_eq(const KeyMap& a, const KeyMap& b, Sharing sharing) {
  // One shared map settles the whole comparison at once; further down the shortcut works key by
  // key.
  if (sharing == Sharing::Shortcut && a.shares_with(b)) return true;
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
    if (sharing == Sharing::Shortcut && ia->second == ib->second) continue;
    if (!keyframe_eq(*ia->second, *ib->second, sharing)) return false;
  }
  return true;
}

// Fields are listed by hand, so one added to Layer is ignored by both document equalities until it
// is added here. The keys come last because they cost the most to compare.
bool layer_eq(const Layer& a, const Layer& b, Sharing sharing) {
  return a.id == b.id && a.name == b.name && a.kind == b.kind && a.visible == b.visible &&
         a.locked == b.locked && a.outline == b.outline && a.color == b.color &&
         a.length == b.length && a.muted == b.muted && a.solo == b.solo && a.parent == b.parent &&
         a.role == b.role && a.clips == b.clips &&
         (sharing == Sharing::ReadAll ? keyframe_maps_eq(a.keys, b.keys)
                                      : key_maps_eq(a.keys, b.keys, sharing));
}

bool layer_lists_eq(const LayerList& a, const LayerList& b, Sharing sharing) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (sharing == Sharing::Shortcut && a[i] == b[i]) continue;
    if (!layer_eq(*a[i], *b[i], sharing)) return false;
  }
  return true;
}

bool symbol_eq(const SymbolDef& a, const SymbolDef& b, Sharing sharing) {
  if (a.id != b.id || a.name != b.name || a.kind != b.kind || a.folder != b.folder) return false;
  const LayerList& la = a.timeline.layers;
  const LayerList& lb = b.timeline.layers;
  return sharing == Sharing::Shortcut ? layers_eq(la, lb)
                                      : la.size() == lb.size() && layer_records_eq(la, lb);
}

// Maps of equal size walked together in key order.
template <typename Map, typename ValueEq>
bool maps_eq(const Map& a, const Map& b, Sharing sharing, ValueEq value_eq) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    // Equal sizes alone do not mean equal keys: {1, 2} and {1, 3} part at the second step.
    if (ia->first != ib->first) return false;
    if (sharing == Sharing::Shortcut && ia->second == ib->second) continue;
    if (!value_eq(*ia->second, *ib->second)) return false;
  }
  return true;
}

// The values both document equalities compare first: name, next id, stage and guides.
bool document_values_eq(const Document& a, const Document& b) {
  const Stage& sa = a.stage;
  const Stage& sb = b.stage;
  if (a.name != b.name || a.next_id != b.next_id) return false;
  if (sa.width != sb.width || sa.height != sb.height || sa.background != sb.background ||
      sa.fps != sb.fps)
    return false;
  return sa.guides == sb.guides;
}

}  // namespace

bool Element::eq(const Element& a, const Element& b) { return element_eq(a, b, Sharing::ReadAll); }

bool elements_eq(const ElementList& a, const ElementList& b) {
  return element_lists_eq(a, b, Sharing::ReadAll);
}

bool Keyframe::eq(const Keyframe& a, const Keyframe& b) {
  return keyframe_eq(a, b, Sharing::ReadAll);
}

bool Asset::eq(const Asset& a, const Asset& b) {
  if (a.id != b.id || a.name != b.name || a.folder != b.folder || !AssetKind::eq(a.kind, b.kind) ||
      a.sha256 != b.sha256 || a.ext != b.ext || a.source_name != b.source_name) {
    return false;
  }
  // Content missing on one side only makes the assets differ. When both have it, the pointers are
  // compared first to avoid reading the bytes of a shared buffer.
  if (!a.content || !b.content) return !a.content && !b.content;
  return a.content == b.content || *a.content == *b.content;
}

bool layers_eq(const LayerList& a, const LayerList& b) {
  return layer_lists_eq(a, b, Sharing::Shortcut);
}

bool symbols_differ(const SymbolMap& a, const SymbolMap& b) {
  // Document::eq meets this through the order of its && terms. In a build without asserts, maps of
  // different sizes are still reported as different, because maps_eq tests the size itself.
  assert(a.size() == b.size() && "the caller compares the sizes first");
  return !maps_eq(a, b, Sharing::Shortcut, [](const SymbolDef& x, const SymbolDef& y) {
    return symbol_eq(x, y, Sharing::Shortcut);
  });
}

bool assets_differ(const AssetMap& a, const AssetMap& b) {
  assert(a.size() == b.size() && "the caller compares the sizes first");
  return !maps_eq(a, b, Sharing::Shortcut, Asset::eq);
}

// Needs no size test beforehand, unlike symbols_differ.
bool symbols_eq_saved(const SymbolMap& a, const SymbolMap& b) {
  return maps_eq(a, b, Sharing::ReadAll, [](const SymbolDef& x, const SymbolDef& y) {
    return symbol_eq(x, y, Sharing::ReadAll);
  });
}

bool assets_eq_saved(const AssetMap& a, const AssetMap& b) {
  return maps_eq(a, b, Sharing::ReadAll, Asset::eq);
}

bool keyframe_maps_eq(const KeyMap& a, const KeyMap& b) {
  return key_maps_eq(a, b, Sharing::ReadAll);
}

bool raster_tiles_eq(const Raw& a, const Raw& b) { return tiles_eq(a.tiles, b.tiles); }

// Compares only the first `count` nodes, so longer lists may differ after that. Both lists must
// reach that far, as std::equal does not check the end of the second one.
bool path_nodes_eq(const std::vector<PathNode>& a, const std::vector<PathNode>& b,
                   std::size_t count) {
  assert(a.size() >= count && b.size() >= count && "both lists hold the counted nodes");
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count), b.begin());
}

bool layer_records_eq(const LayerList& a, const LayerList& b) {
  return layer_lists_eq(a, b, Sharing::ReadAll);
}

// Cheap values are compared first, and each size test must stay ahead of its differ call, whose
// assert depends on it.
bool Document::eq(const Document& a, const Document& b) {
  return document_values_eq(a, b) && layers_eq(a.root.layers, b.root.layers) &&
         a.symbols.size() == b.symbols.size() && !symbols_differ(a.symbols, b.symbols) &&
         a.assets.size() == b.assets.size() && !assets_differ(a.assets, b.assets);
}

// The counterpart for a document read back from a file: every step down uses ReadAll, so the cost
// grows with the whole document even if nothing has changed.
bool Document::eq_saved(const Document& a, const Document& b) {
  return document_values_eq(a, b) && a.root.layers.size() == b.root.layers.size() &&
         layer_records_eq(a.root.layers, b.root.layers) && symbols_eq_saved(a.symbols, b.symbols) &&
         assets_eq_saved(a.assets, b.assets);
}

namespace {

// Calls `found` on every element of every key of every timeline until it answers true.
template <typename Found>
bool any_element(const Document& doc, Found found) {
  for (const auto& entry : all_timelines(doc)) {
    for (const auto& layer : *entry.layers) {
      for (const auto& [frame, key] : layer->keys) {
        for (const auto& element : key->elements) {
          if (found(*element)) return true;
        }
      }
    }
  }
  return false;
}

bool is_shaped_radial(const Paint& paint) {
  const auto* radial = std::get_if<Paint::Radial>(&paint.kind);
  return radial && radial->shape.has_value();
}

}  // namespace

bool uses_transformed_nib_or_radial(const Document& doc) {
  return any_element(doc, [](const Element& element) {
    const auto* path = std::get_if<VectorPath>(&element.type);
    if (!path) return false;
    // A nib counts only as part of a stroke, while a shaped radial counts in the stroke or in the
    // fill.
    if (path->stroke && (path->stroke->nib || is_shaped_radial(path->stroke->paint))) return true;
    return path->fill && is_shaped_radial(*path->fill);
  });
}

// Only symbol instances and bitmaps are asked for a blend mode; paths and rasters answer false.
bool uses_blend_modes(const Document& doc) {
  return any_element(doc, [](const Element& element) {
    if (const auto* instance = std::get_if<SymbolInstance>(&element.type))
      return instance->blend != BlendMode::Normal;
    if (const auto* bitmap = std::get_if<BitmapElement>(&element.type))
      return bitmap->blend != BlendMode::Normal;
    return false;
  });
}

// Answers the lowest schema number that covers what the document uses. The tests run from the
// highest down, so the first hit decides: a document with both a blend mode and a nib gets 3, one
// with only guides gets 2.
std::uint32_t Document::required_schema() const {
  if (uses_transformed_nib_or_radial(*this)) return 3;
  if (uses_blend_modes(*this) || !stage.guides.empty()) return 2;
  return 1;
}

}  // namespace kinu::core
