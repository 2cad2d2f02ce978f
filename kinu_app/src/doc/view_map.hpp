// The mapping between the stage and the screen that a document's view gives.
#pragma once

#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app {

// The stage point under the screen point `q`, with `origin` the canvas area's top-left corner
// (screen points). A view that cannot be inverted maps every point to itself.
core::Pt screen_to_stage(const DocView& view, core::Pt origin, core::Pt q);

}  // namespace kinu::app
