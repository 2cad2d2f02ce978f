// The interface's states between frames, created fresh with the application.
#include "app/view_states.hpp"

#include "canvas/cursors.hpp"
#include "canvas/state.hpp"
#include "library/items.hpp"
#include "panels/info.hpp"
#include "timeline_ui/state.hpp"
#include "tools/tool_state.hpp"
#include "workspace/frame.hpp"

namespace kinu::app {

// Both states sit in one heap allocation that is not replaced after construction, so the
// references to them stay valid for the life of ViewStates.
struct ViewStates::Owned {
  tools::ToolState tool_state;
  TimelineStates timeline_states;
};

// Members are initialised in the order of their declaration, so `owned` must stay declared above
// the two references that are bound to its contents.
ViewStates::ViewStates()
    : owned(std::make_unique<Owned>()),
      tool_state(owned->tool_state),
      canvas_states(std::make_unique<CanvasStates>()),
      cursor_state(std::make_unique<canvas::CursorUpdateState>()),
      timeline_states(owned->timeline_states),
      library(std::make_unique<library::LibraryState>()),
      info(std::make_unique<panels::InfoState>()),
      workspace_geometry(std::make_unique<workspace::FrameGeometry>()) {}

ViewStates::~ViewStates() = default;

// An id without an entry is no error, as erasing a missing key does nothing.
void ViewStates::forget_session(const std::string& session_id) {
  canvas_states->erase(session_id);
  timeline_states.erase(session_id);
}

}  // namespace kinu::app
