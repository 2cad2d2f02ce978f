// The swatch grid shared by the Swatches panel and the colour popup (a "Default Swatches"
// folder row over a well of the default colours and the own swatches), and the small colour
// chip of the Color panel and the popup.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "colour/swatches.hpp"
#include "model.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"

namespace kinu::app::colour_ui {

// Whether the folder under `folder` is open (absent: open), and setting it.
bool swatch_folder_open(ui::Context& ctx, ui::Id folder);
// The folder id of the Swatches panel and of the popup ("tools" or "panels").
ui::Id swatch_folder_id(std::string_view word);

// The header row and, open, the well of `cell`-point cells. Reports the cell pressed.
colour::SwatchPick swatch_grid(ui::Context& ctx, ui::ScreenRect rect, ui::Id folder,
                               std::span<const core::Rgba8> own, float cell,
                               std::optional<std::size_t> selected_own, bool background);

// The checker colour of the chips: (196, 196, 196) dark, (170, 170, 170) light.
ui::Color chip_checker_colour(bool dark);
// One chip: the colour (translucent over a checkerboard) at the corner radius, or, without a
// colour, white crossed by a red line.
void paint_swatch_chip(const ui::Painter& painter, ui::ScreenRect rect, core::Rgba8 colour,
                       bool has_colour, float rounding, ui::Color checker);

}  // namespace kinu::app::colour_ui
