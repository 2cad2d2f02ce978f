// The Layer Properties window of the Classic timeline: one layer's name, visibility, lock, type,
// outline colour and outline view, edited in a window state kept in the toolkit's memory and
// applied on OK as one "Layer Properties" batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command.hpp"
#include "doc/session.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "ui/context.hpp"

namespace kinu::app::timeline_classic {

inline constexpr const char* layer_props_empty_name = "Layer Properties: the layer name cannot be empty.";
inline constexpr const char* layer_props_type_hover =
    "The layer below shows only where the mask has content. Applying Mask locks the mask and that layer so the "
    "masking shows; untick Lock before OK to keep them unlocked.";
inline constexpr const char* layer_props_title = "Layer Properties";
inline constexpr float layer_props_width = 340;
inline constexpr float layer_props_height = 280;

struct LayerPropsState {
  core::TimelineRef tl;
  std::string session;
  std::string name;
  std::uint64_t opened_pass = 0;
  core::LayerId layer;
  core::Rgba8 color;
  bool visible = true;
  bool locked = false;
  bool outline = false;
  bool auto_locked = false;  // Lock was ticked by choosing Mask, not by hand
  core::LayerRole role = core::LayerRole::Normal;
};

// The window state for the layer, as the layer list opens it.
LayerPropsState layer_props_state(const DocSession& session, const core::Layer& layer, std::uint64_t pass);
void open_layer_properties(ui::Context& ctx, const DocSession& session, const core::Layer& layer);
// The window was shown in this frame or the previous one.
bool layer_properties_showing(ui::Context& ctx);
void layer_properties_close(ui::Context& ctx);

// Only a drawing or paint layer that no mask covers offers Normal, Guide and Mask.
bool layer_props_role_choosable(const core::LayerList& layers, const core::Layer& layer);
// Choosing a type: Mask on a layer that is not one yet ticks Lock (and remembers it did); another
// type gives back the layer's own lock while that tick was automatic.
void layer_props_choose_role(LayerPropsState& state, core::LayerRole role, const core::Layer& layer);
void layer_props_set_lock(LayerPropsState& state, bool locked);

// What OK does: the notice of an empty name (the window stays), or the batch (none when nothing
// changed) and the window closes. `layer` is the layer as it is now in the session's document.
struct LayerPropsOk {
  std::optional<std::string> refusal;
  std::optional<core::Command> batch;
};
LayerPropsOk layer_properties_ok(const core::Document& doc, const LayerPropsState& state, const core::Layer& layer);

// Once per frame after the rest of the Classic timeline: the checks, the window and OK.
void host_layer_properties(const FeatureContext& fc);

}  // namespace kinu::app::timeline_classic
