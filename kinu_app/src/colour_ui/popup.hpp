// The Classic colour popup: a floating box (tools row, swatch grid, optional picker) that every
// Classic colour button opens, over a click shield covering the window that closes it or, with
// the eyedropper armed (or outside picks on), takes the colour under the click. At most one is
// open; its record lives in the toolkit's interface memory, and the owning button calls
// `colour_shield` every frame right after drawing itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "classic/text_fields.hpp"
#include "model.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::colour_ui {

// Where the popup opens: its bottom-left corner at a point, or below its button (above it when
// there is no room below).
namespace place {
struct At {
  ui::Vec2 point;
};
struct BelowButton {};
}  // namespace place
using PopupPlace = std::variant<place::At, place::BelowButton>;

// What the popup edits, in place: the colour and, for a target that may have no colour, its
// enabled flag with the target's name.
struct ColourBinding {
  core::Rgba8& colour;
  bool* enabled = nullptr;
  std::string_view label;
  bool show_alpha = true;
};

// Opens the popup on a click of the button, keeps it while the button is drawn, and reports
// whether the bound colour or flag changed in this frame.
bool colour_shield(ui::Context& ctx, const ui::Response& button, const PopupPlace& where,
                   ColourBinding binding);

// Once per frame before the workspace: with the Classic chrome off any popup closes; otherwise
// the outside-picks preference and the own swatches are published to the popup.
void colour_popup_frame(ui::Context& ctx, bool colour_outside_picks,
                        std::span<const core::Rgba8> own_swatches);
// A popup alive for that button (drawn in this frame or the one before).
bool colour_popup_owned_by(ui::Context& ctx, ui::Id button);
// Any popup alive: keys go to it.
bool colour_popup_is_open(ui::Context& ctx);

// The popup as the Classic swatch button and colour row take it.
classic::ColourPopup classic_colour_popup(PopupPlace where, std::string label = {},
                                          bool show_alpha = true);

// The popup's size: 358.4 wide; 26.4 + the swatch area + 3.2 high, with 170.4 more for the picker.
ui::Vec2 colour_popup_size(bool folder_open, std::size_t own_swatches, bool picker_open);
// Its top-left corner inside the window.
ui::Vec2 colour_popup_position(const PopupPlace& where, ui::ScreenRect button, ui::Vec2 size,
                               ui::ScreenRect window);
// The hue, saturation and value a popup opens with for a colour.
widgets::PickerState picker_state_of(core::Rgba8 colour);

}  // namespace kinu::app::colour_ui
