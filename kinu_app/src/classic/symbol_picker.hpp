// The symbol picker list of the Swap Symbol popup: one row per offered symbol, the current one
// ticked; a click on another row picks it, a click on any row closes the popup. Plain and
// Classic rows.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "doc/symbol_choices.hpp"
#include "model.hpp"
#include "ui/context.hpp"

namespace kinu::app::classic {

using SymbolPickerEntry = doc::SymbolChoice;

struct SymbolPicker {
  std::span<const SymbolPickerEntry> entries;  // in the order the caller offers them
  core::SymbolId current;
  float row_width = 0;
  std::optional<core::SymbolId>& picked;  // set when another symbol was clicked
};

// Points a row needs beyond its name: 46 before it, 10 after.
inline constexpr float symbol_picker_name_margin = 56.0f;
// The popup's width: the widest name in the body font plus the margins.
float symbol_picker_width(ui::Context& ctx, std::span<const SymbolPickerEntry> entries);

// A vertical scroll area at most `max_height` high holding the rows.
void symbol_picker_list(ui::Context& ctx, float max_height, const SymbolPicker& picker);
// The rows in the plain look, 22 points high.
void symbol_picker_rows(ui::Context& ctx, const SymbolPicker& picker);
// The rows in the Classic look, shown instead while the Classic chrome is on: 22 points high
// without spacing, the menu's check mark in the accent colour, the Classic menu font.
void classic_symbol_picker_rows(ui::Context& ctx, const SymbolPicker& picker);

}  // namespace kinu::app::classic
