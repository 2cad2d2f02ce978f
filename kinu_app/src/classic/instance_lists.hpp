// The pop-up lists of a symbol instance's Looping and Swap drop-downs in the Modern properties
// panel, and one row of the Pen & Display Diagnostics readings. They draw plain selectable
// entries (in the current style) and issue no command: the caller makes the edit.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "doc/symbol_choices.hpp"
#include "model.hpp"
#include "ui/context.hpp"

namespace kinu::app::classic {

// The five loop modes by their names as written ("Loop", "PlayOnce", "SingleFrame",
// "LoopReverse", "PlayOnceReverse"); a pick of another mode sets it and `changed` (never cleared).
void loop_mode_list(ui::Context& ctx, bool& changed, core::LoopMode& mode);
// One entry per symbol in the given order, the instance's own selected; a pick of another
// symbol writes it into `target`.
void swap_symbol_list(ui::Context& ctx, std::span<const doc::SymbolChoice> symbols,
                      const core::SymbolInstance& instance, std::optional<core::SymbolId>& target);
// The key and the value as plain labels, the value starting at `value_column` from the row's
// start (or just after a longer key); the next row starts on a new line.
void pen_diagnostics_row(ui::Context& ctx, std::string_view key, std::string_view value,
                         float value_column);

}  // namespace kinu::app::classic
