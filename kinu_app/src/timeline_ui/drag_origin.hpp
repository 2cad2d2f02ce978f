// Whether a drag or press of a widget began inside a rectangle with nothing over it there, and
// whether the frame's input releases the primary button (a drag ends wherever that happens).
#pragma once

#include <optional>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/response.hpp"

namespace kinu::app::timeline_ui {

// The toolkit's latest pointer position (else the widget's interaction position) when it lies in
// `rect`, edges included, and the layer on top there is none or the widget's own; none otherwise
// (a popup, menu or window covers the point).
std::optional<ui::Vec2> drag_origin_in_rect(ui::Context& ctx, const ui::Response& response, ui::ScreenRect rect);

// The frame's input holds a release of the primary button.
bool primary_released_in_frame(const ui::Context& ctx);

}  // namespace kinu::app::timeline_ui
