// The toast card over the toast state kept in the toolkit's memory for the life of the window.
#include "workspace/toasts.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "classic/chrome.hpp"
#include "notices/toasts.hpp"
#include "ui/areas.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/scopes.hpp"

namespace kinu::app::workspace {
namespace {

// A call to toast_area loads the toast state from the context's memory, lets the notices functions
// choose a message and judge its timing, places the card by the rectangle last known for it, draws
// it and stores the state again. The icon painter and the dismiss button go to the card's row as
// functions, and the content's dismissed flag carries a click on to toast_drawn. One id text keys
// the stored state, the area's layer and the button, which lets toast_reserved_height find the
// same card.
constexpr const char* toast_id_text = "kinu_message_toast";
constexpr float dismiss_side = 18.0f;

ui::Id state_id() { return ui::make_id(toast_id_text); }
// The id text and the order must match those given to the area in toast_area, or the rectangle
// lookups no longer find the card.
ui::AreaLayer toast_layer() {
  return ui::AreaLayer{ui::Order::Foreground, ui::make_id(toast_id_text)};
}

// A toast that appears or goes away shows at once, without waiting for other input.
void save_toast_state(ui::Context& ctx, const notices::ToastState& state, bool was_shown) {
  ctx.memory().insert(state_id(), state);
  // Asking only on a change keeps a toast that stays up from forcing a repaint on each frame.
  if (state.shown != was_shown) ctx.request_repaint();
}

bool toast_dismiss_button(ui::Context& ctx) {
  const ui::Response r =
      ui::allocate_exact_size(ctx, {dismiss_side, dismiss_side}, ui::Sense::clicks(),
                              ui::make_id(toast_id_text).with("dismiss"));
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::WidgetsVisuals& w = ctx.style().visuals.widgets;
  // A held button is usually hovered as well, so the pressed look is tested first.
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  if (r.hovered) painter.rect_filled(r.rect, ui::Rounding::same(3), look.weak_bg_fill);
  const ui::Vec2 c = r.rect.center();
  const ui::Stroke cross{1.4f, look.fg_stroke.color};
  painter.line_segment(c + ui::Vec2{-4, -4}, c + ui::Vec2{4, 4}, cross);
  painter.line_segment(c + ui::Vec2{-4, 4}, c + ui::Vec2{4, -4}, cross);
  widgets::widget_info_button_text(ctx, r, "Dismiss message");
  widgets::hover_text(ctx, r, "Dismiss message");
  return r.clicked;
}

}  // namespace

void paint_toast_icon(const ui::Painter& painter, ui::ScreenRect square, notices::NoticeLevel level,
                      ui::Color k) {
  const ui::Vec2 c = square.center();
  // The shorter side scales the offsets, so the picture also fits an oblong: at 30 × 20 the ring's
  // radius is 0.45 × 20 = 9.
  const float s = std::min(square.width(), square.height());
  const auto at = [&](float dx, float dy) { return c + ui::Vec2{dx * s, dy * s}; };
  switch (level) {
    case notices::NoticeLevel::Done:
    case notices::NoticeLevel::Info:
      painter.circle_stroke(c, 0.45f * s, ui::Stroke{1.4f, k});
      painter.circle_filled(at(0, -0.2f), 0.08f * s, k);
      painter.line_segment(at(0, -0.04f), at(0, 0.26f), ui::Stroke{1.6f, k});
      break;
    case notices::NoticeLevel::Warn: {
      const ui::Vec2 corners[] = {at(0, -0.46f), at(0.5f, 0.42f), at(-0.5f, 0.42f)};
      painter.polygon(corners, k, ui::Stroke{});
      const ui::Color mark = ui::Color::from_rgb(0x19, 0x19, 0x19);
      painter.line_segment(at(0, -0.16f), at(0, 0.14f), ui::Stroke{1.6f, mark});
      painter.circle_filled(at(0, 0.28f), 0.07f * s, mark);
      break;
    }
    case notices::NoticeLevel::Error: {
      painter.circle_filled(c, 0.47f * s, k);
      const ui::Stroke white{1.6f, ui::Color::from_rgb(255, 255, 255)};
      painter.line_segment(at(-0.18f, -0.18f), at(0.18f, 0.18f), white);
      painter.line_segment(at(-0.18f, 0.18f), at(0.18f, -0.18f), white);
      break;
    }
  }
}

float toast_reserved_height(ui::Context& ctx) {
  const auto state = ctx.memory().get<notices::ToastState>(state_id());
  if (!state || !state->shown) return 0;
  const auto rect = ctx.areas().rect(toast_layer());
  return rect ? rect->height() + 24 : 0;
}

void toast_area(ui::Context& ctx, const std::vector<notices::Notice>& messages, bool toast_routine,
                ui::ScreenRect rect, bool status_bar) {
  notices::ToastState state =
      ctx.memory().get<notices::ToastState>(state_id()).value_or(notices::ToastState{});
  const bool was_shown = state.shown;
  const auto store = [&] { save_toast_state(ctx, state, was_shown); };
  const auto chosen = notices::choose_toast(messages, state, toast_routine, status_bar,
                                            std::chrono::steady_clock::now());
  if (!chosen) {
    state.shown = false;
    store();
    return;
  }
  const notices::Notice notice = messages[*chosen];
  const double now = ctx.time();
  const std::optional<ui::ScreenRect> last_rect = ctx.areas().rect(toast_layer());
  const std::optional<ui::Vec2> pointer = ctx.pointer_pos();
  const bool pointer_over = last_rect && pointer && last_rect->contains(*pointer);
  // Cleared before the checks, so that a refusal by the timing or a lack of room stores the toast
  // as hidden; was_shown still holds the earlier value.
  state.shown = false;
  // toast_timing stands first because short-circuit evaluation would otherwise skip it for a
  // rectangle that is too small.
  if (!notices::toast_timing(state, notice, now, ctx.input().focused, pointer_over) ||
      rect.width() <= toast_least_width || rect.height() <= toast_least_height) {
    store();
    return;
  }
  // The card's bottom centre sits above the rectangle's bottom centre, kept inside the rectangle.
  const ui::Vec2 size = last_rect ? last_rect->size() : ui::Vec2{0, 0};
  // With no known rectangle the size counts as zero. For a canvas from (0, 0) to (800, 600) and a
  // 300 × 30 card this gives x = 400 − 150 = 250 and y = 600 − 12 − 30 = 558.
  ui::Vec2 pos{rect.center().x - size.x / 2, rect.max.y - toast_bottom_gap - size.y};
  // std::clamp needs an upper bound that is not below the lower one; the inner max sees to that
  // when the card is larger than the rectangle, and the left and top edges then win.
  pos.x = std::clamp(pos.x, rect.min.x, std::max(rect.min.x, rect.max.x - size.x));
  pos.y = std::clamp(pos.y, rect.min.y, std::max(rect.min.y, rect.max.y - size.y));
  ui::AreaOptions area;
  area.id = toast_id_text;
  area.order = ui::Order::Foreground;
  area.fixed_pos = pos;
  // Raised once when it appears; a menu opened while it shows goes above it.
  area.to_front = !was_shown;
  const float width = std::min(rect.width() - 24, toast_max_width);
  widgets::ToastContent content;
  content.level = notice.level;
  content.text = notice.text;
  content.width_limit = width;
  content.live = widgets::toast_live(notice.level);
  content.role = widgets::toast_role(notice.level);
  content.draw = [](ui::Context& c, widgets::ToastContent& t, ui::Color border) {
    classic::ToastRowParts parts{paint_toast_icon, toast_dismiss_button};
    classic::toast_message_row(c, t.text, t.level, border, t.width_limit, t.dismissed, parts);
  };
  widgets::toast_scope(ctx, area, content);
  // The dismissed flag is read only after toast_scope has run the row.
  notices::toast_drawn(state, notice, content.dismissed, pointer_over, now);
  // The wake-up lets the toast change without any input. Rounding up keeps it from coming early:
  // 0.0004 s becomes 1 ms, not 0.
  if (const auto after = notices::toast_repaint_after(state, now)) {
    ctx.request_repaint_after(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(*after * 1000.0))));
  }
  store();
}

}  // namespace kinu::app::workspace
