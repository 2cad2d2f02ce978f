// The Modern timeline's view state of one document: the one both timeline panels share.
#pragma once

#include "doc/timeline_state.hpp"

namespace kinu::app::timeline_ui {

using TimelineState = kinu::app::doc::TimelineState;

}  // namespace kinu::app::timeline_ui
