// The Classic menu tree and the Workspaces list.
#include "app/menu_tree.hpp"

#include <initializer_list>
#include <utility>

#include "actions/menu_lists.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "diag/recorder.hpp"

namespace kinu::app {

// Comparing `entries` compares their own submenus in turn, so two submenus are equal only if their
// whole subtrees match in content and order.
bool entry::Submenu::operator==(const Submenu& other) const {
  return title == other.title && entries == other.entries;
}

namespace {

// The other item builders end up here. The entry holds the command but no enabled state: that is
// asked for when the row is drawn, in draw_menu_entries.
MenuEntry item(std::string label, actions::MenuCommand command, std::uint8_t check = check_none,
               std::optional<std::string> hover = std::nullopt) {
  return MenuEntry{entry::Item{std::move(label), std::move(hover), command, check}};
}
// Exists so a hover text can be given without spelling out check_none in between.
MenuEntry item_hover(std::string label, actions::MenuCommand command, std::string hover) {
  return item(std::move(label), command, check_none, std::move(hover));
}
// A switch that is off gets check_off, not check_none, so the row keeps its check-box role for
// accessibility even though no mark is drawn.
MenuEntry checked(std::string label, actions::MenuCommand command, bool on,
                  std::optional<std::string> hover = std::nullopt) {
  return item(std::move(label), command, on ? check_on : check_off, std::move(hover));
}
MenuEntry separator() { return MenuEntry{entry::Separator{}}; }
// A listed menu item as an entry of the tree; these lists carry no shortcut and no hover text.
MenuEntry listed(actions::MenuItem listed_item) {
  // The three listed states map one to one onto the row's check values; anything other than
  // Checked or Unchecked becomes check_none, a plain row.
  const std::uint8_t check = listed_item.check == actions::MenuCheck::Checked     ? check_on
                             : listed_item.check == actions::MenuCheck::Unchecked ? check_off
                                                                                  : check_none;
  // The item was taken by value, so its label can be moved out instead of copied.
  return item(std::move(listed_item.label), listed_item.command, check);
}
// New rows go after what `rows` already holds, in list order, so callers can build a menu from
// several lists with separators between them. Taking `items` by value lets each label be moved.
void append_listed(std::vector<MenuEntry>& rows, std::vector<actions::MenuItem> items) {
  for (actions::MenuItem& m : items) rows.push_back(listed(std::move(m)));
}
// The finished child list is moved in, so a caller that built it in a variable must not use that
// variable afterwards.
MenuEntry submenu(std::string_view title, std::vector<MenuEntry> entries) {
  return MenuEntry{entry::Submenu{title, std::move(entries)}};
}

// Plain items, each labelled as given.
std::vector<MenuEntry> plain(
    std::initializer_list<std::pair<const char*, actions::MenuCommand>> rows) {
  std::vector<MenuEntry> out;
  out.reserve(rows.size());
  // Each pair becomes an item with no check mark and no hover text; rows that need either are
  // built with checked or item_hover instead.
  for (const auto& [label, command] : rows) out.push_back(item(label, command));
  return out;
}

// The newest step of an undo or redo list, as "{verb} {label}"; none for an empty list.
std::optional<std::string> step_hover(std::string_view verb,
                                      const std::vector<core::UndoEntry>& steps) {
  // None means the row gets no hover text at all. Otherwise the verb comes first: "Undo" with a
  // newest step labelled "Move" gives "Undo Move".
  if (steps.empty()) return std::nullopt;
  return std::string(verb) + " " + steps.back().label;
}

// Takes no app state because its labels and commands are fixed. The parts that vary, such as the
// recent files and which rows are greyed, are settled when the entries are drawn.
std::vector<MenuEntry> file_menu() {
  using A = actions::ActionId;
  // Built before the main rows only so it can be moved into the Export submenu further down; it
  // does not affect the order in the menu.
  std::vector<MenuEntry> export_rows{
      item_hover("Export Image\u2026", A::ExportImage, "One frame as a PNG image"),
      item_hover("Export Movie\u2026", A::ExportPngSequence,
                 "A PNG sequence: one image per frame, transparency kept"),
      item_hover("Export Video/Media\u2026", A::ExportVideo,
                 "MP4 (H.264) or WebM (VP9) through ffmpeg, which must be installed"),
      item("Export Animated GIF\u2026", A::ExportGif),
      separator(),
      item("Export Sprite Sheet\u2026", A::ExportSpriteSheet),
      item("Export Audio (WAV)\u2026", A::ExportAudio),
      item("Export SVG Frame\u2026", A::ExportSvg),
  };
  // Open Recent is a marker entry with no children of its own. Its rows are produced by
  // recent_documents_menu while the submenu is open, so the list is as fresh as the frame that
  // draws it.
  std::vector<MenuEntry> rows{item("New\u2026", A::NewDocument),
                              item("Open", A::Open),
                              MenuEntry{entry::OpenRecent{}},
                              item("Close", A::CloseTab),
                              item("Save", A::Save),
                              item("Save As\u2026", A::SaveAs),
                              separator()};
  rows.push_back(submenu("Import", plain({{"Import to Stage\u2026", A::ImportToStage},
                                          {"Import to Library\u2026", A::ImportToLibrary}})));
  rows.push_back(submenu("Export", std::move(export_rows)));
  rows.push_back(separator());
  rows.push_back(item("Exit", A::Quit));
  return rows;
}

// Needs a session even when no document is open; classic_menu_tree passes an empty one then, whose
// undo and redo lists give the first two rows no hover text.
std::vector<MenuEntry> edit_menu(const doc::DocSession& s) {
  using A = actions::ActionId;
  // The newest undo and redo steps are shown as hover text here, while the Modern menu prints them
  // in an info line at the top. The row labels themselves stay fixed.
  std::vector<MenuEntry> rows{
      item("Undo", A::Undo, check_none, step_hover("Undo", s.history.undo_steps())),
      item("Redo", A::Redo, check_none, step_hover("Redo", s.history.redo_steps())),
      separator(),
      item("Cut", A::StageCut),
      item("Copy", A::StageCopy),
      item("Paste in Center", A::PasteInCenter),
      item("Paste in Place", A::PasteInPlace),
      item("Clear", A::Delete),
      separator(),
      item("Duplicate", A::Duplicate),
      item("Select All", A::SelectAll),
      item("Deselect All", A::Deselect),
      item("Invert Selection", A::InvertSelection),
      separator(),
  };
  // Clear Frames and Remove Frames are different commands, ClearFrames and RemoveFrame, so their
  // labels must stay paired with the right ids.
  rows.push_back(submenu("Timeline", plain({{"Remove Frames", A::RemoveFrame},
                                            {"Cut Frames", A::CutFrames},
                                            {"Copy Frames", A::CopyFrames},
                                            {"Paste Frames", A::PasteFrames},
                                            {"Paste and Overwrite Frames", A::PasteOverwriteFrames},
                                            {"Clear Frames", A::ClearFrames},
                                            {"Select All Frames", A::SelectAllFrames}})));
  rows.push_back(separator());
  // One command with two names: at the root of the document the row reads "Edit Symbols", inside a
  // symbol it reads "Edit Document". The command is ToggleEditSymbols in both cases.
  rows.push_back(
      item(s.edit_context.is_root() ? "Edit Symbols" : "Edit Document", A::ToggleEditSymbols));
  // Besides the general refusal check, draw_menu_entries refuses this command when no symbol
  // instance is selected.
  rows.push_back(item("Edit Selected", A::EditSelectedSymbol));
  rows.push_back(item("Edit in Place", A::EditInPlace));
  rows.push_back(separator());
  rows.push_back(submenu("Preferences", plain({{"Edit Preferences\u2026", A::Preferences}})));
  rows.push_back(item("Keyboard Shortcuts\u2026", A::KeyboardShortcuts));
  return rows;
}

// The zoom presets of the Magnification menu, in percent.
constexpr std::uint16_t magnification_presets[] = {25, 50, 200, 400, 800};

std::vector<MenuEntry> view_menu(const App& app) {
  using A = actions::ActionId;
  // A reference is enough here, where the Modern menu takes a copy: building the tree changes no
  // settings, so the switches cannot move while they are read.
  const prefs::StageView& sv = app.settings().prefs.stage_view.of(app.settings().prefs.workspace);
  std::vector<MenuEntry> magnification{
      item_hover("Fit in Window", A::ZoomFit,
                 "Fit the whole stage in the window (the stage rotation is reset)"),
      item_hover("Center the Stage", A::CenterStage,
                 "Scroll the stage to the middle, keeping the zoom"),
      checked("Clip to Stage", A::ToggleClipToStage, sv.clip_to_stage,
              "Hide artwork that lies outside the stage"),
      separator(),
  };
  // The list of presets has no 100, so that row is added by hand between the two generated lists.
  // It has its own command, Zoom100, and is placed after the smaller zooms and before the larger
  // ones.
  std::vector<actions::MenuItem> below;
  actions::push_zoom_items_below(magnification_presets, below);
  append_listed(magnification, std::move(below));
  magnification.push_back(item("100%", A::Zoom100));
  // A second vector is needed because the first was moved into append_listed.
  std::vector<actions::MenuItem> above;
  actions::push_zoom_items_above(magnification_presets, above);
  append_listed(magnification, std::move(above));
  // The two rows after this separator fit the view to content, unlike the fixed zoom levels above,
  // and their hover texts spell out how they differ from Fit in Window.
  magnification.push_back(separator());
  magnification.push_back(
      item_hover("Show Frame", A::ShowFrame, "Show the whole stage, keeping the stage rotation"));
  magnification.push_back(item_hover(
      "Show All", A::ShowAll,
      "Show everything on the current frame. An empty frame shows the whole stage; inside a symbol, an empty frame is "
      "centered on the symbol's registration point."));

  // Snap to Guides is not part of this list: in this tree it has a Snapping submenu of its own,
  // whereas the Modern menu keeps it among the guide rows.
  std::vector<MenuEntry> guides{
      checked("Show Guides", A::ToggleGuides, sv.show_guides,
              "Show the guides pulled from the rulers"),
      checked(
          "Lock Guides", A::LockGuides, sv.lock_guides,
          "Locked guides cannot be dragged, nor dragged off the stage to remove them. New guides can still be "
          "pulled from a ruler, and Clear Guides still removes every guide, locked or not."),
      item_hover("Clear Guides", A::ClearGuides, "Remove every guide (one undo step)"),
  };
  // From here on the order of push_back calls is the order on screen. The submenus prepared above
  // are moved in at their place.
  std::vector<MenuEntry> rows{item("Zoom In", A::ZoomIn), item("Zoom Out", A::ZoomOut)};
  rows.push_back(submenu("Magnification", std::move(magnification)));
  rows.push_back(separator());
  rows.push_back(checked(
      "Rulers", A::ToggleRulers, sv.rulers,
      "Rulers along the top and left of the stage. Drag from a ruler onto the stage to add a guide."));
  rows.push_back(submenu("Guides", std::move(guides)));
  // The braces make a one-entry list for the submenu to own.
  rows.push_back(submenu(
      "Snapping", {checked("Snap to Guides", A::ToggleSnapToGuides, sv.snap_to_guides,
                           "Shapes, lines, pen points and moved objects snap to visible guides")}));
  rows.push_back(separator());
  // These three take their labels from command_label, so they read the same here as in the Modern
  // menu, whose rows use that function as well.
  for (const actions::ActionId a : {A::RotateViewCw, A::RotateViewCcw, A::ResetViewRotation})
    rows.push_back(item(actions::command_label(a), a));
  rows.push_back(separator());
  // Here the row carries a command and a click only records it. The Modern menu flips the same
  // preference directly from its check box.
  rows.push_back(checked("Onion Skin", A::ToggleOnion, app.settings().prefs.onion.enabled));
  rows.push_back(checked("Camera Preview", A::ToggleCameraPreview, app.views().camera_preview));
  // A marker without a command: label, mark and wanted value are worked out at draw time, and a
  // click records a SetDarkTheme pick instead of a Run.
  rows.push_back(MenuEntry{entry::DarkTheme{}});
  return rows;
}

std::vector<MenuEntry> insert_menu() {
  using A = actions::ActionId;
  // Layer Folder stands among ordinary items but is a marker entry. It passes no refusal check,
  // and its click is recorded as AddLayerFolder.
  std::vector<MenuEntry> timeline{item("Layer", A::NewLayer),
                                  MenuEntry{entry::LayerFolder{}},
                                  separator(),
                                  item("Frame", A::InsertFrame),
                                  item("Keyframe", A::InsertKeyframe),
                                  item("Blank Keyframe", A::InsertBlankKeyframe),
                                  separator(),
                                  item("Paint Layer", A::NewPaintLayer),
                                  item("Audio Layer", A::NewAudioLayer),
                                  item("Camera Layer", A::NewCameraLayer)};
  // The timeline rows are wrapped into the last submenu below, so the top level holds only the
  // symbol and tween commands.
  std::vector<MenuEntry> rows{item("New Symbol\u2026", A::NewSymbol), separator(),
                              item("Create Classic Tween", A::CreateClassicTween),
                              item("Create Shape Tween", A::CreateShapeTween), separator()};
  rows.push_back(submenu("Timeline", std::move(timeline)));
  return rows;
}

std::vector<MenuEntry> modify_menu(const App& app) {
  using A = actions::ActionId;
  using Op = core::AlignOp;
  // The align rows differ only in the operation packed into the command, so this builds them from
  // a label and an op. The default hover of none fits the rows whose label says enough.
  const auto align = [](const char* label, Op op, std::optional<std::string> hover = std::nullopt) {
    return item(label, actions::MenuCommand::align(op), check_none, std::move(hover));
  };
  // Some of these commands, such as Reverse Frames, sit in the Edit menu of the Modern bar, so a
  // change to one tree does not carry over to the other.
  std::vector<MenuEntry> timeline{item("Reverse Frames", A::ReverseFrames),
                                  separator(),
                                  item("Convert to Keyframes", A::ConvertToKeyframes),
                                  item("Clear Keyframe", A::ClearKeyframe),
                                  item("Convert to Blank Keyframes", A::ConvertToBlankKeyframes),
                                  separator(),
                                  item("Remove Tween", A::RemoveTween),
                                  separator(),
                                  item("Repair Camera Keyframes\u2026", A::RepairCameraKeys)};
  // Drawing these rows asks MenuRefusals about each one. The plan for the selection is worked out
  // at the first and shared by the rest, so a long list costs one check.
  std::vector<MenuEntry> aligns{
      align("Left", Op::Left),
      align("Horizontal Center", Op::HorizontalCenter),
      align("Right", Op::Right),
      separator(),
      align("Top", Op::Top),
      align("Vertical Center", Op::VerticalCenter),
      align("Bottom", Op::Bottom),
      separator(),
      align("Distribute Widths", Op::DistributeHorizontalCenter,
            "Centres at even steps, left to right"),
      align("Distribute Heights", Op::DistributeVerticalCenter,
            "Centres at even steps, top to bottom"),
      align("Make Same Width", Op::MatchWidth),
      align("Make Same Height", Op::MatchHeight),
      separator(),
      checked("Align to Stage", A::ToggleAlignToStage, app.settings().prefs.align_to_stage),
  };
  // The first separator sets the document settings apart, the second ends the symbol group; the
  // Shape and Timeline submenus follow directly.
  std::vector<MenuEntry> rows{item("Document\u2026", A::DocumentSettings), separator(),
                              item("Convert to Symbol\u2026", A::ConvertToSymbol), separator()};
  rows.push_back(submenu("Shape", {item("Convert Lines to Fills", A::ConvertLinesToFills)}));
  rows.push_back(submenu("Timeline", std::move(timeline)));
  rows.push_back(separator());
  // Listed from front to back, so the label order follows the stacking order; each label must stay
  // with its own Arrange id.
  rows.push_back(submenu("Arrange", plain({{"Bring to Front", A::ArrangeFront},
                                           {"Bring Forward", A::ArrangeForward},
                                           {"Send Backward", A::ArrangeBackward},
                                           {"Send to Back", A::ArrangeBack}})));
  rows.push_back(submenu("Align", std::move(aligns)));
  return rows;
}

std::vector<MenuEntry> control_menu(const App& app) {
  using A = actions::ActionId;
  // The label follows the playback state as it is when the tree is built, while the command is
  // PlayStop either way. A tree kept from an earlier frame would show the old word.
  return {item(app.media().playback ? "Stop" : "Play", A::PlayStop),
          item("Rewind", A::FirstFrame),
          item("Go To End", A::LastFrame),
          separator(),
          item("Step Forward One Frame", A::NextFrame),
          item("Step Backward One Frame", A::PrevFrame),
          item("Step Forward To Next Keyframe", A::NextKeyframe),
          item("Step Backward To Previous Keyframe", A::PrevKeyframe),
          separator(),
          checked("Loop Playback", A::ToggleLoop, app.settings().prefs.loop_playback)};
}

// The rows come from two panel groups, then the workspaces, the two dialogs and last the open
// documents, each block closed by a separator.
std::vector<MenuEntry> window_menu(const App& app) {
  std::vector<MenuEntry> rows;
  // The panel lists receive the current layout and the open flyout, so the check states they
  // return describe this moment and are not updated later.
  append_listed(rows, actions::menu_panels_collect(
                          prefs::classic_window_menu_panels(prefs::ClassicMenuGroup::Main),
                          app.current_layout(), app.views().open_flyout));
  rows.push_back(separator());
  std::vector<actions::MenuItem> more;
  // This call appends to the vector it is given, where the one above returns a new list; that is
  // why `more` is declared first.
  actions::menu_panel_entries(prefs::classic_window_menu_panels(prefs::ClassicMenuGroup::More),
                              app.current_layout(), app.views().open_flyout, more);
  append_listed(rows, std::move(more));
  rows.push_back(separator());
  // The list comes from workspace_entries, which is also visible outside this file, so a change
  // there reaches its other users too.
  rows.push_back(submenu("Workspaces", workspace_entries(app.settings().prefs.workspace)));
  rows.push_back(separator());
  rows.push_back(item("Pen & Display Diagnostics\u2026", actions::ActionId::PenDiagnostics));
  rows.push_back(item("Messages\u2026", actions::ActionId::ShowMessages));
  rows.push_back(separator());
  // A single marker stands for all open documents. It is expanded into one row per document at
  // draw time, and into none when nothing is open, in which case the separator above is the last
  // thing drawn.
  rows.push_back(MenuEntry{entry::OpenDocuments{}});
  return rows;
}

std::vector<MenuEntry> help_menu() {
  using A = actions::ActionId;
  // The recording state is read when the tree is built. Unlike the Modern row, a click here only
  // records the DiagRecord command.
  std::vector<MenuEntry> diagnostics{
      checked("Record Diagnostics", A::DiagRecord, diag::diag_is_recording()),
      item("Export Bug Report\u2026", A::DiagExport), separator(),
      item("Open Diagnostics Folder", A::DiagOpenFolder),
      item("Delete Diagnostic Recordings", A::DiagDelete)};
  std::vector<MenuEntry> rows{item("Keyboard Shortcuts\u2026", A::KeyboardShortcuts), separator()};
  rows.push_back(submenu("Diagnostics", std::move(diagnostics)));
  rows.push_back(separator());
  rows.push_back(item("About Velmora Zizuvora", A::About));
  return rows;
}

const doc::DocSession& empty_session() {
  static const doc::DocSession none(core::Document{}, std::nullopt);
  return none;
}

}  // namespace

std::vector<TopMenu> classic_menu_tree(const App& app) {
  // The emptiness test comes first because there is no active document to return when the list is
  // empty. Only the Edit menu takes the session; the other menus read the app or nothing.
  const doc::DocSession& s = app.documents().docs.empty() ? empty_session() : app.active_doc();
  std::vector<TopMenu> tree;
  // Matches the nine menus pushed below. It only avoids regrowth, so a tenth menu would still work
  // without changing it.
  tree.reserve(9);
  tree.push_back({"File", file_menu()});
  tree.push_back({"Edit", edit_menu(s)});
  tree.push_back({"View", view_menu(app)});
  tree.push_back({"Insert", insert_menu()});
  tree.push_back({"Modify", modify_menu(app)});
  // Commands holds a single row and is written in place, without a function of its own. The Modern
  // bar has no such menu.
  tree.push_back(
      {"Commands",
       {item_hover("Run Command\u2026", actions::ActionId::RunCommandScript,
                   "Run a JSON command script (the format of 'kinu run') on this document as "
                   "one undo step")}});
  tree.push_back({"Control", control_menu(app)});
  tree.push_back({"Window", window_menu(app)});
  tree.push_back({"Help", help_menu()});
  return tree;
}

// Depends only on the workspace passed in, not on the app, so it can be called wherever the
// current kind is known.
std::vector<MenuEntry> workspace_entries(prefs::WorkspaceKind current) {
  constexpr prefs::WorkspaceKind presets[] = {prefs::WorkspaceKind::Modern,
                                              prefs::WorkspaceKind::Classic};
  std::vector<MenuEntry> rows;
  // Passing `current` lets the list mark the workspace in use; listed then turns that state into
  // the row's check value.
  append_listed(rows, actions::workspace_preset_names(presets, current));
  rows.push_back(separator());
  // The label names the current workspace, but ResetWorkspace itself carries no kind. The row
  // therefore speaks for the workspace that was current when the list was built, so the list
  // should be built anew after a switch.
  rows.push_back(item_hover(
      "Reset \"" + actions::command_label(actions::MenuCommand::workspace(current)) + "\"",
      actions::ActionId::ResetWorkspace,
      "Restore this workspace's default panel layout; documents and shortcuts are kept"));
  return rows;
}

}  // namespace kinu::app
