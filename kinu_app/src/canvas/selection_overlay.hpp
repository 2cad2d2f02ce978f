// The selection's marks over the stage: thin boxes of the selected objects, the dot pattern of the
// selected single-paint paths, the registration and
// transformation point of one selected symbol instance, the Free Transform frame with its eight
// handles and pivot, and the Subselection tool's nodes and handles. During a move or transform
// drag the boxes and marks follow the gesture's live matrix.
#pragma once

#include <vector>

#include "canvas/overlays.hpp"
#include "model.hpp"

namespace kinu::app::canvas {

// Single-paint paths (only a fill, or only a stroke) show a dot pattern instead of a box.
bool single_paint_path(const core::Element& element);

// Adds the selection overlays and the Subselection nodes to `out`, in their order.
void selection_overlays(const OverlayInput& in, OverlayList& out);

}  // namespace kinu::app::canvas
