// The Layer Properties window of the Classic timeline: one layer's name, visibility, lock, type,
// outline colour and outline view, edited in a window state kept in the toolkit's memory and
// applied on OK as one "Layer Properties" batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "classic/layer_properties.hpp"
#include "command.hpp"
#include "doc/session.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "ui/context.hpp"

namespace kinu::app::timeline_classic {

inline constexpr const char* layer_props_empty_name =
    "Layer Properties: the layer name cannot be empty.";
inline constexpr const char* layer_props_title = "Layer Properties";
inline constexpr float layer_props_width = 340;
inline constexpr float layer_props_height = 280;

using classic::LayerPropsState;

// The window state for the layer, as the layer list opens it.
LayerPropsState layer_props_state(const doc::DocSession& session, const core::Layer& layer,
                                  std::uint64_t pass);
// Takes the read-only part of the state from the layer as it is now in `layers` (every frame, so
// that a lock changed in the layer list while the window shows is the one a type gives back).
void layer_props_follow_layer(LayerPropsState& state, const core::LayerList& layers,
                              const core::Layer& layer);
void open_layer_properties(ui::Context& ctx, const doc::DocSession& session,
                           const core::Layer& layer);
// The window was shown in this frame or the previous one.
bool layer_properties_showing(ui::Context& ctx);
void layer_properties_close(ui::Context& ctx);

// What OK does: the notice of an empty name (the window stays), or the batch (none when nothing
// changed) and the window closes. `layer` is the layer as it is now in the session's document.
struct LayerPropsOk {
  std::optional<std::string> refusal;
  std::optional<core::Command> batch;
};
LayerPropsOk layer_properties_ok(const core::Document& doc, const LayerPropsState& state,
                                 const core::Layer& layer);

// Once per frame after the rest of the Classic timeline: the checks, the window and OK.
void host_layer_properties(const feature::FeatureContext& fc);

}  // namespace kinu::app::timeline_classic
