// What the interface keeps between frames beside the documents: the tool and its gesture, the
// view state of the features that draw documents (by session id), the run's library and Info
// panel states, where the workspace frame put its parts, and the canvas's and the keys' state
// from one frame to the next. The shell changes it while it draws and carries out actions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

// The features' states held behind a pointer: only the sources that use one include its
// feature's header, so this header, which most of the shell includes, stays light. The two
// enumerations are complete as declared (prefs/panels.hpp, ui/input.hpp).
namespace kinu::app::prefs {
enum class PanelKind : std::uint8_t;
}
namespace kinu::ui {
enum class Key : std::uint8_t;
}
namespace kinu::app::canvas {
struct CanvasState;
struct CursorUpdateState;
}  // namespace kinu::app::canvas
namespace kinu::app::doc {
struct TimelineState;
}
namespace kinu::app::library {
struct LibraryState;
}
namespace kinu::app::panels {
struct InfoState;
}
namespace kinu::app::tools {
struct ToolState;
}
namespace kinu::app::workspace {
struct FrameGeometry;
}

namespace kinu::app {

// The canvas's and the timeline's view state by session id.
using CanvasStates = std::unordered_map<std::string, canvas::CanvasState>;
using TimelineStates = std::unordered_map<std::string, doc::TimelineState>;

struct ViewStates {
  // Every state fresh (app/view_states.cpp, where the features' states are complete).
  ViewStates();
  ~ViewStates();
  ViewStates(const ViewStates&) = delete;
  ViewStates& operator=(const ViewStates&) = delete;

  // Drops the canvas's and the timeline's view state of the session.
  void forget_session(const std::string& session_id);

  // The tool state and the timelines' states live in `owned` (complete in view_states.cpp) and
  // are named by reference: a few hundred uses read them as members, and only the sources that
  // use one include its header.
 private:
  struct Owned;
  std::unique_ptr<Owned> owned;

 public:
  // The current tool, the gesture in progress and the canvas's pen and press state.
  tools::ToolState& tool_state;
  // View state of the features that draw documents, by session id.
  std::unique_ptr<CanvasStates> canvas_states;
  std::unique_ptr<canvas::CursorUpdateState> cursor_state;
  TimelineStates& timeline_states;
  // The library's search text and selected item: one for the whole run, across documents.
  std::unique_ptr<library::LibraryState> library;
  // The Info panel's last colour sample and pointer position.
  std::unique_ptr<panels::InfoState> info;
  // Where the workspace frame put its parts in the last frame.
  std::unique_ptr<workspace::FrameGeometry> workspace_geometry;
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
