// Edit targets of the command kinds: the keyframe an edit goes into, made private for it after
// the lock, kind and frame checks; element lookups and the checks of new elements; and the
// element-list operations that command execution shares.
#pragma once

#include "align.hpp"
#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::core {

struct ClipLayer;  // frames.hpp

// "Layer 'name'": how a message names a layer.
std::string layer_quoted(const Layer& layer);

// Edit targets and element checks

// Refuses a layer inside a locked folder (walking at most 64 parents); a missing layer passes,
// for the caller to report.
std::expected<void, CoreError> check_locked_folders(const Document& doc, TimelineRef tl,
                                                    LayerId layer);
// The keyframe holding `frame` on a drawing layer (paint false) or a paint layer (paint true),
// made private for editing, after the locked-folder, lookup, lock, kind and frame checks.
std::expected<Keyframe*, CoreError> keyframe_for_content(Document& doc, TimelineRef tl,
                                                         LayerId layer, std::uint32_t frame,
                                                         bool paint);
// keyframe_for_content under the name the eraser and the model know it by.
std::expected<Keyframe*, CoreError> drawing_key_mut(Document& doc, TimelineRef tl, LayerId layer,
                                                    std::uint32_t frame, bool raster);
// As keyframe_for_content for drawing, paint and camera layers alike.
std::expected<Keyframe*, CoreError> keyframe_for_edit(Document& doc, TimelineRef tl, LayerId layer,
                                                      std::uint32_t frame);
// The key holding `frame` on a layer that is already private, made private itself.
std::expected<Keyframe*, CoreError> held_keyframe_for_edit(Layer& layer, std::uint32_t frame);
std::expected<std::size_t, CoreError> element_index(const ElementList& elements, ElementId id);
// The path with that id, made private for editing; other element kinds are refused.
std::expected<VectorPath*, CoreError> path_for_point_edit(ElementList& elements, ElementId id);
// "shape", "symbol instance", "bitmap" or "raster", as refusals name an element's kind.
std::string_view element_kind_name(const Element& element);
// "Layer '{name}' has no frame {frame + 1}.": the short refusal of the kinds that read the key
// holding a frame themselves instead of through keyframe_for_edit.
CoreError missing_frame_error(const Layer& layer, std::uint32_t frame);
// The first reason, in list order, why these elements may not be added to the timeline.
std::expected<void, CoreError> check_new_elements(const Document& doc, TimelineRef tl,
                                                  const ElementList& elements);
// Why an instance's placement is too far out, or none. With the placement before an edit, a value
// already past a limit may stay or shrink but not grow.
std::optional<std::string> check_transform_limits(const SymbolInstance& now,
                                                  const SymbolInstance* before);

// Element lists

struct MergeDownSplit {
  ElementList merge;  // paths with exactly one of a stroke and a fill whose ids are listed
  ElementList rest;   // every other element
};
MergeDownSplit split_merge_down_elements(const ElementList& elements,
                                         const std::vector<ElementId>& ids);
std::optional<std::size_t> first_listed_position(const ElementList& elements,
                                                 const std::vector<ElementId>& ids);
// Why arranging the selected elements this way would leave the order as it is ("The selected
// object is already at the front." / "… at the back."), or none: also when an id is not among
// the elements. Allocates nothing but the text, for the menus that ask it every frame.
std::optional<std::string> selection_message(const ElementList& elements,
                                             std::span<const ElementId> ids, ArrangeOp to);
// Whether the copied frames of one layer may land on the target layer: its kind against the
// content (paint, drawing, camera views) of the copied keys.
std::expected<void, CoreError> check_paste_targets(const Layer& target, const ClipLayer& clip);
// The labels of (frame, label) pairs, in the pairs' order.
std::vector<std::string> pair_texts(std::vector<FrameLabel> pairs);

}  // namespace kinu::core
