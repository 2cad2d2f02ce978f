// The origin test of timeline drags.
#include "timeline_ui/drag_origin.hpp"

namespace kinu::app::timeline_ui {

std::optional<ui::Vec2> drag_origin_in_rect(ui::Context& ctx, const ui::Response& response, ui::ScreenRect rect) {
  std::optional<ui::Vec2> at = ctx.pointer_pos();
  // The widget's own interaction position stands in only when the toolkit has no pointer position;
  // with neither, the test fails.
  if (!at) at = response.interact_pointer_pos;
  if (!at || !rect.contains(*at)) return std::nullopt;
  const std::optional<ui::AreaLayer> top = ctx.areas().layer_at(*at);
  if (top && *top != response.layer) return std::nullopt;
  return at;
}

bool primary_released_in_frame(const ui::Context& ctx) {
  // Looks through the events, not the button's state, so a press and release within one frame
  // still count.
  for (const ui::Event& e : ctx.input().events) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    if (b != nullptr && b->button == ui::PointerButton::Primary && !b->pressed) return true;
  }
  return false;
}

}  // namespace kinu::app::timeline_ui
