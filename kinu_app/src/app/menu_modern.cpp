// The Modern menu bar: eight menus drawn directly, each row acting at once when clicked, with
// the Open Recent, Diagnostics, Workspace and Guides submenus and the rulers and guides section.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "actions/menu_lists.hpp"
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/menu_bars.hpp"
#include "app/menu_rows.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/visuals.hpp"
#include "app/window_services.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "diag/recorder.hpp"
#include "home/home_button.hpp"
#include "ui/id.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/menu.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

using A = actions::ActionId;
using Body = void (*)(App&, MenuRefusals&, ui::Context&);

// The braces at the call sites hold plain action ids, which convert to MenuCommand as the list is
// built. Rows appear in list order, and each one goes through menu_command_row, which refreshes
// `refusals` after a click, so the rows drawn after the clicked one already see the new state in
// the same frame.
void rows(App& app, MenuRefusals& refusals, ui::Context& ctx,
          std::initializer_list<actions::MenuCommand> actions) {
  for (const actions::MenuCommand a : actions) menu_command_row(app, refusals, ctx, a);
}

void separator(ui::Context& ctx) { classic::classic_separator(ctx); }

// A submenu titled `title` whose rows `body` draws.
template <class F>
void submenu(ui::Context& ctx, std::string_view title, F&& body) {
  // The id is made from the title, so two submenus drawn under the same id scope need different
  // titles. When this returns false the body is not run and end_menu is not called, since end_menu
  // only pairs with a begin that returned true. A closed submenu therefore works out no refusals
  // for its rows.
  if (!widgets::begin_submenu(ctx, ui::make_id("modern_submenu", title), std::string(title)))
    return;
  body();
  widgets::end_menu();
}

// A row of the toolkit's menu item; true when clicked.
bool toolkit_row(ui::Context& ctx, const std::string& label,
                 std::optional<bool> checked = std::nullopt,
                 std::optional<std::string> shortcut = std::nullopt,
                 std::optional<std::string_view> hover = std::nullopt, bool closes = true) {
  // The id comes from the label alone, so callers that may show the same label twice must open an
  // IdScope around the row, as open_recent_menu does. The fixed `true` is the enabled flag: rows
  // drawn here are not greyed, unlike those of described_menu_item, which pass the refusal state.
  const ui::Response r = widgets::menu_item(ctx, ui::make_id("menu_item", label), label, shortcut,
                                            checked, true, closes);
  if (hover) widgets::hover_text(ctx, r, *hover);
  return r.clicked;
}

// The toolkit's check box in the menu, which stays open when it is clicked; true when clicked.
bool check_box_row(ui::Context& ctx, std::string_view label, bool on,
                   std::optional<std::string_view> hover = std::nullopt) {
  // The widget works on a local copy, so nothing in the app changes here. With `on` true, a click
  // leaves `value` false and the comparison returns true; without a click both are true and it
  // returns false. The caller must flip the real switch itself.
  bool value = on;
  const ui::Response r = widgets::classic_checkbox(ctx, value, label);
  if (hover) widgets::hover_text(ctx, r, *hover);
  return value != on;
}

void open_recent_menu(App& app, ui::Context& ctx) {
  // Opening a file reorders the list.
  const std::vector<std::string> recent = app.settings().prefs.recent_files;
  // The placeholder is a plain label row, so an empty list still gives the submenu something to
  // show and nothing to click.
  if (recent.empty()) {
    classic::menu_label_row(ctx, "(none)");
    return;
  }
  for (std::size_t i = 0; i < recent.size(); ++i) {
    // Scoping by position keeps the row ids apart even if two entries hold the same path, because
    // toolkit_row derives its id from the label only.
    const widgets::IdScope scope(ui::make_id("modern_recent", i));
    // The file is opened in the middle of the loop. The remaining rows of this frame still come
    // from the copy, so neither the index nor the strings shift under the loop.
    if (toolkit_row(ctx, recent[i])) app.open_path(recent[i]);
  }
}

void diagnostics_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  // The check mark is read from the recorder itself on each draw, so it follows the real recording
  // state rather than a stored preference.
  if (toolkit_row(
          ctx, "Record Diagnostics", diag::diag_is_recording(), std::nullopt,
          "Keeps a local log of what you do in Velmora Zizuvora (tools, commands, pointer on the stage, errors) "
          "so a problem can be reproduced. Nothing leaves this PC.")) {
    app.run_action(A::DiagRecord, &ctx);
    // The three rows below ask `refusals` in this same frame, so it has to be rebuilt after
    // recording was switched on or off.
    refusals.refresh();
  }
  rows(app, refusals, ctx, {A::DiagExport, A::DiagOpenFolder, A::DiagDelete});
}

void workspace_menu(App& app, ui::Context& ctx) {
  // This order is handed to workspace_preset_names along with the workspace in use; the result
  // supplies each row's label, command and check state.
  constexpr prefs::WorkspaceKind presets[] = {prefs::WorkspaceKind::Modern,
                                              prefs::WorkspaceKind::Classic};
  for (const actions::MenuItem& preset :
       actions::workspace_preset_names(presets, app.settings().prefs.workspace)) {
    const bool current = preset.check == actions::MenuCheck::Checked;
    // `closes` is `!current`, so clicking the workspace already in use leaves the menu open, and
    // the second half of the condition keeps set_workspace from being called for it. Clicking the
    // other one closes the menu and switches.
    if (toolkit_row(ctx, preset.label, current,
                    keymap::command_shortcut_text(app.settings().keymap, preset.command),
                    std::nullopt, !current) &&
        !current) {
      app.set_workspace(preset.command.workspace_kind());
    }
  }
  separator(ctx);
  // Both workspaces get a reset row, whichever is in use, and the chosen kind is passed on to
  // reset_workspace_layout. The Classic list in workspace_entries offers a reset for the current
  // workspace only.
  for (const prefs::WorkspaceKind w :
       {prefs::WorkspaceKind::Modern, prefs::WorkspaceKind::Classic}) {
    const std::string label =
        "Reset \"" + actions::command_label(actions::MenuCommand::workspace(w)) + "\"";
    if (toolkit_row(
            ctx, label, std::nullopt, std::nullopt,
            "Restore this workspace's default panel layout (documents and shortcuts are kept)")) {
      app.reset_workspace_layout(w);
    }
  }
}

// `view` is the copy taken by rulers_and_guides_section, so the check marks show the switches as
// they stood before any click in this frame. A flipped switch shows its new mark on the next draw.
void guides_menu(App& app, MenuRefusals& refusals, ui::Context& ctx, const prefs::StageView& view) {
  described_menu_item(app, refusals, ctx, A::ToggleGuides, view.show_guides,
                      "Show the guides pulled from the rulers");
  described_menu_item(
      app, refusals, ctx, A::LockGuides, view.lock_guides,
      "Locked guides cannot be dragged, nor dragged off the stage to remove them. New guides can "
      "still be pulled from a ruler, and Clear Guides still removes every guide, locked or not.");
  described_menu_item(app, refusals, ctx, A::ToggleSnapToGuides, view.snap_to_guides,
                      "Shapes, lines, pen points and moved objects snap to guides");
  separator(ctx);
  // `std::nullopt` makes this a plain row with no check mark, since clearing is a one-time act and
  // not a switch.
  described_menu_item(app, refusals, ctx, A::ClearGuides, std::nullopt,
                      "Remove every guide (one undo step)");
}

void rulers_and_guides_section(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  separator(ctx);
  // A copy: the rows may flip the switches while they are drawn.
  const prefs::StageView view = app.settings().prefs.stage_view.of(app.settings().prefs.workspace);
  described_menu_item(
      app, refusals, ctx, A::ToggleRulers, view.rulers,
      "Rulers along the top and left of the stage. Drag from a ruler onto the stage to add a guide.");
  // The lambda captures by reference, which is fine because submenu runs it before returning;
  // `view` is still alive then.
  submenu(ctx, "Guides", [&] { guides_menu(app, refusals, ctx, view); });
}

void file_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  rows(app, refusals, ctx, {A::ShowHome});
  separator(ctx);
  rows(app, refusals, ctx, {A::NewDocument, A::Open});
  submenu(ctx, "Open Recent", [&] { open_recent_menu(app, ctx); });
  separator(ctx);
  rows(app, refusals, ctx, {A::Save, A::SaveAs, A::CloseTab});
  separator(ctx);
  rows(app, refusals, ctx, {A::ImportToStage, A::ImportToLibrary});
  // The export rows sit inside the lambda, so their refusals are only looked up while the Export
  // submenu is open.
  submenu(ctx, "Export", [&] {
    rows(app, refusals, ctx,
         {A::ExportImage, A::ExportPngSequence, A::ExportGif, A::ExportSpriteSheet, A::ExportAudio,
          A::ExportVideo, A::ExportSvg});
  });
  separator(ctx);
  rows(app, refusals, ctx, {A::DocumentSettings});
  separator(ctx);
  rows(app, refusals, ctx, {A::Quit});
}

// " {label}" of the newest step, or nothing.
std::string newest_step(const std::vector<core::UndoEntry>& steps) {
  // The newest step is at the back of the list. The leading space lets the caller append the
  // result straight after a colon: a step labelled "Move" gives "Next undo: Move", while an empty
  // list leaves "Next undo:" alone.
  return steps.empty() ? std::string() : " " + steps.back().label;
}

void edit_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  std::string line = "Next undo:";
  // With no document open there is no active session to ask, so active_doc() is only reached after
  // the check. The info line is then drawn with both halves blank.
  if (!app.documents().docs.empty()) line += newest_step(app.active_doc().history.undo_steps());
  line += "  \u00b7  redo:";
  if (!app.documents().docs.empty()) line += newest_step(app.active_doc().history.redo_steps());
  classic::menu_label_row(ctx, line);
  rows(app, refusals, ctx, {A::Undo, A::Redo});
  separator(ctx);
  rows(app, refusals, ctx,
       {A::StageCut, A::StageCopy, A::PasteInCenter, A::PasteInPlace, A::Delete, A::Duplicate,
        A::SelectAll, A::Deselect, A::InvertSelection});
  separator(ctx);
  // These frame commands live in their own submenu because the Cut, Copy and Paste rows above them
  // are separate stage commands with different action ids.
  submenu(ctx, "Timeline", [&] {
    rows(app, refusals, ctx,
         {A::CopyFrames, A::CutFrames, A::PasteFrames, A::PasteOverwriteFrames, A::ClearFrames,
          A::ReverseFrames});
  });
  separator(ctx);
  rows(app, refusals, ctx, {A::KeyboardShortcuts, A::Preferences});
}

void view_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  rows(app, refusals, ctx, {A::ZoomIn, A::ZoomOut, A::Zoom100, A::ZoomFit});
  rulers_and_guides_section(app, refusals, ctx);
  separator(ctx);
  rows(app, refusals, ctx, {A::RotateViewCw, A::RotateViewCcw, A::ResetViewRotation});
  separator(ctx);
  // This switch is a preference written directly, with no action involved. Setting prefs_dirty
  // must go with the change, as it marks the preferences as modified.
  if (check_box_row(ctx, "Onion Skin", app.settings().prefs.onion.enabled)) {
    app.settings().prefs.onion.enabled = !app.settings().prefs.onion.enabled;
    app.settings().prefs_dirty = true;
  }
  // The box only shows the switch; the action changes it.
  if (check_box_row(ctx, "Camera Preview", app.views().camera_preview,
                    "Show the main timeline through the camera layer, as exports see it")) {
    // The value changes through the action, so the row must not flip camera_preview as well: two
    // flips would cancel out. The refusals are rebuilt because an action has run.
    app.run_action(A::ToggleCameraPreview, &ctx);
    refusals.refresh();
  }
  if (check_box_row(ctx, "Dark Theme", app.settings().prefs.dark_theme)) {
    app.settings().prefs.dark_theme = !app.settings().prefs.dark_theme;
    app.settings().prefs_dirty = true;
    // The new theme is applied at once, using the preference that was just flipped, so the call
    // must come after the flip.
    apply_visuals(ctx, app.settings().prefs);
    // This notes which theme and workspace pair the visuals now stand for. It has to match what
    // apply_visuals was just given, so both values are read after the flip.
    app.services().applied_visuals =
        std::pair{app.settings().prefs.dark_theme, app.settings().prefs.workspace};
  }
}

void insert_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  rows(app, refusals, ctx,
       {A::NewLayer, A::NewPaintLayer, A::NewAudioLayer, A::NewCameraLayer, A::DeleteLayer});
  separator(ctx);
  rows(app, refusals, ctx,
       {A::InsertFrame, A::RemoveFrame, A::InsertKeyframe, A::InsertBlankKeyframe,
        A::ClearKeyframe});
  separator(ctx);
  rows(app, refusals, ctx, {A::ConvertToKeyframes, A::ConvertToBlankKeyframes});
  separator(ctx);
  rows(app, refusals, ctx, {A::CreateClassicTween, A::CreateShapeTween, A::RemoveTween});
}

void modify_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  rows(app, refusals, ctx, {A::ConvertToSymbol, A::EditSelectedSymbol, A::ExitSymbol});
  separator(ctx);
  submenu(ctx, "Shape", [&] { rows(app, refusals, ctx, {A::ConvertLinesToFills}); });
  separator(ctx);
  submenu(ctx, "Arrange", [&] {
    rows(app, refusals, ctx,
         {A::ArrangeFront, A::ArrangeForward, A::ArrangeBackward, A::ArrangeBack});
  });
}

void control_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  rows(app, refusals, ctx,
       {A::PlayStop, A::FirstFrame, A::PrevFrame, A::NextFrame, A::LastFrame, A::PrevKeyframe,
        A::NextKeyframe});
  separator(ctx);
  if (check_box_row(ctx, "Loop Playback", app.settings().prefs.loop_playback)) {
    // The preference is flipped from its stored value instead of being copied from the check box,
    // because check_box_row reports only that a click happened.
    app.settings().prefs.loop_playback = !app.settings().prefs.loop_playback;
    // A loop set by hand survives the next start.
    app.settings().prefs.loop_chosen = true;
    app.settings().prefs_dirty = true;
  }
}

void window_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  submenu(ctx, "Workspace", [&] { workspace_menu(app, ctx); });
  separator(ctx);
  for (const prefs::PanelKind panel : prefs::modern_window_menu_panels()) {
    // A panel's toggle is a MenuCommand carrying the panel kind, so the shortcut lookup and the
    // run below use exactly the same command.
    const actions::MenuCommand toggle = actions::MenuCommand::panel(panel);
    // The layout is read again for each panel because the toggle below may change it while the
    // loop is still drawing rows.
    const auto& hidden = app.current_layout().hidden;
    // The layout lists hidden panels, so a panel that is absent from the list counts as shown and
    // gets the check mark.
    const bool shown = std::find(hidden.begin(), hidden.end(), panel) == hidden.end();
    if (toolkit_row(ctx, std::string(actions::panel_label(panel)), shown,
                    keymap::command_shortcut_text(app.settings().keymap, toggle))) {
      app.run_action(toggle, &ctx);
      refusals.refresh();
    }
  }
  separator(ctx);
  rows(app, refusals, ctx, {A::PenDiagnostics, A::ShowMessages});
}

void help_menu(App& app, MenuRefusals& refusals, ui::Context& ctx) {
  rows(app, refusals, ctx, {A::KeyboardShortcuts});
  separator(ctx);
  submenu(ctx, "Diagnostics", [&] { diagnostics_menu(app, refusals, ctx); });
  separator(ctx);
  rows(app, refusals, ctx, {A::About});
}

// One entry of the bar: the title is both the visible text and the source of the menu's id, so
// titles must be unique. `body` is a plain function pointer, which is why the eight menu functions
// share one signature.
struct ModernMenu {
  std::string_view title;
  Body body;
};
// The array order is the order in the bar, from File to Help. A new menu needs only a function of
// the Body form and an entry here.
constexpr ModernMenu modern_menus[] = {
    {"File", file_menu},     {"Edit", edit_menu},     {"View", view_menu},
    {"Insert", insert_menu}, {"Modify", modify_menu}, {"Control", control_menu},
    {"Window", window_menu}, {"Help", help_menu},
};

}  // namespace

void modern_menu_bar(App& app, ui::Context& ctx) {
  // One object serves the whole bar for this frame, so an align plan or refusal view worked out
  // for one menu is reused by the next until a row calls refresh.
  MenuRefusals refusals(app);
  if (home::home_button(ctx, app.dialogs().home_visible))
    app.run_action(actions::MenuCommand(actions::ActionId::ShowHome), &ctx);
  for (const ModernMenu& menu : modern_menus) {
    // A closed menu is skipped before its body runs, so only open menus build rows. As in submenu,
    // end_menu belongs to the branch where begin_submenu returned true.
    if (!widgets::begin_submenu(ctx, ui::make_id("modern_menu", menu.title),
                                std::string(menu.title)))
      continue;
    menu.body(app, refusals, ctx);
    widgets::end_menu();
  }
}

}  // namespace kinu::app
