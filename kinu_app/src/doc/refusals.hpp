// Checks on a session that the canvas, the timeline and the action refusals share: whether the
// active layer takes drawing and whether layers may be deleted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// How far up the parent links the folder walks go before they give up.
inline constexpr int folder_walk_levels = 64;

// Why `active` (a layer of `timeline`, or null) cannot be drawn on at `frame`, or none.
std::optional<std::string> layer_draw_refusal(const core::LayerList& timeline,
                                              const core::Layer* active, std::uint32_t frame);
// The same for the session's active layer at its current frame.
std::optional<std::string> layer_draw_refusal(const DocSession& session);

// Why deleting these layers from the timeline is refused: it must keep a layer, and one that is
// not a folder. None when they may go.
std::optional<std::string> layer_delete_refusal(const core::LayerList& timeline,
                                                std::span<const core::LayerId> ids);

}  // namespace kinu::app::doc
