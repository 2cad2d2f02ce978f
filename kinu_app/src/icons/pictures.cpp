// The align, panel and preset-card pictures, shape by shape in the order they are painted.
#include "icons/pictures.hpp"

#include <vector>

namespace kinu::app::icons {
namespace {

// Paints three families of pictures, each through an entry point that sets an IconPen on the
// rectangle and picks shapes from an enum value. Align and distribute operations are not listed
// one by one: their position in AlignOp is turned into an axis, an anchor and a guide, while
// matching and spacing have helpers of their own. Panels are looked up in the preferences' panel
// table first, so several panels can share a picture. Preset cards are drawn directly in their
// switch, with the stroke width fixed in points.
constexpr float marker_stroke = 1.2f;  // guides, markers and ticks
constexpr float match_frame_stroke = 1.0f;
constexpr float panel_line_stroke = 1.0f;
constexpr float generic_frame_stroke = 1.3f;
constexpr float card_stroke = 1.5f;
// The guide positions of the align pictures for start, centre and end.
constexpr float align_guides[] = {0.10f, 0.50f, 0.90f};

// At least one flag should be true: with both false the fill would shrink to the lower left
// quarter and no marker would be drawn. The markers run outside the frame, above and to the left,
// over exactly its width or height.
void match_picture(const IconPen& pen, ui::Color c, bool width, bool height) {
  const ui::Stroke marker{marker_stroke, c};
  pen.rect_stroke({0.14f, 0.24f}, {0.86f, 0.86f}, ui::Stroke{match_frame_stroke, c},
                  ui::StrokeKind::Middle);
  // Width alone fills the lower half, height alone the left half, both the whole frame.
  BoxPoint filled_min{0.14f, 0.24f};
  BoxPoint filled_max{0.86f, 0.86f};
  // Each test looks at the other dimension: a fill that matches only the width keeps the full 0.14
  // to 0.86 across and gives up height, starting at 0.50.
  if (!height) filled_min.y = 0.50f;
  if (!width) filled_max.x = 0.50f;
  pen.rect_fill(filled_min, filled_max, c);
  if (width) pen.line({0.14f, 0.10f}, {0.86f, 0.10f}, marker);
  if (height) pen.line({0.02f, 0.24f}, {0.02f, 0.86f}, marker);
}

// Two bars with a gap marker between them, side by side or (turned) stacked.
void space_picture(const IconPen& pen, ui::Color c, bool turned) {
  // Swapping the coordinates mirrors the picture about the diagonal. Corners stay in min, max
  // order: (0.06, 0.24) to (0.34, 0.76) becomes (0.24, 0.06) to (0.76, 0.34), so the same calls
  // serve both directions.
  auto at = [turned](float along, float across) {
    return turned ? BoxPoint{across, along} : BoxPoint{along, across};
  };
  const ui::Stroke marker{marker_stroke, c};
  pen.rect_fill(at(0.06f, 0.24f), at(0.34f, 0.76f), c);
  pen.rect_fill(at(0.66f, 0.24f), at(0.94f, 0.76f), c);
  pen.line(at(0.40f, 0.50f), at(0.60f, 0.50f), marker);
  pen.line(at(0.40f, 0.38f), at(0.40f, 0.62f), marker);
  pen.line(at(0.60f, 0.38f), at(0.60f, 0.62f), marker);
}

void transform_picture(const IconPen& pen, ui::Color c) {
  // Each side of the square taken clockwise from its starting corner: three dashes 0.0544
  // long beginning 0.204, 0.306 and 0.408 along it.
  struct Side {
    BoxPoint start, direction;
  };
  // The corners at 0.16 and 0.84 are the centres of the 0.2 wide handles painted below, so the
  // dashes join handle to handle. A handle covers the first 0.10 of a side, and the first dash
  // begins clear of it at 0.204.
  constexpr Side sides[] = {{{0.16f, 0.16f}, {1, 0}},
                            {{0.84f, 0.16f}, {0, 1}},
                            {{0.84f, 0.84f}, {-1, 0}},
                            {{0.16f, 0.84f}, {0, -1}}};
  constexpr float dash_starts[] = {0.204f, 0.306f, 0.408f};
  constexpr float dash_length = 0.0544f;
  const ui::Stroke line{panel_line_stroke, c};
  for (const Side& side : sides) {
    for (float from : dash_starts) {
      const float to = from + dash_length;
      pen.line({side.start.x + side.direction.x * from, side.start.y + side.direction.y * from},
               {side.start.x + side.direction.x * to, side.start.y + side.direction.y * to}, line);
    }
  }
  for (BoxPoint corner : {BoxPoint{0.06f, 0.06f}, BoxPoint{0.74f, 0.06f}, BoxPoint{0.74f, 0.74f},
                          BoxPoint{0.06f, 0.74f}}) {
    pen.rect_fill(corner, {corner.x + 0.2f, corner.y + 0.2f}, c);
  }
  pen.disc({0.5f, 0.5f}, 0.06f, c);
}

}  // namespace

void paint_align_picture(const ui::Painter& painter, ui::ScreenRect rect, core::AlignOp op,
                         ui::Color c) {
  const IconPen pen(painter, rect);
  const BarPens pens{pen, c, c};
  const auto index = static_cast<int>(op);
  // Relies on the order of AlignOp: three horizontal operations, three vertical ones, then the
  // distribute operations in the same pattern, with BarAnchor numbered to match. Index 4 gives the
  // vertical axis, guide 0.50 and anchor 1. Inserting an operation among them would shift the
  // pictures of those after it.
  if (index <= static_cast<int>(core::AlignOp::Bottom)) {
    const BarAxis axis = index < 3 ? BarAxis::Horizontal : BarAxis::Vertical;
    paint_align_bars(pens, align_guides[index % 3], axis, static_cast<BarAnchor>(index % 3));
    return;
  }
  if (index <= static_cast<int>(core::AlignOp::DistributeBottom)) {
    // Counts again from zero within the distribute group, so the same split by three applies.
    const int d = index - static_cast<int>(core::AlignOp::DistributeLeft);
    paint_distribute_bars(pens, d < 3 ? BarAxis::Horizontal : BarAxis::Vertical,
                          static_cast<BarAnchor>(d % 3));
    return;
  }
  switch (op) {
    case core::AlignOp::MatchWidth: match_picture(pen, c, true, false); return;
    case core::AlignOp::MatchHeight: match_picture(pen, c, false, true); return;
    case core::AlignOp::MatchSize: match_picture(pen, c, true, true); return;
    case core::AlignOp::SpaceHorizontally: space_picture(pen, c, false); return;
    case core::AlignOp::SpaceVertically: space_picture(pen, c, true); return;
    default: return;
  }
}

void paint_panel_picture(const ui::Painter& painter, ui::ScreenRect rect, prefs::PanelKind panel,
                         ui::Color c) {
  const IconPen pen(painter, rect);
  // The table row decides the picture, so a panel can change to another existing picture without a
  // change here.
  switch (prefs::panel_row(panel).picture) {
    case prefs::PanelPicture::Align:
      pen.rect_fill({0.10f, 0.08f}, {0.20f, 0.92f}, c);
      pen.rect_fill({0.28f, 0.20f}, {0.86f, 0.44f}, c, 1);
      pen.rect_fill({0.28f, 0.56f}, {0.62f, 0.80f}, c, 1);
      return;
    case prefs::PanelPicture::Info: {
      // The letter lies on a disc of the icon colour and needs a colour derived from it to stand
      // out; the disc must come first.
      const ui::Color letter = glyph_colour_on(c);
      pen.disc({0.5f, 0.5f}, 0.46f, c);
      pen.disc({0.50f, 0.28f}, 0.07f, letter);
      pen.rect_fill({0.43f, 0.42f}, {0.57f, 0.76f}, letter);
      return;
    }
    case prefs::PanelPicture::Transform: transform_picture(pen, c); return;
    case prefs::PanelPicture::Frame:
      pen.rect_stroke({0.12f, 0.12f}, {0.88f, 0.88f}, ui::Stroke{generic_frame_stroke, c},
                      ui::StrokeKind::Middle, 1);
      return;
  }
}

void paint_preset_card(const ui::Painter& painter, ui::ScreenRect rect,
                       doc::PresetCategory category, ui::Color c) {
  const IconPen pen(painter, rect);
  const ui::Stroke stroke{card_stroke, c};
  switch (category) {
    case doc::PresetCategory::Web:
      pen.rect_stroke({0.06f, 0.14f}, {0.94f, 0.86f}, stroke, ui::StrokeKind::Middle, 2);
      pen.line({0.06f, 0.32f}, {0.94f, 0.32f}, stroke);
      // The dots sit at v = 0.23, midway between the window's top at 0.14 and the title bar's line
      // at 0.32.
      for (float u : {0.15f, 0.24f, 0.33f}) pen.disc({u, 0.23f}, 0.025f, c);
      return;
    case doc::PresetCategory::CharacterAnimation:
      pen.ring({0.50f, 0.20f}, 0.14f, stroke);
      // Starts at the ring's lower edge, 0.20 + 0.14 = 0.34, because the head is hollow and a
      // longer line would show inside it.
      pen.line({0.50f, 0.34f}, {0.50f, 0.66f}, stroke);
      pen.line({0.50f, 0.44f}, {0.20f, 0.58f}, stroke);
      pen.line({0.50f, 0.44f}, {0.80f, 0.22f}, stroke);
      pen.line({0.50f, 0.66f}, {0.30f, 0.94f}, stroke);
      pen.line({0.50f, 0.66f}, {0.72f, 0.94f}, stroke);
      return;
    case doc::PresetCategory::Social: {
      // Left lobe, right lobe and tip must be appended in this order to form one outline. The left
      // arc ends at 0.29 + 0.21 = 0.50 and the right one starts at 0.71 - 0.21 = 0.50, so the
      // lobes meet in the middle; closing the line draws the last side from the tip.
      std::vector<ui::Vec2> heart = unit_arc_points(rect, {0.29f, 0.34f}, 0.21f, 150.0f, 360.0f);
      const std::vector<ui::Vec2> right =
          unit_arc_points(rect, {0.71f, 0.34f}, 0.21f, 180.0f, 390.0f);
      heart.insert(heart.end(), right.begin(), right.end());
      heart.push_back(pen.box().at({0.50f, 0.90f}));
      painter.closed_line(heart, stroke);
      return;
    }
    case doc::PresetCategory::Game:
      pen.ring({0.50f, 0.22f}, 0.14f, stroke);
      pen.line({0.50f, 0.36f}, {0.50f, 0.68f}, stroke);
      pen.outline({{0.14f, 0.92f}, {0.20f, 0.68f}, {0.80f, 0.68f}, {0.86f, 0.92f}}, stroke);
      pen.disc({0.72f, 0.58f}, 0.05f, c);
      return;
    case doc::PresetCategory::Advanced: {
      struct Slider {
        float v, knob_u;
      };
      // The knobs are hollow, so a track drawn through would show inside. The first row gives
      // pieces from 0.08 to 0.59 and from 0.77 to 0.92. A knob must stay between 0.17 and 0.83, or
      // one piece would run backwards.
      constexpr Slider sliders[] = {{0.20f, 0.68f}, {0.50f, 0.30f}, {0.80f, 0.56f}};
      constexpr float knob_radius = 0.09f;
      for (const Slider& s : sliders) {
        // The track stops at the knob's edge on both sides.
        pen.line({0.08f, s.v}, {s.knob_u - knob_radius, s.v}, stroke);
        pen.line({s.knob_u + knob_radius, s.v}, {0.92f, s.v}, stroke);
        pen.ring({s.knob_u, s.v}, knob_radius, stroke);
      }
      return;
    }
  }
}

}  // namespace kinu::app::icons
