// Classic style modifiers and menu marks.
#include "widgets/classic_styles.hpp"

#include <array>

#include "ui/rich_text.hpp"
#include "widgets/ui_state.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::widgets {
namespace {

using ui::Color;

// Maps 0 to 4 to noninteractive, inactive, hovered, active and open. The index is not checked, so
// callers must stay in that range. The array is local but holds pointers into `w`, so the returned
// reference lives as long as the style does.
ui::WidgetVisuals& state(ui::WidgetsVisuals& w, int i) {
  std::array<ui::WidgetVisuals*, 5> all{&w.noninteractive, &w.inactive, &w.hovered, &w.active,
                                        &w.open};
  return *all[static_cast<std::size_t>(i)];
}

constexpr float menu_text_size = 12.0f;

// Both Classic popups start from the light palette whatever the theme, with their own frame.
ui::Visuals& light_popup(ui::Style& s, ui::Color fill, ui::Color stroke, ui::Shadow shadow,
                         float rounding) {
  // This replaces the whole palette, so any change made to `s.visuals` earlier is lost. Callers
  // make theirs afterwards, through the returned reference into `s`.
  s.visuals = ui::light_visuals();
  ui::Visuals& v = s.visuals;
  v.window_fill = fill;
  v.window_stroke = ui::Stroke{1, stroke};
  v.popup_shadow = shadow;
  v.menu_rounding = rounding;
  return v;
}

}  // namespace

// The font is captured by value, so the modifier can run after this call has returned.
ui::StyleModifier classic_menu_style(std::optional<ui::FontId> font) {
  return [font](ui::Style& s) {
    ui::Visuals& v = light_popup(s, hex(0xf9f9f9), hex(0xe5e5e5),
                                 ui::Shadow{{0, 3}, 12, 0, Color::black_alpha(110)}, 5);
    for (int i = 0; i < 5; ++i) {
      ui::WidgetVisuals& w = state(v.widgets, i);
      w.fg_stroke.color = hex(0x161616);
      w.rounding = 4;
      w.expansion = 0;
      // Index 0, the noninteractive state, keeps the light palette's background stroke; the four
      // interactive states lose theirs.
      if (i > 0) w.bg_stroke = ui::Stroke{};
    }
    v.override_weak_text_color = hex(0x161616);
    v.widgets.noninteractive.weak_bg_fill = hex(0xf9f9f9);
    v.widgets.inactive.weak_bg_fill = Color::transparent;
    v.widgets.hovered.weak_bg_fill = hex(0xe8e8e8);
    v.widgets.active.weak_bg_fill = hex(0xdedede);
    v.widgets.open.weak_bg_fill = hex(0xe8e8e8);
    v.disabled_alpha = 0.345f;
    s.spacing.item_spacing.y = 0;
    s.spacing.button_padding = {2, 0};
    s.spacing.menu_margin = ui::Margin{8, 8, 2, 2};
    // Without a font the text styles already in `s` stay, as only the visuals were reset.
    if (font) {
      s.text_styles[ui::TextStyle::Body] = *font;
      s.text_styles[ui::TextStyle::Button] = *font;
    }
  };
}

// Unlike the popup styles this edits the current visuals in place, so what it does not set stays
// as the theme has it. Dark mode is read when the modifier runs, not when it is built.
ui::StyleModifier menu_bar_button_style(bool classic_fonts) {
  return [classic_fonts](ui::Style& s) {
    ui::WidgetsVisuals& w = s.visuals.widgets;
    const bool dark = s.visuals.dark_mode;
    w.inactive.weak_bg_fill = Color::transparent;
    w.inactive.bg_stroke = ui::Stroke{};
    w.open.bg_stroke = ui::Stroke{};
    for (ui::WidgetVisuals* look : {&w.hovered, &w.active}) {
      look->weak_bg_fill = by_theme(dark, 0x3a3a3a, 0xececec);
      look->bg_stroke = ui::Stroke{1, by_theme(dark, 0x545454, 0xbebebe)};
      look->expansion = 0;
    }
    s.spacing.button_padding = {2, 0};
    // Overrides the padding set just above. With no space between items, neighbouring labels stand
    // 7.5 + 7.5 = 15 points apart, all of it inside the buttons.
    if (classic_fonts) {
      s.spacing.button_padding = {7.5f, 0};
      s.spacing.item_spacing.x = 0;
    }
  };
}

ui::StyleModifier classic_tooltip_style(std::optional<ui::FontId> font) {
  return [font](ui::Style& s) {
    ui::Visuals& v = light_popup(s, hex(0xffffff), hex(0xd6d6d6),
                                 ui::Shadow{{0, 2}, 6, 0, Color::black_alpha(70)}, 0);
    v.widgets.noninteractive.fg_stroke.color = hex(0x262626);
    s.spacing.menu_margin = ui::Margin{7, 7, 4, 4};
    if (font) s.text_styles[ui::TextStyle::Body] = *font;
  };
}

// Draws outside the item, so the painter's clip must reach at least 9.6 points past its right
// edge. For an edge at 100 and a centre at 20 the points are (106, 16.4), (109.6, 20) and (106,
// 23.6).
void submenu_arrow(const ui::Painter& painter, ui::ScreenRect item, ui::Color color) {
  const float cy = item.center().y;
  const float r = item.max.x;
  const ui::Vec2 points[] = {{r + 6, cy - 3.6f}, {r + 9.6f, cy}, {r + 6, cy + 3.6f}};
  painter.line(points, ui::Stroke{1.2f, color});
}

ItemPainter menu_check_mark(bool checked) {
  return [checked](const ui::Painter& painter, ui::ScreenRect item, ui::Color color) {
    if (!checked) return;
    const float cy = item.center().y;
    const float l = item.min.x;
    // The mark lies wholly left of the item: with its left edge at 50 it spans x 28.2 to 36, so
    // the menu needs that much room there.
    const ui::Vec2 points[] = {{l - 21.8f, cy + 0.2f}, {l - 19, cy + 3}, {l - 14, cy - 3.2f}};
    painter.line(points, ui::Stroke{1.4f, color});
  };
}

float text_width(ui::Context& ctx, std::string_view text) {
  return ui::text_width(ctx, text, ctx.style().text_style(ui::TextStyle::Body));
}

// The empty result can go straight to the popup styles above, which then leave the text styles
// alone.
std::optional<ui::FontId> classic_text_font(ui::Context& ctx) {
  if (!is_classic_fonts_on(ctx)) return std::nullopt;
  return ui::FontId{classic_text_size(menu_text_size), ui::FontFamily::proportional()};
}

}  // namespace kinu::app::widgets
