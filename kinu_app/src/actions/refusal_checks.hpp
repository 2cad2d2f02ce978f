// The refusal checks the action table's rows name, one per kind of refusal: each reads the view
// of the application and the active session (an empty one without a document) and says why the
// action cannot run now, or nothing. Only the action table and action_refusal use them.
#pragma once

#include <optional>
#include <string>

#include "actions/menu_command.hpp"
#include "actions/refusals.hpp"
#include "doc/session.hpp"

namespace kinu::app::actions::refuse {

// Undo, Redo: the history (an open Pen-tool path takes Undo and holds Redo).
std::optional<std::string> undo(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> redo(const RefusalView&, const doc::DocSession&, MenuCommand);
// Delete, Copy, Convert to Symbol: a selection.
std::optional<std::string> selection(const RefusalView&, const doc::DocSession&, MenuCommand);
// Cut, Duplicate: a selection on a layer that can be drawn on.
std::optional<std::string> stage_cut(const RefusalView&, const doc::DocSession&, MenuCommand);
// Paste in Center, Paste in Place: the stage clipboard and a layer that can be drawn on.
std::optional<std::string> stage_paste(const RefusalView&, const doc::DocSession&, MenuCommand);
// Remove Frames, Clear Frames: a target with frames.
std::optional<std::string> frames(const RefusalView&, const doc::DocSession&, MenuCommand);
// Insert Keyframe and Insert Blank Keyframe (blank for the latter).
std::optional<std::string> insert_keyframe(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> clear_keyframe(const RefusalView&, const doc::DocSession&, MenuCommand);
// Convert to Keyframes and Convert to Blank Keyframes (blank for the latter).
std::optional<std::string> convert_to_keyframes(const RefusalView&, const doc::DocSession&,
                                                MenuCommand);
std::optional<std::string> reverse_frames(const RefusalView&, const doc::DocSession&, MenuCommand);
// Paste Frames, Paste and Overwrite Frames: the frame clipboard and layers that take it.
std::optional<std::string> paste_frames(const RefusalView&, const doc::DocSession&, MenuCommand);
// Refused when every target's key at the current frame already is in the state asked for.
std::optional<std::string> classic_tween(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> shape_tween(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> remove_tween(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> delete_layer(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> lines_to_fills(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> edit_in_place(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> exit_symbol(const RefusalView&, const doc::DocSession&, MenuCommand);
// Reset View Rotation: a rotated view.
std::optional<std::string> view_rotation(const RefusalView&, const doc::DocSession&, MenuCommand);
// The four Arrange actions, each with its own direction.
std::optional<std::string> arrange(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> export_audio(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> repair_camera(const RefusalView&, const doc::DocSession&, MenuCommand);
std::optional<std::string> clear_guides(const RefusalView&, const doc::DocSession&, MenuCommand);
// Align: the plan of the selection (the caller's, when it worked one out) and the operation.
std::optional<std::string> align(const RefusalView&, const doc::DocSession&, MenuCommand);

}  // namespace kinu::app::actions::refuse
