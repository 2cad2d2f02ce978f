// The action vocabulary: labels, stable names, equality by payload and the catalogue.
#include "actions/menu_command.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "actions/action_table.hpp"
#include "actions/run.hpp"
#include "prefs/panels.hpp"

namespace kinu::app {
namespace {

// Pins the command vocabulary down as literal tables, so a changed label, stable name, position or
// flag shows up as a failed expectation. Two levels are tested: an action id, which has a name and
// a row of facts, and a MenuCommand, which pairs an id with an optional payload such as a zoom
// percentage or a tool. The catalogue lists concrete commands, so one payload action appears there
// once for each payload value offered. The Keyboard Shortcuts dialog's short list is checked
// against that catalogue. The tests share no state and can run in any order.
TEST(MenuCommand, LabelsAndNames) {
  // The action member is filled from a bare ActionId in some rows and from a factory result in
  // others, which relies on MenuCommand converting implicitly from ActionId.
  struct Row {
    actions::MenuCommand action;
    const char* label;
    const char* id_text;
  };
  // Labels and stable names are independent: Quit is shown as "Exit", and the Classic workspace as
  // "Studio Classic". A command without payload uses its bare action name as id text, while one
  // with a payload adds a dot and the value, so zoom_percent(800) gives "ZoomPercent.800". The
  // part before the dot is not always the action's name: panel commands start with "Panel"
  // although their action is named TogglePanel.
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
    // Both expectations below report the same source line for each row, so the id text is what
    // tells a reader which row failed.
    SCOPED_TRACE(row.id_text);
    EXPECT_EQ(actions::command_label(row.action), row.label);
    EXPECT_EQ(actions::command_id_text(row.action), row.id_text);
  }
  // The plain label is a separate form of the text. Neither of these two actions appears in the
  // table above, so these lines test nothing about their ordinary labels.
  EXPECT_EQ(actions::command_label_plain(actions::ActionId::SaveAs), "Save As");
  EXPECT_EQ(actions::command_label_plain(actions::ActionId::NextFrame), "Next Frame");
}

// Walks the ids by number from 0 up to action_count, which works because the ids are contiguous.
// Name uniqueness matters to the side-facts test further down, which finds an action by comparing
// names and would otherwise have more than one candidate.
TEST(MenuCommand, EveryKindHasItsOwnNameAndALabel) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < actions::action_count; ++i) {
    const auto id = static_cast<actions::ActionId>(i);
    SCOPED_TRACE(i);
    // insert returns a pair whose second member is false when the name is already in the set, so a
    // duplicate fails at the later of the two ids. The trace then gives that id's number.
    EXPECT_TRUE(names.insert(std::string(actions::action_name(id))).second);
    // Only actions without a payload are asked for a label from the bare id. For a payload action
    // the label depends on the value carried, as with "800%" and "25%", and a bare id supplies no
    // chosen value.
    if (actions::action_row(id).facts.payload == actions::Payload::None) {
      EXPECT_FALSE(actions::command_label(id).empty());
    }
  }
  // These numbers pin the edge of the valid range: 110 is the last id and 111 the first number
  // past it, which matches 111 actions counted from 0. Adding or removing an action moves this
  // edge, so both lines change along with action_count. 255 is the largest value a single byte can
  // hold and must be refused as well.
  EXPECT_TRUE(actions::is_action_id(110));
  EXPECT_FALSE(actions::is_action_id(111));
  EXPECT_FALSE(actions::is_action_id(255));
}

// Equality looks at the id first and then only at the payload field that the id's kind uses.
// Leftover values in the other fields must not make two commands differ, because the searches
// through the catalogue and the short list depend on this comparison.
TEST(MenuCommand, PayloadsCountOnlyForThePayloadKinds) {
  actions::MenuCommand undo_a(actions::ActionId::Undo), undo_b(actions::ActionId::Undo);
  // Undo carries no payload, so neither arg nor percent may take part: 9 and 300 on one side
  // against untouched fields on the other still compare equal.
  undo_b.arg = 9;
  undo_b.percent = 300;
  EXPECT_EQ(undo_a, undo_b);
  EXPECT_NE(actions::MenuCommand::tool(tools::ToolKind::Brush),
            actions::MenuCommand::tool(tools::ToolKind::Pen));
  EXPECT_NE(actions::MenuCommand::zoom_percent(200), actions::MenuCommand::zoom_percent(400));
  actions::MenuCommand zoom = actions::MenuCommand::zoom_percent(400);
  // For a zoom command percent decides and arg is ignored. With arg set to 3 the command still
  // equals a fresh zoom_percent(400), while 200 against 400 above differs.
  zoom.arg = 3;
  EXPECT_EQ(zoom, actions::MenuCommand::zoom_percent(400));
  // With no payload on either side, the id alone has to keep these two apart.
  EXPECT_NE(actions::MenuCommand(actions::ActionId::Undo),
            actions::MenuCommand(actions::ActionId::Redo));
}

TEST(MenuCommand, Catalogue) {
  const auto& all = actions::command_catalogue();
  // The total is made up of 105 payload-free actions up to CenterFrame, 5 zoom percentages, 2
  // workspaces, 9 panels, 15 tools, ToggleAlignToStage and 17 align operations: 105 + 5 + 2 + 9 +
  // 15 + 1 + 17 = 154. Adding a value to one of the payload groups changes this figure without
  // changing action_count.
  EXPECT_EQ(all.size(), 154u);
  // The percentages offered are 25, 50, 200, 400 and 800. A zoom to 100% is represented by the
  // separate Zoom100 action, so a percent entry for it would give the catalogue two commands for
  // one zoom level.
  EXPECT_EQ(std::count(all.begin(), all.end(), actions::MenuCommand::zoom_percent(100)), 0);
  // Counts each entry against the whole list, so a command present twice fails at both places. The
  // test is by id and payload: the 15 tool entries share one id and still count as distinct.
  for (const actions::MenuCommand& c : all)
    EXPECT_EQ(std::count(all.begin(), all.end(), c), 1) << actions::command_id_text(c);
  // Indices start at 0, so About is the 87th entry and SelectAllFrames the 88th. An entry inserted
  // anywhere before them shifts both positions and fails here, even if another one was removed
  // further on and the total stayed the same.
  EXPECT_EQ(actions::command_id_text(all[86]), "About");
  EXPECT_EQ(actions::command_id_text(all[87]), "SelectAllFrames");
  EXPECT_EQ(actions::command_id_text(all.back()), "Align.SpaceVertically");

  const auto short_list = actions::shortcut_dialog_commands(false);
  // The short list leaves out 24 of the 154 entries: RepairCameraKeys, ToggleAlignToStage, the 17
  // align operations and the 5 panels that are not base panels. 154 - 1 - 1 - 17 - 5 = 130.
  EXPECT_EQ(short_list.size(), 130u);
  // These four are the base panels, which stay in the short list. Color stands below for the
  // remaining panels, which appear only when everything is shown.
  for (prefs::PanelKind p : {prefs::PanelKind::Tools, prefs::PanelKind::Timeline,
                             prefs::PanelKind::Properties, prefs::PanelKind::Library}) {
    EXPECT_EQ(std::count(short_list.begin(), short_list.end(), actions::MenuCommand::panel(p)), 1);
  }
  EXPECT_EQ(std::count(short_list.begin(), short_list.end(),
                       actions::MenuCommand::panel(prefs::PanelKind::Color)),
            0);
  // The comparison goes element by element, so the full list must match the catalogue in order as
  // well as in content.
  EXPECT_EQ(actions::shortcut_dialog_commands(true), all);
}

// Four facts of each action, by its stable name: whether it keeps the start screen, whether it
// reports "unchanged" when it changes nothing, whether it carries a payload, and how the Keyboard
// Shortcuts dialog lists it without "show all".
TEST(MenuCommand, EveryActionKeepsItsSideFacts) {
  // Always means that each catalogue entry of the action is in the short list, and ShowAll that
  // none of them is. BasePanels is decided entry by entry, because the single TogglePanel action
  // has some panels that are listed and some that are not.
  enum class Listed { Always, ShowAll, BasePanels };
  struct Row {
    std::string_view name;
    // No row sets both this flag and the next one: the actions that keep the start screen all have
    // reports_unchanged false.
    bool keeps_start_screen;
    bool reports_unchanged;
    // True for five actions: ZoomPercent, Workspace, TogglePanel, Tool and Align.
    // ToggleAlignToStage sits between two of them in the table but carries nothing.
    bool payload;
    Listed listed;
  };
  // There is one row for each action, not for each catalogue entry, so Tool has one row here and
  // 15 entries there. Rows are looked up by name, so their order has no effect on the result. The
  // name is the action's own, which is why panels appear as TogglePanel and not with the "Panel"
  // prefix of their id text.
  const Row rows[] = {
      {"NewDocument", true, false, false, Listed::Always},
      {"Open", true, false, false, Listed::Always},
      {"Save", false, false, false, Listed::Always},
      {"SaveAs", false, false, false, Listed::Always},
      {"CloseTab", false, false, false, Listed::Always},
      {"Quit", true, false, false, Listed::Always},
      {"Undo", false, false, false, Listed::Always},
      {"Redo", false, false, false, Listed::Always},
      {"Delete", false, false, false, Listed::Always},
      {"SelectAll", false, false, false, Listed::Always},
      {"StageCut", false, false, false, Listed::Always},
      {"StageCopy", false, false, false, Listed::Always},
      {"PasteInCenter", false, false, false, Listed::Always},
      {"PasteInPlace", false, false, false, Listed::Always},
      {"InvertSelection", false, false, false, Listed::Always},
      {"Deselect", false, true, false, Listed::Always},
      {"Duplicate", false, false, false, Listed::Always},
      {"InsertFrame", false, false, false, Listed::Always},
      {"RemoveFrame", false, false, false, Listed::Always},
      {"InsertKeyframe", false, false, false, Listed::Always},
      {"InsertBlankKeyframe", false, false, false, Listed::Always},
      {"ClearKeyframe", false, false, false, Listed::Always},
      {"ClearFrames", false, false, false, Listed::Always},
      {"ConvertToKeyframes", false, false, false, Listed::Always},
      {"ConvertToBlankKeyframes", false, false, false, Listed::Always},
      {"CopyFrames", false, false, false, Listed::Always},
      {"CutFrames", false, false, false, Listed::Always},
      {"PasteFrames", false, false, false, Listed::Always},
      {"PasteOverwriteFrames", false, false, false, Listed::Always},
      {"ReverseFrames", false, false, false, Listed::Always},
      {"CreateClassicTween", false, false, false, Listed::Always},
      {"CreateShapeTween", false, false, false, Listed::Always},
      {"RemoveTween", false, false, false, Listed::Always},
      {"PlayStop", false, false, false, Listed::Always},
      {"NextFrame", false, true, false, Listed::Always},
      {"PrevFrame", false, true, false, Listed::Always},
      {"FirstFrame", false, true, false, Listed::Always},
      {"LastFrame", false, true, false, Listed::Always},
      {"NextKeyframe", false, true, false, Listed::Always},
      {"PrevKeyframe", false, true, false, Listed::Always},
      {"ToggleLoop", false, false, false, Listed::Always},
      {"ToggleOnion", false, false, false, Listed::Always},
      {"NewLayer", false, false, false, Listed::Always},
      {"NewPaintLayer", false, false, false, Listed::Always},
      {"NewAudioLayer", false, false, false, Listed::Always},
      {"NewCameraLayer", false, false, false, Listed::Always},
      {"ToggleCameraPreview", false, false, false, Listed::Always},
      {"DeleteLayer", false, false, false, Listed::Always},
      {"ConvertToSymbol", false, false, false, Listed::Always},
      {"ConvertLinesToFills", false, false, false, Listed::Always},
      {"EditSelectedSymbol", false, false, false, Listed::Always},
      {"EditInPlace", false, false, false, Listed::Always},
      {"ToggleAutoKeyframe", false, false, false, Listed::Always},
      {"ExitSymbol", false, false, false, Listed::Always},
      {"ZoomIn", false, true, false, Listed::Always},
      {"ZoomOut", false, true, false, Listed::Always},
      {"Zoom100", false, true, false, Listed::Always},
      {"ZoomFit", false, true, false, Listed::Always},
      {"RotateViewCw", false, false, false, Listed::Always},
      {"RotateViewCcw", false, false, false, Listed::Always},
      {"ResetViewRotation", false, false, false, Listed::Always},
      {"ArrangeFront", false, false, false, Listed::Always},
      {"ArrangeForward", false, false, false, Listed::Always},
      {"ArrangeBackward", false, false, false, Listed::Always},
      {"ArrangeBack", false, false, false, Listed::Always},
      {"ImportToLibrary", false, false, false, Listed::Always},
      {"ImportToStage", false, false, false, Listed::Always},
      {"ExportImage", false, false, false, Listed::Always},
      {"ExportPngSequence", false, false, false, Listed::Always},
      {"ExportGif", false, false, false, Listed::Always},
      {"ExportSpriteSheet", false, false, false, Listed::Always},
      {"ExportAudio", false, false, false, Listed::Always},
      {"ExportVideo", false, false, false, Listed::Always},
      {"ExportSvg", false, false, false, Listed::Always},
      {"DocumentSettings", false, false, false, Listed::Always},
      {"RepairCameraKeys", false, false, false, Listed::ShowAll},
      {"Preferences", true, false, false, Listed::Always},
      {"KeyboardShortcuts", true, false, false, Listed::Always},
      {"PenDiagnostics", true, false, false, Listed::Always},
      {"ShowMessages", true, false, false, Listed::Always},
      {"ShowHome", true, false, false, Listed::Always},
      {"DiagRecord", true, false, false, Listed::Always},
      {"DiagExport", true, false, false, Listed::Always},
      {"DiagOpenFolder", true, false, false, Listed::Always},
      {"DiagDelete", true, false, false, Listed::Always},
      {"ResetWorkspace", false, false, false, Listed::Always},
      {"About", true, false, false, Listed::Always},
      {"SelectAllFrames", false, false, false, Listed::Always},
      {"NewSymbol", false, false, false, Listed::Always},
      {"ToggleEditSymbols", false, false, false, Listed::Always},
      {"CenterStage", false, true, false, Listed::Always},
      {"SwapColors", false, false, false, Listed::Always},
      {"DefaultColors", false, false, false, Listed::Always},
      {"BrushSizeUp", false, false, false, Listed::Always},
      {"BrushSizeDown", false, false, false, Listed::Always},
      {"RunCommandScript", false, false, false, Listed::Always},
      {"ShowFrame", false, true, false, Listed::Always},
      {"ShowAll", false, true, false, Listed::Always},
      {"ToggleRulers", false, false, false, Listed::Always},
      {"ToggleGuides", false, false, false, Listed::Always},
      {"LockGuides", false, false, false, Listed::Always},
      {"ClearGuides", false, false, false, Listed::Always},
      {"ToggleSnapToGuides", false, false, false, Listed::Always},
      {"ToggleClipToStage", false, false, false, Listed::Always},
      {"CenterFrame", false, true, false, Listed::Always},
      {"ZoomPercent", false, true, true, Listed::Always},
      {"Workspace", true, false, true, Listed::Always},
      {"TogglePanel", false, false, true, Listed::BasePanels},
      {"Tool", false, false, true, Listed::Always},
      {"ToggleAlignToStage", false, false, false, Listed::ShowAll},
      {"Align", false, false, true, Listed::ShowAll},
  };
  // A new action without a row fails here before any row is examined. Equal counts, together with
  // each name being found and no name repeated in the table, mean that the table covers all the
  // actions.
  ASSERT_EQ(std::size(rows), actions::action_count);
  // Fetched once before the loops, since the same short list serves all rows.
  const auto short_list = actions::shortcut_dialog_commands(false);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name));
    // Stays empty when no action has the row's name, for example after a rename that left the
    // table behind.
    std::optional<actions::ActionId> found;
    for (std::size_t i = 0; i < actions::action_count; ++i) {
      const auto id = static_cast<actions::ActionId>(i);
      // The search goes on after a match. That is harmless because names are unique, so at most
      // one id can be stored.
      if (actions::action_name(id) == row.name) found = id;
    }
    // This has to be an ASSERT: the next line dereferences the optional, which is undefined when
    // it is empty. A failure leaves the whole test, so the rows after it are not checked in that
    // run.
    ASSERT_TRUE(found);
    const actions::ActionId id = *found;
    EXPECT_EQ(actions::keeps_start_screen(id), row.keeps_start_screen);
    EXPECT_EQ(actions::reports_unchanged(id), row.reports_unchanged);
    // Only the presence of a payload is compared, not its kind. An action that moved from one
    // payload kind to another would still satisfy this line.
    EXPECT_EQ(actions::action_row(id).facts.payload != actions::Payload::None, row.payload);
    // An action can own several entries, such as 9 for TogglePanel and 5 for ZoomPercent, and each
    // one is checked against the row's rule. A payload-free action has just one. That the entries
    // exist at all is established by the order test below, because this loop checks only what it
    // meets.
    for (const actions::MenuCommand& c : actions::command_catalogue()) {
      if (c.id != id) continue;
      // Adds the concrete entry to the trace of the action, so a failure under TogglePanel also
      // names the panel, for instance "Panel.Color".
      SCOPED_TRACE(actions::command_id_text(c));
      // Membership is decided by the command's own equality, id plus payload, so one tool being
      // listed says nothing about another. Requiring exactly 1 makes an entry that appears twice
      // fail the Always case.
      const bool listed = std::count(short_list.begin(), short_list.end(), c) == 1;
      switch (row.listed) {
        case Listed::Always: EXPECT_TRUE(listed); break;
        case Listed::ShowAll: EXPECT_FALSE(listed); break;
        // Works in both directions: a base panel must be listed and any other panel must not be.
        // Panel.Library gives true on both sides and Panel.Color false on both. panel_kind() reads
        // the payload as a panel, which fits here because TogglePanel is the only row marked
        // BasePanels.
        case Listed::BasePanels: EXPECT_EQ(listed, prefs::is_base_panel(c.panel_kind())); break;
      }
    }
  }
}

// The catalogue's order is the order the keymap reads the overrides in and the order the
// Keyboard Shortcuts dialog lists its rows in: every entry, by its stable name, in order.
TEST(MenuCommand, CatalogueKeepsItsEntriesInTheirOrder) {
  // The positions fall into blocks: 0 to 104 are payload-free actions, 105 to 109 zoom
  // percentages, 110 and 111 workspaces, 112 to 120 panels, 121 to 135 tools, 136
  // ToggleAlignToStage and 137 to 153 align operations. A new entry has to be put here at its
  // exact place, and the totals and indices in the Catalogue test move with it. The views point at
  // string literals, which live as long as the program, so they cannot dangle.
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
  // Holds owning strings, so the texts remain valid after the loop step that produced them.
  std::vector<std::string> listed;
  for (const actions::MenuCommand& c : actions::command_catalogue())
    listed.push_back(actions::command_id_text(c));
  // Has to stop the test on a mismatch, because the loop below indexes both vectors with the same
  // i and would run past the end of a shorter listed.
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The position is traced because a mismatch shows two names but not where they stand. Two
    // swapped entries give two failures, one at each index, while one entry moved further along
    // fails at each position it passed over.
    SCOPED_TRACE(i);
    EXPECT_EQ(listed[i], expected[i]);
  }
}

}  // namespace
}  // namespace kinu::app
