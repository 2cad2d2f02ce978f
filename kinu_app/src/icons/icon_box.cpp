// The icon box, colour shades, arcs, capped lines and the align and distribute bars.
#include "icons/icon_box.hpp"

#include <algorithm>
#include <cmath>

namespace kinu::app::icons {
namespace {

constexpr int arc_steps = 24;
// Around the centre 0.5 this keeps the arc between 0.12 and 0.88 of the box.
constexpr float icon_arc_radius = 0.38f;
constexpr float bar_guide_width = 1.2f;

// The 0.5 turns the truncating cast into rounding: 101 at factor 0.5 gives 51. The clamp must come
// before the cast, because converting an out-of-range float is undefined; 200 at factor 1.5 gives
// 300.5 and stops at 255.
std::uint8_t channel(std::uint8_t x, float factor) {
  const float v = static_cast<float>(x) * factor + 0.5f;
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// Box point (along, across) for a horizontal layout, swapped for a vertical one.
BoxPoint oriented(BarAxis axis, float along, float across) {
  return axis == BarAxis::Horizontal ? BoxPoint{along, across} : BoxPoint{across, along};
}

}  // namespace

// The shorter side sets the square and the longer one is split evenly around it: a 40 by 20
// rectangle at (0, 0) has its centre at (20, 10), so the box has side 20 and origin (10, 0).
IconBox IconBox::of(ui::ScreenRect rect) {
  // fmin skips a side that is not a number.
  const float side = std::fmin(rect.width(), rect.height());
  const ui::Vec2 centre = rect.center();
  return IconBox{{centre.x - side / 2, centre.y - side / 2}, side};
}

// Alpha is scaled together with the colour channels because they are premultiplied: scaling alpha
// alone could leave a channel above it. The same factor and rounding for all four keep their
// order.
ui::Color weaken(ui::Color c, float factor) {
  return ui::Color::from_premultiplied(channel(c.r, factor), channel(c.g, factor),
                                       channel(c.b, factor), channel(c.a, factor));
}

// Only red is read, not a brightness: pure green has red 0 and gets the light glyph.
ui::Color glyph_colour_on(ui::Color c) {
  return c.r >= 129 ? ui::Color::gray(50) : ui::Color::gray(240);
}

std::vector<ui::Vec2> unit_arc_points(ui::ScreenRect rect, BoxPoint centre, float radius, float a0,
                                      float a1) {
  const IconBox box = IconBox::of(rect);
  std::vector<ui::Vec2> out;
  // Both ends are included, so there is one point more than there are steps.
  out.reserve(arc_steps + 1);
  for (int i = 0; i <= arc_steps; ++i) {
    // Each angle is worked out from i rather than by adding up steps, so rounding errors don't
    // build up towards a1. From 0 to 90 degrees the step is 3.75, and i = 12 gives 45.
    const float a = (a0 + static_cast<float>(i) * (a1 - a0) / static_cast<float>(arc_steps)) *
                    radians_per_degree;
    out.push_back(box.at({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}));
  }
  return out;
}

std::vector<ui::Vec2> icon_arc_points(ui::ScreenRect rect, float a0, float a1) {
  return unit_arc_points(rect, {0.5f, 0.5f}, icon_arc_radius, a0, a1);
}

std::vector<ui::Vec2> box_points_to_screen(ui::ScreenRect rect, std::span<const BoxPoint> points) {
  const IconBox box = IconBox::of(rect);
  std::vector<ui::Vec2> out;
  out.reserve(points.size());
  for (BoxPoint p : points) out.push_back(box.at(p));
  return out;
}

// Since v points down, 90 degrees lies below the centre: radius 0.4 about (0.5, 0.5) gives (0.5,
// 0.9).
BoxPoint polar(BoxPoint centre, float radius, float degrees) {
  const float a = degrees * radians_per_degree;
  return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

std::vector<BoxPoint> ellipse_points(BoxPoint centre, float rx, float ry, int count) {
  std::vector<BoxPoint> out;
  // A negative count would become a huge size in the cast; taken as 0 it reserves nothing, and the
  // loop yields an empty list without dividing by count.
  out.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    // The angle stops one step short of 360, so the first point isn't repeated: a count of 4 gives
    // 0, 90, 180 and 270 degrees. Closing the shape is left to the outline or polygon call.
    const float a = static_cast<float>(i) * 360.0f / static_cast<float>(count) * radians_per_degree;
    out.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  return out;
}

std::uint8_t scaled_radius(const IconBox& box, float k) {
  const float r = std::round(k * box.side);
  // The finite test comes first because clamp lets a not-a-number value through to the cast. An
  // infinite radius therefore gives 0, not 255. For side 18 and k = 0.15, 2.7 rounds to 3.
  return static_cast<std::uint8_t>(std::isfinite(r) ? std::clamp(r, 0.0f, 255.0f) : 0.0f);
}

// The new pen fits its own square into the given corners, so unequal sides shrink and centre it:
// (0, 0) to (1, 0.5) in a box of side 20 is 20 by 10 and gives side 10, shifted 5 to the right. It
// refers to the same painter and must not outlive it.
IconPen IconPen::sub(BoxPoint min, BoxPoint max) const {
  return IconPen(painter_, box_.rect(min, max));
}

void IconPen::polygon(std::span<const BoxPoint> points, ui::Color fill) const {
  const auto screen = box_points_to_screen(rect_, points);
  painter_.polygon(screen, fill, {});
}

void IconPen::polygon(std::initializer_list<BoxPoint> points, ui::Color fill) const {
  // The span only views the list's array, which lives until the caller's full expression ends; the
  // points are mapped to the screen within that time.
  polygon(std::span<const BoxPoint>(points.begin(), points.size()), fill);
}

void IconPen::outline(std::span<const BoxPoint> points, ui::Stroke stroke) const {
  const auto screen = box_points_to_screen(rect_, points);
  painter_.closed_line(screen, stroke);
}

void IconPen::outline(std::initializer_list<BoxPoint> points, ui::Stroke stroke) const {
  outline(std::span<const BoxPoint>(points.begin(), points.size()), stroke);
}

void IconPen::polyline(std::initializer_list<BoxPoint> points, ui::Stroke stroke) const {
  const auto screen =
      box_points_to_screen(rect_, std::span<const BoxPoint>(points.begin(), points.size()));
  painter_.line(screen, stroke);
}

// The ends scale with the box but the stroke width doesn't, so lines keep their weight at every
// icon size. capped_line is the one to use for a width that grows with the icon.
void IconPen::line(BoxPoint a, BoxPoint b, ui::Stroke stroke) const {
  painter_.line_segment(box_.at(a), box_.at(b), stroke);
}

void IconPen::disc(BoxPoint centre, float radius, ui::Color fill) const {
  painter_.circle_filled(box_.at(centre), box_.length(radius), fill);
}

void IconPen::ring(BoxPoint centre, float radius, ui::Stroke stroke) const {
  painter_.circle_stroke(box_.at(centre), box_.length(radius), stroke);
}

// The corners are in box units but the radius is in points; scaled_radius turns a box fraction
// into such a radius.
void IconPen::rect_fill(BoxPoint min, BoxPoint max, ui::Color fill, std::uint8_t radius) const {
  painter_.rect_filled(box_.rect(min, max), ui::Rounding::same(radius), fill);
}

void IconPen::rect_stroke(BoxPoint min, BoxPoint max, ui::Stroke stroke, ui::StrokeKind kind,
                          std::uint8_t radius) const {
  painter_.rect_stroke(box_.rect(min, max), ui::Rounding::same(radius), stroke, kind);
}

void IconPen::capped_line(BoxPoint a, BoxPoint b, float k, ui::Color colour) const {
  // The caps reach half the width beyond a and b: with side 20 and k = 0.1 the line is 2 points
  // wide and extends 1 point past each end.
  const float width = box_.length(k);
  painter_.line_segment(box_.at(a), box_.at(b), ui::Stroke{width, colour});
  painter_.circle_filled(box_.at(a), width / 2, colour);
  painter_.circle_filled(box_.at(b), width / 2, colour);
}

void paint_align_bars(const BarPens& pens, float guide, BarAxis axis, BarAnchor anchor) {
  struct Span {
    float from, to;
  };
  // Along the axis, relative to the guide: the long bar spans 0.62, the short one 0.38.
  const Span long_bar = anchor == BarAnchor::Start    ? Span{0.06f, 0.68f}
                        : anchor == BarAnchor::Centre ? Span{-0.31f, 0.31f}
                                                      : Span{-0.68f, -0.06f};
  const Span short_bar = anchor == BarAnchor::Start    ? Span{0.06f, 0.44f}
                         : anchor == BarAnchor::Centre ? Span{-0.19f, 0.19f}
                                                       : Span{-0.44f, -0.06f};
  // The guide is drawn first, so centred bars cover it where they cross.
  pens.pen.line(oriented(axis, guide, 0.06f), oriented(axis, guide, 0.94f),
                ui::Stroke{bar_guide_width, pens.guides});
  pens.pen.rect_fill(oriented(axis, guide + long_bar.from, 0.18f),
                     oriented(axis, guide + long_bar.to, 0.42f), pens.bars);
  pens.pen.rect_fill(oriented(axis, guide + short_bar.from, 0.58f),
                     oriented(axis, guide + short_bar.to, 0.82f), pens.bars);
}

void paint_distribute_bars(const BarPens& pens, BarAxis axis, BarAnchor anchor) {
  struct Bar {
    float from, to, across_from, across_to;
  };
  // Equal lengths of 0.18 and equal gaps of 0.17 put the bars 0.35 apart, so the guides are evenly
  // spaced for every anchor. The across ranges are symmetric about 0.5.
  constexpr Bar bars[] = {
      {0.06f, 0.24f, 0.30f, 0.70f},
      {0.41f, 0.59f, 0.20f, 0.80f},
      {0.76f, 0.94f, 0.34f, 0.66f},
  };
  constexpr float guide_gap = 0.04f;
  for (const Bar& bar : bars) {
    pens.pen.rect_fill(oriented(axis, bar.from, bar.across_from),
                       oriented(axis, bar.to, bar.across_to), pens.bars);
    // The outermost guides are at 0.06 - 0.04 = 0.02 and 0.94 + 0.04 = 0.98, still inside the box.
    const float at = anchor == BarAnchor::Start    ? bar.from - guide_gap
                     : anchor == BarAnchor::Centre ? (bar.from + bar.to) / 2
                                                   : bar.to + guide_gap;
    // Here the guide follows its bar, so a centred one stays visible on top of it, unlike in
    // paint_align_bars.
    pens.pen.line(oriented(axis, at, 0.04f), oriented(axis, at, 0.96f),
                  ui::Stroke{bar_guide_width, pens.guides});
  }
}

}  // namespace kinu::app::icons
