// The message toast: one card at the bottom centre of the canvas (or the start screen) with the
// chosen notice's level icon, its text on one line and a dismiss button.
#pragma once

#include <vector>

#include "notices/notices.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::workspace {

// A card needs a rectangle wider and taller than these, points.
inline constexpr float toast_least_width = 84.0f;
inline constexpr float toast_least_height = 24.0f;
inline constexpr float toast_bottom_gap = 12.0f;
inline constexpr float toast_max_width = 640.0f;

// Shows this frame's toast over `rect`; the timing runs even when the rectangle is too small for a
// card.
void toast_area(ui::Context& ctx, const std::vector<notices::Notice>& messages, bool toast_routine,
                ui::ScreenRect rect, bool status_bar);
// The height the start screen keeps free for a toast: the last card's height + 24, or 0.
float toast_reserved_height(ui::Context& ctx);
// The level's picture in the square: an "i" in a ring, a warning triangle, or a crossed disc.
void paint_toast_icon(const ui::Painter& painter, ui::ScreenRect square, notices::NoticeLevel level,
                      ui::Color colour);

}  // namespace kinu::app::workspace
