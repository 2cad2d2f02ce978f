// The tool, view and workspace actions: the tool in use, onion skin and the camera preview,
// panels and workspaces, zoom and rotation, and the stage's view switches and guides.
#include <algorithm>
#include <cstddef>
#include <string>

#include "actions/view_commands.hpp"
#include "app/action_handlers.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/stage_view.hpp"
#include "prefs/layout_rules.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app::handlers {

void choose_tool(ActionContext& ac, actions::MenuCommand action) {
  ac.views.tool_state.tool = action.tool_kind();
  // Resetting to Idle drops a gesture begun with the previous tool, so its half-finished state is
  // not carried on by the new one.
  ac.views.tool_state.gesture = tools::gesture::Idle{};
}

void toggle_onion(ActionContext& ac, actions::MenuCommand) {
  ac.settings.prefs.onion.enabled = !ac.settings.prefs.onion.enabled;
  // The flag marks the preferences as changed so that they are saved later; nothing is written
  // here.
  ac.settings.prefs_dirty = true;
}

// The switch flips first and stays flipped whatever follows; the rest only decides whether turning
// it on needs an explanation.
void toggle_camera_preview(ActionContext& ac, actions::MenuCommand) {
  ac.views.camera_preview = !ac.views.camera_preview;
  if (!ac.views.camera_preview || ac.documents.docs.empty()) return;
  const auto& layers = ac.documents.active_doc().history.document().root.layers;
  // Only the root's own layer list is searched, so a camera layer inside a symbol does not count.
  const bool has_camera = std::any_of(layers.begin(), layers.end(), [](const core::SharedLayer& l) {
    return l->kind == core::LayerKind::Camera;
  });
  if (!has_camera) {
    notice(
        ac.settings, notices::NoticeLevel::Info,
        "There is no camera layer yet (Insert \u203a New Camera Layer); the preview shows the stage as is.");
  }
}

// Outside Classic only base panels respond. In Classic, a panel on a strip toggles its flyout, and
// one that is not on a strip is toggled in the layout like a Modern panel.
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
      // Closing a flyout changes view state only, so the preferences are not marked as changed.
      return;
    }
    // The panel leaves the hidden list before its flyout opens; otherwise the layout would still
    // count the open panel as hidden.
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
  // The default rectangle stands in while no stage area has been recorded yet.
  actions::view_command(ac.documents.active_doc_mut(), action,
                        doc::last_canvas_rect().value_or(actions::default_view_rect));
}

void reset_workspace(ActionContext& ac, actions::MenuCommand) {
  reset_workspace_layout(ac.settings, ac.settings.prefs.workspace);
}

void choose_workspace(ActionContext& ac, actions::MenuCommand action) {
  set_workspace(ac.settings, action.workspace_kind());
}

// The view switches of the workspace in use, kept with the preferences.
void toggle_stage_view(ActionContext& ac, actions::MenuCommand action) {
  // A reference, so the flips below write straight into the preferences of that workspace and
  // leave the other one's switches alone.
  prefs::StageView& view = ac.settings.prefs.workspace == prefs::WorkspaceKind::Classic
                               ? ac.settings.prefs.stage_view.classic
                               : ac.settings.prefs.stage_view.modern;
  switch (action.id) {
    case actions::ActionId::ToggleRulers: view.rulers = !view.rulers; break;
    case actions::ActionId::ToggleGuides: view.show_guides = !view.show_guides; break;
    case actions::ActionId::LockGuides: view.lock_guides = !view.lock_guides; break;
    case actions::ActionId::ToggleSnapToGuides: view.snap_to_guides = !view.snap_to_guides; break;
    case actions::ActionId::ToggleClipToStage: view.clip_to_stage = !view.clip_to_stage; break;
    // Any other action returns before the flag is set, so nothing is marked as changed.
    default: return;
  }
  ac.settings.prefs_dirty = true;
}

void clear_guides(ActionContext& ac, actions::MenuCommand) {
  // Counted before the command runs, because the command replaces the list with an empty one: with
  // three guides the notice says 3, not 0.
  const std::size_t count = ac.documents.active_doc().history.document().stage.guides.size();
  // On a refusal apply_ui_command has already reported the error, so the success notice is
  // skipped.
  if (!apply_ui_command(ac.documents, ac.settings, core::Command::StageSetGuides{{}})) return;
  notice(ac.settings, notices::NoticeLevel::Info,
         "Cleared " + std::to_string(count) + " guide(s). Undo brings them back.");
}

}  // namespace kinu::app::handlers
