// The colour popup's click shield.
#include "widgets/colour_shield.hpp"

#include <cmath>
#include <vector>

namespace kinu::app::widgets {
namespace {

// The toolkit's grid of positions: 1/32 point.
float on_grid(float v) { return std::round(v * 32.0f) / 32.0f; }

}  // namespace

bool colour_shield_check(ui::Context& ctx, ui::Vec2 point) {
  const ui::AreaLayer shield{ui::Order::Foreground, ui::make_id(colour_shield_area)};
  const ui::AreaLayer popup{ui::Order::Foreground, ui::make_id(colour_popup_area)};
  const ui::AreaRegistry& areas = ctx.areas();
  const std::vector<ui::AreaInfo> layers = areas.layers();
  // The list runs from back to front, so the reverse walk meets the topmost layer first and the
  // first hit settles the answer.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    const ui::AreaLayer& layer = it->layer;
    if (layer == shield || layer == popup || layer.order > ui::Order::Foreground) continue;
    // A layer without a rectangle cannot hold the point, so the walk goes on to the one below.
    const auto rect = areas.rect(layer);
    if (!rect || !rect->contains(point)) continue;
    return layer.order == ui::Order::Background;
  }
  return true;
}

ShieldResponses colour_shield_scope(ui::Context& ctx, const ui::AreaOptions& area,
                                    ui::ScreenRect rect) {
  ui::begin_area(ctx, area);
  // Snaps both corners to the grid: 10.01 × 32 = 320.32 rounds to 320, giving 10.0.
  const ui::ScreenRect claimed{{on_grid(rect.min.x), on_grid(rect.min.y)},
                               {on_grid(rect.max.x), on_grid(rect.max.y)}};
  ShieldResponses out;
  // The claim must be made between begin and end, so that it belongs to this area and not to the
  // caller's.
  out.claim = ui::interact(ctx, claimed, ui::take_auto_id(ctx), ui::Sense::click_and_drag());
  out.area = ui::end_area(ctx);
  return out;
}

}  // namespace kinu::app::widgets
