// The action table, and the lookups of a row by id.
#include "actions/action_table.hpp"

#include <cassert>

#include "actions/refusal_checks.hpp"

namespace kinu::app::actions {
namespace {

using A = ActionId;

// In the order of the catalogue, which is the order the keymap reads the overrides in and the
// Keyboard Shortcuts dialog lists its rows in: a new action's row goes where it is to be listed.
constexpr std::array<ActionRow, action_count> action_table_rows{{
    {A::NewDocument, "NewDocument", "New…"},
    {A::Open, "Open", "Open…"},
    {A::Save, "Save", "Save"},
    {A::SaveAs, "SaveAs", "Save As…"},
    {A::CloseTab, "CloseTab", "Close"},
    {A::Quit, "Quit", "Exit"},
    {A::Undo, "Undo", "Undo", refuse::undo},
    {A::Redo, "Redo", "Redo", refuse::redo},
    {A::Delete, "Delete", "Delete", refuse::selection},
    {A::SelectAll, "SelectAll", "Select All"},
    {A::StageCut, "StageCut", "Cut", refuse::stage_cut},
    {A::StageCopy, "StageCopy", "Copy", refuse::selection},
    {A::PasteInCenter, "PasteInCenter", "Paste in Center", refuse::stage_paste},
    {A::PasteInPlace, "PasteInPlace", "Paste in Place", refuse::stage_paste},
    {A::InvertSelection, "InvertSelection", "Invert Selection"},
    {A::Deselect, "Deselect", "Deselect All"},
    {A::Duplicate, "Duplicate", "Duplicate", refuse::stage_cut},
    {A::InsertFrame, "InsertFrame", "Insert Frame"},
    {A::RemoveFrame, "RemoveFrame", "Remove Frames", refuse::frames},
    {A::InsertKeyframe, "InsertKeyframe", "Insert Keyframe", refuse::insert_keyframe},
    {A::InsertBlankKeyframe, "InsertBlankKeyframe", "Insert Blank Keyframe",
     refuse::insert_keyframe},
    {A::ClearKeyframe, "ClearKeyframe", "Clear Keyframe", refuse::clear_keyframe},
    {A::ClearFrames, "ClearFrames", "Clear Frames", refuse::frames},
    {A::ConvertToKeyframes, "ConvertToKeyframes", "Convert to Keyframes",
     refuse::convert_to_keyframes},
    {A::ConvertToBlankKeyframes, "ConvertToBlankKeyframes", "Convert to Blank Keyframes",
     refuse::convert_to_keyframes},
    {A::CopyFrames, "CopyFrames", "Copy Frames"},
    {A::CutFrames, "CutFrames", "Cut Frames"},
    {A::PasteFrames, "PasteFrames", "Paste Frames", refuse::paste_frames},
    {A::PasteOverwriteFrames, "PasteOverwriteFrames", "Paste and Overwrite Frames",
     refuse::paste_frames},
    {A::ReverseFrames, "ReverseFrames", "Reverse Frames", refuse::reverse_frames},
    {A::CreateClassicTween, "CreateClassicTween", "Create Classic Tween", refuse::classic_tween},
    {A::CreateShapeTween, "CreateShapeTween", "Create Shape Tween", refuse::shape_tween},
    {A::RemoveTween, "RemoveTween", "Remove Tween", refuse::remove_tween},
    {A::PlayStop, "PlayStop", "Play / Stop"},
    {A::NextFrame, "NextFrame", "Next Frame"},
    {A::PrevFrame, "PrevFrame", "Previous Frame"},
    {A::FirstFrame, "FirstFrame", "First Frame"},
    {A::LastFrame, "LastFrame", "Last Frame"},
    {A::NextKeyframe, "NextKeyframe", "Next Keyframe"},
    {A::PrevKeyframe, "PrevKeyframe", "Previous Keyframe"},
    {A::ToggleLoop, "ToggleLoop", "Loop Playback"},
    {A::ToggleOnion, "ToggleOnion", "Onion Skin"},
    {A::NewLayer, "NewLayer", "New Layer"},
    {A::NewPaintLayer, "NewPaintLayer", "New Paint Layer"},
    {A::NewAudioLayer, "NewAudioLayer", "New Audio Layer"},
    {A::NewCameraLayer, "NewCameraLayer", "New Camera Layer"},
    {A::ToggleCameraPreview, "ToggleCameraPreview", "Camera Preview"},
    {A::DeleteLayer, "DeleteLayer", "Delete Layer", refuse::delete_layer},
    {A::ConvertToSymbol, "ConvertToSymbol", "Convert to Symbol…", refuse::selection},
    {A::ConvertLinesToFills, "ConvertLinesToFills", "Convert Lines to Fills",
     refuse::lines_to_fills},
    {A::EditSelectedSymbol, "EditSelectedSymbol", "Edit Symbol"},
    {A::EditInPlace, "EditInPlace", "Edit in Place", refuse::edit_in_place},
    {A::ToggleAutoKeyframe, "ToggleAutoKeyframe", "Auto-Keyframe"},
    {A::ExitSymbol, "ExitSymbol", "Back to Parent Timeline", refuse::exit_symbol},
    {A::ZoomIn, "ZoomIn", "Zoom In"},
    {A::ZoomOut, "ZoomOut", "Zoom Out"},
    {A::Zoom100, "Zoom100", "Zoom 100%"},
    {A::ZoomFit, "ZoomFit", "Fit Stage"},
    {A::RotateViewCw, "RotateViewCw", "Rotate View 15° CW"},
    {A::RotateViewCcw, "RotateViewCcw", "Rotate View 15° CCW"},
    {A::ResetViewRotation, "ResetViewRotation", "Reset View Rotation", refuse::view_rotation},
    {A::ArrangeFront, "ArrangeFront", "Bring to Front", refuse::arrange},
    {A::ArrangeForward, "ArrangeForward", "Bring Forward", refuse::arrange},
    {A::ArrangeBackward, "ArrangeBackward", "Send Backward", refuse::arrange},
    {A::ArrangeBack, "ArrangeBack", "Send to Back", refuse::arrange},
    {A::ImportToLibrary, "ImportToLibrary", "Import to Library…"},
    {A::ImportToStage, "ImportToStage", "Import to Stage…"},
    {A::ExportImage, "ExportImage", "Export Image (PNG)…"},
    {A::ExportPngSequence, "ExportPngSequence", "Export PNG Sequence…"},
    {A::ExportGif, "ExportGif", "Export Animated GIF…"},
    {A::ExportSpriteSheet, "ExportSpriteSheet", "Export Sprite Sheet…"},
    {A::ExportAudio, "ExportAudio", "Export Audio (WAV)…", refuse::export_audio},
    {A::ExportVideo, "ExportVideo", "Export Video (MP4/WebM)…"},
    {A::ExportSvg, "ExportSvg", "Export SVG Frame…"},
    {A::DocumentSettings, "DocumentSettings", "Document Settings…"},
    {A::RepairCameraKeys, "RepairCameraKeys", "Repair Camera Keyframes…", refuse::repair_camera},
    {A::Preferences, "Preferences", "Preferences…"},
    {A::KeyboardShortcuts, "KeyboardShortcuts", "Keyboard Shortcuts…"},
    {A::PenDiagnostics, "PenDiagnostics", "Pen & Display Diagnostics…"},
    {A::ShowMessages, "ShowMessages", "Messages…"},
    {A::ShowHome, "ShowHome", "Home"},
    {A::DiagRecord, "DiagRecord", "Record Diagnostics"},
    {A::DiagExport, "DiagExport", "Export Bug Report…"},
    {A::DiagOpenFolder, "DiagOpenFolder", "Open Diagnostics Folder"},
    {A::DiagDelete, "DiagDelete", "Delete Diagnostic Recordings"},
    {A::ResetWorkspace, "ResetWorkspace", "Reset Workspace"},
    {A::About, "About", "About Velmora Zizuvora"},
    {A::SelectAllFrames, "SelectAllFrames", "Select All Frames"},
    {A::NewSymbol, "NewSymbol", "New Symbol…"},
    {A::ToggleEditSymbols, "ToggleEditSymbols", "Edit Symbols"},
    {A::CenterStage, "CenterStage", "Center the Stage"},
    {A::SwapColors, "SwapColors", "Swap Colors"},
    {A::DefaultColors, "DefaultColors", "Black and White"},
    {A::BrushSizeUp, "BrushSizeUp", "Increase Brush Size"},
    {A::BrushSizeDown, "BrushSizeDown", "Decrease Brush Size"},
    {A::RunCommandScript, "RunCommandScript", "Run Command…"},
    {A::ShowFrame, "ShowFrame", "Show Frame"},
    {A::ShowAll, "ShowAll", "Show All"},
    {A::ToggleRulers, "ToggleRulers", "Rulers"},
    {A::ToggleGuides, "ToggleGuides", "Show Guides"},
    {A::LockGuides, "LockGuides", "Lock Guides"},
    {A::ClearGuides, "ClearGuides", "Clear Guides", refuse::clear_guides},
    {A::ToggleSnapToGuides, "ToggleSnapToGuides", "Snap to Guides"},
    {A::ToggleClipToStage, "ToggleClipToStage", "Clip to Stage"},
    {A::CenterFrame, "CenterFrame", "Center Frame"},
    // The payload kinds, each listed once per payload: the zoom levels, the workspaces, the
    // panels and the tools; then Align to Stage before the align operations.
    {A::ZoomPercent, "ZoomPercent", ""},
    {A::Workspace, "Workspace", ""},
    {A::TogglePanel, "TogglePanel", ""},
    {A::Tool, "Tool", ""},
    {A::ToggleAlignToStage, "ToggleAlignToStage", "Align to Stage"},
    {A::Align, "Align", "", refuse::align},
}};
// The check covers ids only: a name, label or refusal set on the wrong row still compiles. A
// forgotten row is caught although the array type fixes the size, because the places left over are
// filled with default rows, whose id is NewDocument; that id then occurs twice and
// one_row_per_action returns false. The row lookup below rests on this, since it needs exactly one
// row for each id.
static_assert(one_row_per_action(action_table_rows),
              "the action table holds one row for every ActionId");
// The limit protects two uses of a byte. Ids run from 0 to action_count - 1, so with 255 kinds the
// highest is 254 and 255 stays free to mean no action; one kind more would take it. Row positions
// are also narrowed to a byte in rows_by_id, and under this limit none of them wraps round.
static_assert(action_count <= 255, "an id is a byte, and 255 is the compact form of no action");

// Turns the listing order back into id order, so that rows can be placed where they are to be
// listed while ids keep their numbers. Up to About the two agree (id 86, row 86); after it they
// part: Tool has id 87 but row 108, SelectAllFrames has id 90 but row 87, and Align and
// ToggleAlignToStage, ids 109 and 110, stand in rows 110 and 109. The result is right only for a
// table that passed the check above: a missing id would keep position 0 and a repeated one its
// last row.
constexpr std::array<std::uint8_t, action_count> action_row_at = rows_by_id(action_table_rows);

}  // namespace

// The span looks at the constant table itself, so it stays valid for the whole run and callers may
// keep it or the names in it. Walking it gives the listing order from which build_catalogue makes
// the catalogue. An index into it is a row position, not an id, so a row wanted for an id is
// fetched through action_row instead.
std::span<const ActionRow> action_rows() { return action_table_rows; }

// Takes two array reads and no search, so it is cheap enough to call for each comparison or label.
// The reference points into the constant table and never dangles. Ids kept as numbers elsewhere
// survive a reordering of the rows, since the position is looked up anew on each build of the
// table.
const ActionRow& action_row(ActionId id) {
  // An ActionId can hold every byte value, so a cast from a stored number may yield one that names
  // no kind: End (111) and the no-action value 255 both fail here. The assertion is gone when
  // NDEBUG is defined, and the index below has no check of its own; code that turns a raw byte
  // into an id must therefore ask is_action_id first.
  assert(is_action_id(static_cast<std::uint8_t>(id)) && "actions come from the vocabulary");
  // The id picks the position and the position picks the row. For ZoomPercent, id 94, the first
  // read gives 105 and the second the row at 105; indexing the table with 94 directly would return
  // BrushSizeDown.
  return action_table_rows[action_row_at[static_cast<std::size_t>(id)]];
}

}  // namespace kinu::app::actions
