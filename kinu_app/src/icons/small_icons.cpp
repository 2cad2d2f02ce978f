// The library item and folder glyphs and the panels' sampled arcs.
#include "icons/small_icons.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kinu::app::icons {
namespace {

// Paints the library glyphs and samples the circular arcs other icons stroke. paint_small_icon
// places shapes in box fractions, and its sound glyph uses one of the arc functions too. The arc
// functions differ only in radius and in the rule that turns an index into an angle; they share
// sampled_circle, most of them through box_circle, and return screen points for the caller to
// draw.
constexpr float stroke_width = 1.4f;
constexpr float folder_back_shade = 0.55f;

// One point per index on a circle of `radius` about `centre`, all in one unit, at the
// angle (degrees) that `angle_of` gives for the index.
template <class AngleOf>
std::vector<ui::Vec2> sampled_circle(ui::Vec2 origin, float scale, ui::Vec2 centre, float radius,
                                     int first, int last, AngleOf angle_of) {
  std::vector<ui::Vec2> out;
  // Must come before the reserve: a negative difference cast to an unsigned size would ask for a
  // huge amount. Both ends are included, so 0 to 8 yields nine points.
  if (last < first) return out;
  out.reserve(static_cast<std::size_t>(last - first) + 1);
  for (int i = first; i <= last; ++i) {
    const float a = angle_of(static_cast<float>(i)) * radians_per_degree;
    out.push_back({origin.x + scale * (centre.x + radius * std::cos(a)),
                   origin.y + scale * (centre.y + radius * std::sin(a))});
  }
  return out;
}

template <class AngleOf>
std::vector<ui::Vec2> box_circle(ui::ScreenRect rect, float radius, int first, int last,
                                 AngleOf angle_of) {
  // The radius is a fraction of the box's side, and the circle is centred in the box.
  const IconBox box = IconBox::of(rect);
  return sampled_circle(box.origin, box.side, {0.5f, 0.5f}, radius, first, last, angle_of);
}

void folder(const IconPen& pen, ui::Color c) {
  pen.polygon({{0.06f, 0.20f}, {0.38f, 0.20f}, {0.46f, 0.30f}, {0.06f, 0.30f}}, c);
  pen.rect_fill({0.06f, 0.34f}, {0.94f, 0.84f}, c);
}

}  // namespace

void paint_small_icon(const ui::Painter& painter, ui::ScreenRect rect, SmallIcon kind,
                      ui::Color c) {
  const IconPen pen(painter, rect);
  const ui::Stroke stroke{stroke_width, c};
  switch (kind) {
    case SmallIcon::SymbolItem:
      pen.rect_fill({0.04f, 0.04f}, {0.64f, 0.64f}, c);
      pen.disc({0.70f, 0.70f}, 0.28f, c);
      return;
    case SmallIcon::MovieClipItem: {
      pen.rect_fill({0.02f, 0.30f}, {0.98f, 0.70f}, c);
      // Steps of 0.26 with holes 0.18 wide bring the last one to 0.98, flush with the band.
      for (float u : {0.02f, 0.28f, 0.54f, 0.80f}) {
        pen.rect_fill({u, 0.12f}, {u + 0.18f, 0.26f}, c);
        pen.rect_fill({u, 0.74f}, {u + 0.18f, 0.88f}, c);
      }
      return;
    }
    case SmallIcon::BitmapItem: {
      pen.rect_stroke({0.08f, 0.16f}, {0.92f, 0.84f}, stroke, ui::StrokeKind::Middle);
      pen.polygon({{0.14f, 0.82f}, {0.40f, 0.42f}, {0.64f, 0.82f}}, c);
      pen.polygon({{0.50f, 0.82f}, {0.68f, 0.54f}, {0.88f, 0.82f}}, c);
      // The sun keeps at least a point of radius in tiny boxes.
      const float sun = std::max(0.08f * pen.box().side, 1.0f);
      painter.circle_filled(pen.box().at({0.70f, 0.34f}), sun, c);
      return;
    }
    case SmallIcon::SoundItem:
      pen.rect_fill({0.10f, 0.38f}, {0.28f, 0.62f}, c);
      pen.polygon({{0.26f, 0.38f}, {0.46f, 0.20f}, {0.46f, 0.80f}, {0.26f, 0.62f}}, c);
      // Indices 0 to 8 cover the whole wave, from -50 to 50 degrees.
      for (float r : {0.18f, 0.32f}) painter.line(sound_wave_arc_points(rect, r, 0, 8), stroke);
      return;
    case SmallIcon::FolderClosed: folder(pen, c); return;
    case SmallIcon::FolderOpen:
      // The whole folder goes down first in a weaker shade, so that the front flap over it stands
      // out.
      folder(pen, weaken(c, folder_back_shade));
      pen.polygon({{0.06f, 0.84f}, {0.22f, 0.50f}, {1.00f, 0.50f}, {0.86f, 0.84f}}, c);
      return;
  }
}

std::vector<ui::Vec2> sound_wave_arc_points(ui::ScreenRect rect, float r, int first, int last) {
  // Index 4 points straight right, and the range 0 to 8 is symmetric about it.
  return box_circle(rect, r, first, last, [](float i) { return 12.5f * i - 50.0f; });
}

std::vector<ui::Vec2> transport_icon_points(ui::ScreenRect rect, int first, int last) {
  // Starts at 30 degrees; index 24 would be at 330, leaving a 60-degree opening on the right.
  return box_circle(rect, 0.30f, first, last, [](float i) { return 12.5f * i + 30.0f; });
}

std::vector<ui::Vec2> classic_layer_icons_collect(ui::ScreenRect rect, float r, int first,
                                                  int last) {
  // Index 0 is at -45 degrees and index 8 at 45.
  return box_circle(rect, r, first, last, [](float i) { return 11.25f * i - 45.0f; });
}

std::vector<ui::Vec2> edit_bar_collect(int steps, ui::ScreenRect rect, int first, int last) {
  // The angle rule divides by `steps`, and the assertion checks it only in builds without NDEBUG,
  // so callers must keep it positive.
  assert(steps > 0 && "the edit bar divides its arc into a fixed, positive number of steps");
  const float n = static_cast<float>(steps);
  // Index 0 lies at -150 degrees and index `steps` at 120, whatever the number of steps, so more
  // steps only make the arc smoother.
  return box_circle(rect, 0.32f, first, last, [n](float i) { return 270.0f * i / n - 150.0f; });
}

std::vector<ui::Vec2> reset_scale_arrow_points(ui::Vec2 centre, float r, int first, int last) {
  // With a scale of 1 and a zero offset, `centre` and `r` are plain screen points, not box
  // fractions. Index 0 is at 200 degrees and index 16 at 460, a sweep of 260.
  return sampled_circle(centre, 1.0f, {0, 0}, r, first, last,
                        [](float i) { return 16.25f * i + 200.0f; });
}

}  // namespace kinu::app::icons
