// Classic menu lists.
#include "app/classic/menu_lists.hpp"

#include <algorithm>
#include <vector>

#include "icons/tools_panel_icons.hpp"
#include "keymap/tool_titles.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::classic {
namespace {

constexpr float label_before = 46.0f;
constexpr float label_after = 10.0f;
constexpr float shortcut_extra = 28.0f;
constexpr float tool_row_height = 24.0f;
constexpr float tool_icon_side = 16.0f;

}  // namespace

float classic_menu_row_width(float label_width, std::optional<float> shortcut_width) {
  float width = label_width + label_before + label_after;
  if (shortcut_width) width += *shortcut_width + shortcut_extra;
  return width;
}

void classic_tool_flyout_menu(ui::Context& ctx, std::span<const ToolKind> tools, const Keymap& keymap,
                              ToolKind current, std::optional<ToolKind>& choice) {
  const std::vector<ToolTitleRow> rows = tool_title_rows(tools, keymap);
  float width = 0;
  for (const ToolTitleRow& row : rows) {
    const std::optional<float> keys =
        row.shortcut.empty() ? std::nullopt : std::optional<float>(widgets::text_width(ctx, row.shortcut));
    width = std::max(width, classic_menu_row_width(widgets::text_width(ctx, row.title), keys));
  }
  // The list is as wide as its widest row; the rows touch.
  const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 0});
  widgets::reserve_space({width, 0});
  const ui::Visuals& v = ctx.style().visuals;
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ToolKind tool = tools[i];
    const bool selected = tool == current;
    const ui::Response r = ui::allocate_exact_size(ctx, {std::max(width, widgets::available_size().x), tool_row_height},
                                                   ui::Sense::clicks(),
                                                   ui::make_id("classic_tool_flyout_row", static_cast<std::uint64_t>(tool)));
    widgets::widget_info_button_formatted(ctx, r, rows[i].title, selected);
    const ui::Painter painter = ui::Painter::current(ctx);
    if (selected || r.hovered) {
      const ui::Color fill = selected ? widgets::by_theme(v.dark_mode, 0x555555, 0xcecece)
                                      : widgets::by_theme(v.dark_mode, 0x3e3e3e, 0xe2e2e2);
      painter.rect_filled(r.rect, ui::Rounding::from_points(2), fill);
    }
    const float c = r.rect.center().y;
    const float icon_x = r.rect.min.x + label_before / 2;
    const float h = tool_icon_side / 2;
    icons::paint_tools_panel_icon(painter, ui::ScreenRect{{icon_x - h, c - h}, {icon_x + h, c + h}}, tool,
                                  v.text_color());
    painter.text({r.rect.min.x + label_before, c}, ui::Align2::left_center(), rows[i].title, font, v.text_color());
    if (!rows[i].shortcut.empty()) {
      painter.text({r.rect.max.x - label_after, c}, {ui::Align::Max, ui::Align::Center}, rows[i].shortcut, font,
                   v.weak_text_color());
    }
    if (!r.clicked) continue;
    choice = tool;
    widgets::close_current_popup();
  }
}

}  // namespace kinu::app::classic
