// Classic menu lists: the width rule of the tool flyout and the dropdown list, the tool flyout's
// list of tools with their keys, and the dropdown list of texts with the rows it is drawn with.
#pragma once

#include <optional>
#include <cstddef>
#include <span>
#include <string_view>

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

// What a dropdown's container hands its rows: the row shown as chosen, and the row clicked in
// this frame (written by the rows; a click also closes the list).
struct DropdownState {
  std::optional<std::size_t> selected;
  std::optional<std::size_t> clicked;
};
// The rows of a dropdown with the width they share, and each row's hover text (none past the end).
struct MenuTextRows {
  std::span<const std::string_view> texts;
  float width = 0;
  std::span<const std::string_view> hovers{};
};
// One row per text, each at least `row_height` high, the chosen one checked: Classic menu rows
// while the Classic chrome is on, else the toolkit's selectable rows. The list is `width` wide.
void classic_menu_text_row(ui::Context& ctx, float row_height, const MenuTextRows& rows, DropdownState& state);
// The picker list of the Classic properties panel: the texts as rows without shortcuts, as wide
// as the widest (its text + 56), without spacing, at the style's control height.
// Each row shows its hover text, when one is given.
void classic_dropdown_menu(ui::Context& ctx, std::span<const std::string_view> texts, DropdownState& state,
                           std::span<const std::string_view> hovers = {});

}  // namespace kinu::app::classic
