// The Classic blend mode list's rows, groups and hover texts.
#include "classic/blend_modes.hpp"

#include "classic/look.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

// Arranges the blend modes in display order and draws them as the rows of an open drop-down. The
// table is put together once from an order of indices and the header's name and group arrays; the
// drawing function then walks it, using group changes for separators and the stored index, not the
// row's position, for selection and clicks.
constexpr float classic_row_height = 20.0f;

constexpr std::string_view layer_hover =
    "Draws the instance's contents together on their own, then shows the result as Normal: its parts blend only with "
    "each other, and its alpha applies to the instance as a whole (the Layer mode of the classic animation tools).";

// The list's order: darkening, lightening, contrast, difference and colour modes after Normal
// and Layer.
constexpr std::array<std::uint8_t, blend_mode_count> list_indices{0, 1,  5, 2,  8,  6,  3,  7,  17,
                                                                  4, 10, 9, 11, 12, 13, 14, 15, 16};

// Position 2, for example, takes index 5, which is Darken in group 1. The modes of a group must
// stay adjacent in the order, because the list draws a separator at each change of group.
constexpr std::array<BlendModeEntry, blend_mode_count> list_entries() {
  std::array<BlendModeEntry, blend_mode_count> out{};
  for (std::size_t i = 0; i < blend_mode_count; ++i) {
    const std::uint8_t index = list_indices[i];
    out[i] = BlendModeEntry{index, blend_mode_display_names[index], blend_mode_groups[index]};
  }
  return out;
}

}  // namespace

const std::array<BlendModeEntry, blend_mode_count> blend_mode_list_order = list_entries();

void classic_blend_mode_list(ui::Context& ctx, bool layer_allowed, bool mixed, std::uint8_t current,
                             std::optional<std::uint8_t>& chosen) {
  widgets::SpacingScope no_gap({ctx.style().spacing.item_spacing.x, 0});
  const bool classic = widgets::is_classic_chrome_on(ctx);
  std::optional<ui::StyleScope> rows;
  if (classic)
    rows.emplace(ctx, [](ui::Style& s) { s.spacing.interact_size.y = classic_row_height; });
  // Starts as the group of the first entry, Normal, so no separator appears above the list.
  std::uint8_t group = 0;
  for (const BlendModeEntry& e : blend_mode_list_order) {
    if (e.group != group) classic_separator(ctx);
    group = e.group;
    const bool enabled = e.index != layer_blend_index || layer_allowed;
    const bool selected = !mixed && e.index == current;
    const ui::Response r = widgets::labelled_row(ctx, enabled, selected, e.label);
    if (e.index == layer_blend_index) {
      if (enabled) {
        widgets::hover_text(ctx, r, layer_hover);
      } else {
        widgets::hover_text(ctx, r, layer_blend_disabled_text);
        widgets::disabled_hover_text(ctx, r, layer_blend_disabled_text);
      }
    }
    // Without a click `chosen` keeps its value. Clicking the mode already marked writes it too, so
    // the caller sees that as a choice.
    if (enabled && r.clicked) chosen = e.index;
  }
}

}  // namespace kinu::app::classic
