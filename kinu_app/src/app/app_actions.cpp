// The shell's handler table (id, handler: the other columns, name, label, refusal and catalogue,
// are the action table's, actions/action_table.hpp) that every action runs through, and
// run_action, the one path from menus, buttons, shortcuts and scripts to it. The handlers live
// in the shell because they change the application (the parts of their action context): its own
// in actions_file.cpp and actions_view.cpp, the document edits in actions_edit.cpp and
// actions_timeline.cpp; the table sits here rather than in the action table for the same reason. A
// row without a handler is an action this version does not have yet: it is refused with a sentence
// saying so, never run as if it had worked.
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "actions/action_table.hpp"
#include "actions/refusals.hpp"
#include "actions/run.hpp"
#include "app/action_handlers.hpp"
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "timeline_ui/state.hpp"

namespace kinu::app {
namespace {

using A = actions::ActionId;

// The handler of every action, in the action table's order (actions/action_table.cpp).
constexpr std::array<ActionHandlerRow, actions::action_count> handler_rows{{
    {A::NewDocument, handlers::new_document},
    {A::Open, handlers::open_document},
    {A::Save, on_document<handlers::save>},
    {A::SaveAs, on_document<handlers::save>},
    {A::CloseTab, on_document<handlers::close_tab>},
    {A::Quit, handlers::quit},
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
    {A::ToggleOnion, handlers::toggle_onion},
    {A::NewLayer, on_document<handlers::new_layer>},
    {A::NewPaintLayer, on_document<handlers::new_layer>},
    {A::NewAudioLayer, on_document<handlers::new_layer>},
    {A::NewCameraLayer, on_document<handlers::new_camera_layer>},
    {A::ToggleCameraPreview, handlers::toggle_camera_preview},
    {A::DeleteLayer, on_document<handlers::delete_layer>},
    {A::ConvertToSymbol, on_document<handlers::open_dialog>},
    {A::ConvertLinesToFills, on_document<handlers::lines_to_fills>},
    {A::EditSelectedSymbol, on_document<handlers::edit_selected_symbol>},
    {A::EditInPlace, on_document<handlers::edit_in_place>},
    {A::ToggleAutoKeyframe, handlers::toggle_auto_keyframe},
    {A::ExitSymbol, on_document<handlers::exit_symbol>},
    {A::ZoomIn, handlers::view_action},
    {A::ZoomOut, handlers::view_action},
    {A::Zoom100, handlers::view_action},
    {A::ZoomFit, handlers::view_action},
    {A::RotateViewCw, handlers::view_action},
    {A::RotateViewCcw, handlers::view_action},
    {A::ResetViewRotation, handlers::view_action},
    {A::ArrangeFront, on_document<handlers::arrange>},
    {A::ArrangeForward, on_document<handlers::arrange>},
    {A::ArrangeBackward, on_document<handlers::arrange>},
    {A::ArrangeBack, on_document<handlers::arrange>},
    {A::ImportToLibrary, on_document<handlers::import_files>},
    {A::ImportToStage, on_document<handlers::import_files>},
    {A::ExportImage, on_document<handlers::open_dialog>},
    {A::ExportPngSequence, on_document<handlers::open_dialog>},
    {A::ExportGif, on_document<handlers::open_dialog>},
    {A::ExportSpriteSheet, on_document<handlers::open_dialog>},
    {A::ExportAudio, on_document<handlers::open_dialog>},
    {A::ExportVideo, on_document<handlers::open_dialog>},
    {A::ExportSvg, on_document<handlers::export_svg_frame>},
    {A::DocumentSettings, on_document<handlers::open_dialog>},
    {A::RepairCameraKeys, on_document<handlers::open_dialog>},
    {A::Preferences, on_document<handlers::open_dialog>},
    {A::KeyboardShortcuts, on_document<handlers::open_dialog>},
    {A::PenDiagnostics, on_document<handlers::open_dialog>},
    {A::ShowMessages, on_document<handlers::open_dialog>},
    {A::ShowHome, handlers::show_home},
    {A::DiagRecord, handlers::record_diagnostics},
    {A::DiagExport, on_document<handlers::open_dialog>},
    {A::DiagOpenFolder, handlers::open_diagnostics_folder},
    {A::DiagDelete, on_document<handlers::open_dialog>},
    {A::ResetWorkspace, handlers::reset_workspace},
    {A::About, on_document<handlers::open_dialog>},
    {A::SelectAllFrames, on_document<handlers::select_all_frames>},
    {A::NewSymbol, on_document<handlers::open_dialog>},
    {A::ToggleEditSymbols, on_document<handlers::toggle_edit_symbols>},
    {A::CenterStage, handlers::view_action},
    {A::SwapColors, on_document<handlers::swap_colours>},
    {A::DefaultColors, on_document<handlers::default_colours>},
    {A::BrushSizeUp, on_document<handlers::brush_size>},
    {A::BrushSizeDown, on_document<handlers::brush_size>},
    {A::RunCommandScript, on_document<handlers::run_command>},
    {A::ShowFrame, handlers::view_action},
    {A::ShowAll, handlers::view_action},
    {A::ToggleRulers, handlers::toggle_stage_view},
    {A::ToggleGuides, handlers::toggle_stage_view},
    {A::LockGuides, handlers::toggle_stage_view},
    {A::ClearGuides, on_document<handlers::clear_guides>},
    {A::ToggleSnapToGuides, handlers::toggle_stage_view},
    {A::ToggleClipToStage, handlers::toggle_stage_view},
    {A::CenterFrame, on_document<handlers::centre_current_frame>},
    {A::ZoomPercent, handlers::view_action},
    {A::Workspace, handlers::choose_workspace},
    {A::TogglePanel, handlers::toggle_panel_action},
    {A::Tool, handlers::choose_tool},
    {A::ToggleAlignToStage, on_document<handlers::toggle_align_to_stage>},
    {A::Align, on_document<handlers::align>},
}};
// A missing or doubled row stops the build here, so the lookups below need no search at run time
// and no answer for an id without a row.
static_assert(actions::one_row_per_action(handler_rows),
              "the handler table holds one row for every ActionId");

// Maps an id's numeric value to the position of its row, which makes a lookup two array reads.
// NewDocument stands in row 0, so the entry at NewDocument's value is 0, whatever that value is.
// Positions are stored in a byte and so have to stay within 0 to 255.
constexpr std::array<std::uint8_t, actions::action_count> handler_row_at =
    actions::rows_by_id(handler_rows);

// Only the id picks the row. The whole command still goes to the handler, which is how one handler
// can serve several rows: frame_edit gets both InsertFrame and RemoveFrame and has to tell them
// apart by the command. The reference points into the constant table and stays valid for the whole
// run.
const ActionHandlerRow& row_of(actions::MenuCommand action) {
  // The id is used as an array index on the next line, so it has to be a real ActionId. The assert
  // is compiled out under NDEBUG; the rule binds callers in either build.
  assert(actions::is_action_id(static_cast<std::uint8_t>(action.id)) &&
         "actions come from the vocabulary");
  return handler_rows[handler_row_at[static_cast<std::size_t>(action.id)]];
}

// The dispatcher over every action: the handler of its row. Only run_action calls it, after the
// refusals, which turn away every row without a handler.
void perform_action(ActionContext& ac, actions::MenuCommand action) {
  const ActionHandlerRow& row = row_of(action);
  // Holds because action_refusal_reason returns a reason for a null handler, and run_action
  // returns on any reason before it gets here. A new caller would have to make the same check
  // first.
  assert(row.handler != nullptr && "run_action refuses an action without a handler");
  row.handler(ac, action);
}

// Records what run_action compares before and after a handler: playback, selection, node
// selection, frame, view and timeline scroll. The document's content is not among them, so an
// action that only edits content compares as equal; reports_unchanged fits actions whose effect
// shows in one of these fields.
actions::ActionSnapshot snapshot_of(const ActionContext& ac) {
  actions::ActionSnapshot snap;
  snap.playing = ac.media.playback.has_value();
  // With no document open there is no active one to ask, so the other fields keep their defaults
  // and only playback can make two such snapshots differ.
  if (ac.documents.docs.empty()) return snap;
  const doc::DocSession& s = ac.documents.active_doc();
  snap.selection = s.selection;
  snap.node = s.node_selection;
  snap.frame = s.current_frame;
  snap.view = s.view;
  // Uses find so that taking a snapshot never adds a timeline state. A document without one keeps
  // the default scroll.
  if (auto it = ac.views.timeline_states.find(s.session_id); it != ac.views.timeline_states.end()) {
    snap.timeline_scroll = it->second.frame_scroll;
  }
  return snap;
}

}  // namespace

// Gives the sentence to show, or nullopt when the action may run. run_action relies on nullopt
// also meaning that the row has a handler.
std::optional<std::string> action_refusal_reason(actions::MenuCommand action,
                                                 const actions::RefusalView& view) {
  // The ordered refusal table answers first, so every action says exactly what it lacks; only
  // an action it allows can be one this version cannot run yet.
  if (auto reason = actions::action_refusal(view, action)) return reason;
  // A null handler is the only mark of an action that is not available yet; filling in the row is
  // enough to lift this refusal.
  if (row_of(action).handler == nullptr) return std::string(actions::not_available_reason);
  return std::nullopt;
}

// Builds a new view of the application's state for each call. A caller with many actions to ask
// about can build the view once and use the overload below. The app:: prefix is needed because the
// member's name hides the namespace function.
std::optional<std::string> App::action_refusal_reason(actions::MenuCommand action) const {
  return app::action_refusal_reason(action, refusal_view());
}

// The answer is only as current as the view passed in, so a view built before an action ran should
// not be reused after it.
std::optional<std::string> App::action_refusal_reason(actions::MenuCommand action,
                                                      const actions::RefusalView& view) const {
  return app::action_refusal_reason(action, view);
}

// One pass: the action's row (its side facts and refusal), its handler, then the notice.
void run_action(ActionContext& ac, actions::MenuCommand action) {
  const actions::ActionFacts& facts = actions::action_row(action.id).facts;
  // Comes before the refusal check, so an action that is then refused closes the start screen too,
  // unless its row keeps it.
  if (ac.dialogs.home_visible && !facts.keeps_start_screen) ac.dialogs.home_visible = false;
  // The view is built here, after the start screen's change and right before the handler, so the
  // check judges the state the handler will meet.
  if (auto reason =
          action_refusal_reason(action, refusal_view(ac.documents, ac.views, ac.settings))) {
    notice(ac.settings, notices::NoticeLevel::Warn, actions::refusal_notice(action, *reason));
    return;
  }
  // Only actions whose row asks for the report pay for the two snapshots.
  const bool compare = facts.reports_unchanged;
  std::optional<actions::ActionSnapshot> before;
  // Has to be taken before the handler runs, since the handler changes the same state in place.
  if (compare) before = snapshot_of(ac);
  perform_action(ac, action);
  // Any difference means the action did something visible and needs no notice. If frame 5 becomes
  // frame 6 the function ends here; if it is still 5 and every other field is equal, the notice
  // below explains that nothing happened.
  if (!compare || snapshot_of(ac) != *before) return;
  std::optional<std::string> layer_name;
  std::uint32_t frame = 0;
  // The document is looked up again after the handler, which may have changed the list or the
  // active one. With no document the notice gets frame 0 and no layer name; with no active layer
  // it gets the real frame and no name.
  if (!ac.documents.docs.empty()) {
    frame = ac.documents.active_doc().current_frame;
    if (const core::Layer* layer = ac.documents.active_doc().active_layer())
      layer_name = layer->name;
  }
  // Info rather than the Warn of a refusal: the action was allowed and did run.
  notice(ac.settings, notices::NoticeLevel::Info,
         actions::unchanged_notice(action, frame, layer_name));
}

ActionContext App::action_context(ui::Context* ctx) {
  // The values are matched to the context's members by position, so a change of order there has to
  // be repeated here.
  return ActionContext{documents(), views(), dialogs(), media(), settings(), *this, ctx};
}

// Makes a context for this one action and hands it to the namespace function, so both entries
// share the same refusals and notices. The ctx pointer is passed on unchecked.
void App::run_action(actions::MenuCommand action, ui::Context* ctx) {
  ActionContext ac = action_context(ctx);
  app::run_action(ac, action);
}

}  // namespace kinu::app
