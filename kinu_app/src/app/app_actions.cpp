// The shell's handler table (id, handler: the other columns, name, label, refusal and catalogue,
// are the action table's, actions/action_table.hpp) that every action runs through, and
// run_action, the one path from menus, buttons, shortcuts and scripts to it. The handlers live
// in the shell because they change the application (the parts of their action context); the
// table sits here rather than in the action table for the same reason. A row without a handler
// is an action this version does not have yet: it is refused with a sentence saying so, never
// run as if it had worked.
#include <array>
#include <cassert>

#include "actions/action_table.hpp"
#include "actions/refusals.hpp"
#include "actions/run.hpp"
#include "actions/view_commands.hpp"
#include "app/action_handlers.hpp"
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/playback.hpp"
#include "app/run_command.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "dialogs/slot.hpp"
#include "home/state.hpp"
#include "prefs/layout_rules.hpp"
#include "prefs/store.hpp"
#include "keymap/keymap.hpp"
#include "timeline_ui/state.hpp"
#include "tools/tool_state.hpp"
#include "ui/context.hpp"

namespace kinu::app {
namespace {

using A = actions::ActionId;

void quit(ActionContext& ac, actions::MenuCommand) {
  // Goes through the close request, which offers to save unsaved documents.
  if (ac.ui != nullptr) ac.ui->frame().request_close();
}

void open_document(ActionContext& ac, actions::MenuCommand) { ac.shell.open_document_dialog(); }
// A fresh form every time: nothing typed at an earlier opening comes back.
void new_document(ActionContext& ac, actions::MenuCommand) {
  ac.dialogs.dialog = dialogs::default_new_document_settings(
      suggested_document_name(ac.documents, ac.dialogs, ac.settings, "Untitled"));
}
// Nothing moves behind the start screen, and its recent files are read anew.
void show_home(ActionContext& ac, actions::MenuCommand) {
  stop_playback(ac.documents, ac.media);
  home::home_loads_forget(ac.dialogs.home->loads);
  ac.dialogs.home_visible = true;
  ac.views.tool_state.gesture = tools::gesture::Idle{};
}
void save(ActionContext& ac, actions::MenuCommand action) {
  ac.shell.save_document(action.id == actions::ActionId::SaveAs);
}
void close_tab(ActionContext& ac, actions::MenuCommand) {
  ac.shell.request_close_document(ac.documents.active_index());
}
void import_files(ActionContext& ac, actions::MenuCommand action) {
  ac.shell.import_files_dialog(action.id == actions::ActionId::ImportToStage);
}
void export_svg_frame(ActionContext& ac, actions::MenuCommand) {
  ac.shell.export_svg_frame_dialog();
}

void choose_tool(ActionContext& ac, actions::MenuCommand action) {
  ac.views.tool_state.tool = action.tool_kind();
  ac.views.tool_state.gesture = tools::gesture::Idle{};
}

void toggle_onion(ActionContext& ac, actions::MenuCommand) {
  ac.settings.prefs.onion.enabled = !ac.settings.prefs.onion.enabled;
  ac.settings.prefs_dirty = true;
}

void toggle_camera_preview(ActionContext& ac, actions::MenuCommand) {
  ac.views.camera_preview = !ac.views.camera_preview;
  if (!ac.views.camera_preview || ac.documents.docs.empty()) return;
  const auto& layers = ac.documents.active_doc().history.document().root.layers;
  const bool has_camera = std::any_of(layers.begin(), layers.end(), [](const core::SharedLayer& l) {
    return l->kind == core::LayerKind::Camera;
  });
  if (!has_camera) {
    notice(
        ac.settings, notices::NoticeLevel::Info,
        "There is no camera layer yet (Insert \u203a New Camera Layer); the preview shows the stage as is.");
  }
}

void toggle_panel_action(ActionContext& ac, actions::MenuCommand action) {
  const prefs::PanelKind panel = action.panel_kind();
  const bool classic = ac.settings.prefs.workspace == prefs::WorkspaceKind::Classic;
  if (!classic && !prefs::is_base_panel(panel)) return;
  // A panel on a Classic strip opens and closes as the strip's flyout.
  prefs::Layout& layout =
      classic ? ac.settings.prefs.classic_layout : ac.settings.prefs.modern_layout;
  if (classic && prefs::panel_in_strip(layout, panel)) {
    if (ac.views.open_flyout == panel) {
      ac.views.open_flyout.reset();
      return;
    }
    std::erase(layout.hidden, panel);
    ac.views.open_flyout = panel;
    ac.settings.prefs_dirty = true;
    return;
  }
  prefs::toggle_panel(layout, panel);
  ac.settings.prefs_dirty = true;
}

// The view actions change only the active session's view, centred on the last stage area.
void view_action(ActionContext& ac, actions::MenuCommand action) {
  if (ac.documents.docs.empty()) return;
  actions::view_command(ac.documents.active_doc_mut(), action,
                        doc::last_canvas_rect().value_or(actions::default_view_rect));
}

void reset_workspace(ActionContext& ac, actions::MenuCommand) {
  reset_workspace_layout(ac.settings, ac.settings.prefs.workspace);
}

void choose_workspace(ActionContext& ac, actions::MenuCommand action) {
  set_workspace(ac.settings, action.workspace_kind());
}

void record_diagnostics(ActionContext& ac, actions::MenuCommand) {
  ac.shell.toggle_recording(ac.ui != nullptr ? ac.ui->pixels_per_point() : 1.0);
}
void open_diagnostics_folder(ActionContext& ac, actions::MenuCommand) {
  ac.shell.open_diagnostics_folder();
}

void run_command(ActionContext& ac, actions::MenuCommand) { run_command_action(ac); }

// The actions that open a dialog: each replaces whatever dialog was open.
void open_dialog(ActionContext& ac, actions::MenuCommand action) {
  const auto symbol_name = [&] {
    return core::unique_symbol_name(ac.documents.active_doc().history.document(), "Symbol 1");
  };
  switch (action.id) {
    case actions::ActionId::DocumentSettings:
      ac.dialogs.dialog =
          dialogs::current_document_settings(ac.documents.active_doc().history.document());
      return;
    case actions::ActionId::ConvertToSymbol:
      ac.dialogs.dialog = dialogs::dialog::ConvertToSymbol{.name = symbol_name()};
      return;
    case actions::ActionId::NewSymbol:
      ac.dialogs.dialog = dialogs::dialog::NewSymbol{.name = symbol_name()};
      return;
    case actions::ActionId::ShowMessages: ac.dialogs.dialog = dialogs::dialog::Messages{}; return;
    case actions::ActionId::Preferences: ac.dialogs.dialog = dialogs::dialog::Preferences{}; return;
    case actions::ActionId::KeyboardShortcuts:
      ac.dialogs.dialog = dialogs::dialog::KeyboardShortcuts{};
      return;
    case actions::ActionId::About: ac.dialogs.dialog = dialogs::dialog::About{}; return;
    case actions::ActionId::RepairCameraKeys:
      ac.dialogs.dialog = dialogs::dialog::RepairCamera{};
      return;
    case actions::ActionId::PenDiagnostics:
      ac.dialogs.dialog = dialogs::dialog::PenDiagnostics{};
      return;
    case actions::ActionId::DiagExport:
      ac.dialogs.dialog = dialogs::dialog::ExportBugReport{};
      return;
    case actions::ActionId::DiagDelete:
      ac.dialogs.dialog = dialogs::dialog::DeleteRecordings{};
      return;
    case actions::ActionId::ExportImage:
    case actions::ActionId::ExportPngSequence:
    case actions::ActionId::ExportGif:
    case actions::ActionId::ExportSpriteSheet:
    case actions::ActionId::ExportAudio:
    case actions::ActionId::ExportVideo:
      ac.dialogs.dialog = dialogs::dialog::Export{
          dialogs::fresh_export_state(action, ac.documents.active_doc().history.document())};
      return;
    default: return;
  }
}

// The view switches of the workspace in use, kept with the preferences.
void toggle_stage_view(ActionContext& ac, actions::MenuCommand action) {
  prefs::StageView& view = ac.settings.prefs.workspace == prefs::WorkspaceKind::Classic
                               ? ac.settings.prefs.stage_view.classic
                               : ac.settings.prefs.stage_view.modern;
  switch (action.id) {
    case actions::ActionId::ToggleRulers: view.rulers = !view.rulers; break;
    case actions::ActionId::ToggleGuides: view.show_guides = !view.show_guides; break;
    case actions::ActionId::LockGuides: view.lock_guides = !view.lock_guides; break;
    case actions::ActionId::ToggleSnapToGuides: view.snap_to_guides = !view.snap_to_guides; break;
    case actions::ActionId::ToggleClipToStage: view.clip_to_stage = !view.clip_to_stage; break;
    default: return;
  }
  ac.settings.prefs_dirty = true;
}

void clear_guides(ActionContext& ac, actions::MenuCommand) {
  const std::size_t count = ac.documents.active_doc().history.document().stage.guides.size();
  if (!apply_ui_command(ac.documents, ac.settings, core::Command::StageSetGuides{{}})) return;
  notice(ac.settings, notices::NoticeLevel::Info,
         "Cleared " + std::to_string(count) + " guide(s). Undo brings them back.");
}

// The handler of every action, in the action table's order (actions/action_table.cpp).
constexpr std::array<ActionHandlerRow, actions::action_count> handler_rows{{
    {A::NewDocument, new_document},
    {A::Open, open_document},
    {A::Save, on_document<save>},
    {A::SaveAs, on_document<save>},
    {A::CloseTab, on_document<close_tab>},
    {A::Quit, quit},
    {A::Undo, on_document<handlers::undo>},
    {A::Redo, on_document<handlers::redo>},
    {A::Delete, on_document<handlers::delete_selection>},
    {A::SelectAll, on_document<handlers::select_all>},
    {A::StageCut, on_document<handlers::stage_cut>},
    {A::StageCopy, on_document<handlers::stage_copy>},
    {A::PasteInCenter, on_document<handlers::paste>},
    {A::PasteInPlace, on_document<handlers::paste>},
    {A::InvertSelection, on_document<handlers::invert_selection>},
    {A::Deselect, on_document<handlers::deselect>},
    {A::Duplicate, on_document<handlers::duplicate>},
    {A::InsertFrame, on_document<handlers::frame_edit>},
    {A::RemoveFrame, on_document<handlers::frame_edit>},
    {A::InsertKeyframe, on_document<handlers::frame_edit>},
    {A::InsertBlankKeyframe, on_document<handlers::frame_edit>},
    {A::ClearKeyframe, on_document<handlers::frame_edit>},
    {A::ClearFrames, on_document<handlers::frame_edit>},
    {A::ConvertToKeyframes, on_document<handlers::frame_edit>},
    {A::ConvertToBlankKeyframes, on_document<handlers::frame_edit>},
    {A::CopyFrames, on_document<handlers::copy_or_cut_frames>},
    {A::CutFrames, on_document<handlers::copy_or_cut_frames>},
    {A::PasteFrames, on_document<handlers::paste_frames>},
    {A::PasteOverwriteFrames, on_document<handlers::paste_frames>},
    {A::ReverseFrames, on_document<handlers::frame_edit>},
    {A::CreateClassicTween, on_document<handlers::set_tween>},
    {A::CreateShapeTween, on_document<handlers::set_tween>},
    {A::RemoveTween, on_document<handlers::set_tween>},
    {A::PlayStop, on_document<handlers::play_stop>},
    {A::NextFrame, on_document<handlers::step_frame>},
    {A::PrevFrame, on_document<handlers::step_frame>},
    {A::FirstFrame, on_document<handlers::step_frame>},
    {A::LastFrame, on_document<handlers::step_frame>},
    {A::NextKeyframe, on_document<handlers::step_keyframe>},
    {A::PrevKeyframe, on_document<handlers::step_keyframe>},
    {A::ToggleLoop, handlers::toggle_loop},
    {A::ToggleOnion, toggle_onion},
    {A::NewLayer, on_document<handlers::new_layer>},
    {A::NewPaintLayer, on_document<handlers::new_layer>},
    {A::NewAudioLayer, on_document<handlers::new_layer>},
    {A::NewCameraLayer, on_document<handlers::new_camera_layer>},
    {A::ToggleCameraPreview, toggle_camera_preview},
    {A::DeleteLayer, on_document<handlers::delete_layer>},
    {A::ConvertToSymbol, on_document<open_dialog>},
    {A::ConvertLinesToFills, on_document<handlers::lines_to_fills>},
    {A::EditSelectedSymbol, on_document<handlers::edit_selected_symbol>},
    {A::EditInPlace, on_document<handlers::edit_in_place>},
    {A::ToggleAutoKeyframe, handlers::toggle_auto_keyframe},
    {A::ExitSymbol, on_document<handlers::exit_symbol>},
    {A::ZoomIn, view_action},
    {A::ZoomOut, view_action},
    {A::Zoom100, view_action},
    {A::ZoomFit, view_action},
    {A::RotateViewCw, view_action},
    {A::RotateViewCcw, view_action},
    {A::ResetViewRotation, view_action},
    {A::ArrangeFront, on_document<handlers::arrange>},
    {A::ArrangeForward, on_document<handlers::arrange>},
    {A::ArrangeBackward, on_document<handlers::arrange>},
    {A::ArrangeBack, on_document<handlers::arrange>},
    {A::ImportToLibrary, on_document<import_files>},
    {A::ImportToStage, on_document<import_files>},
    {A::ExportImage, on_document<open_dialog>},
    {A::ExportPngSequence, on_document<open_dialog>},
    {A::ExportGif, on_document<open_dialog>},
    {A::ExportSpriteSheet, on_document<open_dialog>},
    {A::ExportAudio, on_document<open_dialog>},
    {A::ExportVideo, on_document<open_dialog>},
    {A::ExportSvg, on_document<export_svg_frame>},
    {A::DocumentSettings, on_document<open_dialog>},
    {A::RepairCameraKeys, on_document<open_dialog>},
    {A::Preferences, on_document<open_dialog>},
    {A::KeyboardShortcuts, on_document<open_dialog>},
    {A::PenDiagnostics, on_document<open_dialog>},
    {A::ShowMessages, on_document<open_dialog>},
    {A::ShowHome, show_home},
    {A::DiagRecord, record_diagnostics},
    {A::DiagExport, on_document<open_dialog>},
    {A::DiagOpenFolder, open_diagnostics_folder},
    {A::DiagDelete, on_document<open_dialog>},
    {A::ResetWorkspace, reset_workspace},
    {A::About, on_document<open_dialog>},
    {A::SelectAllFrames, on_document<handlers::select_all_frames>},
    {A::NewSymbol, on_document<open_dialog>},
    {A::ToggleEditSymbols, on_document<handlers::toggle_edit_symbols>},
    {A::CenterStage, view_action},
    {A::SwapColors, on_document<handlers::swap_colours>},
    {A::DefaultColors, on_document<handlers::default_colours>},
    {A::BrushSizeUp, on_document<handlers::brush_size>},
    {A::BrushSizeDown, on_document<handlers::brush_size>},
    {A::RunCommandScript, on_document<run_command>},
    {A::ShowFrame, view_action},
    {A::ShowAll, view_action},
    {A::ToggleRulers, toggle_stage_view},
    {A::ToggleGuides, toggle_stage_view},
    {A::LockGuides, toggle_stage_view},
    {A::ClearGuides, on_document<clear_guides>},
    {A::ToggleSnapToGuides, toggle_stage_view},
    {A::ToggleClipToStage, toggle_stage_view},
    {A::CenterFrame, on_document<handlers::centre_current_frame>},
    {A::ZoomPercent, view_action},
    {A::Workspace, choose_workspace},
    {A::TogglePanel, toggle_panel_action},
    {A::Tool, choose_tool},
    {A::ToggleAlignToStage, on_document<handlers::toggle_align_to_stage>},
    {A::Align, on_document<handlers::align>},
}};
static_assert(actions::one_row_per_action(handler_rows),
              "the handler table holds one row for every ActionId");

constexpr std::array<std::uint8_t, actions::action_count> handler_row_at =
    actions::rows_by_id(handler_rows);

const ActionHandlerRow& row_of(actions::MenuCommand action) {
  assert(actions::is_action_id(static_cast<std::uint8_t>(action.id)) &&
         "actions come from the vocabulary");
  return handler_rows[handler_row_at[static_cast<std::size_t>(action.id)]];
}

// The dispatcher over every action: the handler of its row. Only run_action calls it, after the
// refusals, which turn away every row without a handler.
void perform_action(ActionContext& ac, actions::MenuCommand action) {
  const ActionHandlerRow& row = row_of(action);
  assert(row.handler != nullptr && "run_action refuses an action without a handler");
  row.handler(ac, action);
}

actions::ActionSnapshot snapshot_of(const ActionContext& ac) {
  actions::ActionSnapshot snap;
  snap.playing = ac.media.playback.has_value();
  if (ac.documents.docs.empty()) return snap;
  const doc::DocSession& s = ac.documents.active_doc();
  snap.selection = s.selection;
  snap.node = s.node_selection;
  snap.frame = s.current_frame;
  snap.view = s.view;
  if (auto it = ac.views.timeline_states.find(s.session_id); it != ac.views.timeline_states.end()) {
    snap.timeline_scroll = it->second.frame_scroll;
  }
  return snap;
}

}  // namespace

std::optional<std::string> action_refusal_reason(actions::MenuCommand action,
                                                 const actions::RefusalView& view) {
  // The ordered refusal table answers first, so every action says exactly what it lacks; only
  // an action it allows can be one this version cannot run yet.
  if (auto reason = actions::action_refusal(view, action)) return reason;
  if (row_of(action).handler == nullptr) return std::string(actions::not_available_reason);
  return std::nullopt;
}

std::optional<std::string> App::action_refusal_reason(actions::MenuCommand action) const {
  return app::action_refusal_reason(action, refusal_view());
}

std::optional<std::string> App::action_refusal_reason(actions::MenuCommand action,
                                                      const actions::RefusalView& view) const {
  return app::action_refusal_reason(action, view);
}

// One pass: the action's row (its side facts and refusal), its handler, then the notice.
void run_action(ActionContext& ac, actions::MenuCommand action) {
  const actions::ActionFacts& facts = actions::action_row(action.id).facts;
  if (ac.dialogs.home_visible && !facts.keeps_start_screen) ac.dialogs.home_visible = false;
  if (auto reason =
          action_refusal_reason(action, refusal_view(ac.documents, ac.views, ac.settings))) {
    notice(ac.settings, notices::NoticeLevel::Warn, actions::refusal_notice(action, *reason));
    return;
  }
  const bool compare = facts.reports_unchanged;
  std::optional<actions::ActionSnapshot> before;
  if (compare) before = snapshot_of(ac);
  perform_action(ac, action);
  if (!compare || snapshot_of(ac) != *before) return;
  std::optional<std::string> layer_name;
  std::uint32_t frame = 0;
  if (!ac.documents.docs.empty()) {
    frame = ac.documents.active_doc().current_frame;
    if (const core::Layer* layer = ac.documents.active_doc().active_layer())
      layer_name = layer->name;
  }
  notice(ac.settings, notices::NoticeLevel::Info,
         actions::unchanged_notice(action, frame, layer_name));
}

ActionContext App::action_context(ui::Context* ctx) {
  return ActionContext{documents(), views(), dialogs(), media(), settings(), *this, ctx};
}

void App::run_action(actions::MenuCommand action, ui::Context* ctx) {
  ActionContext ac = action_context(ctx);
  app::run_action(ac, action);
}

void rebuild_keymap(Settings& settings) {
  settings.keymap = keymap::resolve_keymap_for(settings.prefs);
}

void App::rebuild_keymap() { app::rebuild_keymap(settings()); }

prefs::Layout& App::current_layout() {
  return settings().prefs.workspace == prefs::WorkspaceKind::Classic
             ? settings().prefs.classic_layout
             : settings().prefs.modern_layout;
}
const prefs::Layout& App::current_layout() const {
  return settings().prefs.workspace == prefs::WorkspaceKind::Classic
             ? settings().prefs.classic_layout
             : settings().prefs.modern_layout;
}

void set_workspace(Settings& settings, prefs::WorkspaceKind workspace) {
  if (!settings.prefs.workspace_settled) {
    settings.prefs.workspace_settled = true;
    settings.prefs_dirty = true;
  }
  if (workspace == settings.prefs.workspace) return;
  settings.prefs.workspace = workspace;
  rebuild_keymap(settings);
  settings.prefs_dirty = true;
  // A failed write stays marked, for the periodic save to try again; it is not reported.
  if (prefs::prefs_store(settings.prefs)) settings.prefs_dirty = false;
  notice(settings, notices::NoticeLevel::Info,
         "Workspace: " + actions::command_label(actions::MenuCommand::workspace(workspace)) +
             ". Documents are unchanged.");
}

void App::set_workspace(prefs::WorkspaceKind workspace) {
  app::set_workspace(settings(), workspace);
}

bool App::panel_showing(prefs::PanelKind panel) const {
  return prefs::panel_showing_with_flyout(current_layout(), views().open_flyout, panel);
}

void reset_workspace_layout(Settings& settings, prefs::WorkspaceKind workspace) {
  prefs::Layout& layout = workspace == prefs::WorkspaceKind::Classic ? settings.prefs.classic_layout
                                                                     : settings.prefs.modern_layout;
  const std::uint32_t generation = layout.generation + 1;
  layout = prefs::default_layout(workspace);
  layout.generation = generation;
  settings.prefs_dirty = true;
  notice(settings, notices::NoticeLevel::Info,
         actions::command_label(actions::MenuCommand::workspace(workspace)) +
             " layout reset. Documents, shortcuts and other preferences were not changed.");
}

void App::reset_workspace_layout(prefs::WorkspaceKind workspace) {
  app::reset_workspace_layout(settings(), workspace);
}

}  // namespace kinu::app
