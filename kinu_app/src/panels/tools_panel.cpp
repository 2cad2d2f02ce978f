// The Modern tools panel: one button per tool and the colour wells of the tools.
#include "panels/tools_panel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/classic/menus.hpp"
#include "app/classic/text_fields.hpp"
#include "icons/tools_panel_icons.hpp"
#include "panels/values.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::panels {
namespace {

constexpr float button_side = 26.0f;
constexpr float button_gap = 4.0f;
constexpr float icon_inset = 4.0f;
constexpr ui::Vec2 scroll_min{64, 64};
constexpr float well_side = 22.0f;

ui::Response tool_button(const FeatureContext& fc, ToolKind tool, bool current) {
  ui::Context& ctx = fc.ui;
  const ui::Response r = ui::allocate_exact_size(ctx, {button_side, button_side}, ui::Sense::clicks(),
                                                 ui::make_id("tools_panel_tool", static_cast<std::uint64_t>(tool)));
  const ui::Style& style = ctx.style();
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Color fill = current ? style.visuals.selection.bg_fill : look.weak_bg_fill;
  painter.rect(r.rect, ui::Rounding::same(4), fill, look.bg_stroke);
  const ui::Color ink = current ? style.visuals.selection.stroke.color : look.fg_stroke.color;
  icons::paint_tools_panel_icon(painter, r.rect.expand(-icon_inset), tool, ink);
  const std::string_view name = tool_display_name(tool);
  widgets::widget_info_toggle_button(ctx, r, name, current);
  widgets::hover_text(ctx, r, name);
  return r;
}

void colour_well(ui::Context& ctx, bool stroke, core::Rgba8 colour) {
  const ui::Response r = ui::allocate_exact_size(ctx, {well_side, well_side}, ui::Sense::hover(),
                                                 ui::make_id("tools_panel_well", stroke ? 0 : 1));
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Color edge = ctx.style().visuals.widgets.inactive.fg_stroke.color;
  if (stroke) {
    // A ring shows the stroke colour, a filled square the fill colour.
    painter.rect(r.rect.expand(-2), ui::Rounding::same(3), ui::Color::transparent, ui::Stroke{4, classic::premultiplied(colour)});
    painter.rect_stroke(r.rect, ui::Rounding::same(4), ui::Stroke{1, edge}, ui::StrokeKind::Inside);
  } else {
    painter.rect(r.rect.expand(-2), ui::Rounding::same(3), classic::premultiplied(colour), ui::Stroke{1, edge});
  }
  widgets::widget_info_stroke_fill_well(ctx, r, stroke, colour);
}

}  // namespace

void tools_panel(const FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  const ToolKind current = fc.tools != nullptr ? fc.tools->tool : ToolKind::Selection;
  const ui::Vec2 room = widgets::available_size();
  const auto columns = static_cast<std::size_t>(std::max(1.0f, std::floor((room.x + button_gap) / (button_side + button_gap))));
  if (widgets::begin_scroll_area(ui::make_id("tools_panel_scroll"), {std::max(room.x, scroll_min.x), std::max(room.y, scroll_min.y)},
                                 classic::classic_scroll_look(ctx.dark_theme()))) {
    const widgets::SpacingScope spacing({button_gap, button_gap});
    for (std::size_t i = 0; i < tool_kind_names.size(); ++i) {
      if (i % columns != 0) widgets::same_line(button_gap);
      const auto tool = static_cast<ToolKind>(i);
      if (tool_button(fc, tool, tool == current).clicked) fc.out.run_action(MenuCommand::tool(tool));
    }
    widgets::add_vertical_space(button_gap * 2);
    const Prefs defaults;
    const Prefs& prefs = fc.prefs != nullptr ? *fc.prefs : defaults;
    colour_well(ctx, true, prefs.stroke_color);
    if (columns > 1) widgets::same_line(button_gap);
    colour_well(ctx, false, prefs.fill_color);
  }
  widgets::end_scroll_area();
}

}  // namespace kinu::app::panels
