// The Classic kit's labels, rows, dialog buttons and check boxes.
#include "widgets/classic_kit.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/rich_text.hpp"
#include "widgets/access.hpp"
#include "widgets/ui_state.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::widgets {
namespace {

using ui::Color;

// Builds rows, dialog buttons and check boxes that take one of two paths on each call: the
// toolkit's ImGui widget, or a hand-painted one when is_classic_chrome_on holds. The painted path
// first allocates an exact rectangle, whose response carries hover and click, and then paints into
// it, so its colours follow the pointer in the same frame. On both paths the widget is described
// for accessibility once it has been sensed, and its response goes back to the caller.
// toolkit_button skips the choice and uses the toolkit widget throughout.
constexpr float label_gap = 21.5f;  // box or circle and the gap after it
constexpr float classic_label_stretch = 1.22f;
constexpr float least_label_height = 18.0f;

constexpr float option_row_extra = 50.8f;  // the tick's column and the margins
constexpr float option_row_text_x = 20.8f;
constexpr float option_row_tick_x = 15.6f;  // from the right edge

constexpr float dialog_button_height = 25.6f;
constexpr float dialog_button_rounding = 13.0f;
constexpr float dialog_button_border = 1.6f;

constexpr float check_box_side = 12.0f;

bool dark(ui::Context& ctx) { return ctx.style().visuals.dark_mode; }

float available_width() { return std::max(0.0f, ImGui::GetContentRegionAvail().x); }

// Library widgets describe nothing themselves; the rows below name theirs.
void describe_library(ui::Context& ctx, const ui::Response& r, ui::Role role, std::string_view text,
                      bool selected) {
  ui::describe(ctx.access(), r, [&] {
    return ui::WidgetInfo{role, true, std::string(text), std::nullopt, selected};
  });
}

// The text doubles as the ImGui identifier, so two buttons with the same text in one window need
// separate ID scopes. A press reported by either ImGui::Button or the item's response counts as a
// click.
ui::Response plain_button(ui::Context& ctx, std::string_view text) {
  const bool pressed = ImGui::Button(std::string(text).c_str());
  ui::Response r = ui::last_item_response(ctx);
  r.clicked = r.clicked || pressed;
  return r;
}

// Measuring and painting both take their font from here; if they differed, text could overrun the
// width computed for its button.
ui::FontId dialog_button_font(ui::Context& ctx) {
  return is_classic_fonts_on(ctx) ? ui::FontId{12.108108f, ui::FontFamily::named("Title")}
                                  : ui::FontId::proportional(12.5f);
}

}  // namespace

float classic_dialog_button_width(ui::Context& ctx, std::string_view text, float min_width) {
  const ui::Vec2 pad = ctx.style().spacing.button_padding;
  // Padding is added on both sides before the minimum applies: text 40 wide with padding 10 gives
  // 60, which a min_width of 75 raises to 75.
  return std::max(min_width, ui::text_width(ctx, text, dialog_button_font(ctx)) + 2 * pad.x);
}

// Paints one line, shortened to max_width and centred vertically on center_y. The result says
// whether the text was cut, and it is returned even when nothing fits and nothing is painted.
bool paint_text_in_rect(const ui::Painter& painter, float x, float center_y, std::string_view text,
                        const ui::FontId& font, ui::Color color, float max_width) {
  const ui::ElidedText row = ui::elide_to_width(painter.context(), text, font, max_width);
  if (!row.text.empty())
    painter.text(ui::Vec2{x, center_y}, ui::Align2::left_center(), row.text, font, color);
  return row.cut;
}

ui::Color state_text_color(ui::Context& ctx, const ui::Response& r) {
  const ui::WidgetsVisuals& w = ctx.style().visuals.widgets;
  // The order decides which state wins: a widget that senses neither click nor drag stays in the
  // passive colour even under the pointer, and press or focus outranks hover.
  if (!r.sense.click && !r.sense.drag) return w.noninteractive.fg_stroke.color;
  if (r.pointer_down_on || r.has_focus || r.clicked) return w.active.fg_stroke.color;
  if (r.hovered) return w.hovered.fg_stroke.color;
  return w.inactive.fg_stroke.color;
}

LabelGalley label_galley(ui::Context& ctx, std::string_view text, ui::Vec2 least) {
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  const float text_w = ui::text_width(ctx, text, font);
  // A single space supplies the line height, so it does not depend on the text and holds for an
  // empty label too.
  const float text_h = ui::rich_text_size(ctx, ui::RichText(" "), font).y;
  // Text 50 wide gives 50 * 1.22 + 21.5 = 82.5 with Classic fonts and 71.5 without, unless least.x
  // is larger. text_rect below keeps the unstretched width and starts at the row's left edge,
  // without the gap.
  const float width = std::max(
      text_w * (is_classic_fonts_on(ctx) ? classic_label_stretch : 1.0f) + label_gap, least.x);
  const float height = std::max({ctx.style().spacing.interact_size.y, least_label_height, least.y});
  LabelGalley out{
      ui::allocate_exact_size(ctx, {width, height}, ui::Sense::clicks()), std::string(text), {}};
  const ui::ScreenRect& r = out.response.rect;
  out.text_rect =
      ui::ScreenRect::from_min_size({r.min.x, r.center().y - text_h / 2}, {text_w, text_h});
  return out;
}

ui::Response labelled_row(ui::Context& ctx, bool enabled, bool selected, std::string_view text,
                          float width) {
  // Both branches have to reach the EndDisabled below; an early return in between would leave the
  // rest of the window disabled.
  ImGui::BeginDisabled(!enabled);
  ui::Response r;
  if (!is_classic_chrome_on(ctx)) {
    const bool pressed =
        ImGui::Selectable(std::string(text).c_str(), selected, 0, ImVec2(width, 0));
    r = ui::last_item_response(ctx);
    r.clicked = r.clicked || pressed;
    describe_library(ctx, r, ui::Role::Button, text, selected);
  } else {
    const bool d = dark(ctx);
    const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
    // A width of zero or less means the space left. The text and its margins set a floor: text 100
    // wide with width 120 still makes a row of 150.8.
    const float row_width = std::max(width > 0 ? width : available_width(),
                                     ui::text_width(ctx, text, font) + option_row_extra);
    r = ui::allocate_exact_size(ctx, {row_width, ctx.style().spacing.interact_size.y},
                                ui::Sense::clicks());
    describe_library(ctx, r, ui::Role::Button, text, selected);
    const ui::Painter painter = ui::Painter::current(ctx);
    const float cy = r.rect.center().y;
    if (r.hovered) painter.rect_filled(r.rect, {}, by_theme(d, 0x35404d, 0xc8d4e2));
    if (selected) {
      const float x = r.rect.max.x - option_row_tick_x;
      const ui::Vec2 tick[] = {{x - 4.4f, cy + 0.2f}, {x - 1.2f, cy + 3.4f}, {x + 4.6f, cy - 3.6f}};
      painter.line(tick, ui::Stroke{1.6f, by_theme(d, 0x54a3f6, 0x005fbe)});
    }
    painter.text({r.rect.min.x + option_row_text_x, cy}, ui::Align2::left_center(), text, font,
                 ctx.style().visuals.text_color());
  }
  ImGui::EndDisabled();
  return r;
}

ui::Response toolkit_button(ui::Context& ctx, std::string_view text) {
  const ui::Response r = plain_button(ctx, text);
  describe_library(ctx, r, ui::Role::Button, text, false);
  return r;
}

// The kind picks colours on the painted path only: 0 is filled with white text, 1 has a faint
// border, 3 is filled and ringed, and any other value gets a strong border without fill. The
// toolkit path ignores both those looks and min_width, but kind 3 is described as selected on
// either path.
ui::Response classic_dialog_button(ui::Context& ctx, std::string_view text, std::uint8_t kind,
                                   bool enabled, float min_width) {
  ImGui::BeginDisabled(!enabled);
  ui::Response r;
  if (!is_classic_chrome_on(ctx)) {
    r = plain_button(ctx, text);
  } else {
    const bool d = dark(ctx);
    struct Look {
      std::optional<Color> fill;
      Color hover_fill;
      std::optional<Color> border;
      bool white_text;
    };
    Look look;
    switch (kind) {
      case 0: look = {hex(0x0367e0), hex(0x1476eb), std::nullopt, true}; break;
      case 1:
        look = {std::nullopt, by_theme(d, 0x3e3e3e, 0xececec), by_theme(d, 0x545454, 0x969696),
                false};
        break;
      case 3:
        look = {by_theme(d, 0x555555, 0xcecece), by_theme(d, 0x3e3e3e, 0xe2e2e2),
                by_theme(d, 0xebebeb, 0x191919), false};
        break;
      default:
        look = {std::nullopt, by_theme(d, 0x3e3e3e, 0xececec), by_theme(d, 0xebebeb, 0x191919),
                false};
        break;
    }
    const ui::FontId font = dialog_button_font(ctx);
    r = ui::allocate_exact_size(
        ctx, {classic_dialog_button_width(ctx, text, min_width), dialog_button_height},
        ui::Sense::clicks());
    const ui::Painter painter = ui::Painter::current(ctx);
    // Holding the button down keeps it lit even if the pointer slides off. Unlit, a look without a
    // fill of its own is transparent and shows what lies behind.
    const bool lit = r.hovered || r.pointer_down_on;
    const Color fill = lit ? look.hover_fill : look.fill.value_or(Color::transparent);
    const ui::Stroke border =
        look.border ? ui::Stroke{dialog_button_border, *look.border} : ui::Stroke{};
    painter.rect(r.rect, ui::Rounding::from_points(dialog_button_rounding), fill, border,
                 ui::StrokeKind::Inside);
    painter.text(r.rect.center(), ui::Align2::center_center(), text, font,
                 look.white_text ? Color::white : ctx.style().visuals.text_color());
    if (kind == 3) {
      // The ring lies outside the allocated rectangle, about 2 points out plus a 1.6 stroke, so
      // neighbours closer than 3.6 points would touch it. Its rounding of 15 is the button's 13
      // plus that distance, which keeps the curves parallel.
      painter.rect_stroke(r.rect.expand(1.9999999f), ui::Rounding::from_points(15),
                          ui::Stroke{1.6f, by_theme(d, 0x54a3f6, 0x005fbe)},
                          ui::StrokeKind::Outside);
    }
  }
  ImGui::EndDisabled();
  describe_library(ctx, r, ui::Role::Button, text, kind == 3);
  return r;
}

ui::Response classic_checkbox(ui::Context& ctx, bool& value, std::string_view label) {
  if (!is_classic_chrome_on(ctx)) {
    // ImGui::Checkbox has already written the new state into value when it returns true, so the
    // description below reads the updated state and no flip is needed here.
    const bool pressed = ImGui::Checkbox(std::string(label).c_str(), &value);
    ui::Response r = ui::last_item_response(ctx, pressed);
    widget_info_with_role(ctx, r, ui::Role::CheckBox, label, value);
    return r;
  }
  LabelGalley g = label_galley(ctx, label);
  ui::Response& r = g.response;
  // The flip comes before the description and the painting, so both show the new state in the
  // frame of the click.
  if (r.clicked) {
    value = !value;
    r.mark_changed();
  }
  widget_info_with_role(ctx, r, ui::Role::CheckBox, label, value);
  const bool d = dark(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Vec2 c{r.rect.min.x + check_box_side / 2, r.rect.center().y};
  const ui::ScreenRect box = ui::ScreenRect::from_center_size(c, {check_box_side, check_box_side});
  const Color unchecked_fill = by_theme(d, 0x262626, 0xf6f6f6);
  if (value) {
    painter.rect_filled(box, ui::Rounding::same(2), by_theme(d, 0xdddddd, 0x3c3c3c));
    const ui::Vec2 tick[] = {
        {c.x - 3.2f, c.y + 0.2f}, {c.x - 0.9f, c.y + 2.6f}, {c.x + 3.4f, c.y - 2.6f}};
    // The tick takes the fill colour of an empty box, so it looks cut out of the solid square in
    // either theme.
    painter.line(tick, ui::Stroke{1.8f, unchecked_fill});
  } else {
    const Color border =
        r.hovered ? by_theme(d, 0xe8e8e8, 0x323232) : by_theme(d, 0xb2b2b2, 0x6e6e6e);
    painter.rect(box, ui::Rounding::same(2), unchecked_fill, ui::Stroke{1.6f, border},
                 ui::StrokeKind::Inside);
  }
  // state_text_color does not look at enabled, so a disabled box is given the passive colour here.
  const Color text = r.enabled ? state_text_color(ctx, r)
                               : ctx.style().visuals.widgets.noninteractive.fg_stroke.color;
  // The box fills the first 12 points of the row and the label starts at 21.5, leaving 9.5 between
  // them; label_galley reserved the same offset in the row's width.
  painter.text({r.rect.min.x + label_gap, r.rect.center().y}, ui::Align2::left_center(), label,
               ctx.style().text_style(ui::TextStyle::Body), text);
  return r;
}

}  // namespace kinu::app::widgets
