// The Classic dialog frame's bar, close button and heading row.
#include "dialogs/frame.hpp"

#include <algorithm>

#include "classic/look.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/dialog_window.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::dialogs {
namespace {

// Draws a dialog's chrome by hand inside a bare window, one frame per call. The main routine
// paints the bar, runs the caller's body below it, then adds the title and the close button over
// the bar. The headed variant wraps the caller's body in a heading row and sends it through the
// same routine with the bar's title switched off. Nothing is remembered here between frames; the
// one lasting effect is the caller's open flag, which a click on the close button clears.
constexpr float title_inset = 9.0f;
// Half the side of the close cross: its strokes run 4.4 points each way from the button's centre,
// so it fills 8.8 by 8.8 points.
constexpr float glyph_reach = 4.4f;
constexpr float glyph_width = 1.1f;
constexpr float glyph_width_hovered = 1.6f;
constexpr float separator_width = 1.0f;
constexpr ui::Color bar_title_colour = ui::Color::from_rgb(30, 30, 30);
constexpr std::uint8_t bar_corner = 6;

constexpr float heading_min_width = 208.0f;
constexpr float heading_row_height = 26.0f;
constexpr float heading_text_size = 16.0f;
constexpr float heading_text_size_classic_fonts = 17.297297f;
constexpr float heading_icon_half = 8.0f;
constexpr float heading_icon_side = 18.0f;
constexpr float heading_gap_after = 10.0f;

ui::Color by_theme(bool dark, ui::Color on_dark, ui::Color on_light) {
  return dark ? on_dark : on_light;
}

}  // namespace

void draw_dialog_frame(ui::Context& ctx, const DialogFrameSpec& spec,
                       const std::function<void()>& body) {
  // Read before the scopes below change the spacing, so that the body can be given back the
  // caller's value.
  const ui::Vec2 saved_spacing = ctx.style().spacing.item_spacing;
  const bool dark = ctx.style().visuals.dark_mode;
  // The bar spans the whole window, from its top-left corner, past the side margins.
  const ui::ScreenRect window = widgets::dialog_window_rect();
  // The x comes from the window because the cursor already stands inside the side padding; the y
  // is still the cursor's.
  const ui::Vec2 p{window.min.x, widgets::cursor_screen_pos().y};
  // Never narrower than the close button, so that the button's left edge cannot fall left of the
  // bar.
  const float w = std::max(window.width(), frame_close_width);
  const ui::ScreenRect bar = ui::ScreenRect::from_min_size(p, {w, frame_bar_height});
  {
    // Lasts only while the bar is painted and ends before the body runs, so the body does not draw
    // under it.
    const widgets::DialogWindowClip whole_window;
    const ui::Painter painter = ui::Painter::current(ctx);
    painter.rect_filled(
        bar, ui::Rounding{bar_corner, bar_corner, 0, 0},
        by_theme(dark, ui::Color::from_rgb(240, 240, 240), ui::Color::from_rgb(232, 232, 232)));
    // Half a point above the bar's foot centres the one-point stroke inside the bar: it covers
    // 29.4 to 30.4.
    const float line_y = p.y + frame_bar_height - 0.5f;
    painter.line_segment({p.x, line_y}, {p.x + w, line_y},
                         ui::Stroke{separator_width, by_theme(dark, ui::Color::from_rgb(70, 70, 70),
                                                              ui::Color::from_rgb(205, 205, 205))});
  }
  {
    // With no vertical item spacing the two margins come out exact: a top margin of 16 puts the
    // body 46.40625 points below the bar's top.
    widgets::SpacingScope no_spacing({saved_spacing.x, 0});
    widgets::add_vertical_space(frame_reserved_height + spec.margin.top);
    {
      widgets::SpacingScope restored(saved_spacing);
      body();
    }
    widgets::add_vertical_space(spec.margin.bottom);
  }
  // The ids come from the title even when it is not shown, so a frame with show_title off still
  // needs a title of its own.
  const ui::Id base = ui::make_id("dialog_frame", spec.title);
  const widgets::DialogWindowClip over_the_margins;
  const ui::Painter bar_painter = ui::Painter::current(ctx);
  if (spec.show_title) {
    // The hover area stops where the close button begins, so the two never overlap; at the minimum
    // bar width of 36 it shrinks to nothing.
    const ui::ScreenRect title_area{
        bar.min, {std::max(bar.min.x, bar.max.x - frame_close_width), bar.max.y}};
    const ui::Response r = ui::interact(ctx, title_area.intersect(ctx.screen_rect()),
                                        base.with("title"), ui::Sense::hover());
    widgets::widget_info_text_label(ctx, r, spec.title);
    bar_painter.text({p.x + title_inset, bar.center().y}, ui::Align2::left_center(), spec.title,
                     ctx.style().text_style(ui::TextStyle::Heading), bar_title_colour);
  }
  // Without a flag there is neither a glyph nor a click area.
  if (spec.open != nullptr) {
    const ui::ScreenRect button{{bar.max.x - frame_close_width, bar.min.y}, bar.max};
    const ui::Response r = ui::interact(ctx, button.intersect(ctx.screen_rect()),
                                        base.with("close"), ui::Sense::clicks());
    widgets::widget_info_close_window(ctx, r);
    const ui::Vec2 c = button.center();
    const ui::Stroke glyph{r.hovered ? glyph_width_hovered : glyph_width, bar_title_colour};
    bar_painter.line_segment({c.x - glyph_reach, c.y - glyph_reach},
                             {c.x + glyph_reach, c.y + glyph_reach}, glyph);
    bar_painter.line_segment({c.x - glyph_reach, c.y + glyph_reach},
                             {c.x + glyph_reach, c.y - glyph_reach}, glyph);
    // The body has already run for this frame, so the click only clears the flag; closing is up to
    // whoever reads it next.
    if (r.clicked) *spec.open = false;
  }
}

void draw_headed_dialog_frame(ui::Context& ctx, std::string_view title, bool* open,
                              const std::function<void()>& body) {
  const DialogFrameSpec spec{
      .margin = headed_margin, .show_title = false, .title = title, .open = open};
  draw_dialog_frame(ctx, spec, [&] {
    const bool dark = ctx.style().visuals.dark_mode;
    // Takes width but no height, to hold the content at 208 points or more.
    widgets::reserve_space({heading_min_width, 0});
    // The row fills the available width but not less than the minimum: 320 available gives 320,
    // 180 gives 208.
    const ui::Response row = ui::allocate_exact_size(
        ctx, {std::max(heading_min_width, widgets::available_size().x), heading_row_height},
        ui::Sense::hover(), ui::make_id("dialog_heading", title));
    widgets::widget_info_text_label(ctx, row, title);
    const ui::Color colour =
        by_theme(dark, ui::Color::from_rgb(235, 235, 235), ui::Color::from_rgb(25, 25, 25));
    const float size =
        widgets::is_classic_fonts_on(ctx) ? heading_text_size_classic_fonts : heading_text_size;
    const classic::TitleGalley galley = classic::title_galley(ctx, title, size, colour);
    const ui::Painter painter = ui::Painter::current(ctx);
    classic::paint_galley(painter, {row.rect.min.x, row.rect.center().y - galley.size.y / 2},
                          galley, colour);
    const float cy = row.rect.center().y;
    classic::paint_info_icon(painter, {{row.rect.max.x - heading_icon_side, cy - heading_icon_half},
                                       {row.rect.max.x, cy + heading_icon_half}});
    // Allocated as an item of its own, not just painted, so that the layout moves on past the
    // line.
    const ui::Response line =
        ui::allocate_exact_size(ctx, {row.rect.width(), 1.0f}, ui::Sense::hover());
    painter.rect_filled(
        line.rect, {},
        by_theme(dark, ui::Color::from_rgb(84, 84, 84), ui::Color::from_rgb(205, 205, 205)));
    widgets::add_vertical_space(heading_gap_after);
    body();
  });
}

}  // namespace kinu::app::dialogs
