// The plain pieces the dialog bodies are built of: one-line labels, wrapped text blocks and
// buttons, each named in the accessibility tree by its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "classic/menus.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::dialogs {

// The red of invalid input.
inline constexpr ui::Color error_red = ui::Color::from_rgb(230, 80, 80);

// One row of text in the body font; none: the style's text colour.
ui::Response text_line(ui::Context& ctx, std::string_view text,
                       std::optional<ui::Color> colour = std::nullopt);
// The same in the style's weak text colour.
ui::Response weak_text_line(ui::Context& ctx, std::string_view text);
// The text in lines no wider than `width` (cut at blanks and at line feeds); one label in the tree.
void text_block(ui::Context& ctx, std::string_view text, float width,
                std::optional<ui::Color> colour = std::nullopt);
// The label of one row of a two-column grid, the control following it on the same line from
// `column` on; an empty label leaves the first column blank.
void grid_label(ui::Context& ctx, std::string_view text, float column);
// The toolkit's plain button (the outlined Classic button while the Classic chrome is on).
ui::Response push_button(ui::Context& ctx, std::string_view text, bool enabled = true);

// A dialog's button row: the Classic right-aligned row, the window made wide enough for it; the
// toolkit's buttons side by side otherwise. The index of the button clicked in this frame.
std::optional<std::size_t> dialog_buttons(ui::Context& ctx,
                                          std::span<const classic::DialogButton> buttons);

// The Classic field size of the dialogs' number and text fields.
inline constexpr ui::Vec2 dialog_field_size{96.0f, 26.0f};

// A whole-number field named `name` over `value`, dragged 0.25 per point or typed, kept in
// [min, max]: the boxed Classic field of `size` while the Classic chrome is on, else the
// toolkit's drag field.
ui::Response dialog_whole_number(ui::Context& ctx, std::string_view name, std::uint32_t& value,
                                 std::uint32_t min, std::uint32_t max, std::string_view suffix = {},
                                 ui::Vec2 size = dialog_field_size);
// The width of the toolkit's one-line text field in the dialogs, its margins included.
inline constexpr float dialog_text_width = 168.0f;

// A one-line text field named `name`: the Classic text box of `size`, else the toolkit's
// `modern_width` wide.
ui::Response dialog_text_field(ui::Context& ctx, std::string_view name, std::string& text,
                               ui::Id id, ui::Vec2 size = dialog_field_size,
                               float modern_width = dialog_text_width);

}  // namespace kinu::app::dialogs
