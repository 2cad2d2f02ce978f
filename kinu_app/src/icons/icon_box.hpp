// What every icon painter shares: the icon box and its coordinates, weaker shades of a
// colour, the sampled arcs, round-capped lines and the align and distribute bars.
//
// An icon is drawn into the square of side s = min(width, height) centred in the given
// rectangle; its coordinates (u, v) are fractions of that square, u to the right and v
// down, so (u, v) is the screen point origin + s·(u, v) with origin = centre − (s/2, s/2).
// Angles are degrees from +u towards +v: clockwise on screen.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::icons {

// Box units: a point (u, v) or a length as a fraction of the box side.
using BoxPoint = ui::Vec2;

struct IconBox {
  ui::Vec2 origin;  // screen point of (0, 0)
  float side = 0;   // points

  // The box of a rectangle; a side that is not a number is ignored.
  static IconBox of(ui::ScreenRect rect);
  ui::Vec2 at(BoxPoint p) const { return {origin.x + p.x * side, origin.y + p.y * side}; }
  float length(float k) const { return k * side; }
  // The screen rectangle between two box corners.
  ui::ScreenRect rect(BoxPoint min, BoxPoint max) const { return {at(min), at(max)}; }
};

// The colour with every premultiplied channel multiplied by `factor`, plus 0.5, truncated
// (single precision), limited to 0..255.
ui::Color weaken(ui::Color c, float factor);

// The dark letter or glyph drawn on a disc of colour c: (50, 50, 50) when its red channel
// is 129 or more, (240, 240, 240) otherwise.
ui::Color glyph_colour_on(ui::Color c);

// Degrees to radians with the single-precision factor the point lists are computed with.
inline constexpr float radians_per_degree = 0.017453292f;

// 25 screen points of the arc about a box centre, radius in box units, from a0 to a1
// degrees in 24 equal steps (a1 < a0 runs counter-clockwise on screen).
std::vector<ui::Vec2> unit_arc_points(ui::ScreenRect rect, BoxPoint centre, float radius, float a0,
                                      float a1);
// unit_arc_points about (0.5, 0.5) with radius 0.38.
std::vector<ui::Vec2> icon_arc_points(ui::ScreenRect rect, float a0, float a1);
// Each box point mapped to the screen, in order.
std::vector<ui::Vec2> box_points_to_screen(ui::ScreenRect rect, std::span<const BoxPoint> points);

// The box point at `degrees` on a circle about `centre`.
BoxPoint polar(BoxPoint centre, float radius, float degrees);
// `count` box points of an ellipse about `centre`, at angles i·360°/count from its right end.
std::vector<BoxPoint> ellipse_points(BoxPoint centre, float rx, float ry, int count);

// Shapes given in box units, added to one painter in one colour at a time. Stroke widths
// and corner radii are in points. A pen lives within one painter call: it keeps a
// reference to the painter.
class IconPen {
 public:
  IconPen(const ui::Painter& painter, ui::ScreenRect rect)
      : painter_(painter), rect_(rect), box_(IconBox::of(rect)) {}

  const IconBox& box() const { return box_; }
  const ui::Painter& painter() const { return painter_; }
  // The pen of a sub-box: the square between two box corners of this one.
  IconPen sub(BoxPoint min, BoxPoint max) const;

  void polygon(std::span<const BoxPoint> points, ui::Color fill) const;
  void polygon(std::initializer_list<BoxPoint> points, ui::Color fill) const;
  // Closed outline without fill.
  void outline(std::span<const BoxPoint> points, ui::Stroke stroke) const;
  void outline(std::initializer_list<BoxPoint> points, ui::Stroke stroke) const;
  // Open polyline.
  void polyline(std::initializer_list<BoxPoint> points, ui::Stroke stroke) const;
  void line(BoxPoint a, BoxPoint b, ui::Stroke stroke) const;
  void disc(BoxPoint centre, float radius, ui::Color fill) const;
  void ring(BoxPoint centre, float radius, ui::Stroke stroke) const;
  void rect_fill(BoxPoint min, BoxPoint max, ui::Color fill, std::uint8_t radius = 0) const;
  void rect_stroke(BoxPoint min, BoxPoint max, ui::Stroke stroke, ui::StrokeKind kind,
                   std::uint8_t radius = 0) const;
  // A line of width k·s with a disc of radius k·s/2 on each end: round caps.
  void capped_line(BoxPoint a, BoxPoint b, float k, ui::Color colour) const;

 private:
  const ui::Painter& painter_;
  ui::ScreenRect rect_;
  IconBox box_;  // of rect_
};

// A corner radius given as round(k·s), limited to 0..255 whole points.
std::uint8_t scaled_radius(const IconBox& box, float k);

// The align and distribute pictures. Bars are filled in `bars`' colour, guides stroked
// 1.2 points wide in `guides`' colour; both pens share one rectangle.
enum class BarAxis : std::uint8_t { Horizontal, Vertical };  // Vertical: u and v swapped
enum class BarAnchor : std::uint8_t { Start, Centre, End };
struct BarPens {
  const IconPen& pen;
  ui::Color bars;
  ui::Color guides;
};
// A guide at `guide` across the box from 0.06 to 0.94, then two bars 0.62 and 0.38 long
// lying across 0.18–0.42 and 0.58–0.82, beginning 0.06 after the guide, centred on it, or
// ending 0.06 before it.
void paint_align_bars(const BarPens& pens, float guide, BarAxis axis, BarAnchor anchor);
// Three bars (0.06–0.24, 0.41–0.59, 0.76–0.94 along the axis), each followed by its guide
// from 0.04 to 0.96 placed 0.04 before its start, through its centre or 0.04 after its end.
void paint_distribute_bars(const BarPens& pens, BarAxis axis, BarAnchor anchor);

}  // namespace kinu::app::icons
