// The shell's side of the action table: the handler of every action, one row per action id in
// app_actions.cpp, checked when it compiles to hold every id once. A handler changes the parts
// of its action context, never App. The shell's own handlers (actions_file.cpp and
// actions_view.cpp) and the document-editing ones, by family in actions_edit.cpp and
// actions_timeline.cpp, are declared here for it.
#pragma once

#include "actions/menu_command.hpp"
#include "app/action_context.hpp"
#include "app/documents.hpp"

namespace kinu::app {

using ActionHandler = void (*)(ActionContext&, actions::MenuCommand);

struct ActionHandlerRow {
  actions::ActionId id = actions::ActionId::NewDocument;
  ActionHandler handler = nullptr;  // none: not available in this version yet
};

// Runs the handler only while a document is open (the application always has one; a bare
// application in a test may not).
template <ActionHandler H>
void on_document(ActionContext& ac, actions::MenuCommand action) {
  if (!ac.documents.docs.empty()) H(ac, action);
}

namespace handlers {

// The file, dialog, start-screen and diagnostics actions (actions_file.cpp).
void quit(ActionContext& ac, actions::MenuCommand action);
void open_document(ActionContext& ac, actions::MenuCommand action);
void new_document(ActionContext& ac, actions::MenuCommand action);
void show_home(ActionContext& ac, actions::MenuCommand action);
// Save and Save As.
void save(ActionContext& ac, actions::MenuCommand action);
void close_tab(ActionContext& ac, actions::MenuCommand action);
// Import to Library and Import to Stage.
void import_files(ActionContext& ac, actions::MenuCommand action);
void export_svg_frame(ActionContext& ac, actions::MenuCommand action);
void record_diagnostics(ActionContext& ac, actions::MenuCommand action);
void open_diagnostics_folder(ActionContext& ac, actions::MenuCommand action);
void run_command(ActionContext& ac, actions::MenuCommand action);
// Every action that opens a dialog.
void open_dialog(ActionContext& ac, actions::MenuCommand action);

// The tool, view and workspace actions (actions_view.cpp).
void choose_tool(ActionContext& ac, actions::MenuCommand action);
void toggle_onion(ActionContext& ac, actions::MenuCommand action);
void toggle_camera_preview(ActionContext& ac, actions::MenuCommand action);
void toggle_panel_action(ActionContext& ac, actions::MenuCommand action);
// Zoom, rotate, centre and fit the active session's view.
void view_action(ActionContext& ac, actions::MenuCommand action);
void reset_workspace(ActionContext& ac, actions::MenuCommand action);
void choose_workspace(ActionContext& ac, actions::MenuCommand action);
// Rulers, guides, snapping to guides and clipping to the stage.
void toggle_stage_view(ActionContext& ac, actions::MenuCommand action);
void clear_guides(ActionContext& ac, actions::MenuCommand action);

// Undo and redo, selection, delete, arrange, align, lines to fills, colours and brush sizes
// (actions_edit.cpp); the stage clipboard (actions_clipboard.cpp).
void undo(ActionContext& ac, actions::MenuCommand action);
void redo(ActionContext& ac, actions::MenuCommand action);
void delete_selection(ActionContext& ac, actions::MenuCommand action);
void select_all(ActionContext& ac, actions::MenuCommand action);
void invert_selection(ActionContext& ac, actions::MenuCommand action);
void deselect(ActionContext& ac, actions::MenuCommand action);
void stage_cut(ActionContext& ac, actions::MenuCommand action);
void stage_copy(ActionContext& ac, actions::MenuCommand action);
// Paste in Center and Paste in Place.
void paste(ActionContext& ac, actions::MenuCommand action);
void duplicate(ActionContext& ac, actions::MenuCommand action);
void lines_to_fills(ActionContext& ac, actions::MenuCommand action);
// The four Arrange actions.
void arrange(ActionContext& ac, actions::MenuCommand action);
void align(ActionContext& ac, actions::MenuCommand action);
void toggle_align_to_stage(ActionContext& ac, actions::MenuCommand action);
void swap_colours(ActionContext& ac, actions::MenuCommand action);
void default_colours(ActionContext& ac, actions::MenuCommand action);
// Increase and Decrease Brush Size.
void brush_size(ActionContext& ac, actions::MenuCommand action);

// Frames and keyframes, the frame clipboard, tweens, playback and navigation, layers, symbols
// and Auto-Keyframe (actions_timeline.cpp).
// Insert and remove frames, insert, clear, convert and reverse keyframes and frames.
void frame_edit(ActionContext& ac, actions::MenuCommand action);
void copy_or_cut_frames(ActionContext& ac, actions::MenuCommand action);
void paste_frames(ActionContext& ac, actions::MenuCommand action);
// The two Create Tween actions and Remove Tween.
void set_tween(ActionContext& ac, actions::MenuCommand action);
void play_stop(ActionContext& ac, actions::MenuCommand action);
// Next, Previous, First and Last Frame.
void step_frame(ActionContext& ac, actions::MenuCommand action);
// Next and Previous Keyframe.
void step_keyframe(ActionContext& ac, actions::MenuCommand action);
void toggle_loop(ActionContext& ac, actions::MenuCommand action);
// New Layer, New Paint Layer and New Audio Layer.
void new_layer(ActionContext& ac, actions::MenuCommand action);
void new_camera_layer(ActionContext& ac, actions::MenuCommand action);
void delete_layer(ActionContext& ac, actions::MenuCommand action);
void select_all_frames(ActionContext& ac, actions::MenuCommand action);
void edit_selected_symbol(ActionContext& ac, actions::MenuCommand action);
void edit_in_place(ActionContext& ac, actions::MenuCommand action);
void exit_symbol(ActionContext& ac, actions::MenuCommand action);
void toggle_edit_symbols(ActionContext& ac, actions::MenuCommand action);
void toggle_auto_keyframe(ActionContext& ac, actions::MenuCommand action);
// Center Frame: scrolls the timeline so that the current frame stands in the middle of the grid
// drawn last.
void centre_current_frame(ActionContext& ac, actions::MenuCommand action);

}  // namespace handlers

}  // namespace kinu::app
