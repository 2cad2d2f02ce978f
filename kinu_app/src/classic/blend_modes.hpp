// The blend modes as the properties panels show them: the display name and group of every mode
// (indexed by the element's blend mode), and the drop-down list of the blend row: the 18 modes in
// six groups, the current one marked, Layer only for symbol instances, with its hover texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/context.hpp"

namespace kinu::app::classic {

inline constexpr std::size_t blend_mode_count = 18;
// Indexed by the blend mode.
inline constexpr std::array<std::string_view, blend_mode_count> blend_mode_display_names{
    "Normal",    "Layer",       "Multiply",   "Screen",     "Overlay",    "Darken",
    "Lighten",   "Color Dodge", "Color Burn", "Hard Light", "Soft Light", "Difference",
    "Exclusion", "Hue",         "Saturation", "Color",      "Luminosity", "Add (Linear Dodge)"};
inline constexpr std::array<std::uint8_t, blend_mode_count> blend_mode_groups{
    0, 0, 1, 2, 3, 1, 2, 2, 1, 3, 3, 4, 4, 5, 5, 5, 5, 2};
inline constexpr std::uint8_t layer_blend_index = 1;

struct BlendModeEntry {
  std::uint8_t index;  // the element's blend mode
  std::string_view label;
  std::uint8_t group;
};
// The entries in the order the list shows them; a separator goes before each new group.
extern const std::array<BlendModeEntry, blend_mode_count> blend_mode_list_order;

inline constexpr std::string_view layer_blend_disabled_text =
    "Layer blending applies to symbol instances only: it draws an instance's contents together before compositing them. "
    "A bitmap is a single image, so for a bitmap it is the same as Normal.";

// Draws the list inside an open combo box; a click on an enabled entry writes its index to
// `chosen`. No entry is marked while the selection's modes are mixed.
void classic_blend_mode_list(ui::Context& ctx, bool layer_allowed, bool mixed, std::uint8_t current,
                             std::optional<std::uint8_t>& chosen);

}  // namespace kinu::app::classic
