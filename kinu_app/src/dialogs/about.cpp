// The About dialog's two lines and the logo at their right.
#include "dialogs/about.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "diag/environment.hpp"
#include "logo/logo.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::dialogs {
namespace {

// Draws two measured text lines, a heading and the version, as one group and fits a square logo
// beside them. The height of the group sets the logo's side through about_logo_side, so the text
// must be laid out before the logo can be sized.
constexpr float logo_min_side = 24.0f;
constexpr float logo_max_side = 48.0f;
constexpr float logo_gap = 16.0f;

ui::Response heading_line(ui::Context& ctx, std::string_view text) {
  const ui::FontId& font = ctx.style().text_style(ui::TextStyle::Heading);
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(text, font);
  const ui::Response r = ui::allocate_exact_size(ctx, size, ui::Sense::hover());
  ui::Painter::current(ctx).text(r.rect.min, ui::Align2::left_top(), text, font,
                                 ctx.style().visuals.widgets.active.fg_stroke.color);
  widgets::widget_info_text_label(ctx, r, text);
  return r;
}

}  // namespace

float about_logo_side(float text_height, float item_spacing) {
  // With a spacing of 4, a height of 50 gives 46, while 20 is raised to the lower limit 24 and 70
  // is cut to the upper limit 48.
  return std::clamp(std::round(text_height - item_spacing), logo_min_side, logo_max_side);
}

void about_body(ui::Context& ctx) {
  // Taken before the group moves the cursor, because both the logo's size and its top edge are
  // measured from here.
  const ui::Vec2 top = widgets::cursor_screen_pos();
  widgets::begin_group();
  heading_line(ctx, "Velmora Zizuvora");
  const std::string version = "2D Animation Studio, version " + std::string(diag::program_version);
  const ui::FontId& body = ctx.style().text_style(ui::TextStyle::Body);
  const ui::Response line = ui::allocate_exact_size(
      ctx, ui::Painter::current(ctx).text_size(version, body), ui::Sense::hover());
  ui::Painter::current(ctx).text(line.rect.min, ui::Align2::left_top(), version, body,
                                 ctx.style().visuals.text_color());
  widgets::widget_info_text_label(ctx, line, version);
  const ui::ScreenRect block = widgets::end_group();
  const float side =
      about_logo_side(widgets::cursor_screen_pos().y - top.y, ctx.style().spacing.item_spacing.y);
  // The logo stands at the body's right edge, past the text.
  widgets::same_line(logo_gap);
  const ui::Response logo = ui::allocate_exact_size(ctx, {side, side}, ui::Sense::hover());
  // The greater of the two positions keeps the logo at least logo_gap clear of the group's right
  // edge, and top.y lines it up with the heading.
  logo::paint_logo(ui::Painter::current(ctx), std::max(logo.rect.min.x, block.max.x + logo_gap),
                   top.y, side);
}

}  // namespace kinu::app::dialogs
