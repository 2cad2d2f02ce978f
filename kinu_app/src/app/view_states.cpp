// The interface's states between frames, created fresh with the application.
#include "app/view_states.hpp"

#include "canvas/cursors.hpp"
#include "canvas/state.hpp"
#include "library/items.hpp"
#include "panels/info.hpp"
#include "workspace/frame.hpp"

namespace kinu::app {

ViewStates::ViewStates()
    : canvas_states(std::make_unique<CanvasStates>()),
      cursor_state(std::make_unique<canvas::CursorUpdateState>()),
      library(std::make_unique<library::LibraryState>()),
      info(std::make_unique<panels::InfoState>()),
      workspace_geometry(std::make_unique<workspace::FrameGeometry>()) {}

ViewStates::~ViewStates() = default;

void ViewStates::forget_session(const std::string& session_id) {
  canvas_states->erase(session_id);
  timeline_states.erase(session_id);
}

}  // namespace kinu::app
