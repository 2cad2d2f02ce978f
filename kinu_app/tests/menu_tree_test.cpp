// The Classic menu tree as data, what its picks do, the stage view switches and Clear Guides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_fixture.hpp"
#include "actions/menu_command.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/menu_bars.hpp"
#include "app/menu_rows.hpp"
#include "app/menu_tree.hpp"
#include "app/settings.hpp"

namespace kinu::app {
namespace {

using testing::ActionFixture;

// One line per entry: "Item {label}" (with " [x]" or " [ ]" for check items, " = {command id}"),
// "---", "> {title}" or the special row's name.
std::vector<std::string> lines(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const MenuEntry& e : entries) {
    std::visit(
        [&](const auto& k) {
          using K = std::remove_cvref_t<decltype(k)>;
          // The branches are chosen at compile time because the kinds have different members:
          // k.label exists for an Item and k.title for a Submenu, and a plain if would have to
          // compile both for each kind.
          if constexpr (std::is_same_v<K, entry::Item>) {
            std::string line = k.label;
            if (k.check != check_none) line += k.check == check_on ? " [x]" : " [ ]";
            // The command id stands beside the label so that a row with the right text but the
            // wrong command fails the comparison too.
            out.push_back(line + " = " + actions::command_id_text(k.command));
          } else if constexpr (std::is_same_v<K, entry::Submenu>) {
            out.push_back("> " + std::string(k.title));
          } else if constexpr (std::is_same_v<K, entry::Separator>) {
            out.push_back("---");
          } else if constexpr (std::is_same_v<K, entry::OpenRecent>) {
            out.push_back("(Open Recent)");
          } else if constexpr (std::is_same_v<K, entry::LayerFolder>) {
            out.push_back("(Layer Folder)");
          } else if constexpr (std::is_same_v<K, entry::DarkTheme>) {
            out.push_back("(Dark Theme)");
          } else {
            // This branch takes whatever kind is not named above, so a kind added to the variant
            // would print as this row, without a compile error, until it gets a branch of its own.
            out.push_back("(Open Documents)");
          }
        },
        e.kind);
  }
  return out;
}

// Returns a reference into the tree, so the caller must keep the tree in a local variable while it
// uses the entries. A missing title records a failure and gives a static empty list, which lets
// the test run on to its comparison instead of reading through a null.
const std::vector<MenuEntry>& menu(const std::vector<TopMenu>& tree, std::string_view title) {
  for (const TopMenu& m : tree) {
    if (m.title == title) return m.entries;
  }
  ADD_FAILURE() << "no menu " << title;
  static const std::vector<MenuEntry> none;
  return none;
}

// Looks only among the given entries and does not descend, so a deeper submenu is reached by
// nesting the calls, as in submenu(menu(tree, "File"), "Export"). The lifetime and the fallback
// are those of menu().
const std::vector<MenuEntry>& submenu(const std::vector<MenuEntry>& entries,
                                      std::string_view title) {
  for (const MenuEntry& e : entries) {
    if (const auto* s = std::get_if<entry::Submenu>(&e.kind); s != nullptr && s->title == title)
      return s->entries;
  }
  ADD_FAILURE() << "no submenu " << title;
  static const std::vector<MenuEntry> none;
  return none;
}

// The label must match in full, without the check mark or command id that lines() adds, and the
// first match wins. When there is none, a default-constructed item comes back after the failure is
// recorded, so the checks that follow still have an object to read.
const entry::Item& item(const std::vector<MenuEntry>& entries, std::string_view label) {
  for (const MenuEntry& e : entries) {
    if (const auto* i = std::get_if<entry::Item>(&e.kind); i != nullptr && i->label == label)
      return *i;
  }
  ADD_FAILURE() << "no item " << label;
  static const entry::Item none;
  return none;
}

using MenuTreeTest = ActionFixture;

TEST_F(MenuTreeTest, NineMenusWithTheRowsOfTheirTables) {
  const auto tree = classic_menu_tree(app);
  std::vector<std::string> titles;
  for (const TopMenu& m : tree) titles.emplace_back(m.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Insert", "Modify",
                                              "Commands", "Control", "Window", "Help"}));
  // Whole lists are compared, so an added, lost or moved row fails, separators included. The panel
  // checks in the Window row are the ones the default Classic layout gives with no flyout open:
  // three tabs checked, Library and the five strip panels not.
  const struct {
    const char* name;
    std::vector<MenuEntry> entries;
    std::vector<std::string> expected;
  } rows[] = {
      {"File",
       menu(tree, "File"),
       {"New\u2026 = NewDocument", "Open = Open", "(Open Recent)", "Close = CloseTab",
        "Save = Save", "Save As\u2026 = SaveAs", "---", "> Import", "> Export", "---",
        "Exit = Quit"}},
      {"File > Export",
       submenu(menu(tree, "File"), "Export"),
       {"Export Image\u2026 = ExportImage", "Export Movie\u2026 = ExportPngSequence",
        "Export Video/Media\u2026 = ExportVideo", "Export Animated GIF\u2026 = ExportGif", "---",
        "Export Sprite Sheet\u2026 = ExportSpriteSheet", "Export Audio (WAV)\u2026 = ExportAudio",
        "Export SVG Frame\u2026 = ExportSvg"}},
      {"Edit > Timeline",
       submenu(menu(tree, "Edit"), "Timeline"),
       {"Remove Frames = RemoveFrame", "Cut Frames = CutFrames", "Copy Frames = CopyFrames",
        "Paste Frames = PasteFrames", "Paste and Overwrite Frames = PasteOverwriteFrames",
        "Clear Frames = ClearFrames", "Select All Frames = SelectAllFrames"}},
      {"Insert > Timeline",
       submenu(menu(tree, "Insert"), "Timeline"),
       {"Layer = NewLayer", "(Layer Folder)", "---", "Frame = InsertFrame",
        "Keyframe = InsertKeyframe", "Blank Keyframe = InsertBlankKeyframe", "---",
        "Paint Layer = NewPaintLayer", "Audio Layer = NewAudioLayer",
        "Camera Layer = NewCameraLayer"}},
      {"View > Magnification",
       submenu(menu(tree, "View"), "Magnification"),
       {"Fit in Window = ZoomFit", "Center the Stage = CenterStage",
        "Clip to Stage [ ] = ToggleClipToStage", "---", "25% = ZoomPercent.25",
        "50% = ZoomPercent.50", "100% = Zoom100", "200% = ZoomPercent.200",
        "400% = ZoomPercent.400", "800% = ZoomPercent.800", "---", "Show Frame = ShowFrame",
        "Show All = ShowAll"}},
      {"Modify > Align",
       submenu(menu(tree, "Modify"), "Align"),
       {"Left = Align.Left", "Horizontal Center = Align.HorizontalCenter", "Right = Align.Right",
        "---", "Top = Align.Top", "Vertical Center = Align.VerticalCenter", "Bottom = Align.Bottom",
        "---", "Distribute Widths = Align.DistributeHorizontalCenter",
        "Distribute Heights = Align.DistributeVerticalCenter", "Make Same Width = Align.MatchWidth",
        "Make Same Height = Align.MatchHeight", "---", "Align to Stage [ ] = ToggleAlignToStage"}},
      {"Window",
       menu(tree, "Window"),
       {"Timeline [x] = Panel.Timeline", "Tools [x] = Panel.Tools",
        "Properties [x] = Panel.Properties", "Library [ ] = Panel.Library", "---",
        "Align [ ] = Panel.Align", "Color [ ] = Panel.Color", "Info [ ] = Panel.Info",
        "Swatches [ ] = Panel.Swatches", "Transform [ ] = Panel.Transform", "---", "> Workspaces",
        "---", "Pen & Display Diagnostics\u2026 = PenDiagnostics", "Messages\u2026 = ShowMessages",
        "---", "(Open Documents)"}},
      {"Help > Diagnostics",
       submenu(menu(tree, "Help"), "Diagnostics"),
       {"Record Diagnostics [ ] = DiagRecord", "Export Bug Report\u2026 = DiagExport", "---",
        "Open Diagnostics Folder = DiagOpenFolder", "Delete Diagnostic Recordings = DiagDelete"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(lines(row.entries), row.expected);
  }
}

TEST_F(MenuTreeTest, UndoAndRedoHoversNameTheNewestStep) {
  {
    const auto tree = classic_menu_tree(app);
    EXPECT_EQ(item(menu(tree, "Edit"), "Undo").hover, std::nullopt);
    EXPECT_EQ(item(menu(tree, "Edit"), "Redo").hover, std::nullopt);
  }
  // Two renames and one undo leave one step on either side of the history, so that both Undo and
  // Redo have something to name.
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"First"}));
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"Second"}));
  app.run_action(actions::ActionId::Undo, &ctx);
  // The expected text comes from a rename to a third name, \"x\", which matches both steps only as
  // long as a rename's label leaves the new name out.
  const std::string label = core::Command(core::Command::DocumentRename{"x"}).label();
  // The tree is built again because it holds texts fixed when it was made; an earlier tree would
  // still show the empty hovers.
  const auto tree = classic_menu_tree(app);
  EXPECT_EQ(item(menu(tree, "Edit"), "Undo").hover, "Undo " + label);
  EXPECT_EQ(item(menu(tree, "Edit"), "Redo").hover, "Redo " + label);
}

TEST_F(MenuTreeTest, LabelsFollowPlaybackAndTheEditContext) {
  {
    const auto tree = classic_menu_tree(app);
    EXPECT_EQ(lines(menu(tree, "Control")).front(), "Play = PlayStop");
    // Index 16 counts from zero over all entries of the Edit menu, separators and submenus too, so
    // a row added or removed above this one moves it.
    EXPECT_EQ(lines(menu(tree, "Edit"))[16], "Edit Symbols = ToggleEditSymbols");
  }
  app.enter_symbol(core::SymbolId{30});
  app.media().playback = PlaybackRun{};
  const auto tree = classic_menu_tree(app);
  EXPECT_EQ(lines(menu(tree, "Control")).front(), "Stop = PlayStop");
  EXPECT_EQ(lines(menu(tree, "Edit"))[16], "Edit Document = ToggleEditSymbols");
}

TEST_F(MenuTreeTest, ViewChecksReadTheSwitchesOfTheWorkspaceInUse) {
  // The two sets are exact opposites, value by value, so a tree that read the switches of the
  // other workspace would get each of the five checks wrong. The Classic tree is built in both
  // cases; only the preference says whose switches it shows.
  app.settings().prefs.stage_view.classic = prefs::StageView{true, false, true, false, true};
  app.settings().prefs.stage_view.modern = prefs::StageView{false, true, false, true, false};
  for (const prefs::WorkspaceKind w :
       {prefs::WorkspaceKind::Classic, prefs::WorkspaceKind::Modern}) {
    SCOPED_TRACE(w == prefs::WorkspaceKind::Classic ? "Classic" : "Modern");
    app.settings().prefs.workspace = w;
    const bool c = w == prefs::WorkspaceKind::Classic;
    const auto tree = classic_menu_tree(app);
    const auto& view = menu(tree, "View");
    EXPECT_EQ(item(view, "Rulers").check, c ? check_on : check_off);
    EXPECT_EQ(item(submenu(view, "Guides"), "Show Guides").check, c ? check_off : check_on);
    EXPECT_EQ(item(submenu(view, "Guides"), "Lock Guides").check, c ? check_on : check_off);
    EXPECT_EQ(item(submenu(view, "Snapping"), "Snap to Guides").check, c ? check_off : check_on);
    EXPECT_EQ(item(submenu(view, "Magnification"), "Clip to Stage").check,
              c ? check_on : check_off);
  }
}

// Both the check and the name inside the Reset row follow the kind passed in, while the Reset
// command itself is the same in both lists.
TEST_F(MenuTreeTest, TheWorkspacesListNamesTheCurrentPresetInItsResetRow) {
  EXPECT_EQ(lines(workspace_entries(prefs::WorkspaceKind::Classic)),
            (std::vector<std::string>{"Velmora Zizuvora Modern [ ] = Workspace.Modern",
                                      "Studio Classic [x] = Workspace.Classic", "---",
                                      "Reset \"Studio Classic\" = ResetWorkspace"}));
  EXPECT_EQ(lines(workspace_entries(prefs::WorkspaceKind::Modern)),
            (std::vector<std::string>{"Velmora Zizuvora Modern [x] = Workspace.Modern",
                                      "Studio Classic [ ] = Workspace.Classic", "---",
                                      "Reset \"Velmora Zizuvora Modern\" = ResetWorkspace"}));
}

TEST_F(MenuTreeTest, PickingAnotherDocumentStopsPlaybackAndKeepsTheLeftFrameSelected) {
  app.add_document(core::fixture::scene());
  // Document 0 is made the active one by hand, so that picking document 1 is a real change
  // whichever of them was active after the add.
  app.documents().active = 0;
  doc().current_frame = 4;
  // The frame selection covers 0 up to but not including 1, so the current frame 4 lies outside
  // it. After the switch, the document left behind must have a selection that holds frame 4.
  doc().frame_selection = doc::FrameSelection{{core::LayerId{1}}, 0, 1};
  app.media().playback = PlaybackRun{};
  app.dialogs().home_visible = true;
  perform_menu_pick(app, ctx, pick::SwitchDocument{1});
  EXPECT_EQ(app.documents().active, 1u);
  EXPECT_FALSE(app.media().playback.has_value());
  EXPECT_FALSE(app.dialogs().home_visible);
  const auto& left = app.documents().docs[0].frame_selection;
  ASSERT_TRUE(left.has_value());
  EXPECT_TRUE(left->start <= 4 && 4 < left->end);

  // The active document again: only the start screen closes.
  app.media().playback = PlaybackRun{};
  // Both are set again because the first pick cleared them. This time the picked document is
  // already active, and playback has to survive.
  app.dialogs().home_visible = true;
  perform_menu_pick(app, ctx, pick::SwitchDocument{1});
  EXPECT_TRUE(app.media().playback.has_value());
  EXPECT_FALSE(app.dialogs().home_visible);
}

TEST_F(MenuTreeTest, ALayerFolderBecomesTheActiveLayerWithItsFrameSelected) {
  doc().active_layer_id = core::LayerId{1};
  // An element is selected beforehand so that the empty selection checked below is the work of the
  // pick.
  doc().selection = {core::ElementId{10}};
  doc().current_frame = 2;
  perform_menu_pick(app, ctx, pick::AddLayerFolder{});
  const core::Layer* folder = doc().active_layer();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->kind, core::LayerKind::Folder);
  EXPECT_TRUE(doc().selection.empty());
  ASSERT_TRUE(doc().frame_selection.has_value());
  EXPECT_EQ(doc().frame_selection->layers, std::vector<core::LayerId>{folder->id});
  // The range is half open: with the current frame at 2, a start of 2 and an end of 3 cover that
  // one frame, on the new folder's layer alone.
  EXPECT_EQ(doc().frame_selection->start, 2u);
  EXPECT_EQ(doc().frame_selection->end, 3u);
}

// The stage view switches and Clear Guides

TEST_F(MenuTreeTest, AViewSwitchChangesOnlyTheWorkspaceInUse) {
  app.settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  // Kept whole and compared after each action, so a switch that also wrote to the Modern set would
  // show, whichever field it touched.
  const prefs::StageView modern = app.settings().prefs.stage_view.modern;
  const struct {
    actions::ActionId action;
    // A pointer to the member lets one loop pair each action with the field it must flip, read as
    // classic.*row.field.
    bool prefs::StageView::*field;
  } rows[] = {{actions::ActionId::ToggleRulers, &prefs::StageView::rulers},
              {actions::ActionId::ToggleGuides, &prefs::StageView::show_guides},
              {actions::ActionId::LockGuides, &prefs::StageView::lock_guides},
              {actions::ActionId::ToggleSnapToGuides, &prefs::StageView::snap_to_guides},
              {actions::ActionId::ToggleClipToStage, &prefs::StageView::clip_to_stage}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(actions::action_name(row.action)));
    const bool before = app.settings().prefs.stage_view.classic.*row.field;
    // Cleared for each row, since the action of the row before has set it and would hide one that
    // forgets to.
    app.settings().prefs_dirty = false;
    app.run_action(row.action, &ctx);
    EXPECT_EQ(app.settings().prefs.stage_view.classic.*row.field, !before);
    EXPECT_TRUE(app.settings().prefs_dirty);
    EXPECT_EQ(app.settings().prefs.stage_view.modern, modern);
  }
}

TEST_F(MenuTreeTest, ClearGuidesIsOneUndoStepAndSaysHowManyWentAway) {
  core::Document d = core::fixture::scene();
  // Guides of both axes, so that clearing a single axis would not pass. The three go in one step:
  // the history holds 1 entry, and one Undo brings the count back to 3.
  d.stage.guides = {core::Guide{core::GuideAxis::Horizontal, 10},
                    core::Guide{core::GuideAxis::Vertical, 20},
                    core::Guide{core::GuideAxis::Horizontal, 30}};
  use(d);
  app.run_action(actions::ActionId::ClearGuides, &ctx);
  EXPECT_TRUE(document().stage.guides.empty());
  EXPECT_EQ(last().level, notices::NoticeLevel::Info);
  EXPECT_EQ(last().text, "Cleared 3 guide(s). Undo brings them back.");
  EXPECT_EQ(doc().history.undo_steps().size(), 1u);
  app.run_action(actions::ActionId::Undo, &ctx);
  EXPECT_EQ(document().stage.guides.size(), 3u);
}

TEST_F(MenuTreeTest, ClearGuidesSaysWhyItCannotRun) {
  EXPECT_EQ(
      app.action_refusal_reason(actions::ActionId::ClearGuides),
      "There are no guides. Turn on View \u203a Rulers and drag from a ruler onto the stage to add one.");
  core::Document d = core::fixture::scene();
  // The scene gets a guide before the symbol is entered, so that the lack of guides cannot be the
  // reason given and the refusal has to come from the edit context.
  d.stage.guides = {core::Guide{core::GuideAxis::Horizontal, 10}};
  use(d);
  app.enter_symbol(core::SymbolId{30});
  EXPECT_EQ(app.action_refusal_reason(actions::ActionId::ClearGuides),
            "Guides belong to the main timeline. Return to Scene 1 to clear them.");
}

TEST_F(MenuTreeTest, TheMenusSharedAlignPlanGivesTheReasonsOfEachQuery) {
  using Ids = std::vector<core::ElementId>;
  doc().active_layer_id = core::LayerId{1};
  const struct {
    const char* name;
    Ids selection;
  } rows[] = {{"nothing", {}},
              {"one", {core::ElementId{10}}},
              {"two", {core::ElementId{10}, core::ElementId{11}}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    doc().selection = row.selection;
    // Built after the selection is set, and one object then answers every query of the row. Its
    // answers must equal those the app works out afresh, so nothing it keeps from one query may
    // change the next answer.
    MenuRefusals refusals(app);
    // The loop runs over the numeric values from 0, so it counts on the operations being numbered
    // without gaps and on SpaceVertically being the last; an operation added behind it would not
    // be visited.
    for (std::uint8_t op = 0; op <= static_cast<std::uint8_t>(core::AlignOp::SpaceVertically);
         ++op) {
      const actions::MenuCommand align =
          actions::MenuCommand::align(static_cast<core::AlignOp>(op));
      EXPECT_EQ(refusals.reason(align), app.action_refusal_reason(align))
          << actions::command_label(align);
    }
    // A command that has nothing to do with aligning must get the app's own reason through the
    // same object.
    EXPECT_EQ(refusals.reason(actions::ActionId::Undo),
              app.action_refusal_reason(actions::ActionId::Undo));
  }
}

}  // namespace
}  // namespace kinu::app
