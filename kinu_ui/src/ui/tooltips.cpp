#include "ui/tooltips.hpp"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "ui/area_sizes.hpp"
#include "ui/areas.hpp"
#include "ui/context.hpp"

namespace kinu::ui {
namespace {

// The tooltip's top-left corner relative to the pointer, mirrored on the side it flips to.
constexpr Vec2 tooltip_offset{12, 16};
constexpr float tooltip_max_width = 400;
constexpr const char* tooltip_area = "kinu_tooltip";
// Where a tooltip being measured is laid out: far outside any window.
constexpr Vec2 out_of_sight{-100000, -100000};

// The tooltip laid out out of sight in a frame.
struct Measuring {
  std::uint64_t pass = 0;
  std::uint32_t widget = 0;
};
Id measuring_id() { return make_id("kinu_ui.tooltip_measuring"); }

// One axis of `tooltip_position`: the start of an extent placed `offset` after the pointer, or
// before it when it would pass `hi`; kept within [lo, hi], its start first when it is longer.
float place_along(float pointer, float offset, float extent, float lo, float hi) {
  float at = pointer + offset;
  if (at + extent > hi) at = pointer - offset - extent;
  return std::max(std::min(at, hi - extent), lo);
}

void text_tooltip(Context& ctx, const Response& response, std::string_view text) {
  begin_tooltip(ctx, response, FrameStyle::menu(ctx.style()));
  ImGui::PushTextWrapPos(tooltip_max_width);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  end_tooltip(ctx);
}

void rich_tooltip(Context& ctx, const Response& response, const RichText& text) {
  begin_tooltip(ctx, response, FrameStyle::menu(ctx.style()));
  rich_text_label(ctx, text, ctx.style().visuals.text_color());
  end_tooltip(ctx);
}

}  // namespace

TooltipPhase tooltip_phase(Context& ctx, const Response& r, TooltipFor which) {
  const bool over =
      which == TooltipFor::Enabled ? r.enabled && r.hovered : !r.enabled && r.contains_pointer;
  if (!over) return TooltipPhase::Hidden;
  const ImGuiIO& io = ImGui::GetIO();
  for (bool down : io.MouseDown) {
    if (down) return TooltipPhase::Hidden;
  }
  InteractionState& st = ctx.interaction();
  const std::uint32_t iid = r.id.imgui_id();
  if (st.tooltip_for != iid) {
    const double rested = ctx.time() - st.pointer_still_since;
    const double delay = ctx.style().tooltip_delay_secs;
    if (rested < delay) {
      ctx.request_repaint_after(
          std::chrono::milliseconds(static_cast<long>((delay - rested) * 1000) + 1));
      ctx.memory().insert(measuring_id(), Measuring{ctx.pass(), iid});
      return TooltipPhase::Measuring;
    }
  }
  st.tooltip_shown_now = iid;
  ctx.access().note_hover_text(r.id);
  return TooltipPhase::Shown;
}

Vec2 tooltip_position(Vec2 pointer, Vec2 size, ScreenRect screen) {
  return {place_along(pointer.x, tooltip_offset.x, size.x, screen.min.x, screen.max.x),
          place_along(pointer.y, tooltip_offset.y, size.y, screen.min.y, screen.max.y)};
}

void begin_tooltip(Context& ctx, const Response& r, const FrameStyle& frame) {
  const Vec2 pointer = ctx.pointer_pos().value_or(Vec2{r.rect.min.x, r.rect.max.y});
  // The library measures a tooltip in a frame of its own (hidden, or laid out out of sight
  // while the pointer rests towards the delay), so the size it shows with is known here.
  const Vec2 size = area_fitted_size(tooltip_area).value_or(Vec2{});
  const auto measuring = ctx.memory().get<Measuring>(measuring_id());
  const bool unseen =
      measuring && measuring->pass == ctx.pass() && measuring->widget == r.id.imgui_id();
  AreaOptions o;
  o.id = tooltip_area;
  o.order = Order::Tooltip;
  o.fixed_pos = unseen ? out_of_sight : tooltip_position(pointer, size, ctx.screen_rect());
  o.frame = frame;
  o.interactable = false;
  begin_area(ctx, o);
}

void end_tooltip(Context& ctx) { end_area(ctx); }

const Response& show_hover_text(Context& ctx, const Response& response, std::string_view text) {
  ctx.access().apply_hover_text(response.id, text);
  if (tooltip_phase(ctx, response, TooltipFor::Enabled) != TooltipPhase::Hidden)
    text_tooltip(ctx, response, text);
  return response;
}

const Response& show_disabled_hover_text(Context& ctx, const Response& response,
                                         std::string_view text) {
  ctx.access().apply_disabled_hover_text(response.id, text);
  if (tooltip_phase(ctx, response, TooltipFor::Disabled) != TooltipPhase::Hidden)
    text_tooltip(ctx, response, text);
  return response;
}

const Response& show_rich_hover_text(Context& ctx, const Response& response, const RichText& text) {
  ctx.access().apply_hover_text(response.id, text.text());
  if (tooltip_phase(ctx, response, TooltipFor::Enabled) != TooltipPhase::Hidden)
    rich_tooltip(ctx, response, text);
  return response;
}

}  // namespace kinu::ui
