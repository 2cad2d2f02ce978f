// The body of the Classic colour popup: its shadow and background, the tools row, the
// swatch grid with the user's own swatches and the optional colour picker, with the rules
// by which a pick changes the edited colour. The three rows are the colour panels' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

#include "color.hpp"
#include "colour/swatches.hpp"
#include "ui/areas.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::colour_ui {

// What the panel edits: a colour and, for some targets, a flag that applying a colour turns on.
struct ColourTarget {
  core::Rgba8& colour;
  bool* colour_set = nullptr;
};

// What the swatch grid reports.
namespace swatch {
using Own = colour::swatch_pick::Own;
using Default = colour::swatch_pick::Colour;
}  // namespace swatch
using SwatchPick = kinu::app::colour::SwatchPick;

// The rows the panel lays out, drawn by the colour panels.
struct ColourPanelParts {
  // The alpha, "No color", eyedropper and picker row over the panel rectangle; true when it
  // changed the colour.
  std::function<bool(ui::Context&, ui::ScreenRect panel, ColourTarget&,
                     widgets::ColourPopupRecord&)>
      tools_row;
  // The default swatches and the own swatches (rows of 21) with the given cell size.
  std::function<SwatchPick(ui::Context&, ui::ScreenRect rect, ui::Id folder,
                           const widgets::SwatchList& own, float cell)>
      swatch_grid;
  // The picker at (left, top); true when the colour changed, which its state's bytes then hold.
  std::function<bool(ui::Context&, ui::Id id, float left, float top, widgets::PickerState&,
                     std::uint8_t& bar_channel)>
      colour_picker;
};

struct ColourPanelInputs {
  ui::Vec2 size;  // what the popup allots
  bool& changed;  // set on a change, never cleared
  ColourTarget target;
  widgets::ColourPopupRecord& record;
  std::shared_ptr<const widgets::SwatchList> own_swatches;
  bool folder_open = true;
  ui::Id folder;
  bool& close;    // set when a swatch was picked
  ui::Id button;  // the colour button that opened the popup
};

inline constexpr std::size_t swatches_per_row = colour::swatch_columns;
inline constexpr float swatch_cell = 14;

// The swatch grid's height: 24 with the folder closed; 12 rows of defaults and the own rows of
// 14 each, with 28 more, open.
float swatch_grid_height(bool folder_open, std::size_t own_swatches);

// A swatch's colour replaces all four bytes; a change when any differs or the target's set
// flag was off (it is turned on).
bool apply_swatch_colour(ColourTarget& target, core::Rgba8 colour);
// The picker's bytes with the target's alpha kept; a change under the same rule.
bool apply_picker_colour(ColourTarget& target, const widgets::PickerState& picker);
// Hue, saturation and value from the colour, unless its bytes are those they came from. Grey
// keeps the hue, black also the saturation.
void refresh_picker_state(widgets::PickerState& picker, core::Rgba8 colour);

ui::Response colour_panel_scope(ui::Context& ctx, const ui::AreaOptions& area,
                                ColourPanelInputs& in, const ColourPanelParts& parts);

}  // namespace kinu::app::colour_ui
