// Side panels over the toolkit's memory and interaction areas.
#include "workspace/side_panels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/areas.hpp"
#include "ui/response.hpp"

namespace kinu::app::workspace {
namespace {

// Cuts docked panels one at a time from a free rectangle that the caller passes through successive
// calls. The thickness comes from toolkit memory or the spec, is clamped, may be changed by a
// drag, and goes back into memory before the cut. Only that stored number survives between frames,
// so a panel needs the same id every frame to keep its size.
bool horizontal(prefs::DockSide side) {
  return side == prefs::DockSide::Left || side == prefs::DockSide::Right;
}

ui::Id size_key(ui::Id id) { return id.with("side_panel_size"); }

}  // namespace

std::optional<float> remembered_panel_size(ui::Context& ctx, ui::Id id) {
  return ctx.memory().get<float>(size_key(id));
}

ui::ScreenRect take_side_panel(ui::Context& ctx, ui::ScreenRect& free, const SidePanelSpec& spec) {
  const bool across = horizontal(spec.side);
  const float room = std::max(0.0f, across ? free.width() : free.height());
  const std::optional<float> stored = remembered_panel_size(ctx, spec.id);
  // Imposing replaces the memory too, because the result is stored below: with 240 remembered and
  // a default of 200, later frames without `impose` start from 200.
  float size = spec.impose || !stored ? spec.default_size : *stored;
  // A NaN would pass through the clamp unchanged, and an infinity would survive it when `max_size`
  // is infinite.
  if (!std::isfinite(size)) size = spec.min_size;
  // std::clamp needs its low bound not above its high one, so the minimum wins a conflict: min 160
  // and max 120 give 160.
  size = std::clamp(size, spec.min_size, std::max(spec.min_size, spec.max_size));

  // The edge is dragged before the rectangle is cut, so the panel follows the pointer at once.
  if (spec.resizable) {
    float edge = 0;
    switch (spec.side) {
      case prefs::DockSide::Left: edge = free.min.x + size; break;
      case prefs::DockSide::Right: edge = free.max.x - size; break;
      case prefs::DockSide::Top: edge = free.min.y + size; break;
      case prefs::DockSide::Bottom: edge = free.max.y - size; break;
    }
    const ui::ScreenRect band =
        across ? ui::ScreenRect{{edge - side_panel_grab_half_width, free.min.y},
                                {edge + side_panel_grab_half_width, free.max.y}}
               : ui::ScreenRect{{free.min.x, edge - side_panel_grab_half_width},
                                {free.max.x, edge + side_panel_grab_half_width}};
    // The band is an area of its own above the docked panels, so that it gets the pointer first.
    char name[32];
    // The panel's id goes into the name so that each edge gets its own area; "edge_" and 16 hex
    // digits fit the buffer with the terminator.
    std::snprintf(name, sizeof name, "edge_%016llx",
                  static_cast<unsigned long long>(spec.id.value));
    ui::AreaOptions area;
    area.id = name;
    area.order = ui::Order::Middle;
    area.fixed_pos = band.min;
    area.fixed_size = band.size();
    ui::begin_area(ctx, area);
    const ui::Response grip =
        ui::interact(ctx, band, spec.id.with("resize_edge"), ui::Sense::drags());
    ui::end_area(ctx);
    // The drag counts as well as the hover, since the pointer can leave the narrow band while
    // dragging.
    if (grip.hovered || grip.dragged) {
      ctx.cursors().set_icon(across ? ui::CursorIcon::ResizeHorizontal
                                    : ui::CursorIcon::ResizeVertical);
    }
    if (grip.dragged) {
      if (const auto p = ctx.pointer_pos()) {
        // Thickness is measured from the outer edge, which stays put: a right panel with
        // free.max.x at 1000 and the pointer at 740 becomes 260 thick.
        switch (spec.side) {
          case prefs::DockSide::Left: size = p->x - free.min.x; break;
          case prefs::DockSide::Right: size = free.max.x - p->x; break;
          case prefs::DockSide::Top: size = p->y - free.min.y; break;
          case prefs::DockSide::Bottom: size = free.max.y - p->y; break;
        }
        size = std::clamp(size, spec.min_size, std::max(spec.min_size, spec.max_size));
      }
    }
  }
  // Stored before the limit to the room, so a small window doesn't shrink the remembered size: 300
  // in a room of 200 draws 200 and keeps 300.
  ctx.memory().insert(size_key(spec.id), size);

  const float taken = std::min(size, room);
  ui::ScreenRect rect = free;
  switch (spec.side) {
    case prefs::DockSide::Left:
      rect.max.x = free.min.x + taken;
      free.min.x = rect.max.x;
      break;
    case prefs::DockSide::Right:
      rect.min.x = free.max.x - taken;
      free.max.x = rect.min.x;
      break;
    case prefs::DockSide::Top:
      rect.max.y = free.min.y + taken;
      free.min.y = rect.max.y;
      break;
    case prefs::DockSide::Bottom:
      rect.min.y = free.max.y - taken;
      free.max.y = rect.min.y;
      break;
  }
  return rect;
}

}  // namespace kinu::app::workspace
