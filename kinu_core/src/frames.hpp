// Frame and keyframe edits of one layer, through the per-frame key table.
//
// Every edit but `frames::insert_frames` expands the layer into a table with one entry per frame
// (a key starting there, or empty for a held frame), changes entries and stores the table back.
// Entries share their keyframes with the layer, so untouched keys keep their records. Edits that
// give elements new ids draw them from the caller's id counter; refusals leave the layer as it was.
#pragma once

#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core {

// One optional shared key per frame of a layer: a null entry is a held frame.
using FrameSlots = std::vector<SharedKeyframe>;

// One copied layer of the frame clipboard: `keys` holds (offset from the range's first frame,
// key) pairs, the first at offset 0, every offset below `len`.
struct ClipLayer {
  std::uint32_t len = 0;
  std::vector<std::pair<std::uint32_t, Keyframe>> keys;
};

// The frame clipboard: one clip layer per copied layer, in the order of their layers.
struct FramesClip {
  std::vector<ClipLayer> layers;
};

// A copy of the element with the counter's value as its id (the counter then advances); every
// other field, `link` included, stays. Paths share their pen samples, rasters their tiles.
Element copy_with_new_id(const Element& element, std::uint64_t& ids);
// Where Convert to Symbol puts the new symbol's origin: at the selection's centre or its top left.
enum class Registration : std::uint8_t { Center, TopLeft };

// Convert to Symbol: each element copied under a new id and moved by `m` (paths through their
// nodes, instances and bitmaps through their transform about the pivot, rasters unchanged).
ElementList elements_into_symbol(const ElementList& elements, std::uint64_t& ids, const Affine& m);
// The key with every element copied under a new id, in order; tween, camera and the shared
// motion path kept; the label kept only when asked.
Keyframe copy_with_new_ids(const Keyframe& key, std::uint64_t& ids, bool keep_label);

// Writes the table into the layer: an empty entry 0 of a non-empty table first gets an empty
// keyframe; `length` becomes the table's size and `keys` its filled entries.
void store_dense_keyframes(Layer& layer, FrameSlots table);
// Drops the entries from n on, or appends empty ones up to n.
void resize_frame_slots(FrameSlots& table, std::size_t n);

namespace frames {

// One entry per frame below `length`; keys at or past `length` are left out.
FrameSlots expand_keys(const Layer& layer);
// A new key showing what the table shows at `frame` (past the end: the last key), with new element
// ids and no label; inside a tween the in-between state, keeping the tween and the rest of the
// motion path. The table must not be empty.
Keyframe held_key_at(const FrameSlots& table, std::uint32_t frame, std::uint64_t& ids);
// Frames of keys in [start, min(end, length)), frame 0 left out; none on audio and folder layers.
std::vector<std::uint32_t> keys_in_range(const Layer& layer, std::uint32_t start,
                                         std::uint32_t end);
// Every key copied under new element ids, labels kept (duplicated layers and symbols).
KeyMap copy_keys_with_new_ids(const KeyMap& keys, std::uint64_t& ids);

// Frame range edits. Audio and folder layers are passed over unless an edit says otherwise.

// Lengthens the span holding frame `at` by count frames (or the layer, when `at` lies past it).
void insert_frames(Layer& layer, std::uint32_t at, std::uint32_t count);
// Removes frames [start, start + count) clipped to the layer; frame start + count keeps its
// picture.
void remove_frames(Layer& layer, std::uint32_t start, std::uint32_t count);
// Makes the span of the key at `key` end at frame `end` (exclusive), moving the later keys.
std::expected<void, std::string> set_span_end(Layer& layer, std::uint32_t key, std::uint32_t end);
// [start, end) becomes one empty key held over the range; the frames after it keep their picture.
std::expected<void, std::string> clear_frames(Layer& layer, std::uint32_t start, std::uint32_t end,
                                              std::uint64_t& ids);
// Removes the keys of [start, end) so those frames hold the key before (the removal of a move).
void vacate_frames(Layer& layer, std::uint32_t start, std::uint32_t end);
// [start, end) clipped to the layer, as a clip layer whose first entry shows frame start.
ClipLayer copy_layer_frames(const Layer& layer, std::uint32_t start, std::uint32_t end);
// Inserts (or with overwrite, writes over) the clip's frames at `at`, every element under a new id;
// with hold the frames after the block show the clip's last key.
std::expected<void, std::string> paste_frames(Layer& layer, std::uint32_t at, const ClipLayer& clip,
                                              bool overwrite, bool hold, std::uint64_t& ids);
// Reverses the order of the key runs of [start, end) clipped to the layer.
void reverse_frames(Layer& layer, std::uint32_t start, std::uint32_t end, std::uint64_t& ids);
// Why reversing [start, end) on these layers would change nothing, or none when it would not.
std::optional<std::string> check_reverse(const LayerList& layers, std::uint32_t start,
                                         std::uint32_t end);
// " on {n} layers" for more than three layers, else " on " and their names joined by ", ".
std::string layer_list_suffix(const LayerList& layers);

// Keyframe insertion and clearing.

// A new key at `at`: empty with blank, else what the frame showed; made inside a tween it splits
// the tween and its motion path in two.
std::expected<void, std::string> insert_keyframe(Layer& layer, std::uint32_t at, bool blank,
                                                 std::uint64_t& ids);
// Every frame of [start, end) becomes a key: empty with blank, else holding what it showed.
std::expected<void, std::string> convert_to_keyframes(Layer& layer, std::uint32_t start,
                                                      std::uint32_t end, bool blank,
                                                      std::uint64_t& ids);
// Removes the key at `frame`, whose frames then hold the key before; the first key stays.
std::expected<void, std::string> clear_keyframe(Layer& layer, std::uint32_t frame);
// Why converting [start, end) would change nothing, or none when it would not.
std::optional<std::string> check_convert(const LayerList& layers, std::uint32_t start,
                                         std::uint32_t end, bool blank);
// Why [start, end) holds no key to clear on any of these layers, or none when one has a key there.
std::optional<std::string> explain_no_key_to_clear(const LayerList& layers, std::uint32_t start,
                                                   std::uint32_t end);

}  // namespace frames
}  // namespace kinu::core
