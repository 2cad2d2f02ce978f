// The labels, names and catalogue of the actions.
#include "actions/menu_command.hpp"

#include <cassert>

#include "prefs/text_rules.hpp"

namespace kinu::app {
namespace {

constexpr std::array<std::string_view, action_count> action_names{
    "NewDocument",
    "Open",
    "Save",
    "SaveAs",
    "CloseTab",
    "Quit",
    "Undo",
    "Redo",
    "Delete",
    "SelectAll",
    "StageCut",
    "StageCopy",
    "PasteInCenter",
    "PasteInPlace",
    "InvertSelection",
    "Deselect",
    "Duplicate",
    "InsertFrame",
    "RemoveFrame",
    "InsertKeyframe",
    "InsertBlankKeyframe",
    "ClearKeyframe",
    "ClearFrames",
    "ConvertToKeyframes",
    "ConvertToBlankKeyframes",
    "CopyFrames",
    "CutFrames",
    "PasteFrames",
    "PasteOverwriteFrames",
    "ReverseFrames",
    "CreateClassicTween",
    "CreateShapeTween",
    "RemoveTween",
    "PlayStop",
    "NextFrame",
    "PrevFrame",
    "FirstFrame",
    "LastFrame",
    "NextKeyframe",
    "PrevKeyframe",
    "ToggleLoop",
    "ToggleOnion",
    "NewLayer",
    "NewPaintLayer",
    "NewAudioLayer",
    "NewCameraLayer",
    "ToggleCameraPreview",
    "DeleteLayer",
    "ConvertToSymbol",
    "ConvertLinesToFills",
    "EditSelectedSymbol",
    "EditInPlace",
    "ToggleAutoKeyframe",
    "ExitSymbol",
    "ZoomIn",
    "ZoomOut",
    "Zoom100",
    "ZoomFit",
    "RotateViewCw",
    "RotateViewCcw",
    "ResetViewRotation",
    "ArrangeFront",
    "ArrangeForward",
    "ArrangeBackward",
    "ArrangeBack",
    "ImportToLibrary",
    "ImportToStage",
    "ExportImage",
    "ExportPngSequence",
    "ExportGif",
    "ExportSpriteSheet",
    "ExportAudio",
    "ExportVideo",
    "ExportSvg",
    "DocumentSettings",
    "RepairCameraKeys",
    "Preferences",
    "KeyboardShortcuts",
    "PenDiagnostics",
    "ShowMessages",
    "ShowHome",
    "DiagRecord",
    "DiagExport",
    "DiagOpenFolder",
    "DiagDelete",
    "ResetWorkspace",
    "About",
    "Tool",
    "Workspace",
    "TogglePanel",
    "SelectAllFrames",
    "NewSymbol",
    "ToggleEditSymbols",
    "CenterStage",
    "ZoomPercent",
    "SwapColors",
    "DefaultColors",
    "BrushSizeUp",
    "BrushSizeDown",
    "RunCommandScript",
    "ShowFrame",
    "ShowAll",
    "ToggleRulers",
    "ToggleGuides",
    "LockGuides",
    "ClearGuides",
    "ToggleSnapToGuides",
    "ToggleClipToStage",
    "CenterFrame",
    "Align",
    "ToggleAlignToStage",
};

// Empty for the payload kinds, whose label is made from the payload.
constexpr std::array<std::string_view, action_count> action_labels{
    "New…",
    "Open…",
    "Save",
    "Save As…",
    "Close",
    "Exit",
    "Undo",
    "Redo",
    "Delete",
    "Select All",
    "Cut",
    "Copy",
    "Paste in Center",
    "Paste in Place",
    "Invert Selection",
    "Deselect All",
    "Duplicate",
    "Insert Frame",
    "Remove Frames",
    "Insert Keyframe",
    "Insert Blank Keyframe",
    "Clear Keyframe",
    "Clear Frames",
    "Convert to Keyframes",
    "Convert to Blank Keyframes",
    "Copy Frames",
    "Cut Frames",
    "Paste Frames",
    "Paste and Overwrite Frames",
    "Reverse Frames",
    "Create Classic Tween",
    "Create Shape Tween",
    "Remove Tween",
    "Play / Stop",
    "Next Frame",
    "Previous Frame",
    "First Frame",
    "Last Frame",
    "Next Keyframe",
    "Previous Keyframe",
    "Loop Playback",
    "Onion Skin",
    "New Layer",
    "New Paint Layer",
    "New Audio Layer",
    "New Camera Layer",
    "Camera Preview",
    "Delete Layer",
    "Convert to Symbol…",
    "Convert Lines to Fills",
    "Edit Symbol",
    "Edit in Place",
    "Auto-Keyframe",
    "Back to Parent Timeline",
    "Zoom In",
    "Zoom Out",
    "Zoom 100%",
    "Fit Stage",
    "Rotate View 15° CW",
    "Rotate View 15° CCW",
    "Reset View Rotation",
    "Bring to Front",
    "Bring Forward",
    "Send Backward",
    "Send to Back",
    "Import to Library…",
    "Import to Stage…",
    "Export Image (PNG)…",
    "Export PNG Sequence…",
    "Export Animated GIF…",
    "Export Sprite Sheet…",
    "Export Audio (WAV)…",
    "Export Video (MP4/WebM)…",
    "Export SVG Frame…",
    "Document Settings…",
    "Repair Camera Keyframes…",
    "Preferences…",
    "Keyboard Shortcuts…",
    "Pen & Display Diagnostics…",
    "Messages…",
    "Home",
    "Record Diagnostics",
    "Export Bug Report…",
    "Open Diagnostics Folder",
    "Delete Diagnostic Recordings",
    "Reset Workspace",
    "About Velmora Zizuvora",
    "",
    "",
    "",
    "Select All Frames",
    "New Symbol…",
    "Edit Symbols",
    "Center the Stage",
    "",
    "Swap Colors",
    "Black and White",
    "Increase Brush Size",
    "Decrease Brush Size",
    "Run Command…",
    "Show Frame",
    "Show All",
    "Rulers",
    "Show Guides",
    "Lock Guides",
    "Clear Guides",
    "Snap to Guides",
    "Clip to Stage",
    "Center Frame",
    "",
    "Align to Stage",
};

constexpr std::array<std::string_view, 15> tool_display_names{
    "Selection", "Subselection", "Free Transform", "Brush", "Pencil", "Pen", "Line", "Rectangle", "Oval",
    "Polygon / Star", "Paint Bucket", "Eyedropper", "Eraser", "Hand", "Zoom"};

// Also the panels' names in "Panel.{}".
constexpr const auto& panel_labels = panel_titles;

constexpr std::array<std::string_view, 17> align_labels{
    "Align Left Edge", "Align Horizontal Center", "Align Right Edge", "Align Top Edge", "Align Vertical Center",
    "Align Bottom Edge", "Distribute Left Edges", "Distribute Horizontal Centers", "Distribute Right Edges",
    "Distribute Top Edges", "Distribute Vertical Centers", "Distribute Bottom Edges", "Match Width",
    "Match Height", "Match Width and Height", "Space Evenly Horizontally", "Space Evenly Vertically"};
constexpr std::array<std::string_view, 17> align_names{
    "Left", "HorizontalCenter", "Right", "Top", "VerticalCenter", "Bottom", "DistributeLeft",
    "DistributeHorizontalCenter", "DistributeRight", "DistributeTop", "DistributeVerticalCenter",
    "DistributeBottom", "MatchWidth", "MatchHeight", "MatchSize", "SpaceHorizontally", "SpaceVertically"};

std::size_t index_of(ActionId id) { return static_cast<std::size_t>(id); }

std::vector<MenuCommand> build_catalogue() {
  std::vector<MenuCommand> list;
  list.reserve(catalogue_size);
  auto add_range = [&](int first, int last) {
    for (int i = first; i <= last; ++i) list.emplace_back(static_cast<ActionId>(i));
  };
  add_range(0, 86);
  add_range(90, 93);
  add_range(95, 108);
  for (std::uint16_t p : {25, 50, 200, 400, 800}) list.push_back(MenuCommand::zoom_percent(p));
  list.push_back(MenuCommand::workspace(WorkspaceKind::Modern));
  list.push_back(MenuCommand::workspace(WorkspaceKind::Classic));
  for (std::size_t p = 0; p < panel_kind_count; ++p) list.push_back(MenuCommand::panel(static_cast<PanelKind>(p)));
  for (std::size_t t = 0; t < tool_kind_names.size(); ++t) list.push_back(MenuCommand::tool(static_cast<ToolKind>(t)));
  list.emplace_back(ActionId::ToggleAlignToStage);
  for (std::size_t a = 0; a < align_names.size(); ++a) list.push_back(MenuCommand::align(static_cast<core::AlignOp>(a)));
  assert(list.size() == catalogue_size && "the catalogue lists every bindable action once");
  return list;
}

}  // namespace

bool MenuCommand::operator==(const MenuCommand& other) const {
  if (id != other.id) return false;
  if (id == ActionId::ZoomPercent) return percent == other.percent;
  if (has_payload(id)) return arg == other.arg;
  return true;
}

bool is_action_id(std::uint8_t id) { return id < action_count; }

bool has_payload(ActionId id) {
  return id == ActionId::Tool || id == ActionId::Workspace || id == ActionId::TogglePanel ||
         id == ActionId::ZoomPercent || id == ActionId::Align;
}

std::string_view action_name(ActionId id) { return action_names[index_of(id)]; }
std::string_view tool_display_name(ToolKind tool) { return tool_display_names[static_cast<std::size_t>(tool)]; }
std::string_view panel_label(PanelKind panel) { return panel_labels[static_cast<std::size_t>(panel)]; }
std::string_view align_op_label(core::AlignOp op) { return align_labels[static_cast<std::size_t>(op)]; }
std::string_view align_op_name(core::AlignOp op) { return align_names[static_cast<std::size_t>(op)]; }

std::string command_label(MenuCommand action) {
  switch (action.id) {
    case ActionId::Tool: return std::string(tool_display_name(action.tool_kind())) + " Tool";
    case ActionId::Workspace:
      return action.workspace_kind() == WorkspaceKind::Modern ? "Velmora Zizuvora Modern"
                                                               : std::string(classic_preset_label);
    case ActionId::TogglePanel: return std::string(panel_label(action.panel_kind()));
    case ActionId::ZoomPercent: return std::to_string(action.percent) + "%";
    case ActionId::Align: return std::string(align_op_label(action.align_op()));
    default: return std::string(action_labels[index_of(action.id)]);
  }
}

std::string command_label_plain(MenuCommand action) {
  std::string label = command_label(action);
  constexpr std::string_view ellipsis = "\u2026";
  if (label.ends_with(ellipsis)) label.resize(label.size() - ellipsis.size());
  return label;
}

std::string command_id_text(MenuCommand action) {
  switch (action.id) {
    case ActionId::Tool: return tool_command_id(action.tool_kind());
    case ActionId::Workspace: return action.workspace_kind() == WorkspaceKind::Modern ? "Workspace.Modern" : "Workspace.Classic";
    case ActionId::TogglePanel: return "Panel." + std::string(panel_label(action.panel_kind()));
    case ActionId::ZoomPercent: return "ZoomPercent." + std::to_string(action.percent);
    case ActionId::Align: return "Align." + std::string(align_op_name(action.align_op()));
    default: return std::string(action_name(action.id));
  }
}

const std::vector<MenuCommand>& command_catalogue() {
  static const std::vector<MenuCommand> list = build_catalogue();
  return list;
}

std::vector<MenuCommand> shortcut_dialog_commands(bool show_all) {
  std::vector<MenuCommand> list;
  for (const MenuCommand& c : command_catalogue()) {
    const bool left_out = c.id == ActionId::Align || c.id == ActionId::ToggleAlignToStage ||
                          c.id == ActionId::RepairCameraKeys ||
                          (c.id == ActionId::TogglePanel && !is_base_panel(c.panel_kind()));
    if (show_all || !left_out) list.push_back(c);
  }
  return list;
}

}  // namespace kinu::app
