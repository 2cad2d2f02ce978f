// The symbol picker list.
#include "classic/symbol_picker.hpp"

#include <algorithm>

#include "classic/menus.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

constexpr float picker_row_height = 22.0f;
constexpr float name_x = 46.0f;
constexpr float tick_width = 1.6f;
constexpr float classic_tick_width = 1.4f;
// The Classic check mark is drawn about a point this far before the menu row's label.
constexpr float classic_mark_offset = 18.0f;

}  // namespace

float symbol_picker_width(ui::Context& ctx, std::span<const SymbolPickerEntry> entries) {
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  float widest = 0;
  for (const SymbolPickerEntry& e : entries)
    widest = std::max(widest, ui::text_width(ctx, e.name, font));
  return widest + symbol_picker_name_margin;
}

void symbol_picker_list(ui::Context& ctx, float max_height, const SymbolPicker& picker) {
  const float height =
      std::min(max_height, picker_row_height * static_cast<float>(picker.entries.size()));
  if (begin_classic_scroll_area(ctx, ui::make_id("symbol_picker_list"),
                                {picker.row_width, height})) {
    if (widgets::is_classic_chrome_on(ctx)) {
      classic_symbol_picker_rows(ctx, picker);
    } else {
      symbol_picker_rows(ctx, picker);
    }
  }
  end_classic_scroll_area();
}

namespace {

// The look that differs between the plain and the Classic rows.
struct PickerRowLook {
  ui::FontId font;
  // Paints the current symbol's mark on a row at its left edge x and vertical centre c.
  void (*mark)(const ui::Painter&, float x, float c, ui::Color);
};

void plain_tick(const ui::Painter& painter, float x, float c, ui::Color colour) {
  const ui::Vec2 tick[] = {{x + 5.6f, c + 0.2f}, {x + 8.8f, c + 3.4f}, {x + 14.6f, c - 3.6f}};
  painter.line(tick, ui::Stroke{tick_width, colour});
}

// The Classic menus' check mark, drawn for a marker standing where the name begins.
void classic_tick(const ui::Painter& painter, float x, float c, ui::Color colour) {
  const float m = x + name_x - classic_mark_offset;
  const ui::Vec2 tick[] = {{m - 3.8f, c + 0.2f}, {m - 1.0f, c + 3.0f}, {m + 4.0f, c - 3.2f}};
  painter.line(tick, ui::Stroke{classic_tick_width, colour});
}

void picker_rows(ui::Context& ctx, const SymbolPicker& picker, const PickerRowLook& look) {
  const ui::Visuals& v = ctx.style().visuals;
  for (const SymbolPickerEntry& e : picker.entries) {
    const bool current = e.id == picker.current;
    const ui::Response r =
        ui::allocate_exact_size(ctx, {picker.row_width, picker_row_height}, ui::Sense::clicks(),
                                ui::make_id("symbol_picker_row", e.id.value));
    widgets::widget_info_button_formatted(ctx, r, e.name, current);
    const ui::Painter painter = ui::Painter::current(ctx);
    if (r.hovered)
      painter.rect_filled(r.rect, {}, widgets::by_theme(v.dark_mode, 0x35404d, 0xc8d4e2));
    const float x = r.rect.min.x;
    const float c = r.rect.center().y;
    if (current) look.mark(painter, x, c, widgets::by_theme(v.dark_mode, 0x5ca8ff, 0x005fbe));
    painter.text({x + name_x, c}, ui::Align2::left_center(), e.name, look.font, v.text_color());
    if (!r.clicked) continue;
    if (!current) picker.picked = e.id;
    widgets::close_current_popup();
  }
}

}  // namespace

void symbol_picker_rows(ui::Context& ctx, const SymbolPicker& picker) {
  picker_rows(ctx, picker, {ctx.style().text_style(ui::TextStyle::Body), plain_tick});
}

void classic_symbol_picker_rows(ui::Context& ctx, const SymbolPicker& picker) {
  // The rows touch, as in the Classic menus.
  const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 0});
  const ui::FontId font =
      widgets::classic_text_font(ctx).value_or(ctx.style().text_style(ui::TextStyle::Body));
  picker_rows(ctx, picker, {font, classic_tick});
}

}  // namespace kinu::app::classic
