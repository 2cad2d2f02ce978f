// The transform fields grid.
#include "panels/transform_fields.hpp"

#include <string_view>

#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::panels {
namespace {

// Where the grid's columns begin, points from its left edge: label, field, label, field.
constexpr float columns[4] = {0, 40, 130, 170};

// One label and its field in the grid's column pair `pair` (0 or 1) of the row at `row`.
bool grid_field(ui::Context& ctx, ui::Vec2 row, int pair, std::string_view name, double& value,
                std::string_view unit) {
  if (pair > 0) widgets::same_line();
  widgets::set_cursor_screen_pos({row.x + columns[2 * pair], row.y});
  return widgets::labelled_drag_field(ctx, name, value, unit,
                                      columns[2 * pair + 1] - columns[2 * pair]);
}

// A grid row of two fields; the next row begins below it.
bool grid_row(ui::Context& ctx, std::string_view first, double& a, std::string_view second,
              double& b, std::string_view unit) {
  const ui::Vec2 row = widgets::cursor_screen_pos();
  const bool a_changed = grid_field(ctx, row, 0, first, a, unit);
  const bool b_changed = grid_field(ctx, row, 1, second, b, unit);
  return a_changed || b_changed;
}

}  // namespace

void transform_fields_grid(ui::Context& ctx, bool& changed, double& x, double& y, double& scale_x,
                           double& scale_y, double& rotation, double& skew) {
  widgets::IdScope scope(ui::make_id("xform"));
  if (grid_row(ctx, "X", x, "Y", y, "")) changed = true;
  double w = scale_x * scale_percent;
  double h = scale_y * scale_percent;
  const ui::Vec2 row = widgets::cursor_screen_pos();
  if (grid_field(ctx, row, 0, "W %", w, "")) {
    scale_x = w / scale_percent;
    changed = true;
  }
  if (grid_field(ctx, row, 1, "H %", h, "")) {
    scale_y = h / scale_percent;
    changed = true;
  }
  if (grid_row(ctx, "Rot", rotation, "Skew", skew, "\u00b0")) changed = true;
}

}  // namespace kinu::app::panels
