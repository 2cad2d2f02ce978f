/*
 * Edits a number by dragging a knob along a rail, with an optional logarithmic scale and optional
 * steps. Two conversions map value to rail fraction and back, and both take their scale from the
 * same range check, so drawing and dragging agree on it. In a frame, the widget first turns the
 * pointer into a value, then draws rail, knob and text from the result, so a drag shows at once.
 */
#include "ui/slider.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "ui/access.hpp"
#include "ui/context.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"

namespace kinu::ui {
namespace {

constexpr float rail_height_ratio = 0.25f;  // of the widget's height
constexpr float knob_radius_ratio = 0.4f;

struct LogRange {
  double lo, hi;  // both positive, lo < hi
};

std::optional<LogRange> log_range(const Slider& s) {
  if (!s.logarithmic || !(s.smallest_positive > 0)) return std::nullopt;
  const double lo = std::max(s.min, s.smallest_positive);
  if (!(s.max > lo) || !std::isfinite(s.max)) return std::nullopt;
  return LogRange{lo, s.max};
}

}  // namespace

double slider_fraction(const Slider& s, double value) {
  // The negated comparison also catches NaN bounds, and an empty range would divide by zero below.
  if (!(s.max > s.min) || std::isnan(value)) return 0;
  if (const auto lr = log_range(s)) {
    if (value <= lr->lo) return 0;
    return std::clamp((std::log(value) - std::log(lr->lo)) / (std::log(lr->hi) - std::log(lr->lo)),
                      0.0, 1.0);
  }
  return std::clamp((value - s.min) / (s.max - s.min), 0.0, 1.0);
}

double slider_value_at(const Slider& s, double fraction) {
  const double t = std::clamp(fraction, 0.0, 1.0);
  if (!(s.max > s.min)) return s.min;
  double v;
  if (const auto lr = log_range(s)) {
    // The very start of the rail is the range's own minimum (0 for a range from 0).
    v = t <= 0 ? s.min : std::exp(std::log(lr->lo) + t * (std::log(lr->hi) - std::log(lr->lo)));
  } else {
    v = s.min + t * (s.max - s.min);
  }
  // Steps count from the minimum, not from zero. Rounding can overshoot: with 0 to 10 in steps of
  // 4, 10 rounds to 12, and the clamp below brings it back to 10.
  if (s.step && *s.step > 0) v = s.min + std::round((v - s.min) / *s.step) * *s.step;
  return std::clamp(v, s.min, s.max);
}

Response add_slider(Context& ctx, Slider s) {
  IM_ASSERT(s.value && "a slider needs the number it edits");
  double& v = *s.value;
  const double before = v;
  const Style& style = ctx.style();
  const Id id = s.id ? *s.id : take_auto_id(ctx);
  const float height = style.spacing.interact_size.y;
  const float knob = height * knob_radius_ratio;
  Response r = allocate_exact_size(ctx, Vec2{style.spacing.slider_width, height},
                                   Sense::click_and_drag(), id);
  // The knob's centre stops one radius short of each end; pointer mapping and drawing must share
  // these limits.
  const float left = r.rect.min.x + knob;
  const float right = r.rect.max.x - knob;
  const bool held = ctx.interaction().held_id == id.imgui_id();
  if (r.enabled && (held || r.clicked)) {
    if (const auto p = ctx.pointer_pos(); p && right > left) {
      v = slider_value_at(s, static_cast<double>((p->x - left) / (right - left)));
    }
  }

  const WidgetsVisuals& w = style.visuals.widgets;
  const WidgetVisuals& look = r.dragged || held ? w.active : r.hovered ? w.hovered : w.inactive;
  const Painter painter = Painter::current(ctx);
  const float cy = r.rect.center().y;
  const float rail = height * rail_height_ratio;
  const float x = left + static_cast<float>(slider_fraction(s, v)) * (right - left);
  const Rounding round = Rounding::from_points(rail / 2);
  painter.rect_filled(ScreenRect{{r.rect.min.x, cy - rail / 2}, {r.rect.max.x, cy + rail / 2}},
                      round, w.inactive.bg_fill);
  painter.rect_filled(ScreenRect{{r.rect.min.x, cy - rail / 2}, {x, cy + rail / 2}}, round,
                      style.visuals.selection.bg_fill);
  painter.circle(Vec2{x, cy}, knob + look.expansion, look.bg_fill, look.fg_stroke);

  // The value, beside the rail.
  const std::string text = format_with_decimals(v, std::nullopt, s.max_decimals);
  const FontId font = style.text_style(TextStyle::Body);
  const float gap = style.spacing.item_spacing.x;
  const float text_w = text_width(ctx, text, font);
  ImGui::SameLine(0, gap);
  ImGui::ItemSize(ImVec2(text_w, height));
  painter.text(Vec2{r.rect.max.x + gap, cy}, Align2::left_center(), text, font,
               style.visuals.text_color());

  // Comparing bits keeps an untouched NaN from counting as a change in every frame.
  r.changed = std::bit_cast<std::uint64_t>(v) != std::bit_cast<std::uint64_t>(before);
  describe(ctx.access(), r, [&] { return WidgetInfo{Role::Slider, true, {}, text, std::nullopt}; });
  return r;
}

}  // namespace kinu::ui
