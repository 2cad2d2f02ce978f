// The Color panel (target buttons, target swatches that open the colour popup, Black and White,
// No Color and Swap Colors, the mixer and "Add To Swatches") and the Swatches panel (the grid,
// "Add Swatch" and "Delete Swatch"). Both change colours through `apply_colour`: the targeted
// vector paths as one merged undo step, or the tool colours when no path is targeted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "colour/colour_apply.hpp"
#include "feature/context.hpp"

namespace kinu::app::colour_ui {

// What the two panels share for the run, kept in the interface memory: the paint they edit,
// the count of pointer presses that separates one undo step from the next, and the own swatch
// pressed last.
struct ColourPanelsState {
  colour::ColourEditTarget target = colour::ColourEditTarget::Fill;
  std::uint64_t press_count = 0;
  bool own_picked = false;  // the pick below names an own swatch
  std::size_t picked_index = 0;
  bool operator==(const ColourPanelsState&) const = default;
};
ColourPanelsState colour_panels_state(ui::Context& ctx);
void colour_panels_state_set(ui::Context& ctx, const ColourPanelsState& state);

// "Fill" or "Stroke".
std::string_view target_label(colour::ColourEditTarget target);

// The active session's targets and the current tool, as the panels read them.
std::optional<colour::ColourEditContext> colour_targets_of(const feature::FeatureContext& fc);
colour::TargetColour target_colour_of(const feature::FeatureContext& fc,
                                      colour::ColourEditTarget target);

// Recolours the targeted paths (merge key "colour_{label}_{presses}_{ids}") or sets the tool
// colours.
void apply_colour(const feature::FeatureContext& fc, const ColourPanelsState& state,
                  std::string_view label, std::span<const colour::ColourChange> changes);
// Adds the colour to the own swatches, or posts why not; an added swatch becomes the pressed one.
void add_swatch(const feature::FeatureContext& fc, ColourPanelsState& state, core::Rgba8 colour);

void classic_colour_panel(const feature::FeatureContext& fc);
void swatches_panel_show(const feature::FeatureContext& fc);

}  // namespace kinu::app::colour_ui
