// The tool pictures, shape by shape in the order they are painted. The drawing tools lie
// along the rising diagonal and are written in a diagonal frame (see `diagonal`).
#include "icons/tool_icons.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kinu::app::icons {
namespace {

// Paints a tool's picture from shapes in box units, with one base stroke width worked out from the
// box side and multiplied by a factor for each stroked line. Control runs from a tool kind through
// its row to a picture, then into a switch where each case paints and returns. Tilted pictures are
// written in a frame of their own, diagonal or bucket, and converted to box points before the box
// maps them to the screen.
constexpr float fill_shade = 0.62f;  // the Rectangle and Oval bodies
constexpr float diagonal_step = 0.7071f;
constexpr float bucket_turn_deg = 42.0f;
constexpr BoxPoint bucket_pivot{0.42f, 0.52f};

// The box point O + t·(0.7071, −0.7071) + n·(0.7071, 0.7071): t runs from O towards the
// upper-right corner, n across it towards the lower right.
BoxPoint diagonal(BoxPoint o, float t, float n) {
  // For example o (0.08, 0.92), t 1.14, n 0 gives about (0.886, 0.114), the far end of the brush
  // handle. The factor 0.7071 is both sin 45° and cos 45°, so distances in t and n equal distances
  // in box units.
  return {o.x + (t + n) * diagonal_step, o.y + (n - t) * diagonal_step};
}

template <std::size_t N>
std::array<BoxPoint, N> diagonal_points(BoxPoint o, const std::array<BoxPoint, N>& tn) {
  // Each input entry carries t in x and n in y. Callers spell out N because it cannot be deduced
  // from a braced list.
  std::array<BoxPoint, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = diagonal(o, tn[i].x, tn[i].y);
  return out;
}

// The bucket's own frame, turned 42° clockwise about the pivot.
BoxPoint bucket_frame(float x, float y) {
  // With y growing downwards this rotation looks clockwise. The handle's centre (0, -0.24) lands
  // at about (0.58, 0.34), up and to the right of the pivot.
  const float a = bucket_turn_deg * radians_per_degree;
  return {bucket_pivot.x + x * std::cos(a) - y * std::sin(a),
          bucket_pivot.y + x * std::sin(a) + y * std::cos(a)};
}

}  // namespace

// The floor of 1 point takes hold below a side of about 13.3: a side of 24 gives 1.8, while a side
// of 12 would give 0.9 and gets 1.
float tool_icon_stroke(float side) { return std::max(0.075f * side, 1.0f); }

std::vector<ui::Vec2> bucket_handle_points(ui::ScreenRect rect) {
  const IconBox box = IconBox::of(rect);
  std::vector<ui::Vec2> out;
  out.reserve(11);
  for (int i = 0; i <= 10; ++i) {
    // From i = 0 to 10 the angle goes from 180° to 360°, over the top at 270°. In the bucket's
    // frame the ends are (±0.23, -0.24), just above the body's rim at -0.19 and within its
    // half-width of 0.30.
    const float a = (180.0f + 18.0f * static_cast<float>(i)) * radians_per_degree;
    out.push_back(box.at(bucket_frame(0.23f * std::cos(a), -0.24f + 0.23f * std::sin(a))));
  }
  return out;
}

void paint_tool_picture(const ui::Painter& painter, ui::ScreenRect rect, tools::ToolPicture picture,
                        ui::Color c) {
  const IconPen pen(painter, rect);
  const float w = tool_icon_stroke(pen.box().side);
  // The factor is applied after the floor, so a line can be thinner than 1 point: at side 12,
  // factor 0.8 gives 0.8.
  auto stroke = [&](float factor) { return ui::Stroke{w * factor, c}; };
  switch (picture) {
    case tools::ToolPicture::Selection:
      pen.outline({{0.26f, 0.06f},
                   {0.26f, 0.82f},
                   {0.43f, 0.67f},
                   {0.56f, 0.94f},
                   {0.68f, 0.88f},
                   {0.55f, 0.62f},
                   {0.78f, 0.60f}},
                  stroke(1.0f));
      return;
    case tools::ToolPicture::Subselection:
      // The pointer is filled as a head and a tail; the tail's upper corners lie inside the head,
      // so no gap opens between them.
      pen.polygon({{0.26f, 0.06f}, {0.26f, 0.82f}, {0.78f, 0.60f}}, c);
      pen.polygon({{0.41f, 0.66f}, {0.55f, 0.60f}, {0.68f, 0.88f}, {0.56f, 0.94f}}, c);
      pen.rect_stroke({0.74f, 0.10f}, {0.94f, 0.30f}, stroke(0.9f), ui::StrokeKind::Inside);
      return;
    case tools::ToolPicture::FreeTransform:
      pen.rect_stroke({0.14f, 0.18f}, {0.86f, 0.82f}, stroke(0.8f), ui::StrokeKind::Middle);
      for (BoxPoint corner : {BoxPoint{0.04f, 0.08f}, BoxPoint{0.76f, 0.08f},
                              BoxPoint{0.76f, 0.72f}, BoxPoint{0.04f, 0.72f}}) {
        pen.rect_fill(corner, {corner.x + 0.2f, corner.y + 0.2f}, c);
      }
      pen.disc({0.5f, 0.5f}, 0.11f, c);
      return;
    case tools::ToolPicture::Brush: {
      constexpr BoxPoint o{0.08f, 0.92f};
      const auto tuft = diagonal_points<7>(o, {{{0, 0},
                                                {0.12f, 0.10f},
                                                {0.28f, 0.135f},
                                                {0.42f, 0.11f},
                                                {0.42f, -0.11f},
                                                {0.28f, -0.135f},
                                                {0.12f, -0.10f}}});
      const auto ferrule = diagonal_points<4>(
          o, {{{0.47f, 0.095f}, {0.58f, 0.075f}, {0.58f, -0.075f}, {0.47f, -0.095f}}});
      pen.polygon(tuft, c);
      pen.polygon(ferrule, c);
      pen.capped_line(diagonal(o, 0.62f, 0), diagonal(o, 1.14f, 0), 0.075f, c);
      return;
    }
    case tools::ToolPicture::Pencil: {
      constexpr BoxPoint o{0.08f, 0.92f};
      pen.polygon(diagonal_points<3>(o, {{{0, 0}, {0.2f, 0.11f}, {0.2f, -0.11f}}}), c);
      pen.polygon(diagonal_points<4>(
                      o, {{{0.27f, 0.13f}, {0.90f, 0.13f}, {0.90f, -0.13f}, {0.27f, -0.13f}}}),
                  c);
      pen.polygon(diagonal_points<4>(
                      o, {{{0.97f, 0.13f}, {1.12f, 0.13f}, {1.12f, -0.13f}, {0.97f, -0.13f}}}),
                  c);
      return;
    }
    case tools::ToolPicture::Pen: {
      constexpr BoxPoint o{0.10f, 0.90f};
      // The two nib halves leave a slit along the diagonal.
      pen.polygon(
          diagonal_points<4>(o, {{{0, -0.012f}, {0.32f, -0.2f}, {0.62f, -0.13f}, {0.62f, -0.03f}}}),
          c);
      // The first half with the sign of n reversed. The slit widens from 0.024 at the tip to 0.06
      // at the back.
      pen.polygon(
          diagonal_points<4>(o, {{{0, 0.012f}, {0.32f, 0.2f}, {0.62f, 0.13f}, {0.62f, 0.03f}}}), c);
      pen.polygon(diagonal_points<4>(
                      o, {{{0.70f, 0.15f}, {1.02f, 0.15f}, {1.02f, -0.15f}, {0.70f, -0.15f}}}),
                  c);
      return;
    }
    case tools::ToolPicture::Line: pen.line({0.10f, 0.90f}, {0.90f, 0.10f}, stroke(1.05f)); return;
    case tools::ToolPicture::Rectangle:
      // The pale body goes first, so that the border is drawn over it in the full colour.
      pen.rect_fill({0.06f, 0.14f}, {0.94f, 0.86f}, weaken(c, fill_shade));
      pen.rect_stroke({0.06f, 0.14f}, {0.94f, 0.86f}, stroke(0.85f), ui::StrokeKind::Inside);
      return;
    case tools::ToolPicture::Oval: {
      const auto oval = ellipse_points({0.5f, 0.5f}, 0.45f, 0.36f, 32);
      pen.polygon(oval, weaken(c, fill_shade));
      pen.outline(oval, stroke(0.85f));
      return;
    }
    case tools::ToolPicture::Polygon: {
      constexpr BoxPoint centre{0.5f, 0.53f};
      std::array<BoxPoint, 5> pentagon{};
      for (std::size_t k = 0; k < pentagon.size(); ++k) {
        // Vertices at -54°, 18°, 90°, 162° and 234°; the star's points at -90° + 72°·k fall midway
        // between neighbours.
        pentagon[k] = polar(centre, 0.22f, -54.0f + 72.0f * static_cast<float>(k));
      }
      pen.polygon(pentagon, c);
      // Each point's base corners lie on radius 0.19 in the directions of the pentagon's
      // neighbouring vertices, inside the pentagon, so that the triangles overlap it.
      for (int k = 0; k < 5; ++k) {
        const float a = -90.0f + 72.0f * static_cast<float>(k);
        pen.polygon({polar(centre, 0.47f, a), polar(centre, 0.19f, a + 36.0f),
                     polar(centre, 0.19f, a - 36.0f)},
                    c);
      }
      return;
    }
    case tools::ToolPicture::PaintBucket: {
      // The body narrows from 0.60 at the rim to 0.48 at the base. The handle is placed by its own
      // constants in bucket_handle_points, so a moved rim needs them changed too.
      pen.polygon({bucket_frame(-0.30f, -0.19f), bucket_frame(0.30f, -0.19f),
                   bucket_frame(0.24f, 0.27f), bucket_frame(-0.24f, 0.27f)},
                  c);
      painter.line(bucket_handle_points(rect), stroke(0.9f));
      pen.polygon({{0.86f, 0.54f}, {0.93f, 0.74f}, {0.79f, 0.74f}}, c);
      pen.disc({0.86f, 0.76f}, 0.075f, c);
      return;
    }
    case tools::ToolPicture::Eyedropper: {
      constexpr BoxPoint o{0.08f, 0.92f};
      pen.capped_line(diagonal(o, 0.84f, 0), diagonal(o, 1.0f, 0), 0.2f, c);
      pen.polygon(diagonal_points<4>(
                      o, {{{0.64f, 0.17f}, {0.74f, 0.17f}, {0.74f, -0.17f}, {0.64f, -0.17f}}}),
                  c);
      pen.outline(
          diagonal_points<5>(
              o,
              {{{0.02f, 0}, {0.10f, 0.075f}, {0.60f, 0.075f}, {0.60f, -0.075f}, {0.10f, -0.075f}}}),
          stroke(0.85f));
      return;
    }
    case tools::ToolPicture::Eraser: {
      constexpr BoxPoint o{0.5f, 0.5f};
      // Around the box centre, the filled part takes t -0.14 to 0.46 and the outlined part -0.46
      // to -0.21, leaving a gap of 0.07.
      pen.polygon(diagonal_points<4>(
                      o, {{{-0.14f, -0.23f}, {0.46f, -0.23f}, {0.46f, 0.23f}, {-0.14f, 0.23f}}}),
                  c);
      pen.outline(diagonal_points<4>(
                      o, {{{-0.46f, -0.23f}, {-0.21f, -0.23f}, {-0.21f, 0.23f}, {-0.46f, 0.23f}}}),
                  stroke(0.9f));
      return;
    }
    case tools::ToolPicture::Hand: {
      constexpr float finger_k = 0.12f;
      for (BoxPoint from : {BoxPoint{0.26f, 0.28f}, BoxPoint{0.42f, 0.12f}, BoxPoint{0.58f, 0.10f},
                            BoxPoint{0.73f, 0.22f}}) {
        // Every finger ends at v 0.56, below the palm's top edge at 0.50, so the overlap hides the
        // joints whatever the finger's length.
        pen.capped_line(from, {from.x, 0.56f}, finger_k, c);
      }
      pen.capped_line({0.10f, 0.50f}, {0.24f, 0.72f}, finger_k, c);
      pen.rect_fill({0.20f, 0.50f}, {0.79f, 0.92f}, c, scaled_radius(pen.box(), 0.17f));
      return;
    }
    case tools::ToolPicture::Zoom:
      pen.ring({0.40f, 0.40f}, 0.30f, stroke(1.05f));
      pen.capped_line({0.64f, 0.64f}, {0.88f, 0.88f}, 0.11f, c);
      return;
  }
}

void paint_ui_icon(const ui::Painter& painter, ui::ScreenRect rect, tools::ToolKind kind,
                   ui::Color colour) {
  paint_tool_picture(painter, rect, tools::tool_row(kind).picture, colour);
}

}  // namespace kinu::app::icons
