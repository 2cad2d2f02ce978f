// The Keyboard Shortcuts grid's rows in a real window (Xvfb in CI): each row's keys cell joins
// the action's shortcut texts in keymap order or shows an em dash, a "Change" click names its
// row's action, and only the row of the capture target shows "Press keys…".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "actions/menu_command.hpp"
#include "dialogs/shortcuts.hpp"
#include "keymap/keymap.hpp"
#include "ui_harness.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::dialogs {
namespace {

using ShortcutsGridGui = testing::WindowTest;

constexpr ui::ScreenRect panel{{0, 0}, {900, 940}};

// What a node reads as: its name, or a text label's text.
std::optional<std::string> reads(const ui::AccessNode& n) {
  if (n.name) return n.name;
  if (n.role == ui::Role::Label) return n.value;
  return std::nullopt;
}

const ui::AccessNode* label_node(ui::Context& ctx, const std::string& text) {
  return testing::last_matching(ctx, [&](const ui::AccessNode& n) {
    return !n.clickable && reads(n) == std::optional(text);
  });
}

// The texts drawn on the row of the label `label`, left to right: the nodes whose vertical
// centre is the label's.
std::vector<std::string> row_texts(ui::Context& ctx, const std::string& label) {
  const ui::AccessNode* first = label_node(ctx, label);
  if (!first) return {};
  const double mid = (first->bounds.top + first->bounds.bottom) / 2;
  std::vector<const ui::AccessNode*> cells;
  testing::last_matching(ctx, [&](const ui::AccessNode& n) {
    if (reads(n) && n.bounds.bottom > n.bounds.top &&
        std::abs((n.bounds.top + n.bounds.bottom) / 2 - mid) < 2 &&
        std::ranges::find(cells, &n) == cells.end())
      cells.push_back(&n);
    return false;
  });
  std::ranges::sort(cells, {}, [](const ui::AccessNode* n) { return n->bounds.left; });
  std::vector<std::string> texts;
  for (const ui::AccessNode* n : cells) texts.push_back(*reads(*n));
  return texts;
}

int count_named(ui::Context& ctx, const std::string& name) {
  int count = 0;
  testing::last_matching(ctx, [&](const ui::AccessNode& n) {
    count += reads(n) == std::optional(name) ? 1 : 0;
    return false;
  });
  return count;
}

TEST_F(ShortcutsGridGui, RowsShowEveryBindingInOrderOrADashAndOneCaptureRow) {
  // Undo unbound, Redo with two keys in the overrides' order.
  const keymap::Keymap keys =
      keymap::resolve_keymap(false, {{"Undo", {}}, {"Redo", {"Ctrl+Y", "Ctrl+Shift+Z"}}});
  const actions::MenuCommand undo(actions::ActionId::Undo);
  const actions::MenuCommand redo(actions::ActionId::Redo);
  std::optional<actions::MenuCommand> capturing = redo;
  std::optional<actions::MenuCommand> clicked;
  std::vector<std::string> undo_row, redo_row;
  int press_keys_rows = -1;
  std::optional<ui::Vec2> undo_change;
  testing::FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    if (undo_change) testing::click_in_frames(frame, in, *undo_change, 6);
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    testing::begin_test_panel(ctx, "shortcuts_grid_panel", panel);
    widgets::set_cursor_screen_pos({20, 20});
    const std::optional<actions::MenuCommand> change =
        shortcut_dialog_row(ctx, keys, false, capturing);
    testing::end_test_panel(ctx);
    if (change) clicked = change;
    if (frame == 4) {
      undo_row = row_texts(ctx, actions::command_label(undo));
      redo_row = row_texts(ctx, actions::command_label(redo));
      press_keys_rows = count_named(ctx, "Press keys\u2026");
      if (undo_row.size() == 3) {
        const ui::AccessNode* label = label_node(ctx, actions::command_label(undo));
        const double mid = (label->bounds.top + label->bounds.bottom) / 2;
        const ui::AccessNode* button =
            testing::last_named(ctx, "Change", [&](const ui::AccessNode& n) {
              return n.clickable && std::abs((n.bounds.top + n.bounds.bottom) / 2 - mid) < 2;
            });
        if (button) undo_change = testing::centre_of(*button);
      }
    }
    return frame < 10;
  };
  run("shortcuts_grid_rows", script);
  EXPECT_EQ(undo_row, (std::vector<std::string>{"Undo", "\u2014", "Change"}));
  EXPECT_EQ(redo_row,
            (std::vector<std::string>{"Redo", "Ctrl+Y, Ctrl+Shift+Z", "Press keys\u2026"}));
  EXPECT_EQ(press_keys_rows, 1);
  ASSERT_TRUE(undo_change.has_value());
  EXPECT_EQ(clicked, std::optional(undo)) << "Change in another row moves the capture there";
}

}  // namespace
}  // namespace kinu::app::dialogs
