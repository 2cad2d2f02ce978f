// The list builders that the actions and their refusals rest on: layers and elements picked by
// the selection, the commands that add elements, the sessions and names that closing and saving
// list, and message texts made into sentences. Each reads its inputs only and returns a new list
// in the order of its input; a layer id that names no layer is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "frames.hpp"
#include "model.hpp"

namespace kinu::app::actions {

// Layers picked by the selection

// The layers these ids name, in the ids' order.
core::LayerList selected_layers_collect(std::span<const core::LayerId> ids,
                                        const core::LayerList& timeline);
// As selected_layers_collect, without audio and folder layers: the layers that have frames.
core::LayerList selected_frame_layers_collect(std::span<const core::LayerId> ids,
                                              const core::LayerList& timeline);

// The tween of a layer's key at a frame, as one small number.
enum class KeyTween : std::uint8_t { Classic = 0, Shape = 1, None = 2 };
// The state of each layer's key at `frame`, in order; none when a layer has no key there.
std::optional<std::vector<KeyTween>> key_tween_states(const core::LayerList& layers,
                                                      std::uint32_t frame);

// The layers' ids, top layer first.
std::vector<core::LayerId> layer_ids_collect(const core::LayerList& layers);
// The frames [start, end) of each selected layer, in selection order.
std::vector<core::ClipLayer> copy_selected_layer_frames(std::span<const core::LayerId> ids,
                                                        const core::LayerList& timeline,
                                                        std::uint32_t start, std::uint32_t end);

// Elements of the active layer's key at the current frame

// The selected elements, in drawing order, shared with the key.
core::ElementList target_elements_collect(const core::ElementList& elements,
                                          std::span<const core::ElementId> selected);
std::vector<core::ElementId> key_element_ids(const core::ElementList& elements);
// Copies of the selected elements, in drawing order; a copied instance or bitmap loses its
// tween link, which pairs it with an element of the key it came from.
std::vector<core::Element> copy_selected_elements(const core::ElementList& elements,
                                                  std::span<const core::ElementId> selected);
// The list without its painted-pixel elements, which cannot be copied yet; the storage is reused.
std::vector<core::Element> drop_raster_elements(std::vector<core::Element> elements);
// Each id replaced by its entry in the map when it has one.
std::vector<core::ElementId> remap_selection_ids(
    std::span<const core::ElementId> selected,
    const std::map<core::ElementId, core::ElementId>& map);
// The imported shapes numbered 1, 2, 3 … in order.
std::vector<core::VectorPath> number_imported_paths(std::vector<core::VectorPath> shapes);

// Sessions and documents

// The indexes of the sessions with unsaved changes, ascending.
std::vector<std::size_t> dirty_session_indexes(std::span<const doc::DocSession> sessions);
// The display names of the sessions with unsaved changes; the Modern workspace marks each with "
// •".
std::vector<std::string> unsaved_document_names(std::span<const doc::DocSession> sessions,
                                                bool classic);
// Each session's id text, in session order.
std::vector<std::string> exit_entries_collect(std::span<const doc::DocSession> sessions);
// The dropped paths in order, empty ones left out.
std::vector<std::filesystem::path> dropped_file_paths(
    std::span<const std::filesystem::path> dropped);
// Of ("blend modes", "ruler guides"), the features the document uses, in that order.
std::vector<std::string> save_warning_collect(bool uses_blend_modes, bool has_ruler_guides);
// The frames of [0, length) at which the repaired document's camera differs from the current
// one; `fallback` stands in where a document has no camera.
std::vector<std::uint32_t> camera_repair_collect(const core::Document& current,
                                                 const core::Document& repaired,
                                                 const core::CameraState& fallback,
                                                 std::uint32_t length);

// Messages

// The non-empty warnings as sentences: trimmed, the first character upper case, and a full stop
// unless the text ends with one, "!", "?" or "…".
std::vector<std::string> warning_sentences_collect(std::span<const std::string> warnings);
// "{text} with a warning: {w}" or "{text} with {n} warnings: {w1} {w2} …", the warnings made
// sentences by `warning_sentences_collect` (empty ones dropped); none when no warning is left.
std::optional<std::string> message_with_warnings(const std::string& text,
                                                 std::span<const std::string> warnings);
// The message's lines (split at line feeds, a carriage return before one dropped), then the
// further texts, each as a sentence; empty ones left out.
std::vector<std::string> command_script_lines_collect(const std::optional<std::string>& message,
                                                      std::span<const std::string> texts);
// The texts with repeats removed, each at its first appearance.
std::vector<std::string> distinct_messages(std::span<const std::string> texts);

}  // namespace kinu::app::actions
