// Both menu bars in the studio's own frames, read through the accessibility tree on a fixture
// document: every row's text with its shortcut, its enabled and check state and the reason of a
// greyed row; a Classic pick runs after the bar, a Modern row at once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/classic/symbol_picker.hpp"
#include "widgets/layout.hpp"
#include "env_var.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

ui::Vec2 centre_of(const ui::AccessNode& n) {
  return {static_cast<float>((n.bounds.left + n.bounds.right) / 2), static_cast<float>((n.bounds.top + n.bounds.bottom) / 2)};
}

// One line per described node of the layer that holds `first`, from `first` on (a submenu's rows
// follow those of the menus it opens from): the name (a label's value after "label: "),
// " = {value}" when it has one, " (off)" when disabled, " [x]" or " [ ]" for a check item.
std::vector<std::string> rows_with(const ui::AccessTree& tree, std::string_view first) {
  const ui::AccessNode* start = tree.find(first);
  if (start == nullptr) return {};
  const ui::AccessNode* layer = tree.node(start->parent);
  if (layer == nullptr) return {};
  std::vector<std::string> out;
  bool reached = false;
  for (const ui::Id id : layer->children) {
    const ui::AccessNode* n = tree.node(id);
    if (n == nullptr) continue;
    reached = reached || n == start;
    if (!reached) continue;
    std::string line = n->role == ui::Role::Label ? "label: " + n->value.value_or("") : n->name.value_or("");
    if (n->role != ui::Role::Label && n->value) line += " = " + *n->value;
    if (n->disabled) line += " (off)";
    if (n->toggled) line += *n->toggled == ui::Toggled::True ? " [x]" : " [ ]";
    out.push_back(line);
  }
  return out;
}

struct MenusGui : testing::WindowTest {
  testing::TempConfigDir config{"menus_gui"};
  std::optional<App> app;

  void start(WorkspaceKind workspace) {
    Prefs p;
    p.workspace = workspace;
    p.workspace_settled = true;
    p.show_home = false;
    app.emplace(p);
    app->rebuild_keymap();
    app->add_document(core::fixture::scene());
    app->active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // Clicks the bar's menu `path[0]`, hovers each later name (a submenu row) in turn, and once
  // the row `first` shows, hands the frame's context to `read`; then, with `click`, clicks that
  // row and runs a few more frames.
  void walk(const char* name, std::vector<std::string> path, std::string_view first,
            const std::function<void(ui::Context&)>& read, std::optional<std::string> click = std::nullopt) {
    std::size_t step = 0;
    std::optional<ui::Vec2> target;
    int target_frame = 0;
    bool clicks = false;
    int end_frame = 0;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (!target) return;
      if (frame == target_frame) in.events.push_back(testing::move_to(*target));
      if (clicks && frame == target_frame) in.events.push_back(testing::primary(*target, true));
      if (clicks && frame == target_frame + 1) in.events.push_back(testing::primary(*target, false));
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      if (end_frame != 0) return frame < end_frame;
      if (frame >= 200) {
        ADD_FAILURE() << "the menu row never showed";
        return false;
      }
      if (frame < 3 || (target && frame < target_frame + 3)) return true;
      if (step < path.size()) {
        const ui::AccessNode* n = ctx.access().find(path[step]);
        if (n == nullptr) return true;
        target = centre_of(*n);
        target_frame = frame + 1;
        clicks = step == 0;
        ++step;
        return true;
      }
      if (ctx.access().find(first) == nullptr) return true;
      read(ctx);
      if (!click) return false;
      const ui::AccessNode* row = ctx.access().find(*click);
      EXPECT_NE(row, nullptr) << *click;
      if (row == nullptr) return false;
      target = centre_of(*row);
      target_frame = frame + 1;
      clicks = true;
      end_frame = frame + 6;
      return true;
    };
    run(name, script);
  }
};

TEST_F(MenusGui, ClassicEditMenuRowsWithTheirShortcutsAndReasons) {
  start(WorkspaceKind::Classic);
  std::vector<std::string> rows;
  std::optional<std::string> undo_reason, edit_selected_reason;
  walk("classic edit", {"Edit"}, "Undo Ctrl+Z", [&](ui::Context& ctx) {
    rows = rows_with(ctx.access(), "Undo Ctrl+Z");
    undo_reason = ctx.access().find("Undo Ctrl+Z")->description;
    edit_selected_reason = ctx.access().find("Edit Selected")->description;
  });
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Undo Ctrl+Z (off)", "Redo Ctrl+Y (off)", "Cut Ctrl+X (off)", "Copy Ctrl+C (off)",
                      "Paste in Center Ctrl+V (off)", "Paste in Place Ctrl+Shift+V (off)", "Clear Backspace (off)",
                      "Duplicate Ctrl+D (off)", "Select All Ctrl+A", "Deselect All Ctrl+Shift+A", "Invert Selection",
                      "Timeline", "Edit Symbols Ctrl+E", "Edit Selected (off)", "Edit in Place (off)", "Preferences",
                      "Keyboard Shortcuts\u2026"}));
  EXPECT_EQ(undo_reason, "Nothing to undo.");
  EXPECT_EQ(edit_selected_reason, "Select a symbol instance on the stage first.");
}

TEST_F(MenusGui, ClassicInsertTimelineAddsALayerAfterTheBar) {
  start(WorkspaceKind::Classic);
  std::vector<std::string> rows;
  const std::size_t layers = app->active_doc().history.document().root.layers.size();
  walk(
      "classic insert", {"Insert", "Timeline"}, "Layer",
      [&](ui::Context& ctx) { rows = rows_with(ctx.access(), "Layer"); }, "Layer");
  EXPECT_EQ(rows, (std::vector<std::string>{"Layer", "Layer Folder", "Frame F5", "Keyframe Alt+K",
                                            "Blank Keyframe Alt+J", "Paint Layer", "Audio Layer", "Camera Layer"}));
  EXPECT_EQ(app->active_doc().history.document().root.layers.size(), layers + 1);
}

TEST_F(MenusGui, ClassicViewChecksAndTheWorkspacesList) {
  start(WorkspaceKind::Classic);
  app->prefs.stage_view.classic.rulers = true;
  std::vector<std::string> view, workspaces;
  walk("classic view", {"View"}, "Zoom In Ctrl+=", [&](ui::Context& ctx) {
    view = rows_with(ctx.access(), "Zoom In Ctrl+=");
  });
  EXPECT_EQ(view, (std::vector<std::string>{"Zoom In Ctrl+=", "Zoom Out Ctrl+-", "Magnification", "Rulers Ctrl+Alt+Shift+R [x]",
                                            "Guides", "Snapping", command_label(ActionId::RotateViewCw),
                                            command_label(ActionId::RotateViewCcw),
                                            command_label(ActionId::ResetViewRotation) + " (off)",
                                            "Onion Skin Alt+Shift+O [ ]", "Camera Preview [ ]", "Dark Theme [x]"}));
  walk("classic workspaces", {"Workspaces menu"}, "Velmora Zizuvora Modern", [&](ui::Context& ctx) {
    workspaces = rows_with(ctx.access(), "Velmora Zizuvora Modern");
  });
  EXPECT_EQ(workspaces, (std::vector<std::string>{"Velmora Zizuvora Modern [ ]", "Studio Classic [x]",
                                                  "Reset \"Studio Classic\""}));
}

TEST_F(MenusGui, ModernEditMenuShowsTheNextStepsAndRunsUndoAtOnce) {
  start(WorkspaceKind::Modern);
  ASSERT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Renamed"}));
  const std::string label = app->active_doc().history.undo_steps().back().label;
  std::vector<std::string> rows;
  bool next_steps_shown = false;
  walk(
      "modern edit", {"Edit"}, "Undo",
      [&](ui::Context& ctx) {
        rows = rows_with(ctx.access(), "Undo");
        const ui::AccessNode* line = ctx.access().find("Next undo: " + label + "  \u00b7  redo:");
        next_steps_shown = line != nullptr && line->role == ui::Role::Label;
      },
      "Undo");
  EXPECT_TRUE(next_steps_shown);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 2),
            (std::vector<std::string>{"Undo = Ctrl+Z", "Redo = Ctrl+Y (off)"}));
  EXPECT_TRUE(app->active_doc().history.undo_steps().empty());
  EXPECT_EQ(app->active_doc().history.redo_steps().size(), 1u);
}

TEST_F(MenusGui, ModernInsertAndWindowMenus) {
  start(WorkspaceKind::Modern);
  std::vector<std::string> insert, window;
  walk("modern insert", {"Insert"}, "New Layer", [&](ui::Context& ctx) { insert = rows_with(ctx.access(), "New Layer"); });
  ASSERT_GE(insert.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(insert.begin(), insert.begin() + 4),
            (std::vector<std::string>{"New Layer", "New Paint Layer", "New Audio Layer", "New Camera Layer"}));
  walk("modern window", {"Window"}, "Workspace", [&](ui::Context& ctx) { window = rows_with(ctx.access(), "Workspace"); });
  EXPECT_EQ(window, (std::vector<std::string>{"Workspace", "Tools = Ctrl+F2 [x]", "Timeline = Ctrl+Alt+T [x]",
                                              "Properties = Ctrl+F3 [x]", "Library = Ctrl+L [x]",
                                              command_label(ActionId::PenDiagnostics),
                                              command_label(ActionId::ShowMessages)}));
}

TEST_F(MenusGui, EditBarButtonsRunTheirActionsAndTheCrumbsLeaveSymbols) {
  start(WorkspaceKind::Classic);
  const bool clip = app->prefs.stage_view.classic.clip_to_stage;
  std::optional<ui::AccessNode> rotation;
  walk("edit bar clip", {"Clip content outside the stage"}, "Reset stage rotation", [&](ui::Context& ctx) {
    rotation = *ctx.access().find("Reset stage rotation");
  });
  EXPECT_EQ(app->prefs.stage_view.classic.clip_to_stage, !clip);
  ASSERT_TRUE(rotation.has_value());
  EXPECT_TRUE(rotation->disabled);
  EXPECT_EQ(rotation->description,
            "The stage is not rotated (View \u203a Rotate View rotates it); this resets the rotation.");

  app->enter_symbol(core::SymbolId{30});
  ASSERT_FALSE(app->active_doc().edit_context.is_root());
  std::vector<std::string> crumbs;
  walk("edit bar crumbs", {"Scene 1"}, "Scene 1", [&](ui::Context& ctx) {
    crumbs = {ctx.access().find("Back to the parent timeline") == nullptr ? "no back button" : "back button"};
  });
  EXPECT_EQ(crumbs, std::vector<std::string>{"no back button"});
  EXPECT_TRUE(app->active_doc().edit_context.is_root());
}

struct SymbolPickerGui : testing::WindowTest {};

TEST_F(SymbolPickerGui, TheCurrentSymbolIsTickedAndOnlyAnotherOneIsPicked) {
  const classic::SymbolPickerEntry entries[] = {{core::SymbolId{30}, "Ball"}, {core::SymbolId{50}, "Dot"}};
  const struct {
    const char* click;
    std::optional<core::SymbolId> picked;
  } rows[] = {{"Dot", core::SymbolId{50}}, {"Ball", std::nullopt}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.click);
    std::optional<core::SymbolId> picked;
    std::optional<ui::Vec2> at;
    std::optional<bool> ball_ticked;
    bool open_after = true;
    const ui::Id popup = ui::make_id("picker_test_popup");
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (at) testing::click_in_frames(frame, in, *at, 5);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      testing::begin_test_panel(ctx, "picker_panel", ui::ScreenRect{{0, 0}, {400, 300}});
      if (frame == 1) widgets::open_popup(popup);
      const bool open = widgets::begin_popup(popup);
      if (open) {
        classic::symbol_picker_list(ctx, 200, {entries, core::SymbolId{30}, 160, picked});
        widgets::end_popup();
      }
      testing::end_test_panel(ctx);
      if (frame == 3) {
        if (const ui::AccessNode* n = ctx.access().find(row.click)) at = centre_of(*n);
        if (const ui::AccessNode* n = ctx.access().find("Ball"); n != nullptr && n->toggled) {
          ball_ticked = *n->toggled == ui::Toggled::True;
        }
      }
      if (frame == 9) open_after = open;
      return frame < 9;
    };
    run("symbol picker", script);
    EXPECT_EQ(ball_ticked, true);
    EXPECT_EQ(picked, row.picked);
    EXPECT_FALSE(open_after) << "a click closes the popup";
  }
}

}  // namespace
}  // namespace kinu::app
