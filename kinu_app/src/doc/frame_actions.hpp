// The targets of the timeline's frame actions on a session: the span, the tween layers, the
// layers a frame paste goes to, the frame copy, keyframe stepping, the selection of one layer,
// and the symbol instance a symbol action picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/session.hpp"
#include "frames.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// Whether the layer holds frames: folders and sound layers have none.
bool layer_has_frames(const core::Layer& layer);

struct FrameSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
};
// The frame selection's span when it is not empty, else the current frame alone.
FrameSpan frame_action_span(const DocSession& session);
// The first frame of a non-empty frame selection, else the current frame.
std::uint32_t frame_paste_at(const DocSession& session);

// The frame selection's layers when it lists any, else the active layer, else none.
std::vector<core::LayerId> frame_target_layers(const DocSession& session);

// The first frame target and the layers below it in the current timeline, `count` in all;
// empty without a first target in the timeline; the user's sentence when fewer exist.
std::expected<std::vector<core::LayerId>, std::string> frame_paste_targets(
    const DocSession& session, std::size_t count);

// "Copied {frames} frame(s) from {layers} layer(s)".
std::string frames_copied_notice(std::uint32_t frames, std::size_t layers);

// The nearest keyframe of the layer after (or before) `frame`, inside the layer's length.
std::optional<std::uint32_t> neighbour_keyframe(const core::Layer& layer, std::uint32_t frame,
                                                bool after);

// The layer becomes the active one and the only selected layer at the current frame.
void select_layer(DocSession& session, core::LayerId layer);

// The first selected symbol instance of the active layer's keyframe at the current frame, in
// stored order: its layer and element, and its symbol.
struct SelectedInstance {
  core::LayerId layer;
  core::ElementId element;
  core::SymbolId symbol;
};
std::optional<SelectedInstance> selected_instance(const DocSession& session);

}  // namespace kinu::app::doc
