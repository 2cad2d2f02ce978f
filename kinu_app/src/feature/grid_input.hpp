// What the timeline panels share of their grids' pointer work: whether a drag or press of a widget
// began inside a rectangle with nothing over it there, whether the frame's input releases the
// primary button (a drag ends wherever that happens), the input of the shared frame drag built
// from the grid's response, and its steps posted to the outbox in order.
#pragma once

#include <optional>
#include <vector>

#include "doc/frame_drag.hpp"
#include "feature/context.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/response.hpp"

namespace kinu::app::feature {

// The toolkit's latest pointer position (else the widget's interaction position) when it lies in
// `rect`, edges included, and the layer on top there is none or the widget's own; none otherwise
// (a popup, menu or window covers the point).
std::optional<ui::Vec2> drag_origin_in_rect(ui::Context& ctx, const ui::Response& response,
                                            ui::ScreenRect rect);

// The frame's input holds a release of the primary button.
bool primary_released_in_frame(const ui::Context& ctx);

// The frame drag's input from the grid's response over `rect` and the rows' layers, top first.
doc::FrameDragInput grid_drag_input(ui::Context& ctx, const ui::Response& grid, ui::ScreenRect rect,
                                    const doc::TimelineGeometry& geometry,
                                    const std::vector<const core::Layer*>& rows, core::Fps fps);
// Each step as its effect, in order.
void post_frame_steps(Outbox& out, std::vector<doc::FrameDragStep> steps);

}  // namespace kinu::app::feature
