// What the view fits that needs the document: the box of everything shown on the session's
// current frame.
#pragma once

#include <optional>

#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// The union of the finite bounds of every item of the edited timeline at the current frame, in
// the edited timeline's coordinates; none when nothing there has finite bounds.
std::optional<core::Rect> frame_content_bounds(const DocSession& session);

// The axis-aligned box of `r`'s four corners mapped through `m`.
core::Rect mapped_box(const core::Affine& m, core::Rect r);

}  // namespace kinu::app::doc
