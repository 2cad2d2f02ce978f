// Classic menu lists: the width rule of the tool flyout and the dropdown list, and the tool
// flyout's list of tools with their keys.
#pragma once

#include <optional>
#include <span>

#include "keymap/keymap.hpp"
#include "tools/tool_kind.hpp"
#include "ui/context.hpp"

namespace kinu::app::classic {

// A row's width: its label's, 46 before it and 10 after it, and with a shortcut text that
// text's width and 28 more.
float classic_menu_row_width(float label_width, std::optional<float> shortcut_width);

// One 24-point row per tool: its icon, "{name} Tool" and its keys, the current one selected; as
// wide as the widest row, without spacing. A click writes the tool into `choice` and closes the
// flyout.
void classic_tool_flyout_menu(ui::Context& ctx, std::span<const ToolKind> tools, const Keymap& keymap,
                              ToolKind current, std::optional<ToolKind>& choice);

}  // namespace kinu::app::classic
