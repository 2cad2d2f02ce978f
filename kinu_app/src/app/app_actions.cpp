// The action table (id, handler; the label is the vocabulary's, the refusals are the ordered
// table of actions/refusals) that every action runs through, and run_action, the one path from
// menus, buttons, shortcuts and scripts to it. Rows without a handler are actions whose issue has
// not landed yet: they are refused with a sentence saying so, never run as if they had worked.
#include <array>
#include <cassert>

#include "app/action_handlers.hpp"
#include "actions/view_commands.hpp"
#include "app/app.hpp"
#include "app/run_command.hpp"
#include "prefs/store.hpp"
#include "prefs/layout_rules.hpp"

namespace kinu::app {
namespace {

using Handler = ActionHandler;

struct ActionRow {
  ActionId id;
  Handler handler = nullptr;  // none: not available in this version yet
};

void quit(App& app, MenuCommand, ui::Context* ctx) {
  // Goes through the close request, which offers to save unsaved documents.
  if (ctx != nullptr) ctx->frame().request_close();
  (void)app;
}

void open_document(App& app, MenuCommand, ui::Context*) { app.open_document_dialog(); }
// A fresh form every time: nothing typed at an earlier opening comes back.
void new_document(App& app, MenuCommand, ui::Context*) {
  app.dialog = default_new_document_settings(app.suggested_document_name("Untitled"));
}
// Nothing moves behind the start screen, and its recent files are read anew.
void show_home(App& app, MenuCommand, ui::Context*) {
  app.stop_playback();
  home::home_loads_forget(app.home.loads);
  app.home_visible = true;
  app.tool_state.gesture = gesture::Idle{};
}
void save(App& app, MenuCommand action, ui::Context*) { app.save_document(action.id == ActionId::SaveAs); }
void close_tab(App& app, MenuCommand, ui::Context*) { app.request_close_document(app.active_index()); }
void import_files(App& app, MenuCommand action, ui::Context*) {
  app.import_files_dialog(action.id == ActionId::ImportToStage);
}
void export_svg_frame(App& app, MenuCommand, ui::Context*) { app.export_svg_frame_dialog(); }

void choose_tool(App& app, MenuCommand action, ui::Context*) {
  app.tool_state.tool = action.tool_kind();
  app.tool_state.gesture = gesture::Idle{};
}

void toggle_onion(App& app, MenuCommand, ui::Context*) {
  app.prefs.onion.enabled = !app.prefs.onion.enabled;
  app.prefs_dirty = true;
}

void toggle_camera_preview(App& app, MenuCommand, ui::Context*) {
  app.camera_preview = !app.camera_preview;
  if (!app.camera_preview || app.docs.empty()) return;
  const auto& layers = app.active_doc().history.document().root.layers;
  const bool has_camera = std::any_of(layers.begin(), layers.end(),
                                      [](const core::SharedLayer& l) { return l->kind == core::LayerKind::Camera; });
  if (!has_camera) {
    app.notice(NoticeLevel::Info,
               "There is no camera layer yet (Insert \u203a New Camera Layer); the preview shows the stage as is.");
  }
}

void toggle_panel_action(App& app, MenuCommand action, ui::Context*) {
  const PanelKind panel = action.panel_kind();
  const bool classic = app.prefs.workspace == WorkspaceKind::Classic;
  if (!classic && !is_base_panel(panel)) return;
  // A panel on a Classic strip opens and closes as the strip's flyout.
  Layout& layout = classic ? app.prefs.classic_layout : app.prefs.modern_layout;
  if (classic && panel_in_strip(layout, panel)) {
    if (app.open_flyout == panel) {
      app.open_flyout.reset();
      return;
    }
    std::erase(layout.hidden, panel);
    app.open_flyout = panel;
    app.prefs_dirty = true;
    return;
  }
  toggle_panel(layout, panel);
  app.prefs_dirty = true;
}

// The view actions change only the active session's view, centred on the last stage area.
void view_action(App& app, MenuCommand action, ui::Context*) {
  if (app.docs.empty()) return;
  view_command(app.active_doc_mut(), action, last_canvas_rect().value_or(default_view_rect));
}

void reset_workspace(App& app, MenuCommand, ui::Context*) { app.reset_workspace_layout(app.prefs.workspace); }

void choose_workspace(App& app, MenuCommand action, ui::Context*) { app.set_workspace(action.workspace_kind()); }

void record_diagnostics(App& app, MenuCommand, ui::Context* ctx) {
  app.toggle_recording(ctx != nullptr ? ctx->pixels_per_point() : 1.0);
}
void open_diagnostics_folder(App& app, MenuCommand, ui::Context*) { app.open_diagnostics_folder(); }

void run_command(App& app, MenuCommand, ui::Context*) { run_command_action(app); }

// The actions that open a dialog: each replaces whatever dialog was open.
void open_dialog(App& app, MenuCommand action, ui::Context*) {
  const auto symbol_name = [&] { return core::unique_symbol_name(app.active_doc().history.document(), "Symbol 1"); };
  switch (action.id) {
    case ActionId::DocumentSettings: app.dialog = current_document_settings(app.active_doc().history.document()); return;
    case ActionId::ConvertToSymbol: app.dialog = dialog::ConvertToSymbol{.name = symbol_name()}; return;
    case ActionId::NewSymbol: app.dialog = dialog::NewSymbol{.name = symbol_name()}; return;
    case ActionId::ShowMessages: app.dialog = dialog::Messages{}; return;
    case ActionId::Preferences: app.dialog = dialog::Preferences{}; return;
    case ActionId::KeyboardShortcuts: app.dialog = dialog::KeyboardShortcuts{}; return;
    case ActionId::About: app.dialog = dialog::About{}; return;
    case ActionId::RepairCameraKeys: app.dialog = dialog::RepairCamera{}; return;
    case ActionId::PenDiagnostics: app.dialog = dialog::PenDiagnostics{}; return;
    case ActionId::DiagExport: app.dialog = dialog::ExportBugReport{}; return;
    case ActionId::DiagDelete: app.dialog = dialog::DeleteRecordings{}; return;
    case ActionId::ExportImage: case ActionId::ExportPngSequence: case ActionId::ExportGif: case ActionId::ExportSpriteSheet:
    case ActionId::ExportAudio: case ActionId::ExportVideo:
      app.dialog = dialog::Export{dialogs::fresh_export_state(action, app.active_doc().history.document())};
      return;
    default: return;
  }
}

// The view switches of the workspace in use, kept with the preferences.
void toggle_stage_view(App& app, MenuCommand action, ui::Context*) {
  StageView& view = app.prefs.workspace == WorkspaceKind::Classic ? app.prefs.stage_view.classic
                                                                   : app.prefs.stage_view.modern;
  switch (action.id) {
    case ActionId::ToggleRulers: view.rulers = !view.rulers; break;
    case ActionId::ToggleGuides: view.show_guides = !view.show_guides; break;
    case ActionId::LockGuides: view.lock_guides = !view.lock_guides; break;
    case ActionId::ToggleSnapToGuides: view.snap_to_guides = !view.snap_to_guides; break;
    case ActionId::ToggleClipToStage: view.clip_to_stage = !view.clip_to_stage; break;
    default: return;
  }
  app.prefs_dirty = true;
}

void clear_guides(App& app, MenuCommand, ui::Context*) {
  const std::size_t count = app.active_doc().history.document().stage.guides.size();
  if (!app.apply_ui_command(core::Command::StageSetGuides{{}})) return;
  app.notice(NoticeLevel::Info, "Cleared " + std::to_string(count) + " guide(s). Undo brings them back.");
}

// Every action, by id. Rows left without a handler come with the issues of their actions.
std::array<ActionRow, action_count> build_table() {
  std::array<ActionRow, action_count> rows{};
  for (std::size_t i = 0; i < action_count; ++i) rows[i].id = static_cast<ActionId>(i);
  auto set = [&](ActionId id, Handler h) { rows[static_cast<std::size_t>(id)].handler = h; };
  set(ActionId::NewDocument, new_document);
  set(ActionId::ShowHome, show_home);
  set(ActionId::Open, open_document);
  set(ActionId::Save, on_document<save>);
  set(ActionId::SaveAs, on_document<save>);
  set(ActionId::CloseTab, on_document<close_tab>);
  set(ActionId::ImportToLibrary, on_document<import_files>);
  set(ActionId::ImportToStage, on_document<import_files>);
  set(ActionId::ExportSvg, on_document<export_svg_frame>);
  set(ActionId::Quit, quit);
  set(ActionId::Tool, choose_tool);
  set(ActionId::ToggleOnion, toggle_onion);
  set(ActionId::ToggleCameraPreview, toggle_camera_preview);
  set(ActionId::TogglePanel, toggle_panel_action);
  set(ActionId::ResetWorkspace, reset_workspace);
  set(ActionId::Workspace, choose_workspace);
  set(ActionId::DiagRecord, record_diagnostics);
  set(ActionId::DiagOpenFolder, open_diagnostics_folder);
  set(ActionId::RunCommandScript, on_document<run_command>);
  for (const ActionId id : {ActionId::ToggleRulers, ActionId::ToggleGuides, ActionId::LockGuides,
                            ActionId::ToggleSnapToGuides, ActionId::ToggleClipToStage}) {
    set(id, toggle_stage_view);
  }
  set(ActionId::ClearGuides, on_document<clear_guides>);
  for (const ActionId id : {ActionId::DocumentSettings, ActionId::ConvertToSymbol, ActionId::NewSymbol, ActionId::ShowMessages,
                            ActionId::Preferences, ActionId::KeyboardShortcuts, ActionId::About, ActionId::RepairCameraKeys,
                            ActionId::PenDiagnostics, ActionId::DiagExport, ActionId::DiagDelete, ActionId::ExportImage,
                            ActionId::ExportPngSequence, ActionId::ExportGif, ActionId::ExportSpriteSheet, ActionId::ExportAudio,
                            ActionId::ExportVideo}) {
    set(id, on_document<open_dialog>);
  }
  for (std::size_t i = 0; i < action_count; ++i) {
    if (is_view_action(static_cast<ActionId>(i))) rows[i].handler = view_action;
  }
  for (const auto family : {edit_action_handlers(), timeline_action_handlers()}) {
    for (const ActionHandlerEntry& e : family) rows[static_cast<std::size_t>(e.id)].handler = e.handler;
  }
  return rows;
}

const std::array<ActionRow, action_count>& action_table() {
  static const auto table = build_table();
  return table;
}

const ActionRow& row_of(MenuCommand action) {
  assert(is_action_id(static_cast<std::uint8_t>(action.id)) && "actions come from the vocabulary");
  return action_table()[static_cast<std::size_t>(action.id)];
}

ActionSnapshot snapshot_of(const App& app) {
  ActionSnapshot snap;
  snap.playing = app.playback.has_value();
  if (app.docs.empty()) return snap;
  const DocSession& s = app.active_doc();
  snap.selection = s.selection;
  snap.node = s.node_selection;
  snap.frame = s.current_frame;
  snap.view = s.view;
  if (auto it = app.timeline_states.find(s.session_id); it != app.timeline_states.end()) {
    snap.timeline_scroll = it->second.frame_scroll;
  }
  return snap;
}

}  // namespace

std::optional<std::string> App::action_refusal_reason(MenuCommand action) const {
  return action_refusal_reason(action, refusal_view());
}

std::optional<std::string> App::action_refusal_reason(MenuCommand action, const RefusalView& view) const {
  // The ordered refusal table answers first, so every action says exactly what it lacks; only
  // an action it allows can be one this version cannot run yet.
  if (auto reason = action_refusal(view, action)) return reason;
  if (row_of(action).handler == nullptr) return std::string(not_available_reason);
  return std::nullopt;
}

void App::run_action(MenuCommand action, ui::Context* ctx) {
  if (home_visible && !keeps_start_screen(action.id)) home_visible = false;
  if (auto reason = action_refusal_reason(action)) {
    notice(NoticeLevel::Warn, refusal_notice(action, *reason));
    return;
  }
  const bool compare = reports_unchanged(action.id);
  std::optional<ActionSnapshot> before;
  if (compare) before = snapshot_of(*this);
  row_of(action).handler(*this, action, ctx);
  if (!compare || snapshot_of(*this) != *before) return;
  std::optional<std::string> layer_name;
  std::uint32_t frame = 0;
  if (!docs.empty()) {
    frame = active_doc().current_frame;
    if (const core::Layer* layer = active_doc().active_layer()) layer_name = layer->name;
  }
  notice(NoticeLevel::Info, unchanged_notice(action, frame, layer_name));
}

void App::rebuild_keymap() { keymap = resolve_keymap_for(prefs); }

Layout& App::current_layout() {
  return prefs.workspace == WorkspaceKind::Classic ? prefs.classic_layout : prefs.modern_layout;
}
const Layout& App::current_layout() const {
  return prefs.workspace == WorkspaceKind::Classic ? prefs.classic_layout : prefs.modern_layout;
}

void App::set_workspace(WorkspaceKind workspace) {
  if (!prefs.workspace_settled) {
    prefs.workspace_settled = true;
    prefs_dirty = true;
  }
  if (workspace == prefs.workspace) return;
  prefs.workspace = workspace;
  rebuild_keymap();
  prefs_dirty = true;
  // A failed write stays marked, for the periodic save to try again; it is not reported.
  if (prefs_store(prefs)) prefs_dirty = false;
  notice(NoticeLevel::Info, "Workspace: " + command_label(MenuCommand::workspace(workspace)) + ". Documents are unchanged.");
}

bool App::panel_showing(PanelKind panel) const { return panel_showing_with_flyout(current_layout(), open_flyout, panel); }

void App::reset_workspace_layout(WorkspaceKind workspace) {
  Layout& layout = workspace == WorkspaceKind::Classic ? prefs.classic_layout : prefs.modern_layout;
  const std::uint32_t generation = layout.generation + 1;
  layout = default_layout(workspace);
  layout.generation = generation;
  prefs_dirty = true;
  notice(NoticeLevel::Info, command_label(MenuCommand::workspace(workspace)) +
                                " layout reset. Documents, shortcuts and other preferences were not changed.");
}

}  // namespace kinu::app
