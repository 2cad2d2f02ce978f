// What the interface keeps between frames beside the documents: the tool and its gesture, the
// view state of the features that draw documents (by session id), the run's library and Info
// panel states, where the workspace frame put its parts, and the canvas's and the keys' state
// from one frame to the next. The shell changes it while it draws and carries out actions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "canvas/cursors.hpp"
#include "canvas/state.hpp"
#include "panels/info.hpp"
#include "panels/library.hpp"
#include "prefs/panels.hpp"
#include "timeline_ui/state.hpp"
#include "tools/tool_state.hpp"
#include "ui/input.hpp"
#include "workspace/frame.hpp"

namespace kinu::app {

struct ViewStates {
  // The current tool, the gesture in progress and the canvas's pen and press state.
  tools::ToolState tool_state;
  // View state of the features that draw documents, by session id.
  std::unordered_map<std::string, canvas::CanvasState> canvas_states;
  canvas::CursorUpdateState cursor_state;
  std::unordered_map<std::string, timeline_ui::TimelineState> timeline_states;
  // The library's search text and selected item: one for the whole run, across documents.
  panels::LibraryState library;
  // The Info panel's last colour sample and pointer position.
  panels::InfoState info;
  // Where the workspace frame put its parts in the last frame.
  workspace::FrameGeometry workspace_geometry;
  std::optional<prefs::PanelKind> open_flyout;
  bool camera_preview = false;
  bool popup_open = false;
  // The input time at which the canvas was shown again after a frame without it; the pen's
  // contacts right after it start nothing.
  std::optional<double> canvas_back_at;
  // The canvas was not shown in the last frame.
  bool canvas_hidden = false;
  std::optional<ui::Key> clip_key;
  bool paste_seen = false;
  bool text_focus_at_end = false;
  std::uint32_t pending_canvas_press = 0;
};

}  // namespace kinu::app
