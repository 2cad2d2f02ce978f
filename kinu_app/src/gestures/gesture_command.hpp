// The one document command a gesture in progress stands for: what the release commits and what
// the stage image previews on a scratch copy, built in this one place.
#pragma once

#include <cstddef>
#include <optional>

#include "command.hpp"
#include "doc/session.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"
#include "gestures/transform_matrix.hpp"

namespace kinu::app::gestures {

// What a gesture's command is built from.
struct GestureCommandInput {
  const tools::ToolState& tools;
  const prefs::Prefs& prefs;
  const doc::DocSession* session = nullptr;  // the active one; none while no document is open
  std::size_t session_index = 0;             // of the active session
};

// None when there is no active layer in the edited timeline, for the gestures that end in their
// own ways, and for a gesture that has changed nothing yet.
std::optional<core::Command> gesture_to_command(const GestureCommandInput& in);

// The stage matrix of a free-transform drag; none when the drag is degenerate.
std::optional<core::Affine> transform_matrix(const tools::TransformHandle& handle, core::Pt press,
                                             core::Pt current, const tools::SelectionFrame& frame,
                                             bool shift, core::Pt pivot, bool alt,
                                             std::optional<RotateSnap> snap);

// A transform of an element shown tweened, re-expressed so that it acts on what is displayed:
// S · D⁻¹ · M · D · S⁻¹ with D the shown and S the stored element's matrix. Pure moves, several
// ids, automatic keyframing and untweened elements keep M.
core::Affine transform_match_display(const core::Affine& m, const doc::DocSession& session,
                                     bool auto_keyframe);
// Whether the one selected element is shown otherwise than it is stored (tweened), so that a
// transform of it is re-expressed; never with automatic keyframing.
bool shown_differs_from_stored(const doc::DocSession& session, bool auto_keyframe);

}  // namespace kinu::app::gestures
