// The colour popup's tools row.
#include "colour_ui/tools_row.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "classic/number_fields.hpp"
#include "colour/colour_text.hpp"
#include "colour_ui/picker.hpp"
#include "colour_ui/swatch_grid.hpp"
#include "icons/tool_icons.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::colour_ui {
namespace {

using ui::Color;
using widgets::by_theme;

// Lays out one row of small controls at fixed offsets from an origin, and draws, hit-tests and
// applies each of them in the same pass. Edits of the colour, its alpha and its enabled flag go
// straight into the binding and make the row report a change, while the eyedropper and wheel
// toggles only flip integers in the popup record. The chip is painted before the fields run, so an
// edit made in this pass shows there on the next one. Every control takes its id from
// popup.button.
constexpr ui::ScreenRect chip_rect{{3.2f, 3.2f}, {43.2f, 21.6f}};
constexpr ui::Vec2 hex_at{43.4f, 2.4f};
constexpr ui::Vec2 dropper_at{152, 12.4f};
constexpr ui::Vec2 alpha_label_at{270.4f, 12.4f};
constexpr ui::Vec2 row_alpha_field_at{269, 2.4f};
constexpr ui::Vec2 none_at{322.4f, 12.4f};
constexpr ui::Vec2 wheel_at{345.6f, 12.4f};
constexpr float toggle_side = 22;
constexpr int wheel_wedges = 12;
constexpr float wheel_radius = 6.4f;

struct ToggleLook {
  Color active, hovered;
};

ToggleLook toggle_look(bool dark) {
  return {by_theme(dark, 0x555555, 0xcecece), by_theme(dark, 0x3e3e3e, 0xe2e2e2)};
}

// The hit square has a side of 22, a little more than the largest background (2 * 9.8 = 19.6).
// Nothing is painted here: the caller needs the response first, to choose the background.
ui::Response toggle(ui::Context& ctx, ui::Vec2 centre, ui::Id id) {
  return ui::interact(ctx, ui::ScreenRect::from_center_size(centre, {toggle_side, toggle_side}), id,
                      ui::Sense::clicks());
}

// `half` is half the side, so 8.8 gives a square of 17.6. The active look wins over the hovered
// one.
void toggle_background(const ui::Painter& painter, ui::Vec2 c, float half, bool on, bool hovered,
                       ToggleLook look) {
  if (!on && !hovered) return;
  painter.rect_filled(ui::ScreenRect::from_center_size(c, {2 * half, 2 * half}),
                      ui::Rounding::same(3), on ? look.active : look.hovered);
}

}  // namespace

bool apply_hex_text(ColourBinding& binding, std::string_view text) {
  const auto rgb = colour::parse_colour_text(text);
  // A text that does not parse returns before the first write, so the binding stays whole.
  if (!rgb) return false;
  // Compared before the assignments below, after which the two colours would always be equal.
  bool changed =
      rgb->r != binding.colour.r || rgb->g != binding.colour.g || rgb->b != binding.colour.b;
  binding.colour.r = rgb->r;
  binding.colour.g = rgb->g;
  binding.colour.b = rgb->b;
  if (binding.enabled != nullptr) {
    // Committing the colour already held still counts as a change when it switches the colour on.
    if (!*binding.enabled) changed = true;
    *binding.enabled = true;
  }
  return changed;
}

bool colour_tools_row(ui::Context& ctx, ui::Vec2 origin, ColourBinding& binding,
                      widgets::ColourPopupRecord& popup) {
  const bool dark = ctx.style().visuals.dark_mode;
  const ToggleLook look = toggle_look(dark);
  const ui::Painter painter = ui::Painter::current(ctx);
  const Color ink = ctx.style().visuals.text_color();
  // A null flag means the colour cannot be switched off, so it counts as on. The value is taken
  // before the hex field runs, and the no-colour toggle below is drawn from it even if a commit
  // has just set the flag.
  const bool enabled = binding.enabled == nullptr || *binding.enabled;
  bool changed = false;

  paint_swatch_chip(painter, chip_rect.translate(origin), binding.colour, enabled, 2.4f,
                    chip_checker_colour(dark));

  // The fields are placed by moving the shared layout cursor; it is put back after them so that
  // the caller's layout goes on from where it was.
  const ui::Vec2 restore = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos(origin + hex_at);
  const std::string text = "#" + hex_digits(binding.colour.r, binding.colour.g, binding.colour.b);
  if (const auto typed = popup_hex_field(ctx, popup.button, text)) {
    if (apply_hex_text(binding, *typed)) changed = true;
  }

  if (binding.show_alpha) {
    painter.text(origin + alpha_label_at, {ui::Align::Max, ui::Align::Center}, "Alpha:%",
                 ctx.style().text_style(ui::TextStyle::Body), ink);
    double percent = percent_of_alpha(binding.colour.a);
    const double before = percent;
    widgets::set_cursor_screen_pos(origin + row_alpha_field_at);
    const ui::Response a = popup_alpha_field(ctx, popup.button.with("alpha"), percent);
    // A percentage equal to the one derived from the byte is not converted back, so such an edit
    // neither touches the alpha nor reports a change.
    if (a.changed && percent != before) {
      binding.colour.a = alpha_of_percent(percent);
      changed = true;
    }
  }
  widgets::set_cursor_screen_pos(restore);

  if (binding.enabled != nullptr) {
    const ui::Vec2 c = origin + none_at;
    const ui::Response r = toggle(ctx, c, popup.button.with("none"));
    widgets::widget_info_no_color_toggle(ctx, r, binding.label, enabled);
    // This toggle is lit while the colour is off, hence the negation.
    toggle_background(painter, c, 8.8f, !enabled, r.hovered, look);
    painter.rect_filled(ui::ScreenRect::from_center_size(c, {11.2f, 11.2f}), ui::Rounding::same(3),
                        Color::white);
    painter.line_segment({c.x - 3.6f, c.y + 4.1f}, {c.x + 3.6f, c.y - 4.1f},
                         ui::Stroke{1.5f, Color::from_rgb(214, 40, 40)});
    widgets::hover_text(ctx, r, enabled ? "No color" : "No color (chosen)");
    // Flips the live flag, not the copy taken at the start, so it also takes back a flag that a
    // hex commit set earlier in this pass.
    if (r.clicked) {
      *binding.enabled = !*binding.enabled;
      changed = true;
    }
  }

  {
    const ui::Vec2 c = origin + dropper_at;
    const ui::Response r = toggle(ctx, c, popup.button.with("dropper"));
    const bool armed = popup.eyedropper_armed != 0;
    widgets::widget_info_eyedropper(ctx, r, armed);
    toggle_background(painter, c, 9.8f, armed, r.hovered, look);
    icons::paint_tool_picture(painter, ui::ScreenRect::from_center_size(c, {14.8f, 14.8f}),
                              tools::ToolPicture::Eyedropper, ink);
    widgets::hover_text(ctx, r, "Eyedropper: click anywhere outside the popup to take that color");
    if (r.clicked) popup.eyedropper_armed = armed ? 0 : 1;
  }

  {
    const ui::Vec2 c = origin + wheel_at;
    const ui::Response r = toggle(ctx, c, popup.button.with("wheel"));
    const bool shown = popup.picker_shown != 0;
    widgets::widget_info_color_picker(ctx, r, shown);
    toggle_background(painter, c, 9.6f, shown, r.hovered, look);
    // Twelve wedges of 30 degrees, each in the full-strength hue of its starting angle: wedge 3
    // spans 90 to 120 degrees and has hue 90.
    for (int i = 0; i < wheel_wedges; ++i) {
      const float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / wheel_wedges;
      const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) / wheel_wedges;
      // The extra point at the middle angle splits the outer edge into two chords. Their largest
      // gap to the circle is then about 0.05 instead of 0.22 at radius 6.4.
      const float am = (a0 + a1) / 2;
      const ui::Vec2 wedge[] = {
          c,
          {c.x + wheel_radius * std::cos(a0), c.y + wheel_radius * std::sin(a0)},
          {c.x + wheel_radius * std::cos(am), c.y + wheel_radius * std::sin(am)},
          {c.x + wheel_radius * std::cos(a1), c.y + wheel_radius * std::sin(a1)}};
      const colour::Rgb8 rgb = colour::hsv_to_rgb8(30.0f * static_cast<float>(i), 1, 1);
      painter.polygon(wedge, Color::from_rgb(rgb.r, rgb.g, rgb.b), {});
    }
    // Drawn after the wedges, so the ring covers their straight outer edges.
    painter.circle_stroke(c, wheel_radius, ui::Stroke{1.0f, Color::gray(25)});
    widgets::hover_text(ctx, r, "Color Picker");
    if (r.clicked) popup.picker_shown = shown ? 0 : 1;
  }
  return changed;
}

}  // namespace kinu::app::colour_ui
