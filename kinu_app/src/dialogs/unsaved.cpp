// The bodies of Recover Unsaved Work and of the two Unsaved Changes prompts.
#include "dialogs/unsaved.hpp"

#include <array>

#include "classic/menus.hpp"
#include "dialogs/rows.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::dialogs {
namespace {

// Draws the three prompts and hands back what was pressed, without saving, discarding or
// recovering anything itself. The two Unsaved Changes bodies differ in their text and button
// labels and share choice_row, which gives no value in a frame without a click. recover_body
// leaves the content of a copy to the caller's `row` callback, so clicks inside a copy reach the
// caller through that callback, and its own result covers "Decide later" alone.
constexpr float classic_gap_above_buttons = 28.0f;
constexpr float copy_group_margin = 6.0f;

std::optional<UnsavedChoice> choice_row(ui::Context& ctx, std::string_view save,
                                        std::string_view discard) {
  if (widgets::is_classic_chrome_on(ctx)) widgets::add_vertical_space(classic_gap_above_buttons);
  const std::array<classic::DialogButton, 3> buttons{{
      {.label = save, .kind = 3},
      {.label = discard, .kind = 2},
      {.label = "Cancel", .kind = 2},
  }};
  const auto clicked = dialog_buttons(ctx, buttons);
  if (!clicked) return std::nullopt;
  // The button's index becomes the choice, so the array above must keep the enum's order: index 1
  // is Discard.
  return static_cast<UnsavedChoice>(*clicked);
}

}  // namespace

std::optional<UnsavedChoice> unsaved_changes_body(ui::Context& ctx, std::string_view label) {
  text_line(ctx, "Save changes to '" + std::string(label) + "' before closing?");
  return choice_row(ctx, "Save", "Don't Save");
}

std::optional<UnsavedChoice> unsaved_exit_body(ui::Context& ctx,
                                               std::span<const std::string> labels) {
  text_line(ctx, "These documents have unsaved changes:");
  for (const std::string& label : labels) text_line(ctx, "\u2022 " + label);
  return choice_row(ctx, "Save All and Exit", "Exit Without Saving");
}

bool recover_body(ui::Context& ctx, std::size_t copies,
                  const std::function<void(std::size_t)>& row) {
  text_line(
      ctx,
      "Velmora Zizuvora did not shut down normally. These autosaved documents can be recovered:");
  for (std::size_t i = 0; i < copies; ++i) {
    // A framed group: the copy's lines and buttons on the theme's background, 6 points inside.
    const ui::Vec2 top = widgets::cursor_screen_pos();
    // The outer group measures the whole frame with its margins; the inner one keeps the
    // callback's lines together, so that the right margin is added beside all of them.
    widgets::begin_group();
    widgets::add_vertical_space(copy_group_margin);
    widgets::add_horizontal_space(copy_group_margin);
    widgets::begin_group();
    row(i);
    widgets::end_group();
    widgets::same_line(0);
    widgets::add_horizontal_space(copy_group_margin);
    widgets::add_vertical_space(copy_group_margin);
    const ui::ScreenRect box = widgets::end_group();
    const ui::Visuals& v = ctx.style().visuals;
    // The border comes last because its bottom right corner is known only once the outer group has
    // ended.
    ui::Painter::current(ctx).rect({top, box.max},
                                   ui::Rounding::from_points(v.widgets.noninteractive.rounding), {},
                                   v.widgets.noninteractive.bg_stroke);
  }
  const ui::Response later = push_button(ctx, "Decide later");
  widgets::hover_text(ctx, later, "Keep the recovery copies; you will be asked again next time");
  return later.clicked;
}

}  // namespace kinu::app::dialogs
