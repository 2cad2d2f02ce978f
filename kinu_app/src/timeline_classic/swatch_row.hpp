// A labelled row of seven colour swatches (the onion colours and the layer outline colour): the
// swatch equal to the colour is ringed, a click sets it; a chip of the current colour after them
// opens the colour popup for any other.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model.hpp"
#include "ui/context.hpp"

namespace kinu::app::timeline_classic {

inline constexpr std::array<core::Rgba8, 7> swatch_palette{
    core::Rgba8{0xd2, 0x78, 0x8c, 255}, core::Rgba8{0x6e, 0x96, 0xe6, 255},
    core::Rgba8{0xd0, 0x50, 0x40, 255}, core::Rgba8{0xe6, 0x8a, 0x2e, 255},
    core::Rgba8{0x2f, 0xb3, 0x4f, 255}, core::Rgba8{0x3a, 0x6c, 0xff, 255},
    core::Rgba8{0x9b, 0x59, 0xd0, 255}};
inline constexpr float swatch_cell = 16;

// "{label} colour #rrggbb".
std::string swatch_hover_text(std::string_view label, core::Rgba8 colour);
// The index of the swatch equal to the colour in all four bytes, or none.
std::optional<std::size_t> swatch_index(core::Rgba8 colour);
// True when a click set the colour.
bool onion_colour_row(ui::Context& ctx, std::string_view label, core::Rgba8& colour);

}  // namespace kinu::app::timeline_classic
