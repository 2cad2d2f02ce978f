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
    actions::MenuCommand action;
    const char* label;
    const char* id_text;
  };
  const Row rows[] = {
      {actions::ActionId::NewDocument, "New\u2026", "NewDocument"},
      {actions::ActionId::Quit, "Exit", "Quit"},
      {actions::ActionId::Deselect, "Deselect All", "Deselect"},
      {actions::ActionId::Zoom100, "Zoom 100%", "Zoom100"},
      {actions::ActionId::RotateViewCw, "Rotate View 15\u00b0 CW", "RotateViewCw"},
      {actions::ActionId::About, "About Velmora Zizuvora", "About"},
      {actions::ActionId::ToggleAlignToStage, "Align to Stage", "ToggleAlignToStage"},
      {actions::MenuCommand::zoom_percent(800), "800%", "ZoomPercent.800"},
      {actions::MenuCommand::zoom_percent(25), "25%", "ZoomPercent.25"},
      {actions::MenuCommand::tool(tools::ToolKind::Eyedropper), "Eyedropper Tool",
       "Tool.Eyedropper"},
      {actions::MenuCommand::tool(tools::ToolKind::Polygon), "Polygon / Star Tool", "Tool.Polygon"},
      {actions::MenuCommand::tool(tools::ToolKind::FreeTransform), "Free Transform Tool",
       "Tool.FreeTransform"},
      {actions::MenuCommand::workspace(prefs::WorkspaceKind::Modern), "Velmora Zizuvora Modern",
       "Workspace.Modern"},
      {actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic), "Studio Classic",
       "Workspace.Classic"},
      {actions::MenuCommand::panel(prefs::PanelKind::Color), "Color", "Panel.Color"},
      {actions::MenuCommand::align(core::AlignOp::MatchSize), "Match Width and Height",
       "Align.MatchSize"},
      {actions::MenuCommand::align(core::AlignOp::DistributeLeft), "Distribute Left Edges",
       "Align.DistributeLeft"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id_text);
    EXPECT_EQ(actions::command_label(row.action), row.label);
    EXPECT_EQ(actions::command_id_text(row.action), row.id_text);
  }
  EXPECT_EQ(actions::command_label_plain(actions::ActionId::SaveAs), "Save As");
  EXPECT_EQ(actions::command_label_plain(actions::ActionId::NextFrame), "Next Frame");
}

TEST(MenuCommand, EveryKindHasItsOwnNameAndALabel) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < actions::action_count; ++i) {
    const auto id = static_cast<actions::ActionId>(i);
    SCOPED_TRACE(i);
    EXPECT_TRUE(names.insert(std::string(actions::action_name(id))).second);
    if (!actions::has_payload(id)) {
      EXPECT_FALSE(actions::command_label(id).empty());
    }
  }
  EXPECT_TRUE(actions::is_action_id(110));
  EXPECT_FALSE(actions::is_action_id(111));
  EXPECT_FALSE(actions::is_action_id(255));
}

TEST(MenuCommand, PayloadsCountOnlyForThePayloadKinds) {
  actions::MenuCommand undo_a(actions::ActionId::Undo), undo_b(actions::ActionId::Undo);
  undo_b.arg = 9;
  undo_b.percent = 300;
  EXPECT_EQ(undo_a, undo_b);
  EXPECT_NE(actions::MenuCommand::tool(tools::ToolKind::Brush),
            actions::MenuCommand::tool(tools::ToolKind::Pen));
  EXPECT_NE(actions::MenuCommand::zoom_percent(200), actions::MenuCommand::zoom_percent(400));
  actions::MenuCommand zoom = actions::MenuCommand::zoom_percent(400);
  zoom.arg = 3;
  EXPECT_EQ(zoom, actions::MenuCommand::zoom_percent(400));
  EXPECT_NE(actions::MenuCommand(actions::ActionId::Undo),
            actions::MenuCommand(actions::ActionId::Redo));
}

TEST(MenuCommand, Catalogue) {
  const auto& all = actions::command_catalogue();
  EXPECT_EQ(all.size(), 154u);
  EXPECT_EQ(std::count(all.begin(), all.end(), actions::MenuCommand::zoom_percent(100)), 0);
  for (const actions::MenuCommand& c : all)
    EXPECT_EQ(std::count(all.begin(), all.end(), c), 1) << actions::command_id_text(c);
  EXPECT_EQ(actions::command_id_text(all[86]), "About");
  EXPECT_EQ(actions::command_id_text(all[87]), "SelectAllFrames");
  EXPECT_EQ(actions::command_id_text(all.back()), "Align.SpaceVertically");

  const auto short_list = actions::shortcut_dialog_commands(false);
  EXPECT_EQ(short_list.size(), 130u);
  for (prefs::PanelKind p : {prefs::PanelKind::Tools, prefs::PanelKind::Timeline,
                             prefs::PanelKind::Properties, prefs::PanelKind::Library}) {
    EXPECT_EQ(std::count(short_list.begin(), short_list.end(), actions::MenuCommand::panel(p)), 1);
  }
  EXPECT_EQ(std::count(short_list.begin(), short_list.end(),
                       actions::MenuCommand::panel(prefs::PanelKind::Color)),
            0);
  EXPECT_EQ(actions::shortcut_dialog_commands(true), all);
}

// The catalogue's order is the order the keymap reads the overrides in and the order the
// Keyboard Shortcuts dialog lists its rows in: every entry, by its stable name, in order.
TEST(MenuCommand, CatalogueKeepsItsEntriesInTheirOrder) {
  const std::vector<std::string_view> expected = {"NewDocument",
                                                  "Open",
                                                  "Save",
                                                  "SaveAs",
                                                  "CloseTab",
                                                  "Quit",
                                                  "Undo",
                                                  "Redo",
                                                  "Delete",
                                                  "SelectAll",
                                                  "StageCut",
                                                  "StageCopy",
                                                  "PasteInCenter",
                                                  "PasteInPlace",
                                                  "InvertSelection",
                                                  "Deselect",
                                                  "Duplicate",
                                                  "InsertFrame",
                                                  "RemoveFrame",
                                                  "InsertKeyframe",
                                                  "InsertBlankKeyframe",
                                                  "ClearKeyframe",
                                                  "ClearFrames",
                                                  "ConvertToKeyframes",
                                                  "ConvertToBlankKeyframes",
                                                  "CopyFrames",
                                                  "CutFrames",
                                                  "PasteFrames",
                                                  "PasteOverwriteFrames",
                                                  "ReverseFrames",
                                                  "CreateClassicTween",
                                                  "CreateShapeTween",
                                                  "RemoveTween",
                                                  "PlayStop",
                                                  "NextFrame",
                                                  "PrevFrame",
                                                  "FirstFrame",
                                                  "LastFrame",
                                                  "NextKeyframe",
                                                  "PrevKeyframe",
                                                  "ToggleLoop",
                                                  "ToggleOnion",
                                                  "NewLayer",
                                                  "NewPaintLayer",
                                                  "NewAudioLayer",
                                                  "NewCameraLayer",
                                                  "ToggleCameraPreview",
                                                  "DeleteLayer",
                                                  "ConvertToSymbol",
                                                  "ConvertLinesToFills",
                                                  "EditSelectedSymbol",
                                                  "EditInPlace",
                                                  "ToggleAutoKeyframe",
                                                  "ExitSymbol",
                                                  "ZoomIn",
                                                  "ZoomOut",
                                                  "Zoom100",
                                                  "ZoomFit",
                                                  "RotateViewCw",
                                                  "RotateViewCcw",
                                                  "ResetViewRotation",
                                                  "ArrangeFront",
                                                  "ArrangeForward",
                                                  "ArrangeBackward",
                                                  "ArrangeBack",
                                                  "ImportToLibrary",
                                                  "ImportToStage",
                                                  "ExportImage",
                                                  "ExportPngSequence",
                                                  "ExportGif",
                                                  "ExportSpriteSheet",
                                                  "ExportAudio",
                                                  "ExportVideo",
                                                  "ExportSvg",
                                                  "DocumentSettings",
                                                  "RepairCameraKeys",
                                                  "Preferences",
                                                  "KeyboardShortcuts",
                                                  "PenDiagnostics",
                                                  "ShowMessages",
                                                  "ShowHome",
                                                  "DiagRecord",
                                                  "DiagExport",
                                                  "DiagOpenFolder",
                                                  "DiagDelete",
                                                  "ResetWorkspace",
                                                  "About",
                                                  "SelectAllFrames",
                                                  "NewSymbol",
                                                  "ToggleEditSymbols",
                                                  "CenterStage",
                                                  "SwapColors",
                                                  "DefaultColors",
                                                  "BrushSizeUp",
                                                  "BrushSizeDown",
                                                  "RunCommandScript",
                                                  "ShowFrame",
                                                  "ShowAll",
                                                  "ToggleRulers",
                                                  "ToggleGuides",
                                                  "LockGuides",
                                                  "ClearGuides",
                                                  "ToggleSnapToGuides",
                                                  "ToggleClipToStage",
                                                  "CenterFrame",
                                                  "ZoomPercent.25",
                                                  "ZoomPercent.50",
                                                  "ZoomPercent.200",
                                                  "ZoomPercent.400",
                                                  "ZoomPercent.800",
                                                  "Workspace.Modern",
                                                  "Workspace.Classic",
                                                  "Panel.Tools",
                                                  "Panel.Timeline",
                                                  "Panel.Properties",
                                                  "Panel.Library",
                                                  "Panel.Color",
                                                  "Panel.Swatches",
                                                  "Panel.Align",
                                                  "Panel.Info",
                                                  "Panel.Transform",
                                                  "Tool.Selection",
                                                  "Tool.Subselection",
                                                  "Tool.FreeTransform",
                                                  "Tool.Brush",
                                                  "Tool.Pencil",
                                                  "Tool.Pen",
                                                  "Tool.Line",
                                                  "Tool.Rectangle",
                                                  "Tool.Oval",
                                                  "Tool.Polygon",
                                                  "Tool.PaintBucket",
                                                  "Tool.Eyedropper",
                                                  "Tool.Eraser",
                                                  "Tool.Hand",
                                                  "Tool.Zoom",
                                                  "ToggleAlignToStage",
                                                  "Align.Left",
                                                  "Align.HorizontalCenter",
                                                  "Align.Right",
                                                  "Align.Top",
                                                  "Align.VerticalCenter",
                                                  "Align.Bottom",
                                                  "Align.DistributeLeft",
                                                  "Align.DistributeHorizontalCenter",
                                                  "Align.DistributeRight",
                                                  "Align.DistributeTop",
                                                  "Align.DistributeVerticalCenter",
                                                  "Align.DistributeBottom",
                                                  "Align.MatchWidth",
                                                  "Align.MatchHeight",
                                                  "Align.MatchSize",
                                                  "Align.SpaceHorizontally",
                                                  "Align.SpaceVertically"};
  std::vector<std::string> listed;
  for (const actions::MenuCommand& c : actions::command_catalogue())
    listed.push_back(actions::command_id_text(c));
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listed[i], expected[i]);
  }
}

}  // namespace
}  // namespace kinu::app
