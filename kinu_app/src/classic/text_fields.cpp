// Classic text, search, hex and colour fields.
#include "classic/text_fields.hpp"

#include <algorithm>
#include <cmath>

#include "classic/look.hpp"
#include "classic/number_fields.hpp"
#include "icons/tool_icons.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

using ui::Color;
using widgets::by_theme;

// Draws the Classic one-line fields and colour controls by giving the toolkit's widgets fixed
// sizes, margins and colours, then painting the extras over them. The text fields edit the
// caller's string in place and return the widget's response. The hex functions share one text
// buffer in the context memory: the caller fetches the edit text, lays the field out with it, then
// hands the response to the buffer function, which keeps, drops or returns the text. The swatch
// button and the colour row leave picking to the popup callback and report whether it changed
// something.
constexpr ui::Margin text_box_margin{10, 10, 4, 4};
// The two side margins of 10 plus 2 more points.
constexpr float text_box_text_inset = 22.0f;
constexpr ui::Margin search_margin{26, 6, 1, 1};
// Exactly the side margins of the search box, 26 + 6; keep it in step with them.
constexpr float search_text_inset = 32.0f;
constexpr float search_height = 20.8f;
constexpr float magnifier_side = 14.4f;
constexpr float magnifier_x = 14.8f;

constexpr ui::Vec2 hex_display_size{53, 20};
constexpr float hex_padding_x = 7.0f;
// Both underline offsets count down from the field's vertical centre, so the line is 7.2 - 6.4 =
// 0.8 points thick.
constexpr float underline_top = 6.4f;
constexpr float underline_bottom = 7.2f;
constexpr float hex_editing_indent = 8.59375f;
constexpr float hex_editing_shrink = 8.6f;

constexpr ui::Vec2 swatch_most{40, 18};
constexpr float field_row_height = 20.0f;
// Serves both as the right end of the swatch's click area and as the start of the label, so the
// two meet without overlapping.
constexpr float row_swatch_sense = 39.0f;
constexpr ui::Vec2 row_swatch{28, 14};
// The opacity glyph starts here and is 14.4 wide, so it ends 51.2 before the edge, 5.8 points
// short of the percent field at 45.4.
constexpr float row_label_right = 65.6f;  // before the row's right edge
constexpr float opacity_glyph = 14.4f;
constexpr float opacity_field_x = 45.4f;  // before the row's right edge
constexpr ui::Vec2 opacity_field{53, 20};

Color checker_light(ui::Context& ctx) {
  return by_theme(ctx.style().visuals.dark_mode, 0xc4c4c4, 0xaaaaaa);
}

// Derived from the field's id, so each hex field keeps its own typed text, apart from the state
// stored under the field's id itself.
ui::Id buffer_id(ui::Id field_id) { return field_id.with("bufferHex"); }

}  // namespace

bool focus_on_first_show(ui::Context& ctx, ui::Id id) {
  const ui::Id key = id.with("first_show");
  // Read before the insert below; after it the stored pass would equal the current one and the
  // result would be false on every call.
  const auto last = ctx.memory().get<std::uint64_t>(key);
  ctx.memory().insert(key, ctx.pass());
  // With pass 7 stored, a call in pass 8 or a second one in pass 7 gives false, while a call in
  // pass 9 gives true because pass 8 went by without the field.
  return !last || (*last + 1 != ctx.pass() && *last != ctx.pass());
}

ui::Response text_field_frame(ui::Context& ctx, std::string& text, float width, float height,
                              ui::Id id, bool focus_first_show) {
  const ClassicColours& c = classic_colours(ctx);
  ui::TextEdit edit(text, id);
  edit.desired_width = width - text_box_text_inset;
  edit.min_size = {width, height};
  edit.margin = text_box_margin;
  edit.fill = c[entry::text_box_fill];
  edit.stroke = ui::Stroke{1, c[entry::text_box_border]};
  edit.text_color = ctx.style().visuals.text_color();
  // The pass is recorded only while the flag is on, so turning the flag on for a field already on
  // screen counts as its first showing.
  if (focus_first_show && focus_on_first_show(ctx, id)) {
    edit.take_focus = true;
    edit.select_all = true;
  }
  const ui::Response r = ui::add_text_edit(ctx, edit);
  paint_focus_ring(ctx, r);
  return r;
}

ui::Response search_field(ui::Context& ctx, std::string& text, float width, ui::Id id) {
  const bool dark = ctx.style().visuals.dark_mode;
  ui::TextEdit edit(text, id);
  edit.desired_width = width - search_text_inset;
  edit.min_size = {width, search_height};
  edit.margin = search_margin;
  edit.fill = classic_colours(ctx)[entry::text_box_fill];
  edit.stroke = ui::Stroke{1, by_theme(dark, 0x787878, 0x969696)};
  edit.rounding = ui::Rounding::same(3);
  edit.text_color = ctx.style().visuals.text_color();
  const ui::Response r = ui::add_text_edit(ctx, edit);
  widgets::set_accessible_label(ctx, r, "Search");
  // The picture spans 14.8 ± 7.2, that is 7.6 to 22 points from the left edge, which keeps it
  // clear of the text that starts after the margin of 26.
  const ui::Vec2 centre{r.rect.min.x + magnifier_x, r.rect.center().y};
  icons::paint_tool_picture(
      ui::Painter::current(ctx),
      ui::ScreenRect::from_center_size(centre, {magnifier_side, magnifier_side}),
      tools::ToolPicture::Zoom, by_theme(dark, 0xcdcdcd, 0x505050));
  paint_focus_ring(ctx, r);
  return r;
}

ui::Response hex_field_layout(ui::Context& ctx, ui::Id field_id, std::string& text, float width) {
  const ClassicColours& c = classic_colours(ctx);
  const Color accent = c[entry::accent];
  // Tested before the widget is added, so focus gained by a click in this call changes the look
  // from the next call on. Both looks use the same id, which is what lets the focus carry over
  // from one to the other.
  if (ui::text_edit_focused(field_id)) {
    widgets::add_horizontal_space(hex_editing_indent);
    return classic_inline_text_field(ctx, text, field_id, width - hex_editing_shrink);
  }
  // A named object, because the changed style has to last until the edit below has been added.
  ui::StyleScope scope(ctx, [&](ui::Style& s) {
    s.spacing.button_padding = {hex_padding_x, 0};
    s.spacing.interact_size = hex_display_size;
    bare_widget_states(s, accent);
    s.visuals.text_edit_bg_color = Color::transparent;
  });
  ui::TextEdit edit(text, field_id);
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  const float text_w = ui::text_width(ctx, text, font);
  // At least 53 - 2 × 7 = 39 points for the text; a longer text widens the field instead of being
  // cut.
  edit.desired_width = std::max(text_w, hex_display_size.x - 2 * hex_padding_x);
  edit.min_size = hex_display_size;
  edit.margin = ui::Margin{hex_padding_x, hex_padding_x, 0, 0};
  edit.fill = Color::transparent;
  edit.text_color = accent;
  const ui::Response r = ui::add_text_edit(ctx, edit);
  if (r.hovered) {
    // The underline is as long as the measured text, not as the field, so a short text in the
    // 39-point space has a short line.
    const float cy = r.rect.center().y;
    const float x = r.rect.min.x + hex_padding_x;
    ui::Painter::current(ctx).rect_filled(
        ui::ScreenRect{{x, cy + underline_top}, {x + text_w, cy + underline_bottom}}, {}, accent);
  }
  return r;
}

std::string hex_field_edit_text(ui::Context& ctx, ui::Id field_id, std::string_view current) {
  // The buffer exists only between the frames in which hex_field_text_buffer sees the focus come
  // and go. Until then a change of `current` from elsewhere does not replace what is being typed.
  return ctx.memory().get<std::string>(buffer_id(field_id)).value_or(std::string(current));
}

std::optional<std::string> hex_field_text_buffer(ui::Context& ctx, const ui::Response& field,
                                                 ui::Id field_id, const std::string& edit_text,
                                                 std::string_view starting) {
  const ui::Id buffer = buffer_id(field_id);
  if (field.has_focus) {
    ctx.memory().insert(buffer, edit_text);
    return std::nullopt;
  }
  // Removed before the checks below, so that Escape and an unchanged text drop the buffer too;
  // otherwise the abandoned text would show again in the next frame.
  ctx.memory().remove<std::string>(buffer);
  if (ui::escape_pressed() || !field.lost_focus) return std::nullopt;
  // Compared character by character: a text that differs only in letter case is still returned.
  if (edit_text == starting) return std::nullopt;
  return edit_text;
}

ui::Color premultiplied(core::Rgba8 colour) {
  return Color::from_rgba_unmultiplied(colour.r, colour.g, colour.b, colour.a);
}

bool colour_swatch_button(ui::Context& ctx, core::Rgba8& colour, float width, float height,
                          const ColourPopup& popup) {
  const ui::Response r = ui::allocate_exact_size(ctx, {width, height}, ui::Sense::clicks());
  widgets::widget_info_color(ctx, r, colour);
  const ui::WidgetsVisuals& w = ctx.style().visuals.widgets;
  // An open popup outranks the other states, so the swatch keeps its open look while the pointer
  // is elsewhere.
  const bool open = widgets::colour_popup_open_for(ctx, r.id);
  const ui::WidgetVisuals& look = open                ? w.open
                                  : !r.enabled        ? w.noninteractive
                                  : r.pointer_down_on ? w.active
                                  : r.hovered         ? w.hovered
                                                      : w.inactive;
  const ui::Vec2 size{std::min(swatch_most.x, width), std::min(swatch_most.y, height)};
  // The state's expansion is added after the cap of 40 × 18, so a state with a positive expansion
  // may draw beyond it.
  const ui::ScreenRect swatch =
      ui::ScreenRect::from_center_size(r.rect.center(), size).expand(look.expansion);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Rounding rounding = ui::Rounding::from_points(look.rounding);
  // Painted first so that it shows through the translucent fill; an opaque colour would cover it
  // completely.
  if (colour.a != 255)
    paint_checkerboard(painter, swatch, checker_light(ctx), ctx.style().visuals.panel_fill);
  painter.rect(swatch, rounding, premultiplied(colour), ui::Stroke{1, look.weak_bg_fill},
               ui::StrokeKind::Inside);
  // An empty callback is allowed, and calling an empty std::function would throw. The null pointer
  // says that this swatch has no use flag.
  return popup ? popup(ctx, r, colour, nullptr) : false;
}

std::uint8_t alpha_from_percent(double percent) {
  // Written as a negation so that NaN also ends here and never reaches lround.
  if (!(percent > 0)) return 0;
  if (percent >= 100) return 255;
  // For example 50 percent is 127.5, which rounds away from zero to 128.
  return static_cast<std::uint8_t>(std::lround(percent / 100.0 * 255.0));
}

bool classic_color_row(ui::Context& ctx, std::string_view label, core::Rgba8& colour,
                       std::optional<NoColourSwitch> no_colour, const ColourPopup& popup) {
  // The id comes from the label alone, and the opacity field's id from this one, so rows shown
  // together need different labels.
  const ui::Id id = ui::make_id(colour_row_id, label);
  const ui::ScreenRect rr = widgets::reserve_space({widgets::available_size().x, field_row_height});
  // The opacity field is placed by moving the cursor back into the row. This position is put back
  // at the end so that the next widget lands below the row.
  const ui::Vec2 after = widgets::cursor_screen_pos();
  const float cy = rr.center().y;
  const ui::Response swatch = ui::interact(
      ctx, ui::ScreenRect{{rr.min.x - 1, rr.min.y}, {rr.min.x + row_swatch_sense, rr.max.y}}, id,
      ui::Sense::clicks());
  widgets::widget_info_colour_row(ctx, swatch, label, colour);
  // The colour counts as set without a switch, with a switch that has no flag, or when the flag is
  // true.
  const bool set = !no_colour || !no_colour->use_colour || *no_colour->use_colour;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::ScreenRect chip =
      ui::ScreenRect::from_min_size({rr.min.x, cy - row_swatch.y / 2}, row_swatch);
  if (set) {
    if (colour.a != 255)
      paint_checkerboard(painter, chip, checker_light(ctx), ctx.style().visuals.panel_fill);
    painter.rect_filled(chip, ui::Rounding::same(3), premultiplied(colour));
  } else {
    // No colour is shown as a white chip with a red diagonal, which stays 2 points inside the
    // 28-point chip at either end.
    painter.rect_filled(chip, ui::Rounding::same(3), Color::white);
    painter.line_segment({chip.min.x + 2, cy + 5.5f}, {chip.min.x + 26, cy - 5.5f},
                         ui::Stroke{1.5f, Color::from_rgb(214, 40, 40)});
  }
  // Runs after the chip is painted, so a colour picked here shows in the chip from the next frame;
  // the percent below is read afterwards and already has the new alpha.
  bool changed =
      popup ? popup(ctx, swatch, colour, no_colour ? no_colour->use_colour : nullptr) : false;

  const ui::ScreenRect label_rect{{rr.min.x + row_swatch_sense, rr.min.y},
                                  {rr.max.x - row_label_right, rr.max.y}};
  // Clipped so that a long label stops at the opacity glyph instead of running over it.
  painter.with_clip_rect(label_rect)
      .text({label_rect.min.x, cy}, ui::Align2::left_center(), label,
            ctx.style().text_style(ui::TextStyle::Body), ctx.style().visuals.text_color());
  paint_checkerboard(
      painter,
      ui::ScreenRect::from_min_size({rr.max.x - row_label_right, cy - opacity_glyph / 2},
                                    {opacity_glyph, opacity_glyph}),
      checker_light(ctx), ctx.style().visuals.panel_fill);

  // Kept as an unrounded double and written back only on a change, so merely showing the row
  // leaves the alpha alone; 128 gives about 50.2 percent.
  double percent = static_cast<double>(colour.a) / 255.0 * 100.0;
  widgets::set_cursor_screen_pos({rr.max.x - opacity_field_x, rr.min.y});
  ui::DragValue field =
      widgets::drag_value_styled_suffix(percent, 1.0, widgets::field_text_format(ctx, " %"));
  field.range(0, 100);
  field.id = id.with("alpha");
  const ui::Response alpha = classic_drag_value(ctx, std::move(field), set, opacity_field.x);
  widgets::set_accessible_label_string(ctx, alpha, std::string(label) + " alpha");
  if (alpha.changed) {
    colour.a = alpha_from_percent(percent);
    changed = true;
  }
  widgets::set_cursor_screen_pos(after);
  return changed;
}

}  // namespace kinu::app::classic
