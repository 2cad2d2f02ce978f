// The tools panel: the Modern buttons and colour wells, or the Classic tool column with its
// flyout groups and the memory of the tool last used from each group.
#include "panels/tools_panel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/classic/menu_lists.hpp"
#include "app/classic/menus.hpp"
#include "app/classic/text_fields.hpp"
#include "icons/tool_icons.hpp"
#include "icons/tools_panel_icons.hpp"
#include "panels/tool_groups.hpp"
#include "panels/values.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels {
namespace {

constexpr float button_side = 26.0f;
constexpr float button_gap = 4.0f;
constexpr float icon_inset = 4.0f;
constexpr ui::Vec2 scroll_min{64, 64};
constexpr float well_side = 22.0f;

// The Classic column: buttons as wide as the panel within these bounds, 28 high, their
// backgrounds and icons centred on them.
constexpr float column_min_width = 22.0f;
constexpr float column_max_width = 36.0f;
constexpr float column_button_height = 28.0f;
constexpr ui::Vec2 column_background{32.0f, 25.6f};
constexpr float column_icon_side = 20.0f;
constexpr float column_spacing = 2.0f;
constexpr ui::Vec2 column_separator{32.0f, 4.0f};
constexpr float column_separator_thickness = 0.8f;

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

void column_separator_line(ui::Context& ctx, float left) {
  widgets::set_cursor_screen_pos({left, widgets::cursor_screen_pos().y});
  const ui::ScreenRect r = widgets::reserve_space(column_separator);
  const float y = std::round(r.center().y * 32.0f) / 32.0f;
  const ui::Color colour = widgets::by_theme(ctx.dark_theme(), 0x2b2b2b, 0xcdcdcd);
  ui::Painter::current(ctx).rect_filled(
      ui::ScreenRect{{r.min.x, y - column_separator_thickness / 2}, {r.max.x, y + column_separator_thickness / 2}}, {}, colour);
}

// One group's button: the tool its slot shows, highlighted while the current tool is one of
// the group's; a secondary click on a group of several opens its flyout.
void column_group_button(const FeatureContext& fc, ToolGroupMemory& memory, std::size_t group, float left, float width,
                         ToolKind current) {
  ui::Context& ctx = fc.ui;
  const Keymap none;
  const Keymap& keymap = fc.keymap != nullptr ? *fc.keymap : none;
  const auto tools = tool_group_tools(group);
  const ToolKind shown = tool_group_shown(memory, group);
  const bool active = tool_group_of(current) == group;
  widgets::set_cursor_screen_pos({left, widgets::cursor_screen_pos().y});
  const ui::Id id = ui::make_id("classic_tool_group", group);
  const ui::Response r = ui::allocate_exact_size(ctx, {width, column_button_height}, ui::Sense::clicks(), id);
  widgets::widget_info_toggle_button(ctx, r, tool_label_with_shortcuts(keymap, shown), active);
  const ui::Id flyout = id.with("flyout");
  const bool several = tools.size() > 1;
  const bool dark = ctx.dark_theme();
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Vec2 c = r.rect.center();
  const ui::ScreenRect back = ui::ScreenRect::from_center_size(c, column_background);
  ui::Color ink = ctx.style().visuals.text_color();
  if (active) {
    painter.rect_filled(back, ui::Rounding::same(5), widgets::by_theme(dark, 0x555555, 0xcecece));
    ink = widgets::by_theme(dark, 0xffffff, 0x0f0f0f);
  } else if (r.hovered || (several && widgets::popup_is_open(flyout))) {
    painter.rect_filled(back, ui::Rounding::same(3), widgets::by_theme(dark, 0x3e3e3e, 0xe2e2e2));
  }
  icons::paint_ui_icon(painter, ui::ScreenRect::from_center_size(c, {column_icon_side, column_icon_side}), shown, ink);
  if (several) {
    const ui::Vec2 mark[] = {{c.x + 13.0f, c.y + 9.8f}, {c.x + 13.0f, c.y + 6.6f}, {c.x + 9.8f, c.y + 9.8f}};
    painter.polygon(mark, widgets::by_theme(dark, 0x969696, 0x6e6e6e), {});
  }
  widgets::hover_text_owned(ctx, r, tool_hover_text(keymap, shown));
  if (r.clicked) {
    memory.slots[group] = static_cast<std::uint8_t>(shown);
    fc.out.run_action(MenuCommand::tool(shown));
  }
  if (!several) return;
  if (r.secondary_or_long()) widgets::open_popup(flyout);
  if (classic::begin_classic_menu(ctx, flyout)) {
    std::optional<ToolKind> chosen;
    classic::classic_tool_flyout_menu(ctx, tools, keymap, current, chosen);
    if (chosen) {
      memory.slots[group] = static_cast<std::uint8_t>(*chosen);
      fc.out.run_action(MenuCommand::tool(*chosen));
    }
    classic::end_classic_menu(ctx);
  }
}

// The Classic column: the current tool goes into its group's slot first, so that a tool chosen
// by shortcut or menu shows on its group's button too, and the record is stored back after.
void classic_tool_column(const FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  const ui::Id record_id = ui::make_id(widgets::key::classic_tools_panel);
  ToolGroupMemory memory = ctx.memory().get<ToolGroupMemory>(record_id).value_or(ToolGroupMemory{});
  const ToolKind current = fc.tools != nullptr ? fc.tools->tool : ToolKind::Selection;
  remember_tool(memory, current);
  // The column is as narrow as the panel: a wider scroll area would push its buttons out of it.
  const ui::Vec2 room = widgets::available_size();
  if (classic::begin_classic_scroll_area(ctx, ui::make_id("classic_tools"), {std::max(room.x, 1.0f), std::max(room.y, 1.0f)})) {
    const widgets::SpacingScope spacing({column_spacing, column_spacing});
    widgets::add_vertical_space(column_spacing);
    const float avail = widgets::available_size().x;
    const float width = std::clamp(avail, column_min_width, column_max_width);
    const float origin = widgets::cursor_screen_pos().x;
    const float left = origin + std::max(0.0f, (avail - width) / 2);
    const float separator_left = origin + std::max(0.0f, (avail - column_separator.x) / 2);
    for (std::size_t g = 0; g < tool_group_count; ++g) {
      column_group_button(fc, memory, g, left, width, current);
      if (tool_group_separator_after(g)) column_separator_line(ctx, separator_left);
    }
  }
  classic::end_classic_scroll_area();
  ctx.memory().insert(record_id, memory);
}

}  // namespace

void tools_panel(const FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  if (widgets::is_classic_chrome_on(ctx)) {
    classic_tool_column(fc);
    return;
  }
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
