// The selection's box and transformation point as the canvas shows them, the gesture in progress
// first: one reckoning for the canvas's overlays and for the GUI script's state report.
#pragma once

#include <optional>

#include "gestures/selection_frame.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app::gestures {

// The matrix of the running move or transform; none for another gesture or a degenerate drag.
std::optional<core::Affine> gesture_live_matrix(const tools::ToolState& tools,
                                                const prefs::Prefs& prefs);

// What the box and the point are read from: the tools with the gesture in progress, the
// preferences its matrix depends on, the session's selection, the frame its last transform left
// and the transformation point a pivot drag stored.
struct SelectionView {
  const tools::ToolState& tools;
  const prefs::Prefs& prefs;
  SelectionQuery query;
  const std::optional<KeptFrame>& kept;
  const std::optional<StoredPivot>& stored;
};

// The selection frame the canvas draws and the state report writes: none when nothing is
// selected; during a transform gesture the box it is moving (its frame at the press carried by the
// live matrix); else the selection's frame.
std::optional<tools::SelectionFrame> live_selection_frame(const SelectionView& v);
// None when nothing is selected; else the pivot of the gesture in progress (a transform's carried
// by the live matrix, a pivot drag's where it is dragged); else the selection's transformation
// point: an instance's position, the point stored for this very selection, or the frame's centre
// through its matrix.
std::optional<core::Pt> selection_pivot(const SelectionView& v);

}  // namespace kinu::app::gestures
