// Convert to Symbol, New Symbol, and Rename / Move to Folder of a library item: the Modern
// bodies in rows, the Classic bodies at their fixed places, the New Symbol summary text and the
// command a library item dialog sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "command.hpp"
#include "dialogs/slot.hpp"
#include "ui/context.hpp"

namespace kinu::app::dialogs {

inline constexpr std::string_view graphic_hover =
    "Follows the parent timeline (loop / play once / single frame)";
inline constexpr std::string_view movie_clip_hover = "Plays its own timeline independently";

// The New Symbol explanation for a selection of `count` stage elements.
std::string selection_summary_text(std::size_t count);

// One frame of Convert to Symbol; true when OK (or Enter in the Classic name field) confirmed
// it. Cancel and Escape in the Classic name field set `done`.
bool convert_to_symbol_body(ui::Context& ctx, dialog::ConvertToSymbol& form, bool& done);

enum class NewSymbolChoice : std::uint8_t { Create, ConvertSelection };
// One frame of New Symbol; with a summary the selection may be converted instead.
std::optional<NewSymbolChoice> new_symbol_body(ui::Context& ctx, dialog::NewSymbol& form,
                                               const std::optional<std::string>& summary,
                                               bool& done);

// One frame of Rename / Move to Folder; true when OK was clicked.
bool rename_or_move_body(ui::Context& ctx, dialog::RenameOrMove& form);
// symbol.rename, symbol.set_folder, asset.rename or asset.set_folder with the text as typed.
core::Command rename_or_move_command(const dialog::RenameOrMove& form);

}  // namespace kinu::app::dialogs
