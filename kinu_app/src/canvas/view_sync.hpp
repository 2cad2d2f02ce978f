// How the canvas keeps a document's view in step with the panel: the first fit of a newly shown
// document or symbol and the content matrix set every frame.
#pragma once

#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::canvas {

// The first fit of `session` into the stage area `area`. `rail` is the Classic rails' width: on
// the main timeline the fit centres the stage in the area and its rail strip together.
void first_fit(doc::DocView& view, const doc::DocSession& session, ui::ScreenRect area, float rail);

// The matrix from the edited content to the stage: the in-place symbol's chain of instances, else
// on the main timeline with Camera Preview on the camera's view, else the identity.
core::Affine content_matrix(const doc::DocSession& session, bool camera_preview);

}  // namespace kinu::app::canvas
