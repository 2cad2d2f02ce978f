// The Classic colour popup's body.
#include "colour_ui/panel_scope.hpp"

#include <algorithm>
#include <cmath>

#include "colour/picker_channels.hpp"
#include "ui/painter.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::colour_ui {
namespace {

using ui::Color;

// Distances from the panel's edges: the 26.4 above the grid is the tools row's room, and the
// picker starts 8 below the grid's end, so it moves up when the folder closes.
constexpr float grid_left = 3.2f;
constexpr float grid_right = 1.6f;  // from the panel's right edge
constexpr float grid_top = 26.4f;
constexpr float grid_closed_height = 24;
constexpr float grid_open_extra = 21.6f + 6.4f;
constexpr float picker_gap = 8;
const ui::Shadow panel_shadow{{0, 3}, 12, 0, Color::black_alpha(110)};

// True only when there is a flag and it was off; a target without a flag, or one already set,
// reports nothing new.
bool mark_set(ColourTarget& t) {
  if (!t.colour_set || *t.colour_set) return false;
  *t.colour_set = true;
  return true;
}

}  // namespace

// With 13 rows an open folder takes 13 × 14 + 28 = 210 points.
float swatch_grid_height(bool folder_open, std::size_t own_swatches) {
  if (!folder_open) return grid_closed_height;
  return static_cast<float>(colour::swatch_rows(own_swatches)) * swatch_cell + grid_open_extra;
}

// The comparison must come before the assignment. `mark_set` runs on its own line because inside
// `differs || mark_set(target)` it would be skipped whenever the colour differs, leaving the flag
// off.
bool apply_swatch_colour(ColourTarget& target, core::Rgba8 colour) {
  const bool differs = target.colour != colour;
  target.colour = colour;
  const bool newly_set = mark_set(target);
  return differs || newly_set;
}

bool apply_picker_colour(ColourTarget& target, const widgets::PickerState& picker) {
  const core::Rgba8 next{picker.r, picker.g, picker.b, target.colour.a};
  const bool differs = target.colour != next;
  target.colour = next;
  const bool newly_set = mark_set(target);
  return differs || newly_set;
}

void refresh_picker_state(widgets::PickerState& p, core::Rgba8 c) {
  // Equal bytes return early, so hue and saturation that the bytes cannot express, as with grey,
  // stay where the user put them.
  if (p.r == c.r && p.g == c.g && p.b == c.b) return;
  colour::picker_from_bytes(p, c.r, c.g, c.b);
}

// The rows run from top to bottom, each seeing the colour the one before it left. Results go out
// through `in.changed` and `in.close`, which are only ever set here, so the caller clears them.
ui::Response colour_panel_scope(ui::Context& ctx, const ui::AreaOptions& area,
                                ColourPanelInputs& in, const ColourPanelParts& parts) {
  ui::begin_area(ctx, area);
  const ui::ScreenRect R = widgets::reserve_space(in.size);
  // Widened to the whole screen because the shadow falls outside the panel's rectangle and would
  // be cut off.
  const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(ctx.screen_rect());
  const float corner = std::round(std::clamp(std::min(R.width(), R.height()) / 2, 0.0f, 2.0f));
  painter.shadow(R, ui::Rounding::from_points(corner), panel_shadow);
  const bool dark = ctx.style().visuals.dark_mode;
  painter.rect(R, ui::Rounding::same(2), dark ? Color::gray(64) : Color::gray(238),
               ui::Stroke{1, dark ? Color::gray(50) : Color::gray(200)}, ui::StrokeKind::Inside);

  if (parts.tools_row && parts.tools_row(ctx, R, in.target, in.record)) in.changed = true;

  const std::size_t own_count = in.own_swatches ? in.own_swatches->size() : 0;
  const ui::ScreenRect grid{
      {R.min.x + grid_left, R.min.y + grid_top},
      {R.max.x - grid_right, R.min.y + grid_top + swatch_grid_height(in.folder_open, own_count)}};
  if (parts.swatch_grid) {
    static const widgets::SwatchList none;
    const SwatchPick picked = parts.swatch_grid(
        ctx, grid, in.folder, in.own_swatches ? *in.own_swatches : none, swatch_cell);
    std::optional<core::Rgba8> colour;
    if (const auto* own = std::get_if<swatch::Own>(&picked)) {
      // An index outside the list yields no colour, so nothing changes and the popup stays open.
      if (own->index < own_count) colour = (*in.own_swatches)[own->index];
    } else if (const auto* def = std::get_if<swatch::Default>(&picked)) {
      colour = def->colour;
    }
    if (colour) {
      // Picking the colour already in use closes the popup without reporting a change.
      if (apply_swatch_colour(in.target, *colour)) in.changed = true;
      in.close = true;
    }
  }

  if (in.record.picker_shown && parts.colour_picker) {
    // Done after the tools row and the grid, so a colour they changed in this frame reaches the
    // picker before it draws.
    refresh_picker_state(in.record.picker, in.target.colour);
    if (parts.colour_picker(ctx, in.button.with("colour_picker"), R.min.x, grid.max.y + picker_gap,
                            in.record.picker, in.record.bar_channel)) {
      if (apply_picker_colour(in.target, in.record.picker)) in.changed = true;
    }
  }
  // Clicks on the panel's empty parts stay with it. Claimed after the rows: the first widget
  // submitted under the pointer takes it, so claimed first it would hide them all.
  ui::interact(ctx, R, in.button.with("colour_panel_body"), ui::Sense::clicks());
  return ui::end_area(ctx);
}

}  // namespace kinu::app::colour_ui
