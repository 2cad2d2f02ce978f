// The drop-down list of the Classic properties panel's blend-mode box: the 18 blend modes in
// six groups, the current one marked, Layer only for symbol instances, with its hover texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/context.hpp"

namespace kinu::app::classic {

struct BlendModeEntry {
  std::uint8_t index;  // the element's blend mode
  std::string_view label;
  std::uint8_t group;
};
// The entries in the order the list shows them; a separator goes before each new group.
extern const std::array<BlendModeEntry, 18> blend_mode_list_order;

inline constexpr std::string_view layer_blend_disabled_text =
    "Layer blending applies to symbol instances only: it draws an instance's contents together before compositing them. "
    "A bitmap is a single image, so for a bitmap it is the same as Normal.";

// Draws the list inside an open combo box; a click on an enabled entry writes its index to
// `chosen`. No entry is marked while the selection's modes are mixed.
void classic_blend_mode_list(ui::Context& ctx, bool layer_allowed, bool mixed, std::uint8_t current,
                             std::optional<std::uint8_t>& chosen);

}  // namespace kinu::app::classic
