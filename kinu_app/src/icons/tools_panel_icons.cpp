// The tools panel's pictures, shape by shape in the order they are painted. Tilted shapes
// are given by their points to four decimals.
#include "icons/tools_panel_icons.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kinu::app::icons {
namespace {

// Paints the same set of tool pictures as paint_tool_picture, with shapes of their own and a base
// stroke width held between two limits. A tool kind is looked up in its row for a picture, and the
// switch paints that picture through a pen bound to the rectangle. Tilted shapes are written as
// finished box points; only the bucket handle is turned by code. Its rim middle and angle repeat
// what the bucket's outline holds as plain points, so the two must be changed together.
constexpr float min_stroke = 1.25f;
constexpr float max_stroke = 2.6f;
constexpr float bucket_tilt_deg = 35.0f;
// Midpoint of the bucket outline's rim corners (0.3537, 0.2460) and (0.6813, 0.4755).
constexpr BoxPoint bucket_rim_middle{0.5175f, 0.3607f};

// The arrow pointer of Selection and Subselection.
constexpr std::array<BoxPoint, 7> pointer_outline{{{0.30f, 0.12f},
                                                   {0.30f, 0.78f},
                                                   {0.44f, 0.65f},
                                                   {0.56f, 0.90f},
                                                   {0.67f, 0.85f},
                                                   {0.55f, 0.60f},
                                                   {0.73f, 0.60f}}};

}  // namespace

float tools_panel_stroke(float side) {
  // The limits take hold below a side of about 14.7 and above about 30.6: side 12 gives 1.25, 24
  // gives 2.04 and 40 gives 2.6.
  return std::min(std::max(0.085f * side, min_stroke), max_stroke);
}

std::vector<ui::Vec2> tools_bucket_handle_points(ui::ScreenRect rect, int first, int last) {
  const IconBox box = IconBox::of(rect);
  std::vector<ui::Vec2> out;
  // Must come before the reserve: a negative difference converted to std::size_t could ask for a
  // huge block and throw.
  if (last < first) return out;
  out.reserve(static_cast<std::size_t>(last - first) + 1);
  const float tilt = bucket_tilt_deg * radians_per_degree;
  const BoxPoint along{std::cos(tilt), std::sin(tilt)};    // along the rim
  // Perpendicular to the rim. The handle's angles have sines at or below 0 for i from 0 to 10, so
  // it bulges against this direction, out of the bucket.
  const BoxPoint inward{-std::sin(tilt), std::cos(tilt)};  // into the bucket
  constexpr float radius = 0.17f;
  for (int i = first; i <= last; ++i) {
    // i = 0 gives 180° and the left end at about (0.378, 0.263), i = 5 the top of the arc at about
    // (0.615, 0.221), i = 10 the right end.
    const float a = (180.0f + 18.0f * static_cast<float>(i)) * radians_per_degree;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    out.push_back(box.at({bucket_rim_middle.x + radius * (ca * along.x + sa * inward.x),
                          bucket_rim_middle.y + radius * (ca * along.y + sa * inward.y)}));
  }
  return out;
}

void paint_tools_panel_picture(const ui::Painter& painter, ui::ScreenRect rect,
                               tools::ToolPicture picture, ui::Color c) {
  const IconPen pen(painter, rect);
  const float w = tools_panel_stroke(pen.box().side);
  auto stroke = [&](float factor) { return ui::Stroke{w * factor, c}; };
  switch (picture) {
    case tools::ToolPicture::Selection:
      pen.polygon({{0.30f, 0.12f}, {0.30f, 0.78f}, {0.73f, 0.60f}}, c);
      pen.polygon({{0.42f, 0.63f}, {0.54f, 0.58f}, {0.67f, 0.85f}, {0.56f, 0.90f}}, c);
      // The outer corners of both fills are points of this outline, which Subselection draws
      // unfilled, so the two pointers stand in the same place.
      pen.outline(pointer_outline, stroke(0.6f));
      return;
    case tools::ToolPicture::Subselection:
      pen.outline(pointer_outline, stroke(1.0f));
      pen.rect_fill({0.72f, 0.14f}, {0.88f, 0.30f}, c);
      return;
    case tools::ToolPicture::FreeTransform: {
      struct Dash {
        BoxPoint a, b;
      };
      // Two dashes of 0.144 on each side of the square from 0.2 to 0.8, with 0.096 between them;
      // they stop 0.033 short of the corner handles, whose inner edges are at 0.275 and 0.725.
      constexpr Dash dashes[] = {
          {{0.308f, 0.2f}, {0.452f, 0.2f}}, {{0.548f, 0.2f}, {0.692f, 0.2f}},
          {{0.8f, 0.308f}, {0.8f, 0.452f}}, {{0.8f, 0.548f}, {0.8f, 0.692f}},
          {{0.692f, 0.8f}, {0.548f, 0.8f}}, {{0.452f, 0.8f}, {0.308f, 0.8f}},
          {{0.2f, 0.692f}, {0.2f, 0.548f}}, {{0.2f, 0.452f}, {0.2f, 0.308f}},
      };
      for (const Dash& d : dashes) pen.line(d.a, d.b, stroke(0.75f));
      for (BoxPoint corner : {BoxPoint{0.125f, 0.125f}, BoxPoint{0.725f, 0.125f},
                              BoxPoint{0.725f, 0.725f}, BoxPoint{0.125f, 0.725f}}) {
        pen.rect_fill(corner, {corner.x + 0.15f, corner.y + 0.15f}, c);
      }
      pen.ring({0.5f, 0.5f}, 0.08f, stroke(0.8f));
      return;
    }
    case tools::ToolPicture::Brush:
      pen.polygon(ellipse_points({0.30f, 0.80f}, 0.20f, 0.08f, 28), c);
      pen.polygon({{0.32f, 0.66f},
                   {0.4437f, 0.6423f},
                   {0.5321f, 0.5610f},
                   {0.4190f, 0.4479f},
                   {0.3377f, 0.5363f}},
                  c);
      pen.polygon({{0.5357f, 0.5363f}, {0.5993f, 0.4726f}, {0.5074f, 0.3807f}, {0.4437f, 0.4443f}},
                  c);
      // Tuft, ferrule and handle share the axis x + y = 0.98, so a corner moved on one side needs
      // its opposite moved with it.
      pen.capped_line({0.5746f, 0.4054f}, {0.8150f, 0.1650f}, 0.07f, c);
      return;
    case tools::ToolPicture::Pencil:
      pen.polygon({{0.16f, 0.84f}, {0.2519f, 0.8046f}, {0.1954f, 0.7481f}}, c);
      pen.outline({{0.16f, 0.84f}, {0.3651f, 0.7622f}, {0.2378f, 0.6349f}}, stroke(1.0f));
      pen.outline({{0.3651f, 0.7622f}, {0.7610f, 0.3662f}, {0.6338f, 0.2390f}, {0.2378f, 0.6349f}},
                  stroke(1.0f));
      pen.line({0.3014f, 0.6986f}, {0.6974f, 0.3026f}, stroke(0.6f));
      pen.polygon({{0.7893f, 0.3380f}, {0.8883f, 0.2390f}, {0.7610f, 0.1117f}, {0.6620f, 0.2107f}},
                  c);
      return;
    case tools::ToolPicture::Pen:
      // Fixed widths: the nib keeps its line at every size.
      pen.outline({{0.18f, 0.82f},
                   {0.5548f, 0.6574f},
                   {0.6255f, 0.5301f},
                   {0.4699f, 0.3745f},
                   {0.3426f, 0.4452f}},
                  ui::Stroke{1.5f, c});
      pen.polygon({{0.6538f, 0.4877f}, {0.8023f, 0.3392f}, {0.6608f, 0.1977f}, {0.5123f, 0.3462f}},
                  c);
      pen.ring({0.3992f, 0.6008f}, 0.045f, ui::Stroke{1.2f, c});
      // The slit stops 0.05 from the centre of the ring, whose radius is 0.045, so it does not run
      // into the hole.
      pen.line({0.2083f, 0.7917f}, {0.3638f, 0.6362f}, ui::Stroke{1.2f, c});
      return;
    case tools::ToolPicture::Line:
      pen.line({0.2f, 0.8f}, {0.8f, 0.2f}, stroke(1.0f));
      // Dot radii are points, not box units.
      painter.circle_filled(pen.box().at({0.2f, 0.8f}), 1.2f * w, c);
      painter.circle_filled(pen.box().at({0.8f, 0.2f}), 1.2f * w, c);
      return;
    case tools::ToolPicture::Rectangle:
      pen.rect_stroke({0.16f, 0.26f}, {0.84f, 0.74f}, stroke(1.0f), ui::StrokeKind::Middle);
      return;
    case tools::ToolPicture::Oval:
      pen.outline(ellipse_points({0.5f, 0.5f}, 0.34f, 0.25f, 28), stroke(1.0f));
      return;
    case tools::ToolPicture::Polygon: {
      constexpr BoxPoint centre{0.5f, 0.54f};
      std::array<BoxPoint, 10> star{};
      for (int k = 0; k < 5; ++k) {
        const float step = 72.0f * static_cast<float>(k);
        // Outer points take the even places and inner ones the odd, so the list goes round in
        // order: -90°, -54°, -18°, 18° and on. Listing all outer points first would make the
        // outline cross itself.
        star[static_cast<std::size_t>(2 * k)] = polar(centre, 0.36f, -90.0f + step);
        star[static_cast<std::size_t>(2 * k + 1)] = polar(centre, 0.16f, -54.0f + step);
      }
      pen.outline(star, stroke(1.0f));
      return;
    }
    case tools::ToolPicture::PaintBucket:
      pen.outline({{0.3537f, 0.2460f}, {0.6813f, 0.4755f}, {0.4249f, 0.7720f}, {0.1627f, 0.5884f}},
                  stroke(1.0f));
      // The rim is thicker and overhangs the body by 0.04 at both ends; the handle's radius of
      // 0.17 keeps its ends inside the body's rim, whose half-length is 0.20.
      pen.line({0.3209f, 0.2231f}, {0.7141f, 0.4984f}, stroke(1.3f));
      painter.line(tools_bucket_handle_points(rect, 0, 10), stroke(0.8f));
      pen.polygon({{0.80f, 0.56f}, {0.87f, 0.72f}, {0.80f, 0.80f}, {0.73f, 0.72f}}, c);
      pen.disc({0.80f, 0.74f}, 0.07f, c);
      return;
    case tools::ToolPicture::Eyedropper:
      pen.line({0.2506f, 0.7230f}, {0.4732f, 0.3669f}, stroke(1.1f));
      pen.polygon({{0.5495f, 0.4146f}, {0.5866f, 0.3552f}, {0.4339f, 0.2598f}, {0.3968f, 0.3192f}},
                  c);
      pen.disc({0.5897f, 0.1803f}, 0.16f, c);
      pen.polygon({{0.18f, 0.80f}, {0.22f, 0.88f}, {0.18f, 0.92f}, {0.14f, 0.88f}}, c);
      pen.disc({0.18f, 0.89f}, 0.045f, c);
      return;
    case tools::ToolPicture::Eraser:
      pen.outline({{0.2002f, 0.5456f}, {0.6598f, 0.1599f}, {0.8398f, 0.3744f}, {0.3802f, 0.7601f}},
                  stroke(1.0f));
      // Shares the lower left edge with the outline and fills about 43% of its length.
      pen.polygon({{0.2002f, 0.5456f}, {0.3994f, 0.3785f}, {0.5793f, 0.5930f}, {0.3802f, 0.7601f}},
                  c);
      for (float u : {0.10f, 0.24f, 0.38f}) pen.line({u, 0.86f}, {u + 0.08f, 0.86f}, stroke(0.8f));
      return;
    case tools::ToolPicture::Hand: {
      constexpr float finger_k = 0.10f;
      for (BoxPoint from : {BoxPoint{0.31f, 0.30f}, BoxPoint{0.43f, 0.18f}, BoxPoint{0.55f, 0.16f},
                            BoxPoint{0.67f, 0.26f}}) {
        // All four fingers end 0.06 below the palm's top edge, and the thumb ends inside its left
        // side, so the palm covers the joints.
        pen.capped_line(from, {from.x, 0.56f}, finger_k, c);
      }
      pen.capped_line({0.20f, 0.52f}, {0.29f, 0.66f}, finger_k, c);
      pen.rect_fill({0.26f, 0.50f}, {0.72f, 0.84f}, c, scaled_radius(pen.box(), 0.14f));
      return;
    }
    case tools::ToolPicture::Zoom:
      pen.ring({0.42f, 0.42f}, 0.25f, stroke(1.0f));
      // Begins about 0.28 from the ring's centre, just beyond its radius of 0.25, which leaves the
      // lens to the plus.
      pen.capped_line({0.62f, 0.62f}, {0.84f, 0.84f}, 0.11f, c);
      pen.line({0.31f, 0.42f}, {0.53f, 0.42f}, stroke(0.8f));
      pen.line({0.42f, 0.31f}, {0.42f, 0.53f}, stroke(0.8f));
      return;
  }
}

void paint_tools_panel_icon(const ui::Painter& painter, ui::ScreenRect rect, tools::ToolKind kind,
                            ui::Color colour) {
  paint_tools_panel_picture(painter, rect, tools::tool_row(kind).picture, colour);
}

}  // namespace kinu::app::icons
