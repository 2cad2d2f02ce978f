// The recent files table: the heading, the filter, and one painted row per recent project with
// its age, size and kind from the details loader; a click opens the project.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "feature/outbox.hpp"
#include "home/loader.hpp"
#include "home/parts.hpp"
#include "home/texts.hpp"
#include "prefs/library_list.hpp"
#include "prefs/prefs.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::home {
namespace {

constexpr float filter_width = 220.0f;
constexpr float header_row_height = 22.0f;
constexpr float classic_row_height = 75.0f;
constexpr float modern_row_height = 34.0f;
constexpr std::string_view kind_text = "Velmora Zizuvora";

// Where each column starts, as a fraction of the table's width, in each look.
struct Columns {
  float name_header, name, time, size;  // the Classic size column is right-aligned at its x
  float kind;
};
Columns columns(bool classic, float x0, float A) {
  if (classic) return {x0 + 18, x0 + 90, x0 + 0.512f * A, x0 + 0.8276f * A, x0 + 0.8584f * A};
  return {x0 + 8, x0 + 8, x0 + 0.58f * A + 8, x0 + 0.78f * A + 8, x0 + 0.88f * A + 8};
}

ui::Color line_colour(ui::Context& ctx) {
  return widgets::by_theme(ctx.dark_theme(), 0x313131, 0xdadada);
}

void recent_heading(ui::Context& ctx) {
  label(ctx, "Recent", font_size(ctx, 16.0f, 19.418606f), ctx.style().visuals.text_color());
}

void recent_filter_field(ui::Context& ctx, std::string& filter, bool classic, float right) {
  const ui::FontId body = ctx.style().text_style(ui::TextStyle::Body);
  const ui::Painter measure = ui::Painter::current(ctx);
  const float label_width = measure.text_size("Filter", body).x;
  const float field_width = filter_width + (classic ? 16.0f : 8.0f);
  widgets::set_cursor_screen_pos(
      {right - field_width - 8 - label_width, widgets::cursor_screen_pos().y});
  const ui::Color label_colour = classic ? widgets::by_theme(ctx.dark_theme(), 0x969696, 0x505050)
                                         : ctx.style().visuals.text_color();
  label(ctx, "Filter", body.size, label_colour);
  widgets::same_line(8);
  ui::TextEdit edit(filter, ui::make_id("kinu_home_filter"));
  edit.desired_width = filter_width;
  edit.margin = classic ? ui::Margin{8, 8, 4, 4} : ui::Margin::symmetric(4, 2);
  edit.fill = ctx.style().visuals.extreme_bg_color;
  if (!classic) edit.stroke = ctx.style().visuals.widgets.inactive.bg_stroke;
  const ui::Response r = ui::add_text_edit(ctx, edit);
  widgets::set_accessible_label(ctx, r, "Filter");
  const ui::Painter painter = ui::Painter::current(ctx);
  if (filter.empty() && !r.has_focus) {
    const ui::Color hint =
        classic ? widgets::by_theme(ctx.dark_theme(), 0x555555, 0x919191) : weak_text(ctx);
    painter.text({r.rect.min.x + edit.margin.left, r.rect.center().y}, ui::Align2::left_center(),
                 "Filter recent files", body, hint);
  }
  if (classic)
    painter.line_segment({r.rect.min.x, r.rect.max.y}, r.rect.max, ui::Stroke{1, line_colour(ctx)});
}

void paint_page_glyph(const ui::Painter& painter, float cx, float cy, ui::Color c) {
  const ui::Stroke stroke{1.2f, c};
  const ui::Vec2 page[] = {{cx - 11, cy - 13.5f},
                           {cx + 5, cy - 13.5f},
                           {cx + 11, cy - 7.5f},
                           {cx + 11, cy + 13.5f},
                           {cx - 11, cy + 13.5f}};
  painter.closed_line(page, stroke);
  const ui::Vec2 fold[] = {{cx + 5, cy - 13.5f}, {cx + 5, cy - 7.5f}, {cx + 11, cy - 7.5f}};
  painter.line(fold, stroke);
  painter.text({cx, cy + 3.2f}, ui::Align2::center_center(), "KINU", ui::FontId::proportional(7.4f),
               c);
}

}  // namespace

void recent_files_table(const feature::FeatureContext& fc, HomeState& state, float A) {
  ui::Context& ctx = fc.ui;
  const bool classic = widgets::is_classic_chrome_on(ctx);
  const bool dark = ctx.dark_theme();
  const float x0 = widgets::cursor_screen_pos().x;
  if (classic) {
    recent_heading(ctx);
    widgets::add_vertical_space(18);
  }
  // The header row: the Modern heading on its left, the filter at its right end.
  {
    const float control_height = ctx.style().spacing.interact_size.y;
    const float top = widgets::cursor_screen_pos().y;
    widgets::set_cursor_screen_pos({x0, top});
    widgets::begin_group();
    if (!classic) {
      recent_heading(ctx);
      widgets::same_line();
    }
    recent_filter_field(ctx, state.filter, classic, x0 + A);
    widgets::end_group();
    widgets::set_cursor_screen_pos(
        {x0, std::max(widgets::cursor_screen_pos().y, top + control_height)});
  }
  widgets::add_vertical_space(classic ? 18 : 6);
  const std::vector<std::string> paths =
      home_recent_paths(fc.prefs ? fc.prefs->recent_files : std::vector<std::string>{});
  if (paths.empty()) {
    widgets::set_cursor_screen_pos({x0, widgets::cursor_screen_pos().y});
    label(ctx, "No recent files yet.", ctx.style().text_style(ui::TextStyle::Body).size,
          weak_text(ctx));
    return;
  }
  const Columns col = columns(classic, x0, A);
  const ui::Painter painter = ui::Painter::current(ctx);
  widgets::set_cursor_screen_pos({x0, widgets::cursor_screen_pos().y});
  const ui::Response header =
      ui::allocate_exact_size(ctx, {A, header_row_height}, ui::Sense::hover());
  {
    const ui::FontId f = ui::FontId::proportional(font_size(ctx, 11.0f, 12.674417f));
    const float cy = header.rect.center().y;
    const ui::Color c = weak_text(ctx);
    painter.text({col.name_header, cy}, ui::Align2::left_center(), "NAME", f, c);
    painter.text({col.time, cy}, ui::Align2::left_center(), "RECENT", f, c);
    painter.text(
        {col.size, cy},
        classic ? ui::Align2{ui::Align::Max, ui::Align::Center} : ui::Align2::left_center(), "SIZE",
        f, c);
    painter.text({col.kind, cy}, ui::Align2::left_center(), "KIND", f, c);
  }
  if (classic) {
    const float y = header.rect.max.y + 3;
    painter.line_segment({header.rect.min.x, y}, {header.rect.max.x, y},
                         ui::Stroke{1, line_colour(ctx)});
    widgets::add_vertical_space(3);
  } else {
    widgets::set_cursor_screen_pos({x0, widgets::cursor_screen_pos().y});
    const ui::Response sep = ui::allocate_exact_size(ctx, {A, 6}, ui::Sense::hover());
    painter.line_segment({sep.rect.min.x, sep.rect.center().y},
                         {sep.rect.max.x, sep.rect.center().y},
                         ctx.style().visuals.widgets.noninteractive.bg_stroke);
  }

  const std::string lowered = prefs::lowercase_text(state.filter);
  const auto now = std::filesystem::file_time_type::clock::now();
  const ui::FontId large = ui::FontId::proportional(font_size(ctx, 13.0f, 14.651163f));
  const ui::FontId small = ui::FontId::proportional(font_size(ctx, 12.0f, 13.255814f));
  std::optional<std::string> clicked;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string name = recent_display_name(path);
    if (!lowered.empty() && prefs::lowercase_text(name).find(lowered) == std::string::npos)
      continue;
    const auto details = home_loader_poll(*state.loads.details, path);
    const bool missing = details && !details->exists;
    const std::string row_text = missing ? name + " (missing)" : name;
    widgets::set_cursor_screen_pos({x0, widgets::cursor_screen_pos().y});
    const ui::Response r = ui::allocate_exact_size(
        ctx, {A, classic ? classic_row_height : modern_row_height},
        missing ? ui::Sense::hover() : ui::Sense::clicks(), ui::make_id("kinu_recent_row", i));
    widgets::widget_info_recent_file_row(ctx, r, name, missing);
    widgets::hover_text_owned(ctx, r, path);
    if (!missing && r.hovered) {
      const ui::Color fill = classic ? widgets::by_theme(dark, 0x2d2d2d, 0xe4e4e4)
                                     : ctx.style().visuals.widgets.hovered.weak_bg_fill;
      painter.rect_filled(r.rect, ui::Rounding::same(3), fill);
    }
    const float cy = r.rect.center().y;
    std::string time, size;
    if (details && details->modified) time = relative_time_text(*details->modified, now);
    if (details && details->size) size = file_size_text(*details->size);
    const ui::Color weak = weak_text(ctx);
    if (classic) {
      const ui::Color c1 = missing ? weak : widgets::by_theme(dark, 0xbebebe, 0x505050);
      const ui::Color c2 = missing ? weak : widgets::by_theme(dark, 0xb9b9b9, 0x505050);
      paint_page_glyph(painter, x0 + 42, cy, c1);
      painter.text({col.name, cy}, ui::Align2::left_center(), row_text, large, c1);
      painter.text({col.time, cy}, ui::Align2::left_center(), time, small, weak);
      painter.text({col.size, cy}, ui::Align2{ui::Align::Max, ui::Align::Center}, size, small,
                   weak);
      painter.text({col.kind, cy}, ui::Align2::left_center(), kind_text, large, c2);
      painter.line_segment({r.rect.min.x, r.rect.max.y}, r.rect.max,
                           ui::Stroke{1, line_colour(ctx)});
    } else {
      const ui::Color c = missing ? weak : ctx.style().visuals.text_color();
      painter.text({col.name, cy}, ui::Align2::left_center(), row_text, large, c);
      painter.text({col.time, cy}, ui::Align2::left_center(), time, large, c);
      painter.text({col.size, cy}, ui::Align2::left_center(), size, large, c);
      painter.text({col.kind, cy}, ui::Align2::left_center(), kind_text, large, c);
    }
    if (!missing && r.clicked) clicked = path;
  }
  if (clicked) fc.out.open_path(*clicked);
}

}  // namespace kinu::app::home
