// The option icons, shape by shape in the order they are painted.
#include "icons/option_icons.hpp"

#include <algorithm>
#include <array>

#include "icons/small_icons.hpp"

namespace kinu::app::icons {
namespace {

// Draws a small picture for an option kind out of lines, rings, discs and filled shapes placed in
// fractions of the icon's box, while stroke widths are given in points. paint_option_icon makes
// one IconPen for the rectangle, prepares the common strokes and switches on the kind; each case
// paints its shapes and returns. Later shapes cover earlier ones, so the order of calls within a
// case is part of the picture. The helpers hold what several kinds share (the plus, the erase
// rings, the caps and joins), so a change to one moves every kind that uses it.
constexpr float erase_weak_shade = 0.42f;
constexpr float shape_back_shade = 0.65f;
// Degrees, indexed by `sub_index`. The arc runs from g to 360 - g, so the opening is twice the
// entry: 22 leaves 44 degrees open and 74 leaves 148.
constexpr std::array<float, 4> gap_half_angles{0.0f, 22.0f, 46.0f, 74.0f};
// Fixed instead of taken from the icon colour, because the guide line crosses bars painted in that
// colour and would vanish on them.
constexpr ui::Color cap_guide_grey = ui::Color::gray(128);

// The centre lines at u = 0.76 and v = 0.78 pass just outside what both callers paint first: the
// page ends at 0.66 across and 0.70 down, the shrunk folder at about 0.71 and 0.64.
void new_item_plus(const IconPen& pen, ui::Color c) {
  const ui::Stroke thick{1.8f, c};
  pen.line({0.56f, 0.78f}, {0.96f, 0.78f}, thick);
  pen.line({0.76f, 0.58f}, {0.76f, 0.98f}, thick);
}

// An arrow from `tail` to `tip` with its two head lines ending at `h1` and `h2`.
void arrow(const IconPen& pen, BoxPoint tail, BoxPoint tip, BoxPoint h1, BoxPoint h2,
           ui::Stroke stroke) {
  pen.line(tail, tip, stroke);
  pen.line(tip, h1, stroke);
  pen.line(tip, h2, stroke);
}

// The two colours carry the meaning: the part an erase mode leaves alone is passed in the weakened
// shade. Between disc and ring lies 0.10 of the box less half the stroke, about 0.9 points in a
// 16-point box.
void erase_rings(const IconPen& pen, ui::Color disc, ui::Color ring) {
  pen.disc({0.5f, 0.5f}, 0.26f, disc);
  pen.ring({0.5f, 0.5f}, 0.36f, ui::Stroke{1.4f, ring});
}

// The head is not worked out from the arc: `tip`, `h1` and `h2` must be chosen to suit the end
// angle `a1`. For a1 = 240 the arc ends near (0.32, 0.21), and the caller passes a tip of (0.30,
// 0.17).
void loop_arrow(const IconPen& pen, ui::ScreenRect rect, float a0, float a1, BoxPoint tip,
                BoxPoint h1, BoxPoint h2, ui::Stroke stroke) {
  pen.painter().line(unit_arc_points(rect, {0.5f, 0.52f}, 0.36f, a0, a1), stroke);
  pen.line(tip, h1, stroke);
  pen.line(tip, h2, stroke);
}

// The bar is 0.48 thick around v = 0.5. The caps depend on that: half of it, 0.24, is the radius
// of the round cap and also the square cap's extra length, 0.56 + 0.24 = 0.80.
void cap_bar(const IconPen& pen, float end_u, ui::Color c) {
  pen.rect_fill({0.04f, 0.26f}, {end_u, 0.74f}, c);
}

// Marks u = 0.56, where the line itself ends and its cap begins. It has to be painted last, or the
// bar and the disc would cover it.
void cap_guide(const IconPen& pen) {
  pen.line({0.56f, 0.04f}, {0.56f, 0.96f}, ui::Stroke{1.0f, cap_guide_grey});
}

// The arms touch only at the point (0.46, 0.58), which leaves an empty square of side 0.40 above
// and to the right of it. Each join differs just in how much of that square it fills: all of it, a
// quarter disc or half.
void join_arms(const IconPen& pen, ui::Color c) {
  pen.rect_fill({0.06f, 0.18f}, {0.46f, 0.58f}, c);
  pen.rect_fill({0.46f, 0.58f}, {0.86f, 0.96f}, c);
}

}  // namespace

void paint_option_icon(const ui::Painter& painter, ui::ScreenRect rect, OptionIcon kind,
                       std::uint8_t sub_index, ui::Color c) {
  const IconPen pen(painter, rect);
  const ui::Stroke s11{1.1f, c};
  const ui::Stroke s12{1.2f, c};
  const ui::Stroke s14{1.4f, c};
  const ui::Stroke s20{2.0f, c};
  // Without a default, compilers that warn about enum switches can point out a kind that was added
  // without a case.
  switch (kind) {
    // Ignores `c`, since the swatches must stay black and white in any theme. White goes second
    // and covers the shared part from 0.38 to 0.62; the grey edges keep each square visible on a
    // background of its own colour.
    case OptionIcon::BlackAndWhite: {
      const ui::Stroke grey{1.0f, cap_guide_grey};
      pen.rect_fill({0.08f, 0.08f}, {0.62f, 0.62f}, ui::Color::black);
      pen.rect_stroke({0.08f, 0.08f}, {0.62f, 0.62f}, grey, ui::StrokeKind::Inside);
      pen.rect_fill({0.38f, 0.38f}, {0.92f, 0.92f}, ui::Color::white);
      pen.rect_stroke({0.38f, 0.38f}, {0.92f, 0.92f}, grey, ui::StrokeKind::Inside);
      return;
    }
    case OptionIcon::SwapColours:
      pen.line({0.20f, 0.26f}, {0.74f, 0.26f}, s12);
      pen.line({0.74f, 0.26f}, {0.74f, 0.80f}, s12);
      pen.line({0.20f, 0.26f}, {0.36f, 0.12f}, s12);
      pen.line({0.20f, 0.26f}, {0.36f, 0.40f}, s12);
      pen.line({0.74f, 0.80f}, {0.60f, 0.64f}, s12);
      pen.line({0.74f, 0.80f}, {0.88f, 0.64f}, s12);
      return;
    case OptionIcon::NewItem:
      pen.rect_stroke({0.14f, 0.10f}, {0.66f, 0.70f}, s12, ui::StrokeKind::Middle);
      new_item_plus(pen, c);
      return;
    case OptionIcon::AddFolder: {
      // The folder shrunk to 0.76 of the box in its top-left corner, leaving room for the plus.
      const IconBox& box = pen.box();
      // Sized from the box's single side and not from `rect`, so folder and plus share one square
      // even when the rectangle is oblong.
      paint_small_icon(
          painter, ui::ScreenRect::from_min_size(box.origin, {0.76f * box.side, 0.76f * box.side}),
          SmallIcon::FolderClosed, c);
      new_item_plus(pen, c);
      return;
    }
    case OptionIcon::ItemInfo:
      pen.ring({0.5f, 0.5f}, 0.40f, s12);
      pen.disc({0.5f, 0.30f}, 0.06f, c);
      pen.line({0.5f, 0.44f}, {0.5f, 0.74f}, ui::Stroke{1.8f, c});
      return;
    case OptionIcon::Bin:
      pen.line({0.16f, 0.24f}, {0.84f, 0.24f}, s12);
      pen.rect_stroke({0.38f, 0.12f}, {0.62f, 0.24f}, s12, ui::StrokeKind::Middle);
      pen.outline({{0.24f, 0.30f}, {0.76f, 0.30f}, {0.70f, 0.88f}, {0.30f, 0.88f}}, s12);
      pen.line({0.43f, 0.40f}, {0.43f, 0.78f}, s12);
      pen.line({0.57f, 0.40f}, {0.57f, 0.78f}, s12);
      return;
    // The outline cuts the top right corner diagonally from (0.60, 0.08) to (0.82, 0.30); the two
    // lines after it complete the triangle of the folded corner.
    case OptionIcon::DocumentPage:
      pen.outline({{0.20f, 0.08f}, {0.60f, 0.08f}, {0.82f, 0.30f}, {0.82f, 0.92f}, {0.20f, 0.92f}},
                  s12);
      pen.line({0.60f, 0.08f}, {0.60f, 0.30f}, s12);
      pen.line({0.60f, 0.30f}, {0.82f, 0.30f}, s12);
      return;
    case OptionIcon::ShapeObjects:
      pen.rect_fill({0.06f, 0.06f}, {0.64f, 0.64f}, weaken(c, shape_back_shade), 1);
      pen.disc({0.62f, 0.62f}, 0.30f, c);
      return;
    case OptionIcon::FrameMark:
      pen.rect_stroke({0.12f, 0.20f}, {0.88f, 0.80f}, s12, ui::StrokeKind::Middle, 1);
      pen.disc({0.5f, 0.5f}, 0.13f, c);
      return;
    case OptionIcon::ObjectDrawing: {
      struct Corner {
        BoxPoint at, along_u, along_v;
      };
      constexpr Corner corners[] = {
          {{0.08f, 0.08f}, {0.34f, 0.08f}, {0.08f, 0.34f}},
          {{0.92f, 0.08f}, {0.66f, 0.08f}, {0.92f, 0.34f}},
          {{0.92f, 0.92f}, {0.66f, 0.92f}, {0.92f, 0.66f}},
          {{0.08f, 0.92f}, {0.34f, 0.92f}, {0.08f, 0.66f}},
      };
      for (const Corner& k : corners) {
        pen.line(k.at, k.along_u, s14);
        pen.line(k.at, k.along_v, s14);
      }
      pen.disc({0.5f, 0.5f}, 0.25f, c);
      return;
    }
    case OptionIcon::SnapToGuides:
      pen.line({0.24f, 0.04f}, {0.24f, 0.96f}, s14);
      pen.rect_fill({0.30f, 0.34f}, {0.62f, 0.66f}, c);
      arrow(pen, {0.96f, 0.50f}, {0.70f, 0.50f}, {0.94f, 0.33f}, {0.94f, 0.67f}, s14);
      return;
    case OptionIcon::Rulers: {
      pen.outline({{0.06f, 0.06f},
                   {0.94f, 0.06f},
                   {0.94f, 0.38f},
                   {0.38f, 0.38f},
                   {0.38f, 0.94f},
                   {0.06f, 0.94f}},
                  s11);
      // Ticks start at 0.50, past the inner corner at 0.38, so the same three positions serve both
      // arms without the two sets meeting.
      for (float at : {0.50f, 0.66f, 0.82f}) {
        pen.line({at, 0.06f}, {at, 0.20f}, s11);
        pen.line({0.06f, at}, {0.20f, at}, s11);
      }
      return;
    }
    case OptionIcon::GuideLock:
      pen.line({0.14f, 0.04f}, {0.14f, 0.96f}, s14);
      pen.rect_fill({0.34f, 0.46f}, {0.90f, 0.90f}, c, 1);
      // The shackle is the upper half circle, as angles grow clockwise with y pointing down. Its
      // centre lies on the top edge of the body, midway between 0.34 and 0.90.
      painter.line(unit_arc_points(rect, {0.62f, 0.46f}, 0.17f, 180.0f, 360.0f), s14);
      return;
    case OptionIcon::IntoSymbol:
      arrow(pen, {0.02f, 0.50f}, {0.36f, 0.50f}, {0.12f, 0.67f}, {0.12f, 0.33f}, s14);
      paint_small_icon(painter, pen.box().rect({0.42f, 0.20f}, {1.02f, 0.80f}),
                       SmallIcon::SymbolItem, c);
      return;
    case OptionIcon::EditSymbol:
      paint_small_icon(painter, pen.box().rect({0.00f, 0.30f}, {0.70f, 1.00f}),
                       SmallIcon::SymbolItem, c);
      pen.line({0.52f, 0.48f}, {0.90f, 0.10f}, ui::Stroke{2.4f, c});
      // The thin line continues the thick one along the same diagonal, which gives the pencil its
      // point.
      pen.line({0.44f, 0.56f}, {0.52f, 0.48f}, s11);
      return;
    case OptionIcon::SwapSymbol:
      arrow(pen, {0.08f, 0.32f}, {0.90f, 0.32f}, {0.66f, 0.49f}, {0.66f, 0.15f}, s14);
      arrow(pen, {0.92f, 0.68f}, {0.10f, 0.68f}, {0.34f, 0.51f}, {0.34f, 0.85f}, s14);
      return;
    case OptionIcon::GapSize: {
      // Clamps instead of trusting the index: a `sub_index` of 7 reads entry 3, 74 degrees.
      const float g = gap_half_angles[std::min<std::size_t>(sub_index, gap_half_angles.size() - 1)];
      // The exact comparison holds because the value is the literal zero from the table. No gap is
      // drawn as a true ring, not as an open arc whose two ends merely meet.
      if (g == 0) {
        pen.ring({0.5f, 0.5f}, 0.38f, s14);
      } else {
        painter.line(icon_arc_points(rect, g, 360.0f - g), s14);
      }
      return;
    }
    case OptionIcon::EraseNormal: erase_rings(pen, c, c); return;
    case OptionIcon::EraseFills: erase_rings(pen, c, weaken(c, erase_weak_shade)); return;
    case OptionIcon::EraseLines: erase_rings(pen, weaken(c, erase_weak_shade), c); return;
    case OptionIcon::EraseWhole:
      pen.disc({0.5f, 0.5f}, 0.16f, c);
      pen.ring({0.5f, 0.5f}, 0.26f, s14);
      pen.rect_stroke({0.06f, 0.06f}, {0.94f, 0.94f}, s11, ui::StrokeKind::Middle);
      return;
    case OptionIcon::LoopArrow:
      loop_arrow(pen, rect, -60.0f, 240.0f, {0.30f, 0.17f}, {0.094f, 0.388f}, {0.026f, 0.048f},
                 s14);
      return;
    case OptionIcon::PlayOnceMark:
      pen.polygon({{0.12f, 0.18f}, {0.62f, 0.50f}, {0.12f, 0.82f}}, c);
      pen.line({0.80f, 0.20f}, {0.80f, 0.80f}, s20);
      return;
    case OptionIcon::SingleFrameMark:
      pen.rect_stroke({0.16f, 0.10f}, {0.84f, 0.90f}, s14, ui::StrokeKind::Middle);
      pen.disc({0.5f, 0.5f}, 0.15f, c);
      return;
    case OptionIcon::PlayReverseMark:
      pen.polygon({{0.88f, 0.18f}, {0.38f, 0.50f}, {0.88f, 0.82f}}, c);
      pen.line({0.20f, 0.20f}, {0.20f, 0.80f}, s20);
      return;
    // LoopArrow mirrored about u = 0.5: the arc sweeps 300 degrees the other way and every head
    // point has u replaced by 1 - u, such as 0.30 by 0.70.
    case OptionIcon::LoopReverseArrow:
      loop_arrow(pen, rect, -120.0f, -420.0f, {0.70f, 0.17f}, {0.906f, 0.388f}, {0.974f, 0.048f},
                 s14);
      return;
    case OptionIcon::ButtCap:
      cap_bar(pen, 0.56f, c);
      cap_guide(pen);
      return;
    case OptionIcon::RoundCap:
      cap_bar(pen, 0.56f, c);
      pen.disc({0.56f, 0.50f}, 0.24f, c);
      cap_guide(pen);
      return;
    case OptionIcon::SquareCap:
      cap_bar(pen, 0.80f, c);
      cap_guide(pen);
      return;
    case OptionIcon::MiterJoin:
      join_arms(pen, c);
      pen.rect_fill({0.46f, 0.18f}, {0.86f, 0.58f}, c);
      return;
    case OptionIcon::RoundJoin: {
      join_arms(pen, c);
      std::vector<ui::Vec2> quarter = unit_arc_points(rect, {0.46f, 0.58f}, 0.40f, 270.0f, 360.0f);
      // Adding the centre turns the arc into a quarter disc. Without it the polygon would close
      // along the chord and leave the triangle next to the arms empty.
      quarter.push_back(pen.box().at({0.46f, 0.58f}));
      painter.polygon(quarter, c, {});
      return;
    }
    case OptionIcon::BevelJoin:
      join_arms(pen, c);
      pen.polygon({{0.46f, 0.18f}, {0.86f, 0.58f}, {0.46f, 0.58f}}, c);
      return;
    case OptionIcon::WorkspaceLayout:
      pen.rect_stroke({0.04f, 0.16f}, {0.96f, 0.84f}, s12, ui::StrokeKind::Middle, 1);
      pen.rect_fill({0.62f, 0.16f}, {0.96f, 0.84f}, c, 1);
      return;
    case OptionIcon::PlayDisc:
      pen.disc({0.5f, 0.5f}, 0.5f, c);
      // The corners average to u = 0.507, so the triangle looks centred although its box from 0.39
      // to 0.74 sits to the right.
      pen.polygon({{0.39f, 0.28f}, {0.74f, 0.50f}, {0.39f, 0.72f}}, glyph_colour_on(c));
      return;
    case OptionIcon::StopDisc:
      pen.disc({0.5f, 0.5f}, 0.5f, c);
      pen.rect_fill({0.33f, 0.33f}, {0.67f, 0.67f}, glyph_colour_on(c), 1);
      return;
  }
}

}  // namespace kinu::app::icons
