// The start screen's frame: the loader started, the screen divided for each layout, the scrolled
// main column with the greeting, the quick cards, the recent files and the way back; the Home
// button; and the labels the pieces share.
#include "home/start_screen.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "feature/outbox.hpp"
#include "home/parts.hpp"
#include "icons/preset_art.hpp"
#include "logo/logo.hpp"
#include "prefs/prefs.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/menu.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::home {
namespace {

constexpr float classic_header_height = 64.0f;
constexpr float classic_logo_size = 36.0f;
constexpr float classic_side = 21.6f;
constexpr float classic_split_max = 243.0f;
constexpr float modern_side = 16.0f;
constexpr float modern_split_max = 210.0f;
constexpr float split_fraction = 0.3f;
constexpr float workspace_block_height = 271.0f;
constexpr float workspace_block_gap = 24.0f;

constexpr float classic_column_top = 67.0f;
constexpr float classic_column_indent = 66.0f;
constexpr float classic_column_right = 57.6f;
constexpr float classic_column_min = 160.0f;
constexpr float modern_column_top = 26.0f;
constexpr float modern_column_margin = 56.0f;
constexpr float modern_column_max = 1180.0f;

constexpr float title_size = 26.0f;
constexpr float title_size_classic = 28.837208f;
constexpr float logo_gap = 12.0f;

constexpr ui::Vec2 home_button_size{24, 20};
constexpr float home_bar_height = 1.6f;
constexpr float home_bar_lift = 0.4f;

// Where the next item goes: the left edge `x` on the current line of the layout.
void at_left(float x) { widgets::set_cursor_screen_pos({x, widgets::cursor_screen_pos().y}); }

// A child area over the rectangle, drawn by `body`; the parent's cursor is left where it was.
template <typename Body>
void child_area(const char* id, ui::ScreenRect rect, Body&& body) {
  const ui::Vec2 kept = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos(rect.min);
  if (widgets::begin_child(ui::make_id(id),
                           {std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)}))
    body();
  widgets::end_child();
  widgets::set_cursor_screen_pos(kept);
}

// The two greeting lines centred over the column from `left`, `width` wide.
void greeting(ui::Context& ctx, float left, float width, bool with_logo) {
  const float size = font_size(ctx, title_size, title_size_classic);
  at_left(left);
  const ui::Response title =
      label(ctx, "Welcome to Velmora Zizuvora", size, ctx.style().visuals.text_color(), width);
  at_left(left);
  const ui::Response subtitle =
      label(ctx, "2D Animation Studio", ctx.style().text_style(ui::TextStyle::Body).size,
            weak_text(ctx), width);
  if (!with_logo) return;
  const float s = std::round(subtitle.rect.max.y - title.rect.min.y);
  const float logo_left = title.rect.min.x - logo_gap - s;
  const ui::Painter painter = ui::Painter::current(ctx);
  // Cut by the clip it would be a fragment; it goes away instead.
  if (logo_left >= painter.clip_rect().min.x)
    logo::paint_logo(painter, logo_left, title.rect.min.y, s);
  widgets::add_vertical_space(20);
}

void continue_button(const feature::FeatureContext& fc, const HomeView& view) {
  const std::string text = continue_label(view.documents);
  if (widgets::classic_dialog_button(fc.ui, text, 1, true, 0).clicked) fc.out.leave_home();
}

// What the main column remembers between frames, so that it scrolls by as much as a toast
// takes from its height and keeps its end in view.
struct HomeColumnMemory {
  float reserve = 0;         // the toast reserve of the last frame
  float offset = 0;          // the scroll offset after the last frame, never negative
  float reserve_change = 0;  // how much the reserve grew in the last frame
  float max_offset = 0;      // content height minus visible height after the last frame, at least 0
};

// The scrolled column over `area`: its bottom moved up by the toast reserve.
template <typename Contents>
void main_column(const feature::FeatureContext& fc, ui::ScreenRect area, float reserve,
                 Contents&& contents) {
  const ui::Id id = ui::make_id("kinu_home_main_column");
  const HomeColumnMemory kept =
      fc.ui.memory().get<HomeColumnMemory>(id).value_or(HomeColumnMemory{.reserve = reserve});
  const float wanted = std::clamp(kept.offset + kept.reserve_change, 0.0f, kept.max_offset);
  widgets::ScrollOffsets after{kept.offset, kept.max_offset};
  child_area("kinu_home_main", area, [&] {
    const ui::Vec2 size{area.width(), std::max(area.height() - reserve, 1.0f)};
    if (classic::begin_classic_scroll_area(fc.ui, id, size)) {
      if (wanted != kept.offset) widgets::scroll_to(wanted);
      contents();
      after = widgets::scroll_offsets();
    }
    classic::end_classic_scroll_area();
  });
  if (reserve != kept.reserve) fc.ui.request_repaint();
  fc.ui.memory().insert(id, HomeColumnMemory{reserve, std::max(after.offset, 0.0f),
                                             reserve - kept.reserve, after.max_offset});
}

// Under the greeting: the cards, the recent files and the return button, from `left`, `width` wide.
void column_sections(const feature::FeatureContext& fc, HomeState& state, const HomeView& view,
                     float left, float width, float after_cards) {
  at_left(left);
  quick_create_cards(fc, width);
  widgets::add_vertical_space(after_cards);
  at_left(left);
  recent_files_table(fc, state, width);
  widgets::add_vertical_space(16);
  at_left(left);
  continue_button(fc, view);
}

void classic_main_column(const feature::FeatureContext& fc, HomeState& state, const HomeView& view,
                         ui::ScreenRect area) {
  main_column(fc, area, view.toast_reserve, [&] {
    const float A = widgets::available_size().x;
    const float w = std::max(A - classic_column_indent - classic_column_right, classic_column_min);
    const float left = widgets::cursor_screen_pos().x + classic_column_indent;
    widgets::add_vertical_space(classic_column_top);
    greeting(fc.ui, left, w, false);
    widgets::add_vertical_space(5);
    column_sections(fc, state, view, left, w, 24);
    widgets::add_vertical_space(24);
  });
}

void modern_main_column(const feature::FeatureContext& fc, HomeState& state, const HomeView& view,
                        ui::ScreenRect area) {
  main_column(fc, area, view.toast_reserve, [&] {
    widgets::add_vertical_space(modern_column_top);
    const float A = widgets::available_size().x;
    const float w = std::max(std::min(A - modern_column_margin, modern_column_max), 1.0f);
    const float left = widgets::cursor_screen_pos().x + (A - w) / 2;
    greeting(fc.ui, left, w, true);
    column_sections(fc, state, view, left, w, 20);
  });
}

}  // namespace

float font_size(ui::Context& ctx, float plain, float classic) {
  return widgets::is_classic_fonts_on(ctx) ? classic : plain;
}
float text_size(ui::Context& ctx) { return font_size(ctx, 14.0f, 14.999999f); }
float small_size(ui::Context& ctx) { return font_size(ctx, 11.5f, 12.209302f); }
ui::Color strong_text(ui::Context& ctx) {
  return ctx.style().visuals.widgets.active.fg_stroke.color;
}
ui::Color weak_text(ui::Context& ctx) { return ctx.style().visuals.weak_text_color(); }

ui::Response label(ui::Context& ctx, std::string_view text, float size, ui::Color colour,
                   float centre_width) {
  const ui::FontId font{size, ui::FontFamily::proportional()};
  const ui::Vec2 extent = ui::Painter::current(ctx).text_size(text, font);
  if (centre_width > extent.x) widgets::add_horizontal_space((centre_width - extent.x) / 2);
  const ui::Response r = ui::allocate_exact_size(ctx, extent, ui::Sense::hover());
  ui::Painter::current(ctx).text(r.rect.min, ui::Align2::left_top(), text, font, colour);
  widgets::widget_info_text_label(ctx, r, text);
  return r;
}

void wrapped_label(ui::Context& ctx, std::string_view text, float size, ui::Color colour) {
  const ui::FontId font{size, ui::FontFamily::proportional()};
  const ui::Painter measure = ui::Painter::current(ctx);
  const float width = std::max(widgets::available_size().x, 1.0f);
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (!line.empty() && measure.text_size(longer, font).x > width) {
      lines.push_back(std::exchange(line, std::string(word)));
    } else {
      line = std::move(longer);
    }
    at = end + 1;
  }
  lines.push_back(std::move(line));
  const float line_height = measure.text_size("Ag", font).y;
  const ui::Response r = ui::allocate_exact_size(
      ctx, {width, line_height * static_cast<float>(lines.size())}, ui::Sense::hover());
  const ui::Painter painter = ui::Painter::current(ctx);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    painter.text({r.rect.min.x, r.rect.min.y + line_height * static_cast<float>(i)},
                 ui::Align2::left_top(), lines[i], font, colour);
  }
  widgets::widget_info_text_label(ctx, r, text);
}

void start_screen(const feature::FeatureContext& fc, HomeState& state, const HomeView& view) {
  ui::Context& ctx = fc.ui;
  static const std::vector<std::string> no_files;
  const std::vector<std::string>& recent = fc.prefs ? fc.prefs->recent_files : no_files;
  home_loads_refresh(state.loads, recent, ctx.waker());

  const ui::Vec2 origin = widgets::cursor_screen_pos();
  const ui::ScreenRect area = ui::ScreenRect::from_min_size(origin, widgets::available_size());
  const float x0 = area.min.x, y0 = area.min.y, x1 = area.max.x, y1 = area.max.y;
  const float W = area.width();
  if (widgets::is_classic_chrome_on(ctx)) {
    const ui::Painter painter = ui::Painter::current(ctx);
    painter.rect_filled({{x0, y0}, {x1, y0 + classic_header_height}}, {},
                        widgets::by_theme(ctx.dark_theme(), 0x363636, 0xe4e4e4));
    logo::paint_logo(painter, x0 + classic_side,
                     y0 + classic_header_height * 0.5f - classic_logo_size / 2, classic_logo_size);
    const float L = x0 + std::min(split_fraction * W, classic_split_max);
    float bottom = NAN;
    child_area("kinu_home_actions",
               {{x0 + classic_side, y0 + classic_header_height}, {L - classic_side, y1}}, [&] {
                 home_actions(fc, state);
                 bottom = widgets::cursor_screen_pos().y;
               });
    const float T = std::isnan(bottom)
                        ? y1 - workspace_block_height
                        : std::max(y1 - workspace_block_height, bottom + workspace_block_gap);
    child_area("kinu_home_workspace",
               {{x0 + classic_side, T}, {L - classic_side, std::max(y1, T + 1)}},
               [&] { workspace_choice(fc); });
    classic_main_column(fc, state, view, {{L, y0 + classic_header_height}, {x1, y1}});
  } else {
    const float h = std::min(split_fraction * W, modern_split_max);
    child_area("kinu_home_actions", {{x0 + modern_side, y0}, {x0 + h - modern_side, y1}},
               [&] { home_actions(fc, state); });
    modern_main_column(fc, state, view, {{x0 + h, y0}, {x1, y1}});
  }
  widgets::set_cursor_screen_pos(origin);
  widgets::reserve_space(area.size());
}

bool home_button(ui::Context& ctx, bool active) {
  const ui::Response allocated =
      ui::allocate_exact_size(ctx, home_button_size, ui::Sense::clicks());
  ui::Response r = allocated;
  r.rect = ui::ScreenRect::from_center_size({classic::round_to_32nd(allocated.rect.center().x),
                                             classic::round_to_32nd(allocated.rect.center().y)},
                                            home_button_size);
  widgets::widget_info_home(ctx, r);
  widgets::hover_text(ctx, r, "Home");
  const ui::Visuals& v = ctx.style().visuals;
  const ui::Painter painter = ui::Painter::current(ctx);
  icons::paint_home_glyph(painter, r.rect.center(), 1.0f,
                          v.override_weak_text_color.value_or(v.text_color()), v.panel_fill);
  if (active) {
    // Under the bar that holds the button, not under the button's own space: that is taller
    // than the top bar, so a bar at its foot would be clipped away.
    const float bottom = widgets::main_menu_bar_rect().max.y - home_bar_lift;
    painter.rect_filled({{r.rect.min.x, bottom - home_bar_height}, {r.rect.max.x, bottom}}, {},
                        widgets::by_theme(ctx.dark_theme(), 0xcdcdcd, 0x505050));
  }
  return r.clicked;
}

}  // namespace kinu::app::home
