// Frame and keyframe edits of one layer, through the per-frame key table.
//
// Sections:
//   copies under new ids
//   key tables: expanding, storing, what a frame shows
//   frame range edits
//   keyframe insertion and clearing
//   explanations of edits that would change nothing
#include "frames.hpp"

#include "model_services.hpp"
#include "path.hpp"
#include "text.hpp"
#include "tween.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <limits>

namespace kinu::core {

namespace {

// Edits the keys and length of a layer. Most edits expand the sparse key map into a table with one
// slot per frame, null where a frame is held, change the slots and give the table to
// store_dense_keyframes, which rebuilds the map and the length. Edits that must preserve a picture
// read it from a snapshot taken before they write. Keys may be shared between table, snapshot and
// map, so a changed key is put in as a new object. New ids come from the caller's counter, and the
// check and explain functions only build messages.
constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();
// Ids drawn while copying a held key into the clipboard are discarded; they start far above any
// document's counter so they can never be mistaken for real ones.
constexpr std::uint64_t scratch_id_start = (std::uint64_t{1} << 63) - 1;
// More layers than this are counted rather than named in explanations.
constexpr std::size_t named_layers_max = 3;

SharedKeyframe share(Keyframe key) { return std::make_shared<Keyframe>(std::move(key)); }
SharedKeyframe empty_key() { return std::make_shared<Keyframe>(); }

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  // Compares against the room left, which cannot wrap: 4294967294 plus 5 gives 4294967295.
  return b > u32_max - a ? u32_max : a + b;
}

LayerList drawing_layers(const LayerList& layers) {
  LayerList kept;
  for (const auto& layer : layers) {
    if (holds_frames(*layer)) kept.push_back(layer);
  }
  return kept;
}

// Users see frames counted from 1. The 64-bit parameter keeps the addition from wrapping for the
// largest 32-bit frame.
std::string frame_number(std::uint64_t frame) { return std::to_string(frame + 1); }

// The filled entry at or before `frame` (clamped to the table), else 0 when entry 0 is empty too.
std::size_t holding_index(const FrameSlots& table, std::size_t frame) {
  // The table must not be empty, or size() − 1 would wrap around.
  std::size_t i = std::min(frame, table.size() - 1);
  while (i > 0 && !table[i]) --i;
  return i;
}

// The first filled entry after `frame`.
std::optional<std::size_t> next_filled(const FrameSlots& table, std::size_t frame) {
  for (std::size_t k = frame + 1; k < table.size(); ++k) {
    if (table[k]) return k;
  }
  return std::nullopt;
}

// The piece of the contour's arc-length polyline between two fractions of its length, as an open
// contour of straight segments; none when the contour gives no polyline.
std::optional<Contour> path_section(const Contour& contour, double from, double to) {
  const auto poly = motion_path_points(contour);
  if (!poly) return std::nullopt;
  return motion_path_section(*poly, from, to);
}

std::optional<CameraState> camera_between(const Keyframe& from, const Keyframe& to, double e) {
  // Without a view on both sides there is nothing to blend, so the earlier key's view, or its
  // absence, is held.
  if (!from.camera || !to.camera) return from.camera;
  const CameraState& a = *from.camera;
  const CameraState& b = *to.camera;
  CameraState out;
  out.x = a.x + e * (b.x - a.x);
  out.y = a.y + e * (b.y - a.y);
  // Zoom is perceived by ratio, so it moves evenly in log space when it can.
  out.zoom = a.zoom > 0.0 && b.zoom > 0.0
                 ? std::exp(std::log(a.zoom) + e * (std::log(b.zoom) - std::log(a.zoom)))
                 : a.zoom + e * (b.zoom - a.zoom);
  // The tween's rotate setting turns the camera as it turns an element.
  Xform ra;
  ra.rot = a.rot;
  Xform rb;
  rb.rot = b.rot;
  // Reads from.tween unchecked; held_key calls this only after finding a tween.
  out.rot = lerp_xform(ra, rb, e, from.tween->rotate).rot;
  return out;
}

// What the table shows at `frame`, given the holding entry i (null when nothing holds it) and the
// first filled entry after the frame.
Keyframe held_key(const FrameSlots& table, std::size_t i, std::optional<std::size_t> j,
                  std::uint32_t frame, std::uint64_t& ids) {
  // Nothing holds the frame, so the result is an empty key and no id is drawn.
  if (!table[i]) return Keyframe{};
  const Keyframe& from = *table[i];
  // On the key itself, without a tween or with no later key there is nothing to blend. The copy
  // drops the label, so a label does not spread to other frames.
  if (i == frame || !from.tween || !j) return copy_with_new_ids(from, ids, false);

  const Keyframe& to = *table[*j];
  // With keys at 4 and 10, frame 7 gives 3 / 6 = 0.5. The divisor is positive because the next key
  // lies after the frame and the holder does not.
  const double t = static_cast<double>(frame - i) / static_cast<double>(*j - i);
  const double e = eval(from.tween->ease, t);

  Keyframe between;
  // tween_span gets the linear t together with the tween, while the camera and the motion path use
  // the eased e.
  between.elements = tween_span(from, to, *from.tween, t).elements;
  // The same tween is carried on, so the new key goes on moving towards the next one.
  between.tween = from.tween;
  between.camera = camera_between(from, to, e);
  if (from.motion) {
    // Only the part of the path not yet travelled belongs to the new key; without a section it
    // gets no motion path.
    if (auto rest = path_section(from.motion->contour, e, 1.0)) {
      between.motion =
          std::make_shared<MotionPath>(MotionPath{std::move(*rest), from.motion->orient});
    }
  }
  return copy_with_new_ids(between, ids, false);
}

// A new empty key; on a camera layer it keeps the view the layer showed at `frame` before.
SharedKeyframe blank_key(const Layer& layer, const FrameSlots& snapshot, std::uint32_t frame,
                         std::uint64_t& ids) {
  // The held key is built only for its camera, so on a camera layer the counter may advance for
  // elements that are then dropped.
  auto key = empty_key();
  if (layer.kind == LayerKind::Camera)
    key->camera = frames::held_key_at(snapshot, frame, ids).camera;
  return key;
}

}  // namespace

// Copies under new ids

Element copy_with_new_id(const Element& element, std::uint64_t& ids) {
  Element copy = element;
  // The copy takes the counter's current value and the counter moves past it, so one counter
  // passed through many copies never repeats an id.
  copy.set_id(ElementId{ids++});
  return copy;
}

ElementList elements_into_symbol(const ElementList& elements, std::uint64_t& ids, const Affine& m) {
  ElementList out;
  out.reserve(elements.size());
  for (const auto& element : elements) {
    Element copy = copy_with_new_id(*element, ids);
    // Paths have their own geometry transformed, while symbol instances and bitmaps get a new
    // placement that takes their pivot into account. Elements of other kinds are copied with only
    // a new id.
    if (auto* path = std::get_if<VectorPath>(&copy.type)) {
      transform(*path, m);
    } else if (auto* instance = std::get_if<SymbolInstance>(&copy.type)) {
      instance->xform = transform_xform(instance->xform, instance->pivot, m);
    } else if (auto* bitmap = std::get_if<BitmapElement>(&copy.type)) {
      bitmap->xform = transform_xform(bitmap->xform, bitmap->pivot, m);
    }
    out.push_back(std::make_shared<Element>(std::move(copy)));
  }
  return out;
}

Keyframe copy_with_new_ids(const Keyframe& key, std::uint64_t& ids, bool keep_label) {
  // Built field by field, so a field added to Keyframe is lost in copies unless it is added here
  // too.
  Keyframe copy;
  copy.elements.reserve(key.elements.size());
  for (const auto& element : key.elements) {
    copy.elements.push_back(std::make_shared<Element>(copy_with_new_id(*element, ids)));
  }
  copy.tween = key.tween;
  if (keep_label) copy.label = key.label;
  copy.camera = key.camera;
  copy.motion = key.motion;
  return copy;
}

// Key tables

void store_dense_keyframes(Layer& layer, FrameSlots table) {
  assert(table.size() <= u32_max && "frame counts are bounded by the command layer's frame limit");
  // A layer with frames needs a key at frame 0, because every later frame looks backwards for its
  // holder.
  if (!table.empty() && !table[0]) table[0] = empty_key();
  // The old map's nodes are reused for the new entries, so an edit of a long layer allocates
  // only for the keys it adds.
  KeyMap::Map& old = layer.keys.mut();
  std::vector<KeyMap::node_type> spare;
  spare.reserve(old.size());
  while (!old.empty()) spare.push_back(old.extract(old.begin()));
  KeyMap::Map keys;
  for (std::size_t f = 0; f < table.size(); ++f) {
    if (!table[f]) continue;
    const auto frame = static_cast<std::uint32_t>(f);
    if (spare.empty()) {
      keys.emplace_hint(keys.end(), frame, std::move(table[f]));
      continue;
    }
    // Which old node is taken does not matter, since both its frame and its key are overwritten.
    KeyMap::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key() = frame;
    node.mapped() = std::move(table[f]);
    // Frames come in ascending order, so the end is always the right hint and no search is needed.
    keys.insert(keys.end(), std::move(node));
  }
  // The length is the table's size, not the last key's frame, so trailing null slots survive as
  // held frames.
  layer.length = static_cast<std::uint32_t>(table.size());
  // The old map was emptied above, so the swap installs the new entries; nodes still in spare are
  // freed on return.
  old.swap(keys);
}

// Added slots are null, which means the last key before them is held longer.
void resize_frame_slots(FrameSlots& table, std::size_t n) { table.resize(n); }

namespace frames {

FrameSlots expand_keys(const Layer& layer) {
  FrameSlots table(layer.length);
  // The map is ordered, so the loop can stop at the first key outside the layer's length.
  for (auto it = layer.keys.begin(); it != layer.keys.end() && it->first < layer.length; ++it) {
    table[it->first] = it->second;
  }
  return table;
}

Keyframe held_key_at(const FrameSlots& table, std::uint32_t frame, std::uint64_t& ids) {
  assert(!table.empty() && "an empty table shows nothing to hold");
  // Searches the table in both directions on each call; convert_to_keyframes tracks the two
  // indices itself to avoid that over a long range.
  return held_key(table, holding_index(table, frame), next_filled(table, frame), frame, ids);
}

std::vector<std::uint32_t> keys_in_range(const Layer& layer, std::uint32_t start,
                                         std::uint32_t end) {
  std::vector<std::uint32_t> found;
  const std::uint32_t stop = std::min(end, layer.length);
  if (!holds_frames(layer) || start >= stop) return found;
  // The end is exclusive, and frame 0 is left out because clear_keyframe refuses it. With keys at
  // 0, 3 and 8, the range 0 to 8 yields only 3.
  for (auto it = layer.keys.lower_bound(std::max(start, 1u));
       it != layer.keys.end() && it->first < stop; ++it) {
    found.push_back(it->first);
  }
  return found;
}

KeyMap copy_keys_with_new_ids(const KeyMap& keys, std::uint64_t& ids) {
  // Labels are kept here, unlike in the copies made for held frames.
  KeyMap::Map copy;
  for (const auto& [frame, key] : keys)
    copy.emplace_hint(copy.end(), frame, share(copy_with_new_ids(*key, ids, true)));
  return KeyMap(std::move(copy));
}

// Frame range edits

void insert_frames(Layer& layer, std::uint32_t at, std::uint32_t count) {
  if (count == 0 || !holds_frames(layer)) return;
  // A layer without frames first needs its key at 0, and the frames before the insertion point are
  // counted in: at 3 with count 2 gives length 5.
  if (layer.length == 0) {
    layer.keys.insert_or_assign(0u, empty_key());
    layer.length = saturating_add(at, count);
    return;
  }
  if (at >= layer.length) {
    layer.length = saturating_add(at, count);
    return;
  }
  // The later keys' map nodes are moved under their new frames, so nothing is reallocated.
  KeyMap::Map& keys = layer.keys.mut();
  std::vector<KeyMap::node_type> later;
  // A key exactly at the insertion point stays, so the new frames extend its hold: with keys at 0
  // and 5, inserting 3 at 4 moves 5 to 8, while inserting at 5 moves nothing. The iterator steps
  // on before its node is extracted. All nodes leave the map before any returns, so a moved key
  // cannot meet one still waiting.
  for (auto it = keys.upper_bound(at); it != keys.end();) later.push_back(keys.extract(it++));
  for (auto& node : later) {
    assert(node.key() <= u32_max - count &&
           "frame counts are bounded by the command layer's frame limit");
    node.key() += count;
    keys.insert(keys.end(), std::move(node));
  }
  layer.length = saturating_add(layer.length, count);
}

void remove_frames(Layer& layer, std::uint32_t start, std::uint32_t count) {
  if (start >= layer.length || count == 0 || !holds_frames(layer)) return;
  // The end is exclusive and cut to the layer, also when start plus count would overflow.
  const std::uint32_t e = std::min(layer.length, saturating_add(start, count));
  FrameSlots table = expand_keys(layer);
  // Frame e keeps its picture when the key holding it is among the removed frames.
  if (e < table.size() && !table[e]) {
    const std::size_t holder = holding_index(table, e);
    // With keys at 0 and 4, removing frames 3 to 5 puts key 4 into slot 6, which then becomes
    // frame 3. The pointer can be shared without a copy because its old slot is erased next. A
    // holder before the range survives and needs no such move.
    if (holder >= start) table[e] = table[holder];
  }
  table.erase(table.begin() + start, table.begin() + e);
  store_dense_keyframes(layer, std::move(table));
}

std::expected<void, std::string> set_span_end(Layer& layer, std::uint32_t key, std::uint32_t end) {
  if (key >= layer.length || !layer.keys.contains(key)) {
    return std::unexpected("Frame " + frame_number(key) + " is not a keyframe.");
  }
  if (end <= key) return std::unexpected("An exposure must last at least one frame.");
  const std::uint32_t span_end = layer.span_end(key);
  // Inserting at the span's last frame leaves this key alone and pushes the next one. For key 4
  // with span end 8, an end of 10 inserts 2 frames at 7, and an end of 6 removes frames 6 and 7.
  if (end > span_end)
    insert_frames(layer, span_end - 1, end - span_end);
  else if (end < span_end)
    remove_frames(layer, end, span_end - end);
  return {};
}

std::expected<void, std::string> clear_frames(Layer& layer, std::uint32_t start, std::uint32_t end,
                                              std::uint64_t& ids) {
  if (!holds_frames(layer)) return std::unexpected("Audio layers do not have frames to clear.");
  if (start >= end) return {};
  FrameSlots table = expand_keys(layer);
  if (table.empty()) table.push_back(empty_key());
  const FrameSlots snapshot = table;
  // The frame after the range may be held by a key about to vanish, so it gets its own copy of
  // what it showed.
  if (end < table.size() && !snapshot[end]) table[end] = share(held_key_at(snapshot, end, ids));
  // A range running past the last frame lengthens the layer.
  if (table.size() < end) resize_frame_slots(table, end);
  // One blank key at the start holds the whole range. In a ten-frame layer with one key at 0,
  // clearing 3 to 6 (end exclusive) leaves keys at 0, 3 and 6.
  table[start] = blank_key(layer, snapshot, start, ids);
  std::fill(table.begin() + start + 1, table.begin() + end, nullptr);
  store_dense_keyframes(layer, std::move(table));
  return {};
}

void vacate_frames(Layer& layer, std::uint32_t start, std::uint32_t end) {
  const std::uint32_t e = std::min(end, layer.length);
  if (!holds_frames(layer) || start >= e) return;
  FrameSlots table = expand_keys(layer);
  SharedKeyframe first;
  // Frame 0 cannot stay without a key, so it gets a fresh one that keeps the camera's view.
  // Elsewhere no blank key is placed, and the key before the range is held through it, and beyond
  // it up to the next key.
  if (start == 0) {
    first = empty_key();
    if (layer.kind == LayerKind::Camera && table[0]) first->camera = table[0]->camera;
  }
  std::fill(table.begin() + start, table.begin() + e, nullptr);
  if (first) table[0] = std::move(first);
  store_dense_keyframes(layer, std::move(table));
}

ClipLayer copy_layer_frames(const Layer& layer, std::uint32_t start, std::uint32_t end) {
  ClipLayer clip;
  const std::uint32_t e = std::min(end, layer.length);
  if (start >= e) return clip;
  clip.len = e - start;
  const FrameSlots table = expand_keys(layer);
  if (table[start]) {
    // Offsets count from the start of the copied range. Keys are stored with their present ids,
    // and paste_frames draws new ones.
    clip.keys.emplace_back(0, *table[start]);
  } else {
    std::uint64_t scratch = scratch_id_start;
    // The first copied frame was only held, so the picture shown there is made into a key;
    // paste_frames refuses a clip without a key at offset 0.
    clip.keys.emplace_back(0, held_key_at(table, start, scratch));
  }
  for (std::uint32_t f = start + 1; f < e; ++f) {
    if (table[f]) clip.keys.emplace_back(f - start, *table[f]);
  }
  return clip;
}

std::expected<void, std::string> paste_frames(Layer& layer, std::uint32_t at, const ClipLayer& clip,
                                              bool overwrite, bool hold, std::uint64_t& ids) {
  if (!holds_frames(layer))
    return std::unexpected("Cannot paste frames into audio layer '" + layer.name + "'.");
  if (clip.len == 0) return {};
  if (clip.keys.empty() || clip.keys.front().first != 0) {
    return std::unexpected("Frame clipboard data is malformed (no keyframe at its first frame).");
  }
  // Every offset is checked before any id is drawn, so a refusal leaves the counter as it was too.
  for (const auto& entry : clip.keys) {
    if (entry.first >= clip.len)
      return std::unexpected("Frame clipboard data is malformed (keyframe outside its range).");
  }
  // Slots without a clip key stay null, so held frames within the clip are pasted as held frames.
  FrameSlots block(clip.len);
  for (const auto& [offset, key] : clip.keys)
    block[offset] = share(copy_with_new_ids(key, ids, true));

  FrameSlots table = expand_keys(layer);
  // For a paste at 0 the clip's own first key fills slot 0, so no empty key is needed there.
  if (at != 0 && table.empty()) table.push_back(empty_key());
  // Pasting beyond the last frame fills the gap with held frames.
  if (table.size() < at) resize_frame_slots(table, at);
  const FrameSlots snapshot = table;
  if (overwrite) {
    // Added in 64 bits where size_t has them, so a paste near the 32-bit limit does not wrap.
    const std::size_t block_end = std::size_t{at} + clip.len;
    // Without hold, the first frame after the block gets a key with its former picture. With hold,
    // the last pasted key runs on until the next key.
    if (!hold && block_end < table.size() && !snapshot[block_end]) {
      table[block_end] = share(held_key_at(snapshot, static_cast<std::uint32_t>(block_end), ids));
    }
    if (table.size() < block_end) resize_frame_slots(table, block_end);
    // Null slots are moved over too, which removes old keys inside the pasted range.
    std::move(block.begin(), block.end(), table.begin() + at);
  } else {
    // The frame at the insertion point will be shifted behind the block, so it is given its own
    // key first; otherwise it would show the clip's last key.
    if (!hold && at < table.size() && !snapshot[at])
      table[at] = share(held_key_at(snapshot, at, ids));
    table.insert(table.begin() + at, std::make_move_iterator(block.begin()),
                 std::make_move_iterator(block.end()));
  }
  store_dense_keyframes(layer, std::move(table));
  return {};
}

void reverse_frames(Layer& layer, std::uint32_t start, std::uint32_t end, std::uint64_t& ids) {
  const std::uint32_t e = std::min(end, layer.length);
  // Fewer than two frames have nothing to reverse. The comparison is made in 64 bits so start + 1
  // cannot wrap.
  if (!holds_frames(layer) || std::uint64_t{e} <= std::uint64_t{start} + 1) return;
  FrameSlots table = expand_keys(layer);
  const FrameSlots snapshot = table;
  // Gives the range a key at its first frame, which also ensures that runs is not empty when the
  // loop below extends its last entry.
  if (!snapshot[start]) table[start] = share(held_key_at(snapshot, start, ids));
  // The frames after the range keep their picture.
  if (e < table.size() && !snapshot[e]) table[e] = share(held_key_at(snapshot, e, ids));

  // Each run is a key and the number of frames it covers, so hold lengths travel with their keys.
  // A for 4 frames then B for 2 becomes B at the start and A two frames later.
  std::vector<std::pair<SharedKeyframe, std::uint32_t>> runs;
  for (std::uint32_t f = start; f < e; ++f) {
    if (table[f])
      runs.emplace_back(std::move(table[f]), 1);
    else
      ++runs.back().second;
  }
  std::uint32_t f = start;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    table[f] = std::move(run->first);
    f += run->second;
  }
  store_dense_keyframes(layer, std::move(table));
}

std::string layer_list_suffix(const LayerList& layers) {
  // Expects at least one layer, since an empty list would leave a bare " on ".
  if (layers.size() > named_layers_max) return " on " + std::to_string(layers.size()) + " layers";
  std::string text = " on ";
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (i > 0) text += ", ";
    text += layers[i]->name;
  }
  return text;
}

// Words the reason why a reversal has no effect. It does not compare the keys itself, so its last
// two messages hold only when the reversal leaves the layers as they are.
std::optional<std::string> check_reverse(const LayerList& layers, std::uint32_t start,
                                         std::uint32_t end) {
  const LayerList drawing = drawing_layers(layers);
  if (drawing.empty()) return std::nullopt;
  if (std::uint64_t{end} <= std::uint64_t{start} + 1)
    return "Select two or more frames to reverse them.";
  const std::string selection = frames_label(start, end);
  const std::string suffix = layer_list_suffix(drawing);
  if (std::none_of(drawing.begin(), drawing.end(),
                   [&](const SharedLayer& l) { return start < l->length; })) {
    return selection + " are past the last frame" + suffix + ".";
  }
  bool several_runs = false;
  for (const auto& layer : drawing) {
    // A layer that gives no runs ends the check without any message.
    const auto runs = reverse_runs(*layer, start, end);
    if (!runs) return std::nullopt;
    several_runs = several_runs || runs->size() > 1;
  }
  if (several_runs)
    return selection + " read the same backwards" + suffix + ": reversed, they stay the same.";
  return selection + " hold one keyframe and its held frames" + suffix +
         ": reversed, they stay the same.";
}

// Keyframe insertion and clearing

std::expected<void, std::string> insert_keyframe(Layer& layer, std::uint32_t at, bool blank,
                                                 std::uint64_t& ids) {
  if (!holds_frames(layer)) return std::unexpected("Audio layers do not have keyframes.");
  if (at < layer.length && layer.keys.contains(at)) {
    return std::unexpected("Frame " + frame_number(at) + " is already a keyframe.");
  }
  FrameSlots table = expand_keys(layer);
  if (table.empty()) table.push_back(empty_key());
  // Frame 0 has no key yet at this point, so storing the table is enough: it fills slot 0 with an
  // empty key.
  if (at == 0) {
    store_dense_keyframes(layer, std::move(table));
    return {};
  }
  if (at >= table.size()) resize_frame_slots(table, std::size_t{at} + 1);

  const std::size_t i = holding_index(table, at);
  const auto j = next_filled(table, at);
  // Built before the earlier key's path is cut below; afterwards the remaining part would be taken
  // from an already shortened path.
  SharedKeyframe key = blank ? empty_key() : share(held_key(table, i, j, at, ids));

  // The tween's motion path is cut where the new key shows the element: the key before keeps the
  // part up to it, the new key (above) has the rest.
  if (!blank && j && table[i] && table[i]->tween && table[i]->motion && i < at) {
    // The same eased fraction as in held_key, so the two parts of the path meet. With keys at 10
    // and 20 and a linear ease, a new key at 15 leaves 0 to 0.5 here and takes 0.5 to 1.
    const Keyframe& before = *table[i];
    const double x =
        eval(before.tween->ease, static_cast<double>(at - i) / static_cast<double>(*j - i));
    if (auto head = path_section(before.motion->contour, 0.0, x)) {
      // The cut is made on a copy, because the existing key may be shared with other holders.
      Keyframe cut = before;
      cut.motion =
          std::make_shared<MotionPath>(MotionPath{std::move(*head), before.motion->orient});
      table[i] = share(std::move(cut));
    }
  }
  table[at] = std::move(key);
  store_dense_keyframes(layer, std::move(table));
  return {};
}

std::expected<void, std::string> convert_to_keyframes(Layer& layer, std::uint32_t start,
                                                      std::uint32_t end, bool blank,
                                                      std::uint64_t& ids) {
  if (!holds_frames(layer)) return std::unexpected("Audio layers do not have keyframes.");
  if (start >= end) return {};
  FrameSlots table = expand_keys(layer);
  if (table.empty()) table.push_back(empty_key());
  if (table.size() < end) resize_frame_slots(table, end);
  const FrameSlots snapshot = table;

  // The holding entry and the next filled one are tracked as the range is walked, so a long range
  // costs one pass over the snapshot rather than a search per frame.
  std::size_t holder = holding_index(snapshot, start);
  std::optional<std::size_t> next = next_filled(snapshot, start);
  for (std::uint32_t f = start; f < end; ++f) {
    // Both indices refer to the snapshot, so keys written earlier in this loop do not change what
    // later frames show.
    if (snapshot[f]) holder = f;
    if (next && *next <= f) next = next_filled(snapshot, f);
    // Blank mode replaces existing keys in the range as well, while the other mode leaves them and
    // fills only held frames.
    if (blank) {
      auto key = empty_key();
      if (layer.kind == LayerKind::Camera)
        key->camera = held_key(snapshot, holder, next, f, ids).camera;
      table[f] = std::move(key);
    } else if (!table[f]) {
      table[f] = share(held_key(snapshot, holder, next, f, ids));
    }
  }
  store_dense_keyframes(layer, std::move(table));
  return {};
}

std::expected<void, std::string> clear_keyframe(Layer& layer, std::uint32_t frame) {
  if (frame >= layer.length || !layer.keys.contains(frame)) {
    return std::unexpected("Frame " + frame_number(frame) + " is not a keyframe.");
  }
  // No earlier key could take over frame 0, unlike other frames, where the previous key is simply
  // held on.
  if (frame == 0) {
    return std::unexpected(
        "The first keyframe of a layer cannot be cleared. Use Clear Frames to empty it instead.");
  }
  // The length stays, so the cleared key's frames pass to the key before it.
  layer.keys.erase(frame);
  return {};
}

// Explanations of edits that would change nothing

std::optional<std::string> check_convert(const LayerList& layers, std::uint32_t start,
                                         std::uint32_t end, bool blank) {
  const LayerList drawing = drawing_layers(layers);
  if (start >= end || drawing.empty()) return std::nullopt;
  const Keyframe empty;
  for (const auto& layer : drawing) {
    // Converting would lengthen this layer, so the edit does change something and needs no
    // explanation.
    if (layer->length < end) return std::nullopt;
    const auto first = layer->keys.lower_bound(start);
    const auto last = layer->keys.lower_bound(end);
    // Map keys are distinct, so as many keys as frames means that every frame has one: the range 2
    // to 5 needs 3.
    if (static_cast<std::uint64_t>(std::distance(first, last)) != std::uint64_t{end} - start)
      return std::nullopt;
    if (blank && !std::all_of(first, last, [&](const auto& entry) {
          return Keyframe::eq(*entry.second, empty);
        })) {
      return std::nullopt;
    }
  }
  const bool single = std::uint64_t{end} == std::uint64_t{start} + 1;
  const std::string selection = single ? "Frame " + frame_number(start) : frames_label(start, end);
  const std::string noun = single ? (blank ? "an empty keyframe" : "a keyframe")
                                  : (blank ? "empty keyframes" : "keyframes");
  return selection + (single ? " is" : " are") + " already " + noun + layer_list_suffix(drawing) +
         ".";
}

std::optional<std::string> explain_no_key_to_clear(const LayerList& layers, std::uint32_t start,
                                                   std::uint32_t end) {
  if (start >= end) return std::nullopt;
  for (const auto& layer : layers) {
    // One clearable key on any layer makes the edit useful. keys_in_range leaves out frame 0, so
    // that case still gets its own sentence below.
    if (!keys_in_range(*layer, start, end).empty()) return std::nullopt;
  }
  const bool single = std::uint64_t{end} == std::uint64_t{start} + 1;
  const std::string selection = single ? "Frame " + frame_number(start) : frames_label(start, end);
  const std::string verb = single ? "is" : "are";
  const std::string noun = single ? "a held frame" : "held frames";

  std::vector<std::string> sentences;
  std::vector<std::uint32_t> holders;
  // Only the first three layers get a sentence; the rest are counted at the end.
  for (std::size_t n = 0; n < layers.size() && n < named_layers_max; ++n) {
    const Layer& layer = *layers[n];
    const std::string suffix = layers.size() == 1 ? "" : " on '" + layer.name + "'";
    // The cases are tested in order, so the later ones can rely on a layer with frames and a start
    // within its length.
    if (!holds_frames(layer)) {
      sentences.push_back("'" + layer.name +
                          "' has no keyframes (audio and folder layers have none).");
    } else if (start >= layer.length) {
      sentences.push_back(selection + suffix + " " + verb + " past the last frame (" +
                          std::to_string(layer.length) + ").");
    } else if (start == 0 && layer.keys.contains(0)) {
      sentences.push_back(
          "Frame 1" + suffix +
          " is the first keyframe; every layer starts with one (Clear Frames empties it).");
    } else if (const auto at = layer.keyframe_at(start); !at) {
      sentences.push_back(selection + suffix + " " + verb + " not a keyframe.");
    } else if (!at->key->tween) {
      const std::uint32_t h = at->frame;
      const std::uint64_t last = std::uint64_t{layer.span_end(h)} - 1;
      // True when the selection includes the span's last frame and the span is longer than its
      // key. For a key at frame index 4 with span end 10, the last index is 9, so selecting 8 to
      // 10 (end exclusive) adds the note.
      const bool marked = start <= last && last < end && last > h;
      sentences.push_back(selection + suffix + " " + verb + " " + noun +
                          " of the keyframe at frame " + frame_number(h) +
                          (marked ? " (the rectangle marks where its span ends)" : "") + ".");
      holders.push_back(h);
    } else {
      sentences.push_back(selection + suffix + " " + verb +
                          " inside the tween that starts at frame " + frame_number(at->frame) +
                          ".");
      holders.push_back(at->frame);
    }
  }
  if (layers.size() > named_layers_max) {
    sentences.push_back("(And " + std::to_string(layers.size() - named_layers_max) +
                        " more layers.)");
  }
  if (!holders.empty()) {
    // A frame number is named only for a single layer; with several, the general hint is given
    // even if just one holder was found.
    sentences.push_back(holders.size() == 1 && layers.size() == 1
                            ? "Select frame " + frame_number(holders.front()) + " to clear it."
                            : "Select a keyframe (a dot or circle) to clear it.");
  }
  std::string text;
  for (const auto& sentence : sentences) {
    if (!text.empty()) text += ' ';
    text += sentence;
  }
  return text;
}

}  // namespace frames
}  // namespace kinu::core
