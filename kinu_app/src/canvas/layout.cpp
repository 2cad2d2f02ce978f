// The canvas panel's geometry, ruler ticks, rail spans and the held-frame hint.
#include "canvas/layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kinu::app::canvas {

// Insets come off opposite corners: the rulers take the top and left, the classic rail the right
// and bottom. Both canvas sides must exceed the minimum for the rulers to appear. Otherwise the
// inset is 0, the stage starts at the canvas corner and both ruler rectangles have no thickness.
CanvasLayout canvas_layout(ui::ScreenRect canvas, bool rulers_on, bool classic) {
  CanvasLayout l;
  l.canvas = canvas;
  l.inset =
      rulers_on && canvas.width() > rulers_min_canvas_pt && canvas.height() > rulers_min_canvas_pt
          ? ruler_inset_pt
          : 0;
  l.rail = classic ? classic_rail_pt : 0;
  l.stage = {canvas.min + ui::Vec2{l.inset, l.inset}, canvas.max - ui::Vec2{l.rail, l.rail}};
  // Each ruler starts past the inset, so the corner square where they would meet belongs to
  // neither.
  l.ruler_top = {{canvas.min.x + l.inset, canvas.min.y}, {canvas.max.x, canvas.min.y + l.inset}};
  l.ruler_left = {{canvas.min.x, canvas.min.y + l.inset}, {canvas.min.x + l.inset, canvas.max.y}};
  return l;
}

// Tries 1, 2, 5, 10, 20, 50 and so on until a step covers the minimum on-screen distance. The
// second number of a pair is how many minor parts the step splits into: 20 gives four parts of 5,
// 50 five parts of 10. The cap on the step also ends the loop when the scale is too small for any
// step to qualify.
RulerStep ruler_step(double scale) {
  static constexpr std::array<std::pair<double, int>, 3> mantissas{{{1, 10}, {2, 4}, {5, 5}}};
  for (double decade = 1;; decade *= 10) {
    for (const auto& [m, minor] : mantissas) {
      const double step = m * decade;
      if (step >= ruler_step_max || step * scale >= ruler_major_min_pt)
        return {std::min(step, ruler_step_max), minor};
    }
  }
}

std::vector<RulerTick> ruler_ticks(double scale, double offset, double lo, double hi) {
  if (!std::isfinite(scale) || !(scale > 1e-9)) scale = 1;
  const RulerStep step = ruler_step(scale);
  const double v = step.step / step.minor;
  // Inverts the mapping used for `t.at` below; the min and max that follow let the two ends come
  // in either order.
  const double s0 = (lo - offset) / scale;
  const double s1 = (hi - offset) / scale;
  const double first = std::floor(std::min(s0, s1) / v);
  const double last = std::ceil(std::max(s0, s1) / v);
  // Checked in doubles before any conversion: a far pan could give indices beyond any integer.
  if (!std::isfinite(first) || !std::isfinite(last) ||
      last - first > static_cast<double>(ruler_ticks_max))
    return {};
  std::vector<RulerTick> ticks;
  ticks.reserve(static_cast<std::size_t>(last - first) + 1);
  const auto n = static_cast<long long>(step.minor);
  for (auto i = static_cast<long long>(first); i <= static_cast<long long>(last); ++i) {
    RulerTick t;
    // Multiplying the index, rather than adding up steps, keeps rounding errors from growing along
    // the ruler.
    const double stage = static_cast<double>(i) * v;
    t.at = static_cast<float>(scale * stage + offset);
    // The remainder of a negative index is negative in C++, so it is shifted into 0 to n-1: with n
    // = 4, index -1 gives 3.
    const long long r = ((i % n) + n) % n;
    if (r == 0) {
      t.length = 0.7f;
      t.number = std::llround(stage);
    } else {
      // Only an even split has a middle tick, such as the 5th of 10; five parts have none.
      t.length = n % 2 == 0 && r == n / 2 ? 0.4f : 0.22f;
    }
    ticks.push_back(t);
  }
  return ticks;
}

// Rejects mirrored views and half turns too, since those make a or d negative while b and c stay
// near 0.
bool axis_aligned(const core::Affine& m) {
  return std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 && m.a > 0 && m.d > 0;
}

RailSpans classic_rail_spans(const doc::DocView& view, ui::Vec2 area_size, double stage_w,
                             double stage_h, bool around_origin) {
  core::Rect box = around_origin ? core::Rect{-stage_w / 2, -stage_h / 2, stage_w / 2, stage_h / 2}
                                 : core::Rect{0, 0, stage_w, stage_h};
  box = {box.x0 - classic_rail_reach, box.y0 - classic_rail_reach, box.x1 + classic_rail_reach,
         box.y1 + classic_rail_reach};
  const core::Affine v = doc::view_matrix(view);
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  // All four corners are mapped because under a rotated view any of them can be the extreme one.
  for (const core::Pt c :
       {core::Pt{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}}) {
    const core::Pt p = v.apply(c);
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  // The span always includes the visible stretch from 0 to `length`, so the offset is never
  // negative. With length 800 and corners at -300 and 1000, the total is 1300 and the offset 300.
  const auto span = [](double lo_corner, double hi_corner, float length) {
    const double lo = std::min(0.0, lo_corner);
    const double hi = std::max<double>(length, hi_corner);
    return RailSpan{static_cast<float>(hi - lo), length, static_cast<float>(-lo)};
  };
  return {span(min_x, max_x, area_size.x), span(min_y, max_y, area_size.y)};
}

std::optional<std::string> held_frame_hint_text(const core::Layer* layer, std::uint32_t frame,
                                                bool playing, bool auto_keyframe) {
  if (layer == nullptr || playing) return std::nullopt;
  if (layer->kind == core::LayerKind::Audio || layer->kind == core::LayerKind::Folder)
    return std::nullopt;
  const std::optional<core::KeyAt> at = layer->keyframe_at(frame);
  // On the keyframe itself nothing is held, so there is no hint.
  if (!at || at->key == nullptr || at->frame == frame) return std::nullopt;
  // Frames count from 0 but are shown from 1; widening first keeps the largest frame number from
  // wrapping to 0.
  const std::uint64_t f = std::uint64_t{frame} + 1;
  const std::uint64_t k = std::uint64_t{at->frame} + 1;
  const std::uint32_t end = layer->span_end(at->frame);
  const std::string fs = std::to_string(f);
  const std::string ks = std::to_string(k);
  // A tween whose span runs to the layer's end has no following keyframe to name, so it falls
  // through to the "holds" texts.
  if (at->key->tween && end < layer->length) {
    const std::string es = std::to_string(std::uint64_t{end} + 1);
    if (auto_keyframe) {
      return "Frame " + fs + " is between keyframes " + ks + " and " + es +
             ". Auto-Keyframe: your next change makes frame " + fs +
             " a keyframe (the tween is split there).";
    }
    return "Frame " + fs + " is between keyframes " + ks + " and " + es +
           ": a change here changes keyframe " + ks +
           ". F6 makes a keyframe here (or turn on Auto-Key).";
  }
  if (auto_keyframe)
    return "Frame " + fs + " holds keyframe " + ks +
           ". Auto-Keyframe: your next change makes frame " + fs + " a keyframe.";
  // `end` is the first frame after the span, counted from 0, which equals the last held frame
  // counted from 1: a key at 4 with end 10 reads "5–10".
  return "Frame " + fs + " holds keyframe " + ks + ": a change here changes frames " + ks +
         "\u2013" + std::to_string(end) + ". F6 makes a keyframe here (or turn on Auto-Key).";
}

// Names the same limit that canvas_layout compares against; the cast to int keeps decimals out of
// the text.
std::string rulers_need_room_hover() {
  return "View \u203a Rulers is on, but the rulers need a stage area wider and taller than " +
         std::to_string(static_cast<int>(rulers_min_canvas_pt)) +
         " points. Make the window (or the stage area between the panels) larger to show them.";
}

}  // namespace kinu::app::canvas
