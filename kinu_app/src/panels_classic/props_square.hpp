// The Classic properties panel's square button: a 24-point square with an option glyph in a
// 40-point row, as a plain button, an on/off toggle or the opener of a popup menu; its look,
// id, accessibility and hover text are the same in every tab.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "icons/option_icons.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::panels_classic {

enum class SquareKind : std::uint8_t { Plain, Toggle, Popup };

struct SquareButton {
  SquareKind kind = SquareKind::Plain;
  bool selected = false;                  // a toggle that is on
  std::string_view value_text;            // a popup button's current choice
  std::string_view label;                 // its name and the source of its id
  std::optional<std::string_view> hover;  // none: the label
  bool enabled = true;
  icons::OptionIcon icon = icons::OptionIcon::IntoSymbol;
  std::uint8_t sub_index = 0;
};

inline constexpr float square_row_height = 40.0f;
inline constexpr float square_side = 24.0f;
inline constexpr float square_first_left = 21.0f;  // from the row's left edge
inline constexpr float square_pitch = 36.0f;

ui::Id square_button_id(std::string_view label);
// The 40-point row the buttons are laid out in, full width; nothing senses it.
ui::ScreenRect square_row(ui::Context& ctx);
// The square `index` of a row.
ui::ScreenRect square_in_row(ui::ScreenRect row, int index);
// One button over `square`, sensing clicks on `hit` (cut to the panel's clip); a popup button's
// click opens or closes the popup of its id.
ui::Response square_button_at(ui::Context& ctx, ui::ScreenRect square, ui::ScreenRect hit,
                              const SquareButton& button);
// The button whose square starts at `x` in the row: the hit area is 36 × 40 about the square.
ui::Response classic_square_button(ui::Context& ctx, ui::ScreenRect row, const SquareButton& button,
                                   float x);
// The 2-point separator bar after a row of buttons or a section.
void square_row_end(ui::Context& ctx);

}  // namespace kinu::app::panels_classic
