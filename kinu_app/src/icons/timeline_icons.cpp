// The timeline icons and layer-row glyphs, shape by shape in the order they are painted.
#include "icons/timeline_icons.hpp"

#include <cmath>
#include <numbers>

#include "icons/option_icons.hpp"

namespace kinu::app::icons {
namespace {

// Paints each timeline marker from fixed points in box units, 0 to 1 across the icon with v
// growing downwards, which an IconPen built on the target rectangle turns into screen points. Two
// painters each switch on a kind and return from its case, so a value without a case paints
// nothing. The eyes and shackles come from sampling functions that already return screen points,
// so they go straight to the painter and not through the pen. Three of the timeline icons are
// passed on to paint_option_icon.
constexpr float icon_stroke = 1.5f;
constexpr float arrow_stroke = 2.0f;
constexpr float shackle_stroke = 1.7f;
constexpr float glyph_eye_stroke = 1.3f;
constexpr float glyph_thin_stroke = 1.0f;
constexpr float glyph_weak_shade = 0.5f;
constexpr float unlocked_dot_radius = 1.5f;  // points, whatever the icon size
constexpr int eye_half_steps = 16;

// The small plus of the insert buttons, centred at (0.80, 0.20).
void small_plus(const IconPen& pen, ui::Stroke stroke) {
  pen.line({0.64f, 0.20f}, {0.96f, 0.20f}, stroke);
  pen.line({0.80f, 0.04f}, {0.80f, 0.36f}, stroke);
}

// Points of a lens from `left` to `left + width` of half-height `height` about v 0.5: the
// upper edge from i = 0 to 16, then the lower edge from `lower_from` down to `lower_to`.
std::vector<ui::Vec2> lens(ui::ScreenRect rect, float left, float width, float height,
                           int lower_from, int lower_to) {
  const IconBox box = IconBox::of(rect);
  std::vector<ui::Vec2> out;
  // The upper edge has 17 points for its 16 steps; the lower edge adds 15 for the range 15 to 1,
  // or 17 for 16 to 0. The sum is converted to an unsigned size, so lower_from must not lie far
  // below lower_to.
  out.reserve(static_cast<std::size_t>(eye_half_steps + 1 + lower_from - lower_to + 1));
  auto at = [&](int i, float sign) {
    // The sine is 0 at the ends (bar rounding) and 1 in the middle, which gives the pointed
    // corners. For the Classic eye, i = 8 gives t 0.5, u 0.06 + 0.44 = 0.50 and, with sign -1, v
    // 0.5 - 0.3 = 0.2.
    const float t = static_cast<float>(i) / static_cast<float>(eye_half_steps);
    out.push_back(
        box.at({left + width * t, 0.5f + sign * height * std::sin(std::numbers::pi_v<float> * t)}));
  };
  for (int i = 0; i <= eye_half_steps; ++i) at(i, -1);
  // Runs backwards, from right to left, so that the two edges form one loop; counting up would
  // send a line back across the eye.
  for (int i = lower_from; i >= lower_to; --i) at(i, 1);
  return out;
}

}  // namespace

std::vector<ui::Vec2> eye_outline_points(ui::ScreenRect rect) {
  // The range 15 to 1 leaves out both tips, which the upper edge already holds; the closing
  // segment joins the ends.
  return lens(rect, 0.06f, 0.88f, 0.3f, 15, 1);
}

std::vector<ui::Vec2> glyph_eye_points(ui::ScreenRect rect) {
  // The range 16 to 0 adds both tips a second time, so the list returns to its starting point by
  // itself.
  return lens(rect, 0.15f, 0.7f, 0.22f, 16, 0);
}

std::vector<ui::Vec2> shackle_points(ui::ScreenRect rect) {
  const IconBox box = IconBox::of(rect);
  std::vector<ui::Vec2> out;
  out.reserve(13);
  for (int j = 0; j <= 12; ++j) {
    // The half turn from 180° to 360° has sine values at or below 0, which is upwards on screen.
    // The differing radii, 0.15 across and 0.2 up, make the arc taller than a half circle.
    const float a = (180.0f + 15.0f * static_cast<float>(j)) * radians_per_degree;
    out.push_back(box.at({0.5f + 0.15f * std::cos(a), 0.48f + 0.2f * std::sin(a)}));
  }
  return out;
}

void paint_timeline_icon(const ui::Painter& painter, ui::ScreenRect rect, TimelineIcon kind,
                         ui::Color c) {
  const IconPen pen(painter, rect);
  const ui::Stroke stroke{icon_stroke, c};
  const ui::Stroke arrow{arrow_stroke, c};
  switch (kind) {
    case TimelineIcon::NewLayer:
      pen.outline({{0.14f, 0.06f}, {0.60f, 0.06f}, {0.86f, 0.32f}, {0.86f, 0.94f}, {0.14f, 0.94f}},
                  stroke);
      pen.line({0.30f, 0.58f}, {0.70f, 0.58f}, stroke);
      pen.line({0.50f, 0.38f}, {0.50f, 0.78f}, stroke);
      return;
    case TimelineIcon::NewFolder:
      paint_option_icon(painter, rect, OptionIcon::AddFolder, 0, c);
      return;
    case TimelineIcon::DeleteLayer: paint_option_icon(painter, rect, OptionIcon::Bin, 0, c); return;
    case TimelineIcon::AddCamera:
      pen.rect_fill({0.04f, 0.24f}, {0.66f, 0.76f}, c, 2);
      pen.polygon({{0.70f, 0.50f}, {0.96f, 0.28f}, {0.96f, 0.72f}}, c);
      return;
    case TimelineIcon::PrevKeyframe:
      pen.polyline({{0.67f, 0.14f}, {0.33f, 0.50f}, {0.67f, 0.86f}}, arrow);
      return;
    case TimelineIcon::NextKeyframe:
      pen.polyline({{0.33f, 0.14f}, {0.67f, 0.50f}, {0.33f, 0.86f}}, arrow);
      return;
    case TimelineIcon::InsertKeyframe:
      // The diamond is centred at (0.42, 0.56), not in the box, which leaves the upper right
      // corner to the plus. InsertBlankKeyframe below has the same four points, so the pair differ
      // only in filling.
      pen.polygon({{0.42f, 0.20f}, {0.78f, 0.56f}, {0.42f, 0.92f}, {0.06f, 0.56f}}, c);
      small_plus(pen, stroke);
      return;
    case TimelineIcon::InsertBlankKeyframe:
      pen.outline({{0.42f, 0.20f}, {0.78f, 0.56f}, {0.42f, 0.92f}, {0.06f, 0.56f}}, stroke);
      small_plus(pen, stroke);
      return;
    case TimelineIcon::InsertFrame:
      pen.rect_stroke({0.06f, 0.32f}, {0.70f, 0.92f}, stroke, ui::StrokeKind::Middle);
      small_plus(pen, stroke);
      return;
    case TimelineIcon::OnionSkin:
      pen.ring({0.34f, 0.50f}, 0.28f, stroke);
      pen.disc({0.60f, 0.50f}, 0.38f, c);
      return;
    case TimelineIcon::CreateTween:
      pen.disc({0.14f, 0.82f}, 0.14f, c);
      pen.disc({0.86f, 0.18f}, 0.14f, c);
      pen.line({0.20f, 0.76f}, {0.68f, 0.34f}, arrow);
      pen.polyline({{0.44f, 0.30f}, {0.72f, 0.30f}, {0.72f, 0.58f}}, arrow);
      return;
    case TimelineIcon::LoopPlayback:
      paint_option_icon(painter, rect, OptionIcon::LoopArrow, 0, c);
      return;
    case TimelineIcon::StepBack:
      pen.polygon({{0.10f, 0.50f}, {0.62f, 0.14f}, {0.62f, 0.86f}}, c);
      pen.rect_fill({0.72f, 0.16f}, {0.88f, 0.84f}, c);
      return;
    case TimelineIcon::StepForward:
      pen.rect_fill({0.12f, 0.16f}, {0.28f, 0.84f}, c);
      pen.polygon({{0.38f, 0.14f}, {0.90f, 0.50f}, {0.38f, 0.86f}}, c);
      return;
    case TimelineIcon::Play:
      pen.polygon({{0.14f, 0.14f}, {0.88f, 0.50f}, {0.14f, 0.86f}}, c);
      return;
    case TimelineIcon::Stop: pen.rect_fill({0.16f, 0.16f}, {0.84f, 0.84f}, c, 1); return;
    case TimelineIcon::CenterFrame:
      pen.line({0.50f, 0.06f}, {0.50f, 0.94f}, stroke);
      pen.polyline({{0.28f, 0.24f}, {0.10f, 0.24f}, {0.10f, 0.76f}, {0.28f, 0.76f}}, stroke);
      pen.polyline({{0.72f, 0.24f}, {0.90f, 0.24f}, {0.90f, 0.76f}, {0.72f, 0.76f}}, stroke);
      return;
    case TimelineIcon::LayerView:
      for (float t : {0.10f, 0.40f, 0.70f}) {
        // Each slab is 0.2 high and they start 0.3 apart, so 0.1 stays open between them: 0.10 to
        // 0.30, 0.40 to 0.60, 0.70 to 0.90.
        pen.polygon({{0.28f, t}, {0.96f, t}, {0.72f, t + 0.2f}, {0.04f, t + 0.2f}}, c);
      }
      return;
    case TimelineIcon::Highlight: pen.disc({0.5f, 0.5f}, 0.17f, c); return;
    case TimelineIcon::Outline:
      pen.rect_stroke({0.28f, 0.12f}, {0.72f, 0.88f}, stroke, ui::StrokeKind::Inside);
      return;
    case TimelineIcon::Eye:
      painter.closed_line(eye_outline_points(rect), stroke);
      pen.disc({0.5f, 0.5f}, 0.14f, c);
      return;
    case TimelineIcon::Slash: pen.line({0.16f, 0.90f}, {0.84f, 0.10f}, stroke); return;
    case TimelineIcon::Lock: {
      const ui::Stroke shackle{shackle_stroke, c};
      pen.rect_fill({0.14f, 0.46f}, {0.86f, 0.94f}, c, 1);
      painter.line(unit_arc_points(rect, {0.50f, 0.40f}, 0.22f, 180.0f, 360.0f), shackle);
      // The arc ends at v 0.40, above the body's top at 0.46; the two legs bridge the gap and run
      // 0.02 into the body so that no seam shows.
      pen.line({0.28f, 0.40f}, {0.28f, 0.48f}, shackle);
      pen.line({0.72f, 0.40f}, {0.72f, 0.48f}, shackle);
      return;
    }
  }
}

void paint_timeline_glyph(const ui::Painter& painter, ui::ScreenRect rect, TimelineGlyph kind,
                          ui::Color c) {
  const IconPen pen(painter, rect);
  switch (kind) {
    case TimelineGlyph::Eye:
      painter.closed_line(glyph_eye_points(rect), ui::Stroke{glyph_eye_stroke, c});
      pen.disc({0.5f, 0.5f}, 0.09f, c);
      return;
    case TimelineGlyph::Hidden:
      pen.line({0.30f, 0.50f}, {0.70f, 0.50f},
               ui::Stroke{glyph_thin_stroke, weaken(c, glyph_weak_shade)});
      return;
    case TimelineGlyph::Locked:
      pen.rect_fill({0.28f, 0.48f}, {0.72f, 0.82f}, c, 1);
      painter.line(shackle_points(rect), ui::Stroke{glyph_eye_stroke, c});
      return;
    case TimelineGlyph::Unlocked:
      // Goes past the pen with a mapped centre because this radius is in points, while the pen's
      // discs take box units.
      painter.circle_filled(pen.box().at({0.50f, 0.60f}), unlocked_dot_radius,
                            weaken(c, glyph_weak_shade));
      return;
    case TimelineGlyph::OutlineOff:
      pen.rect_stroke({0.30f, 0.30f}, {0.70f, 0.70f}, ui::Stroke{glyph_thin_stroke, c},
                      ui::StrokeKind::Middle);
      return;
    // Same square as OutlineOff, so switching the marker does not move it.
    case TimelineGlyph::OutlineOn: pen.rect_fill({0.30f, 0.30f}, {0.70f, 0.70f}, c); return;
  }
}

}  // namespace kinu::app::icons
