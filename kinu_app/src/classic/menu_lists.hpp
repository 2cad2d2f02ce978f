// Classic menu lists: the width rule of the tool flyout and the dropdown list, the popups of the
// tools' option menus with their icon rows, the tool flyout's list of tools with their keys, and
// the dropdown list of texts with the rows it is drawn with.
#pragma once

#include <cstdint>
#include <optional>
#include <cstddef>
#include <span>
#include <string_view>

#include "keymap/keymap.hpp"
#include "tools/tool_kind.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::classic {

// The frames of the tools' option popups. They follow the theme, text colour included, where the
// Classic menus stay light: a tool group's flyout, and the option menus (gap size, eraser mode)
// of the tools panel and the Tool tab.
enum class OptionPopup : std::uint8_t { ToolFlyout, OptionMenu };
// The popup opened under `id`, in that frame while the Classic chrome is on, on that side of its
// button `anchor`. End only after true.
bool begin_option_popup(ui::Context& ctx, ui::Id id, OptionPopup frame, ui::ScreenRect anchor,
                        widgets::PopupSide side);
void end_option_popup(ui::Context& ctx);

// One row of those popups: `width` × 22 (compact) or 24 points, filled while hovered, a check mark
// at its left while checked, the icon in the 15-point square from (left + 21, middle − 7.5), the
// name at left + 46 and the shortcut (when not empty) right-aligned 10 before the row's end, in the
// style's body font and text colour. Named by `name` (with a shortcut: `name`, a space and the
// shortcut), selected while checked.
struct IconTextRow {
  float width = 0;
  bool compact = false;
  std::string_view name;
  std::string_view shortcut;
  bool checked = false;
};
ui::Response classic_icon_text_button(ui::Context& ctx, ui::Id id, const IconTextRow& row,
                                      const widgets::ItemPainter& icon);

// A row's width: its label's, 46 before it and 10 after it, and with a shortcut text that
// text's width and 28 more.
float classic_menu_row_width(float label_width, std::optional<float> shortcut_width);

// One 24-point `classic_icon_text_button` per tool: its icon, "{name} Tool" and its keys, the
// current one checked; as wide as the widest row, without spacing. A click writes the tool into
// `choice` and closes the flyout.
void classic_tool_flyout_menu(ui::Context& ctx, std::span<const tools::ToolKind> tools,
                              const keymap::Keymap& keymap, tools::ToolKind current,
                              std::optional<tools::ToolKind>& choice);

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
// One row per text, the chosen one ticked: the option rows of `widgets::labelled_row`, at the
// style's control height (the toolkit's selectable rows with the Classic chrome off). The list is
// `width` wide.
void classic_menu_text_row(ui::Context& ctx, const MenuTextRows& rows, DropdownState& state);
// The picker list of the Classic properties panel: the texts as rows without shortcuts, as wide
// as the widest (its text + 56), without spacing, at the style's control height.
// Each row shows its hover text, when one is given.
void classic_dropdown_menu(ui::Context& ctx, std::span<const std::string_view> texts,
                           DropdownState& state, std::span<const std::string_view> hovers = {});

}  // namespace kinu::app::classic
