// The Classic blend mode list's rows, groups and hover texts.
#include "app/classic/blend_modes.hpp"

#include "app/classic/look.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

// Draws the blend modes in one pass over a fixed table, whose order is the order shown and not
// that of the index values. A click hands the entry's index to the caller's optional, which is
// left untouched in a frame without one. Layer is the one special entry: it can be disabled, and
// its hover text depends on that.
constexpr std::uint8_t layer_index = 1;
constexpr float classic_row_height = 20.0f;

constexpr std::string_view layer_hover =
    "Draws the instance's contents together on their own, then shows the result as Normal: its parts blend only with "
    "each other, and its alpha applies to the instance as a whole (the Layer mode of the classic animation tools).";

}  // namespace

// Entries of one group must stay next to each other, because a separator is drawn wherever the
// group number changes. Groups 0 to 5 give five separators.
const std::array<BlendModeEntry, 18> blend_mode_list_order{{
    {0, "Normal", 0},      {1, "Layer", 0},       {5, "Darken", 1},       {2, "Multiply", 1},
    {8, "Color Burn", 1},  {6, "Lighten", 2},     {3, "Screen", 2},       {7, "Color Dodge", 2},
    {17, "Add (Linear Dodge)", 2}, {4, "Overlay", 3}, {10, "Soft Light", 3}, {9, "Hard Light", 3},
    {11, "Difference", 4}, {12, "Exclusion", 4},  {13, "Hue", 5},         {14, "Saturation", 5},
    {15, "Color", 5},      {16, "Luminosity", 5},
}};

void classic_blend_mode_list(ui::Context& ctx, bool layer_allowed, bool mixed, std::uint8_t current,
                             std::optional<std::uint8_t>& chosen) {
  widgets::SpacingScope no_gap({ctx.style().spacing.item_spacing.x, 0});
  const bool classic = widgets::is_classic_chrome_on(ctx);
  // Declared outside the condition so that the Classic row height lasts for the whole loop.
  std::optional<ui::StyleScope> rows;
  if (classic) rows.emplace(ctx, [](ui::Style& s) { s.spacing.interact_size.y = classic_row_height; });
  // Starts at the first entry's group, so no separator is drawn above Normal.
  std::uint8_t group = 0;
  for (const BlendModeEntry& e : blend_mode_list_order) {
    if (e.group != group) classic_separator(ctx);
    group = e.group;
    const bool enabled = e.index != layer_index || layer_allowed;
    const bool selected = !mixed && e.index == current;
    const ui::Response r = widgets::labelled_row(ctx, enabled, selected, e.label);
    if (e.index == layer_index) {
      if (enabled) {
        widgets::hover_text(ctx, r, layer_hover);
      } else {
        widgets::hover_text(ctx, r, layer_blend_disabled_text);
        widgets::disabled_hover_text(ctx, r, layer_blend_disabled_text);
      }
    }
    // A click on the entry already marked is reported too; a disabled Layer row never writes.
    if (enabled && r.clicked) chosen = e.index;
  }
}

}  // namespace kinu::app::classic
