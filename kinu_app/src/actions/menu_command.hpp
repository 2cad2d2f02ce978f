// The action vocabulary: every user action (menu item, button, shortcut, script key) is one
// MenuCommand of 111 kinds, five of them with a payload; their labels, their stable names in the
// preferences, and the catalogue of every action that keys can be bound to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/layout.hpp"
#include "tools/tool_kind.hpp"

// Only the alignment's kind is carried, so the command records stay out of this header.
namespace kinu::core {
enum class AlignOp : std::uint8_t;
}

namespace kinu::app::actions {

// The action kinds; the number is the action's id.
enum class ActionId : std::uint8_t {
  NewDocument,
  Open,
  Save,
  SaveAs,
  CloseTab,
  Quit,
  Undo,
  Redo,
  Delete,
  SelectAll,
  StageCut,
  StageCopy,
  PasteInCenter,
  PasteInPlace,
  InvertSelection,
  Deselect,
  Duplicate,
  InsertFrame,
  RemoveFrame,
  InsertKeyframe,
  InsertBlankKeyframe,
  ClearKeyframe,
  ClearFrames,
  ConvertToKeyframes,
  ConvertToBlankKeyframes,
  CopyFrames,
  CutFrames,
  PasteFrames,
  PasteOverwriteFrames,
  ReverseFrames,
  CreateClassicTween,
  CreateShapeTween,
  RemoveTween,
  PlayStop,
  NextFrame,
  PrevFrame,
  FirstFrame,
  LastFrame,
  NextKeyframe,
  PrevKeyframe,
  ToggleLoop,
  ToggleOnion,
  NewLayer,
  NewPaintLayer,
  NewAudioLayer,
  NewCameraLayer,
  ToggleCameraPreview,
  DeleteLayer,
  ConvertToSymbol,
  ConvertLinesToFills,
  EditSelectedSymbol,
  EditInPlace,
  ToggleAutoKeyframe,
  ExitSymbol,
  ZoomIn,
  ZoomOut,
  Zoom100,
  ZoomFit,
  RotateViewCw,
  RotateViewCcw,
  ResetViewRotation,
  ArrangeFront,
  ArrangeForward,
  ArrangeBackward,
  ArrangeBack,
  ImportToLibrary,
  ImportToStage,
  ExportImage,
  ExportPngSequence,
  ExportGif,
  ExportSpriteSheet,
  ExportAudio,
  ExportVideo,
  ExportSvg,
  DocumentSettings,
  RepairCameraKeys,
  Preferences,
  KeyboardShortcuts,
  PenDiagnostics,
  ShowMessages,
  ShowHome,
  DiagRecord,
  DiagExport,
  DiagOpenFolder,
  DiagDelete,
  ResetWorkspace,
  About,
  Tool,
  Workspace,
  TogglePanel,
  SelectAllFrames,
  NewSymbol,
  ToggleEditSymbols,
  CenterStage,
  ZoomPercent,
  SwapColors,
  DefaultColors,
  BrushSizeUp,
  BrushSizeDown,
  RunCommandScript,
  ShowFrame,
  ShowAll,
  ToggleRulers,
  ToggleGuides,
  LockGuides,
  ClearGuides,
  ToggleSnapToGuides,
  ToggleClipToStage,
  CenterFrame,
  Align,
  ToggleAlignToStage,
  // Not an action: one past the last id, so that the count follows the list. New kinds go
  // before it, each with its row in the action table (actions/action_table.hpp).
  End,
};
inline constexpr std::size_t action_count = static_cast<std::size_t>(ActionId::End);

// One action: 4 bytes. `arg` is the payload of Tool, Workspace, TogglePanel and Align, `percent`
// that of ZoomPercent; for every other kind the payload is ignored.
struct MenuCommand {
  ActionId id = ActionId::NewDocument;
  std::uint8_t arg = 0;
  std::uint16_t percent = 0;

  constexpr MenuCommand() = default;
  constexpr MenuCommand(ActionId action)
      : id(action) {}  // NOLINT: a kind without payload is its action
  static constexpr MenuCommand tool(tools::ToolKind t) {
    return with_arg(ActionId::Tool, static_cast<std::uint8_t>(t));
  }
  static constexpr MenuCommand workspace(prefs::WorkspaceKind w) {
    return with_arg(ActionId::Workspace, static_cast<std::uint8_t>(w));
  }
  static constexpr MenuCommand panel(prefs::PanelKind p) {
    return with_arg(ActionId::TogglePanel, static_cast<std::uint8_t>(p));
  }
  static constexpr MenuCommand align(core::AlignOp op) {
    return with_arg(ActionId::Align, static_cast<std::uint8_t>(op));
  }
  static constexpr MenuCommand zoom_percent(std::uint16_t p) {
    MenuCommand c(ActionId::ZoomPercent);
    c.percent = p;
    return c;
  }

  tools::ToolKind tool_kind() const { return static_cast<tools::ToolKind>(arg); }
  prefs::WorkspaceKind workspace_kind() const { return static_cast<prefs::WorkspaceKind>(arg); }
  prefs::PanelKind panel_kind() const { return static_cast<prefs::PanelKind>(arg); }
  core::AlignOp align_op() const { return static_cast<core::AlignOp>(arg); }

  // Equal ids, and for the payload kinds equal payloads.
  bool operator==(const MenuCommand& other) const;

 private:
  static constexpr MenuCommand with_arg(ActionId id, std::uint8_t arg) {
    MenuCommand c(id);
    c.arg = arg;
    return c;
  }
};

// Whether the id is one of the 111 kinds (0 to 110); 255 is the compact form of no action.
bool is_action_id(std::uint8_t id);

// The kind's name as the enumeration writes it ("SaveAs", "Zoom100").
std::string_view action_name(ActionId id);
std::string_view tool_display_name(tools::ToolKind tool);
std::string_view panel_label(prefs::PanelKind panel);
std::string_view align_op_label(core::AlignOp op);
std::string_view align_op_name(core::AlignOp op);
// The label of Workspace(Classic).
inline constexpr std::string_view classic_preset_label = "Studio Classic";

// The menu text, and the prefix of every message about the action.
std::string command_label(MenuCommand action);
// The label without a trailing "…" (for "{label}: there is nothing to change." and the like).
std::string command_label_plain(MenuCommand action);
// The stable name in the preferences: the kind's name, or "Tool.Brush", "Workspace.Classic",
// "Panel.Color", "ZoomPercent.400", "Align.DistributeLeft".
std::string command_id_text(MenuCommand action);

// Every concrete action keys can be bound to, in the order overrides are read and the Keyboard
// Shortcuts dialog lists them: the catalogued rows of the action table in its order, a payload
// kind once for each of its payloads.
const std::vector<MenuCommand>& command_catalogue();
// The dialog's list: without `show_all`, only what each row's `ShortcutsListing` lists (no Align
// actions, Align to Stage, Repair Camera Keyframes, nor the panels from Color on).
std::vector<MenuCommand> shortcut_dialog_commands(bool show_all);

}  // namespace kinu::app::actions
