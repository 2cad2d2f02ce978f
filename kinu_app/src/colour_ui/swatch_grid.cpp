// The swatch grid and the colour chip.
#include "colour_ui/swatch_grid.hpp"

#include <algorithm>
#include <cmath>

#include "classic/look.hpp"
#include "classic/text_fields.hpp"
#include "icons/small_icons.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::colour_ui {
namespace {

using ui::Color;
using widgets::by_theme;

// Draws the folder of swatches and, for other callers, single colour chips. swatch_grid lays out a
// header whose click flips an open flag kept in interface memory under the folder id, and stops
// there while the folder is closed. Open, it paints the default swatches followed by the own ones
// on a black well, then the selection and hover outlines. Hover and click both go through
// colour::swatch_at with the same origin and cell, so the outlined swatch is the one a click
// returns.
constexpr float header_height = 19.6f;
constexpr ui::Vec2 arrow_at{10.8f, 12.4f};
constexpr ui::ScreenRect folder_icon{{24.0f, 4.8f}, {38.4f, 16.8f}};
constexpr ui::Vec2 header_text_at{46.4f, 12.4f};
constexpr float well_top = 21.6f;
constexpr float inset_min = 3.2f, inset_max = 40.8f, inset_slack = 6.4f;
constexpr float chip_gap = 0.6f;  // each chip shrinks by this, so black lines of twice it part them
constexpr float selected_outline = 1.6f;
constexpr float hover_outline = 1.0f;
const Color dark_checker_square = Color::gray(90);
const Color no_colour_line = Color::from_rgb(214, 40, 40);

Color premultiplied(core::Rgba8 c) { return classic::premultiplied(c); }

void paint_cell(const ui::Painter& painter, ui::ScreenRect chip, core::Rgba8 colour, bool dark) {
  // An opaque colour would hide the checkerboard completely, so it is painted alone.
  if (colour.a == 255) {
    painter.rect_filled(chip, {}, premultiplied(colour));
    return;
  }
  classic::paint_checkerboard(painter, chip, chip_checker_colour(dark), dark_checker_square);
  painter.rect_filled(chip, {}, premultiplied(colour));
}

std::optional<core::Rgba8> cell_colour(std::size_t column, std::size_t row,
                                       std::span<const core::Rgba8> own) {
  if (row < colour::default_swatch_rows) return colour::default_swatch(column, row);
  // Own swatches continue row by row below the defaults, so index 0 is column 0 of the first row
  // after them; an index past the end is an empty cell.
  const std::size_t index = colour::swatch_columns * (row - colour::default_swatch_rows) + column;
  if (index < own.size()) return own[index];
  return std::nullopt;
}

}  // namespace

bool swatch_folder_open(ui::Context& ctx, ui::Id folder) {
  // A folder that was never toggled has no stored value and counts as open.
  return ctx.memory().get<bool>(folder).value_or(true);
}

ui::Id swatch_folder_id(std::string_view word) {
  return ui::make_id("velmora_swatch_folder_open", word);
}

ui::Color chip_checker_colour(bool dark) { return by_theme(dark, 0xc4c4c4, 0xaaaaaa); }

void paint_swatch_chip(const ui::Painter& painter, ui::ScreenRect rect, core::Rgba8 colour,
                       bool has_colour, float rounding, ui::Color checker) {
  // Without a colour both `colour` and `rounding` are ignored: the chip is white with a fixed
  // corner of 3 and a red diagonal.
  if (!has_colour) {
    painter.rect_filled(rect, ui::Rounding::same(3), Color::white);
    painter.line_segment({rect.min.x + 2, rect.max.y - 1.5f}, {rect.max.x - 2, rect.min.y + 1.5f},
                         ui::Stroke{1.5f, no_colour_line});
    return;
  }
  // The radius becomes a whole number from 0 to 255: 3.6 gives 4 and -2 gives 0.
  const ui::Rounding corner =
      ui::Rounding::from_points(std::clamp(std::round(rounding), 0.0f, 255.0f));
  if (colour.a < 255) classic::paint_checkerboard(painter, rect, checker, dark_checker_square);
  painter.rect_filled(rect, corner, premultiplied(colour));
}

colour::SwatchPick swatch_grid(ui::Context& ctx, ui::ScreenRect rect, ui::Id folder,
                               std::span<const core::Rgba8> own, float cell,
                               std::optional<std::size_t> selected_own, bool background) {
  const bool dark = ctx.style().visuals.dark_mode;
  const ui::Painter painter = ui::Painter::current(ctx);
  if (background) {
    painter.rect(rect, {}, by_theme(dark, 0x2f2f2f, 0xf4f4f4),
                 ui::Stroke{1, by_theme(dark, 0x525252, 0xbebebe)}, ui::StrokeKind::Inside);
  }
  const ui::Vec2 o = rect.min;
  bool open = swatch_folder_open(ctx, folder);
  // The row and the well derive their ids from the folder's, so grids shown with different folders
  // keep their interactions apart.
  const ui::Response row = ui::interact(ctx, ui::ScreenRect{o, {rect.max.x, o.y + header_height}},
                                        folder.with("row"), ui::Sense::clicks());
  widgets::widget_info_default_swatches_folder(ctx, row, open);
  if (row.clicked) {
    // The local flag flips along with the stored one, so the arrow, the icon and the grid follow
    // the click in this same frame.
    open = !open;
    ctx.memory().insert(folder, open);
  }
  widgets::request_cursor_near_edge(ctx, row, o.x + arrow_at.x);
  const Color fg = ctx.style().visuals.widgets.noninteractive.fg_stroke.color;
  classic::section_arrow(painter, o + arrow_at, open ? 1.0f : 0.0f, fg);
  icons::paint_small_icon(painter, folder_icon.translate(o),
                          open ? icons::SmallIcon::FolderOpen : icons::SmallIcon::FolderClosed, fg);
  painter.text(o + header_text_at, ui::Align2::left_center(), "Default Swatches",
               ctx.style().text_style(ui::TextStyle::Body), ctx.style().visuals.text_color());
  if (!open) return {};

  const std::size_t rows = colour::swatch_rows(own.size());
  const float grid_width = static_cast<float>(colour::swatch_columns) * cell;
  // The inset takes the width left over, within limits: a 358.4 wide rectangle with a 320 wide
  // grid gives 358.4 - 320 - 6.4 = 32, while a 350 wide grid gives 2, raised to 3.2.
  const float inset = std::clamp(rect.width() - grid_width - inset_slack, inset_min, inset_max);
  const ui::Vec2 origin{o.x + inset, o.y + well_top};
  const ui::ScreenRect well =
      ui::ScreenRect::from_min_size(origin, {grid_width, static_cast<float>(rows) * cell});
  const ui::Response r = ui::interact(ctx, well, folder.with("well"), ui::Sense::clicks());
  widgets::widget_info_default_swatches(ctx, r);
  painter.rect_filled(well.expand(chip_gap), {}, Color::black);
  for (std::size_t row_i = 0; row_i < rows; ++row_i) {
    for (std::size_t col = 0; col < colour::swatch_columns; ++col) {
      const auto colour = cell_colour(col, row_i, own);
      // Cells after the last own swatch stay black.
      if (!colour) continue;
      const ui::ScreenRect square = ui::ScreenRect::from_min_size(
          {origin.x + static_cast<float>(col) * cell, origin.y + static_cast<float>(row_i) * cell},
          {cell, cell});
      paint_cell(painter, square.expand(-chip_gap), *colour, dark);
    }
  }
  const auto square_of = [&](std::size_t index) {
    // The index counts own swatches only, so the default rows are added back to find the row in
    // the grid.
    const std::size_t row_i = colour::default_swatch_rows + index / colour::swatch_columns;
    return ui::ScreenRect::from_min_size(
        {origin.x + static_cast<float>(index % colour::swatch_columns) * cell,
         origin.y + static_cast<float>(row_i) * cell},
        {cell, cell});
  };
  // A selection past the end of the list, as after a removal, draws no outline.
  if (selected_own && *selected_own < own.size()) {
    painter.rect_stroke(square_of(*selected_own), {}, ui::Stroke{selected_outline, Color::white},
                        ui::StrokeKind::Outside);
  }
  if (r.hovered && r.interact_pointer_pos) {
    const ui::Vec2 p = *r.interact_pointer_pos;
    const colour::SwatchPick under =
        colour::swatch_at(p.x - origin.x, p.y - origin.y, cell, own.size());
    // An empty pick means there is no swatch under the pointer, so neither the outline nor the
    // dropper pointer appears.
    if (!std::holds_alternative<std::monostate>(under)) {
      // Finds the cell's corner again from the pointer: with a cell of 16, an offset of 37 is
      // column 2, whose square runs from 32 to 48.
      const float cx = std::floor((p.x - origin.x) / cell),
                  cy = std::floor((p.y - origin.y) / cell);
      const ui::ScreenRect square =
          ui::ScreenRect::from_min_size({origin.x + cx * cell, origin.y + cy * cell}, {cell, cell});
      painter.rect_stroke(square.expand(-chip_gap), {}, ui::Stroke{hover_outline, Color::white},
                          ui::StrokeKind::Inside);
      widgets::pointer_asked_set(ctx, widgets::PointerRequest::of(widgets::PointerKind::Dropper));
    }
  }
  // The position is optional and is read below, so a click without one counts as no pick.
  if (!r.clicked || !r.interact_pointer_pos) return {};
  const ui::Vec2 p = *r.interact_pointer_pos;
  return colour::swatch_at(p.x - origin.x, p.y - origin.y, cell, own.size());
}

}  // namespace kinu::app::colour_ui
