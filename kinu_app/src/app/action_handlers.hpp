// The shell's side of the action table: the handler of every action, one row per action id in
// app_actions.cpp, checked when it compiles to hold every id once. The document-editing handlers
// live by family in actions_edit.cpp and actions_timeline.cpp and are declared here for it.
#pragma once

#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"

namespace kinu::app {

using ActionHandler = void (*)(App&, MenuCommand, ui::Context*);

struct ActionHandlerRow {
  ActionId id = ActionId::NewDocument;
  ActionHandler handler = nullptr;  // none: not available in this version yet
};

// Runs the handler only while a document is open (the application always has one; a bare
// application in a test may not).
template <ActionHandler H>
void on_document(App& app, MenuCommand action, ui::Context* ctx) {
  if (!app.documents().docs.empty()) H(app, action, ctx);
}

namespace handlers {

// Undo and redo, selection, delete, the stage clipboard, arrange, align, lines to fills, colours
// and brush sizes (actions_edit.cpp).
void undo(App& app, MenuCommand action, ui::Context* ctx);
void redo(App& app, MenuCommand action, ui::Context* ctx);
void delete_selection(App& app, MenuCommand action, ui::Context* ctx);
void select_all(App& app, MenuCommand action, ui::Context* ctx);
void invert_selection(App& app, MenuCommand action, ui::Context* ctx);
void deselect(App& app, MenuCommand action, ui::Context* ctx);
void stage_cut(App& app, MenuCommand action, ui::Context* ctx);
void stage_copy(App& app, MenuCommand action, ui::Context* ctx);
// Paste in Center and Paste in Place.
void paste(App& app, MenuCommand action, ui::Context* ctx);
void duplicate(App& app, MenuCommand action, ui::Context* ctx);
void lines_to_fills(App& app, MenuCommand action, ui::Context* ctx);
// The four Arrange actions.
void arrange(App& app, MenuCommand action, ui::Context* ctx);
void align(App& app, MenuCommand action, ui::Context* ctx);
void toggle_align_to_stage(App& app, MenuCommand action, ui::Context* ctx);
void swap_colours(App& app, MenuCommand action, ui::Context* ctx);
void default_colours(App& app, MenuCommand action, ui::Context* ctx);
// Increase and Decrease Brush Size.
void brush_size(App& app, MenuCommand action, ui::Context* ctx);

// Frames and keyframes, the frame clipboard, tweens, playback and navigation, layers, symbols
// and Auto-Keyframe (actions_timeline.cpp).
// Insert and remove frames, insert, clear, convert and reverse keyframes and frames.
void frame_edit(App& app, MenuCommand action, ui::Context* ctx);
void copy_or_cut_frames(App& app, MenuCommand action, ui::Context* ctx);
void paste_frames(App& app, MenuCommand action, ui::Context* ctx);
// The two Create Tween actions and Remove Tween.
void set_tween(App& app, MenuCommand action, ui::Context* ctx);
void play_stop(App& app, MenuCommand action, ui::Context* ctx);
// Next, Previous, First and Last Frame.
void step_frame(App& app, MenuCommand action, ui::Context* ctx);
// Next and Previous Keyframe.
void step_keyframe(App& app, MenuCommand action, ui::Context* ctx);
void toggle_loop(App& app, MenuCommand action, ui::Context* ctx);
// New Layer, New Paint Layer and New Audio Layer.
void new_layer(App& app, MenuCommand action, ui::Context* ctx);
void new_camera_layer(App& app, MenuCommand action, ui::Context* ctx);
void delete_layer(App& app, MenuCommand action, ui::Context* ctx);
void select_all_frames(App& app, MenuCommand action, ui::Context* ctx);
void edit_selected_symbol(App& app, MenuCommand action, ui::Context* ctx);
void edit_in_place(App& app, MenuCommand action, ui::Context* ctx);
void exit_symbol(App& app, MenuCommand action, ui::Context* ctx);
void toggle_edit_symbols(App& app, MenuCommand action, ui::Context* ctx);
void toggle_auto_keyframe(App& app, MenuCommand action, ui::Context* ctx);
// Center Frame: scrolls the timeline so that the current frame stands in the middle of the grid
// drawn last.
void centre_current_frame(App& app, MenuCommand action, ui::Context* ctx);

}  // namespace handlers

}  // namespace kinu::app
