// The action vocabulary: labels, stable names, equality by payload and the catalogue.
#include "actions/menu_command.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
      {MenuCommand::tool(tools::ToolKind::Eyedropper), "Eyedropper Tool", "Tool.Eyedropper"},
      {MenuCommand::tool(tools::ToolKind::Polygon), "Polygon / Star Tool", "Tool.Polygon"},
      {MenuCommand::tool(tools::ToolKind::FreeTransform), "Free Transform Tool", "Tool.FreeTransform"},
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
  EXPECT_NE(MenuCommand::tool(tools::ToolKind::Brush), MenuCommand::tool(tools::ToolKind::Pen));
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

// The catalogue's order is the order the keymap reads the overrides in and the order the
// Keyboard Shortcuts dialog lists its rows in: every entry, by its stable name, in order.
TEST(MenuCommand, CatalogueKeepsItsEntriesInTheirOrder) {
  const std::vector<std::string_view> expected = {
      "NewDocument", "Open", "Save", "SaveAs", "CloseTab", "Quit", "Undo", "Redo", "Delete",
      "SelectAll", "StageCut", "StageCopy", "PasteInCenter", "PasteInPlace", "InvertSelection",
      "Deselect", "Duplicate", "InsertFrame", "RemoveFrame", "InsertKeyframe",
      "InsertBlankKeyframe", "ClearKeyframe", "ClearFrames", "ConvertToKeyframes",
      "ConvertToBlankKeyframes", "CopyFrames", "CutFrames", "PasteFrames", "PasteOverwriteFrames",
      "ReverseFrames", "CreateClassicTween", "CreateShapeTween", "RemoveTween", "PlayStop",
      "NextFrame", "PrevFrame", "FirstFrame", "LastFrame", "NextKeyframe", "PrevKeyframe",
      "ToggleLoop", "ToggleOnion", "NewLayer", "NewPaintLayer", "NewAudioLayer", "NewCameraLayer",
      "ToggleCameraPreview", "DeleteLayer", "ConvertToSymbol", "ConvertLinesToFills",
      "EditSelectedSymbol", "EditInPlace", "ToggleAutoKeyframe", "ExitSymbol", "ZoomIn", "ZoomOut",
      "Zoom100", "ZoomFit", "RotateViewCw", "RotateViewCcw", "ResetViewRotation", "ArrangeFront",
      "ArrangeForward", "ArrangeBackward", "ArrangeBack", "ImportToLibrary", "ImportToStage",
      "ExportImage", "ExportPngSequence", "ExportGif", "ExportSpriteSheet", "ExportAudio",
      "ExportVideo", "ExportSvg", "DocumentSettings", "RepairCameraKeys", "Preferences",
      "KeyboardShortcuts", "PenDiagnostics", "ShowMessages", "ShowHome", "DiagRecord", "DiagExport",
      "DiagOpenFolder", "DiagDelete", "ResetWorkspace", "About", "SelectAllFrames", "NewSymbol",
      "ToggleEditSymbols", "CenterStage", "SwapColors", "DefaultColors", "BrushSizeUp",
      "BrushSizeDown", "RunCommandScript", "ShowFrame", "ShowAll", "ToggleRulers", "ToggleGuides",
      "LockGuides", "ClearGuides", "ToggleSnapToGuides", "ToggleClipToStage", "CenterFrame",
      "ZoomPercent.25", "ZoomPercent.50", "ZoomPercent.200", "ZoomPercent.400", "ZoomPercent.800",
      "Workspace.Modern", "Workspace.Classic", "Panel.Tools", "Panel.Timeline", "Panel.Properties",
      "Panel.Library", "Panel.Color", "Panel.Swatches", "Panel.Align", "Panel.Info",
      "Panel.Transform", "Tool.Selection", "Tool.Subselection", "Tool.FreeTransform", "Tool.Brush",
      "Tool.Pencil", "Tool.Pen", "Tool.Line", "Tool.Rectangle", "Tool.Oval", "Tool.Polygon",
      "Tool.PaintBucket", "Tool.Eyedropper", "Tool.Eraser", "Tool.Hand", "Tool.Zoom",
      "ToggleAlignToStage", "Align.Left", "Align.HorizontalCenter", "Align.Right", "Align.Top",
      "Align.VerticalCenter", "Align.Bottom", "Align.DistributeLeft",
      "Align.DistributeHorizontalCenter", "Align.DistributeRight", "Align.DistributeTop",
      "Align.DistributeVerticalCenter", "Align.DistributeBottom", "Align.MatchWidth",
      "Align.MatchHeight", "Align.MatchSize", "Align.SpaceHorizontally", "Align.SpaceVertically"
  };
  std::vector<std::string> listed;
  for (const MenuCommand& c : command_catalogue()) listed.push_back(command_id_text(c));
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listed[i], expected[i]);
  }
}

}  // namespace
}  // namespace kinu::app
