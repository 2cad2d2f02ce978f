// The action vocabulary: labels, stable names, equality by payload and the catalogue.
#include "actions/menu_command.hpp"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

TEST(MenuCommand, LabelsAndNames) {
  struct Row {
    MenuCommand action;
    const char* label;
    const char* id_text;
  };
  const Row rows[] = {
      {ActionId::NewDocument, "New\u2026", "NewDocument"},
      {ActionId::Quit, "Exit", "Quit"},
      {ActionId::Deselect, "Deselect All", "Deselect"},
      {ActionId::Zoom100, "Zoom 100%", "Zoom100"},
      {ActionId::RotateViewCw, "Rotate View 15\u00b0 CW", "RotateViewCw"},
      {ActionId::About, "About Velmora Zizuvora", "About"},
      {ActionId::ToggleAlignToStage, "Align to Stage", "ToggleAlignToStage"},
      {MenuCommand::zoom_percent(800), "800%", "ZoomPercent.800"},
      {MenuCommand::zoom_percent(25), "25%", "ZoomPercent.25"},
      {MenuCommand::tool(ToolKind::Eyedropper), "Eyedropper Tool", "Tool.Eyedropper"},
      {MenuCommand::tool(ToolKind::Polygon), "Polygon / Star Tool", "Tool.Polygon"},
      {MenuCommand::tool(ToolKind::FreeTransform), "Free Transform Tool", "Tool.FreeTransform"},
      {MenuCommand::workspace(WorkspaceKind::Modern), "Velmora Zizuvora Modern", "Workspace.Modern"},
      {MenuCommand::workspace(WorkspaceKind::Classic), "Studio Classic", "Workspace.Classic"},
      {MenuCommand::panel(PanelKind::Color), "Color", "Panel.Color"},
      {MenuCommand::align(core::AlignOp::MatchSize), "Match Width and Height", "Align.MatchSize"},
      {MenuCommand::align(core::AlignOp::DistributeLeft), "Distribute Left Edges", "Align.DistributeLeft"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id_text);
    EXPECT_EQ(command_label(row.action), row.label);
    EXPECT_EQ(command_id_text(row.action), row.id_text);
  }
  EXPECT_EQ(command_label_plain(ActionId::SaveAs), "Save As");
  EXPECT_EQ(command_label_plain(ActionId::NextFrame), "Next Frame");
}

TEST(MenuCommand, EveryKindHasItsOwnNameAndALabel) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < action_count; ++i) {
    const auto id = static_cast<ActionId>(i);
    SCOPED_TRACE(i);
    EXPECT_TRUE(names.insert(std::string(action_name(id))).second);
    if (!has_payload(id)) {
      EXPECT_FALSE(command_label(id).empty());
    }
  }
  EXPECT_TRUE(is_action_id(110));
  EXPECT_FALSE(is_action_id(111));
  EXPECT_FALSE(is_action_id(255));
}

TEST(MenuCommand, PayloadsCountOnlyForThePayloadKinds) {
  MenuCommand undo_a(ActionId::Undo), undo_b(ActionId::Undo);
  undo_b.arg = 9;
  undo_b.percent = 300;
  EXPECT_EQ(undo_a, undo_b);
  EXPECT_NE(MenuCommand::tool(ToolKind::Brush), MenuCommand::tool(ToolKind::Pen));
  EXPECT_NE(MenuCommand::zoom_percent(200), MenuCommand::zoom_percent(400));
  MenuCommand zoom = MenuCommand::zoom_percent(400);
  zoom.arg = 3;
  EXPECT_EQ(zoom, MenuCommand::zoom_percent(400));
  EXPECT_NE(MenuCommand(ActionId::Undo), MenuCommand(ActionId::Redo));
}

TEST(MenuCommand, Catalogue) {
  const auto& all = command_catalogue();
  EXPECT_EQ(all.size(), 154u);
  EXPECT_EQ(std::count(all.begin(), all.end(), MenuCommand::zoom_percent(100)), 0);
  for (const MenuCommand& c : all) EXPECT_EQ(std::count(all.begin(), all.end(), c), 1) << command_id_text(c);
  EXPECT_EQ(command_id_text(all[86]), "About");
  EXPECT_EQ(command_id_text(all[87]), "SelectAllFrames");
  EXPECT_EQ(command_id_text(all.back()), "Align.SpaceVertically");

  const auto short_list = shortcut_dialog_commands(false);
  EXPECT_EQ(short_list.size(), 130u);
  for (PanelKind p : {PanelKind::Tools, PanelKind::Timeline, PanelKind::Properties, PanelKind::Library}) {
    EXPECT_EQ(std::count(short_list.begin(), short_list.end(), MenuCommand::panel(p)), 1);
  }
  EXPECT_EQ(std::count(short_list.begin(), short_list.end(), MenuCommand::panel(PanelKind::Color)), 0);
  EXPECT_EQ(shortcut_dialog_commands(true), all);
}

}  // namespace
}  // namespace kinu::app
