// The symbol picker list.
#include "app/classic/symbol_picker.hpp"

#include <algorithm>

#include "app/classic/menus.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::classic {
namespace {

// Draws a scrolling list of symbols to pick from, with a tick at the current one. The caller
// measures the width first and passes it in with the picker; the list then fixes its height and
// draws the rows inside the scroll area. A pick goes back through the picker, and a click on a row
// closes the popup.
constexpr float row_height = 22.0f;
constexpr float name_x = 46.0f;
constexpr float tick_width = 1.6f;

}  // namespace

// Measured in the Body font the rows are painted with, so the two must change together. With no
// entries the result is the margin alone.
float symbol_picker_width(ui::Context& ctx, std::span<const SymbolPickerEntry> entries) {
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  float widest = 0;
  for (const SymbolPickerEntry& e : entries) widest = std::max(widest, ui::text_width(ctx, e.name, font));
  return widest + symbol_picker_name_margin;
}

void symbol_picker_list(ui::Context& ctx, float max_height, const SymbolPicker& picker) {
  // Short lists shrink to fit: with a maximum of 300, 5 entries take 5 * 22 = 110, while 20
  // entries would need 440 and are held to 300.
  const float height = std::min(max_height, row_height * static_cast<float>(picker.entries.size()));
  if (begin_classic_scroll_area(ctx, ui::make_id("symbol_picker_list"), {picker.row_width, height})) {
    symbol_picker_rows(ctx, picker);
  }
  // Runs whether or not the area reported that its contents should be drawn.
  end_classic_scroll_area();
}

void symbol_picker_rows(ui::Context& ctx, const SymbolPicker& picker) {
  const ui::Visuals& v = ctx.style().visuals;
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  for (const SymbolPickerEntry& e : picker.entries) {
    const bool current = e.id == picker.current;
    // The row's id comes from the symbol's id, so symbols that share a name stay apart and a row
    // keeps its id when the order changes.
    const ui::Response r = ui::allocate_exact_size(ctx, {picker.row_width, row_height}, ui::Sense::clicks(),
                                                   ui::make_id("symbol_picker_row", e.id.value));
    widgets::widget_info_button_formatted(ctx, r, e.name, current);
    const ui::Painter painter = ui::Painter::current(ctx);
    if (r.hovered) painter.rect_filled(r.rect, {}, widgets::by_theme(v.dark_mode, 0x35404d, 0xc8d4e2));
    const float x = r.rect.min.x;
    const float c = r.rect.center().y;
    if (current) {
      // Offsets from the row's left edge and vertical middle. The tick ends at 14.6, well short of
      // the name at 46.
      const ui::Vec2 tick[] = {{x + 5.6f, c + 0.2f}, {x + 8.8f, c + 3.4f}, {x + 14.6f, c - 3.6f}};
      painter.line(tick, ui::Stroke{tick_width, widgets::by_theme(v.dark_mode, 0x5ca8ff, 0x005fbe)});
    }
    painter.text({x + name_x, c}, ui::Align2::left_center(), e.name, font, v.text_color());
    if (!r.clicked) continue;
    // A click on the current symbol only closes the list, so the caller sees no pick.
    if (!current) picker.picked = e.id;
    widgets::close_current_popup();
  }
}

}  // namespace kinu::app::classic
