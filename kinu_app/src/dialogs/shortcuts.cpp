// The Keyboard Shortcuts grid and the capture's rule.
#include "dialogs/shortcuts.hpp"

#include "classic/menus.hpp"
#include "dialogs/rows.hpp"
#include "keymap/keymap.hpp"
#include "ui/painter.hpp"
#include "widgets/backdrop.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::dialogs {
namespace {

// The scroll area takes this height and the sum of the three column widths below, 260 + 160 + 90 =
// 510. The stripes use the same sum, so both follow a changed column.
constexpr float grid_max_height = 420.0f;
constexpr float shortcut_label_column = 260.0f;
constexpr float keys_column = 160.0f;
constexpr float grid_last_column = 90.0f;
constexpr ui::Color conflict_colour = ui::Color::from_rgb(230, 170, 40);

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) {
    if (!all.empty()) all += ", ";
    all += t;
  }
  return all;
}

// Moves to the start of a column of the row just begun.
void column(float x0, float offset) {
  // Back on the row's line, only x is replaced. Counting from the row's left edge `x0` rather than
  // from the previous text keeps the columns aligned whatever the text widths are.
  widgets::same_line(0);
  const ui::Vec2 at = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos({x0 + offset, at.y});
}

}  // namespace

std::optional<actions::MenuCommand> shortcut_dialog_row(
    ui::Context& ctx, const keymap::Keymap& keymap, bool show_all,
    std::optional<actions::MenuCommand> capturing) {
  std::optional<actions::MenuCommand> change;
  // Every other row on the style's stripe, each stripe reaching halfway into the spacing around
  // its row.
  widgets::UnderlayScope stripes(ctx);
  const float half_gap = ctx.style().spacing.item_spacing.y / 2;
  const float width = shortcut_label_column + keys_column + grid_last_column;
  std::size_t row = 0;
  for (const actions::MenuCommand action : actions::shortcut_dialog_commands(show_all)) {
    // Read before `row++` in the next line, so the first row is plain and the second striped.
    const bool striped = row % 2 == 1;
    // Each row has a button with the same text "Change"; the row number in the scope's id keeps
    // them apart.
    widgets::IdScope scope(ui::make_id("keys_row", row++));
    const ui::Vec2 top = widgets::cursor_screen_pos();
    const float x0 = top.x;
    text_line(ctx, actions::command_label(action));
    column(x0, shortcut_label_column);
    const std::vector<std::string> texts = keymap::shortcut_texts_collect(keymap, action);
    text_line(ctx, texts.empty() ? std::string("\u2014") : joined(texts));
    column(x0, shortcut_label_column + keys_column);
    // With no capture running the empty optional equals no action, so each row shows its button.
    if (capturing == action) {
      text_line(ctx, "Press keys\u2026");
    } else if (push_button(ctx, "Change").clicked) {
      change = action;
    }
    if (striped) {
      // The stripe is made after the row's contents because only then is the row's height known,
      // and so it has to be painted beneath them. With a spacing of 4, a row 20 high at y 100
      // leaves the cursor at 124, and the stripe runs from 98 to 122.
      const ui::ScreenRect stripe{{x0, top.y - half_gap},
                                  {x0 + width, widgets::cursor_screen_pos().y - half_gap}};
      stripes.paint_beneath([&](const ui::Painter& p) {
        p.rect_filled(stripe, {}, ctx.style().visuals.faint_bg_color);
      });
    }
  }
  return change;
}

std::optional<actions::MenuCommand> keyboard_shortcuts_grid(
    ui::Context& ctx, bool classic_workspace, const keymap::Keymap& keymap,
    std::optional<actions::MenuCommand> capturing) {
  std::optional<actions::MenuCommand> change;
  const float width = shortcut_label_column + keys_column + grid_last_column;
  // The rows are skipped when the area says there is nothing to draw, but the end call stays
  // outside the condition and runs either way.
  if (classic::begin_classic_scroll_area(ctx, ui::make_id("keys"), {width, grid_max_height}))
    change = shortcut_dialog_row(ctx, keymap, classic_workspace, capturing);
  classic::end_classic_scroll_area();
  return change;
}

ShortcutsEdit keyboard_shortcuts_dialog(ui::Context& ctx, const keymap::Keymap& keymap,
                                        bool classic_workspace,
                                        std::optional<actions::MenuCommand> capturing) {
  ShortcutsEdit edit;
  text_line(
      ctx,
      "Click 'Change' and press a key combination. Escape cancels; Backspace in capture mode unbinds.");
  for (const keymap::ShortcutConflict& conflict : keymap::shortcut_conflicts(keymap))
    text_line(ctx, keymap::conflict_line(conflict), conflict_colour);
  // Nothing is applied here: the keymap is const, and the clicks only go back to the caller, which
  // passes the action in again as `capturing` to show its row as waiting.
  edit.change = keyboard_shortcuts_grid(ctx, classic_workspace, keymap, capturing);
  edit.reset = push_button(ctx, "Reset all shortcuts to defaults").clicked;
  return edit;
}

bool capture_into_overrides(prefs::KeymapOverrides& overrides, actions::MenuCommand action,
                            ui::Key key, const ui::Modifiers& modifiers) {
  // Tested before the lookup, because `operator[]` would add an empty entry for the action, and an
  // empty entry means that it has no shortcut.
  if (key == ui::Key::Escape) return false;
  std::vector<std::string>& entry = overrides[actions::command_id_text(action)];
  // The old shortcuts go in either case: Backspace leaves the list empty, and another key becomes
  // its only element. The result is true even if the same key was bound before.
  entry.clear();
  if (key == ui::Key::Backspace) return true;
  // Ctrl and the command modifier are folded into one flag, so either of them gives the same
  // shortcut text.
  entry.push_back(keymap::shortcut_text(
      keymap::Shortcut{modifiers.ctrl || modifiers.command, modifiers.shift, modifiers.alt, key}));
  return true;
}

}  // namespace kinu::app::dialogs
