// The preset pictures and badge glyphs, shape by shape in the order they are painted.
#include "icons/preset_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace kinu::app::icons {
namespace {

// Draws preset pictures straight in screen points, without the unit box of the other icons.
// quick_preset_art fits a frame of the preset's proportions into the box with fit_frame, decorates
// it and, for some pictures, centres a badge in it. Badge letters are strokes taken from a small
// table; measuring and painting them both go through char_width, which keeps the text centred.
// Frames scale with the box, but line widths, holes, stands and badge sizes are fixed in points.
constexpr float art_stroke = 2.0f;
constexpr float frame_stroke = 1.6f;
constexpr float glyph_advance = 0.62f;  // of the size: every letter's box, and the u unit
constexpr float one_width = 0.42f * glyph_advance;
constexpr float colon_width = 0.12f;
constexpr float glyph_gap = 0.3f;
// In points, unlike the widths above, so the dots do not grow with the text.
constexpr float colon_dot_radius = 1.2f;

struct UV {
  float u, v;
};
struct Glyph {
  char letter;
  // Letters with fewer than three strokes leave the rest empty, and painting skips those. The
  // spans refer to the constant arrays below, which live as long as the program.
  std::array<std::span<const UV>, 3> strokes;
};

constexpr UV one[] = {{0, 0.24f}, {0.42f, 0}, {0.42f, 1}};
constexpr UV four[] = {{0.76f, 1}, {0.76f, 0}, {0, 0.68f}, {1, 0.68f}};
// The first point is repeated at the end because strokes are painted as open lines.
constexpr UV d_outline[] = {{0, 0},    {0, 1},         {0.5f, 1}, {0.84f, 0.88f},
                            {1, 0.5f}, {0.84f, 0.12f}, {0.5f, 0}, {0, 0}};
constexpr UV f_top[] = {{1, 0}, {0, 0}, {0, 1}};
constexpr UV f_bar[] = {{0, 0.48f}, {0.8f, 0.48f}};
constexpr UV h_left[] = {{0, 0}, {0, 1}};
constexpr UV h_right[] = {{1, 0}, {1, 1}};
constexpr UV h_bar[] = {{0, 0.5f}, {1, 0.5f}};
constexpr UV k_arm[] = {{1, 0}, {0, 0.6f}};
constexpr UV k_leg[] = {{0.32f, 0.38f}, {1, 1}};

constexpr std::array<Glyph, 6> badge_glyphs{{
    {'1', {one, {}, {}}},
    {'4', {four, {}, {}}},
    {'D', {d_outline, {}, {}}},
    {'F', {f_top, f_bar, {}}},
    {'H', {h_left, h_right, h_bar}},
    {'K', {h_left, k_arm, k_leg}},
}};

// A character without a glyph still takes a full letter's width, so it leaves a blank in the text.
float char_width(char c, float s) {
  if (c == '1') return one_width * s;
  if (c == ':') return colon_width * s;
  return glyph_advance * s;
}

ui::Stroke art(ui::Color c) { return ui::Stroke{art_stroke, c}; }

void outline(const ui::Painter& painter, ui::ScreenRect r, std::uint8_t radius, ui::Color c) {
  // The stroke straddles the edge, so half of its 2 points falls outside the rectangle.
  painter.rect_stroke(r, ui::Rounding::same(radius), art(c), ui::StrokeKind::Middle);
}

}  // namespace

ui::ScreenRect fit_frame(ui::ScreenRect box, std::uint32_t width, std::uint32_t height) {
  const float across = box.width() / static_cast<float>(width);
  const float down = box.height() / static_cast<float>(height);
  // The smaller scale makes both sides fit: 1920 by 1080 in a 100 by 60 box gives 0.0521 and
  // 0.0556, so the frame is 100 by 56.25. The NaN tests come first because std::min compares, and
  // any comparison with NaN is false, so its result would depend on the argument order.
  float k = std::isnan(across) ? down : std::isnan(down) ? across : std::min(across, down);
  // Reached when both divisions were zero by zero; the frame then shrinks to a point at the
  // centre.
  if (std::isnan(k)) k = 0;
  return ui::ScreenRect::from_center_size(
      box.center(), {static_cast<float>(width) * k, static_cast<float>(height) * k});
}

float badge_width(std::string_view text, float s) {
  float total = 0;
  for (const char c : text) total += char_width(c, s);
  // There is one gap fewer than characters, and the test keeps the unsigned size() - 1 from
  // wrapping on empty text. "1:1" at size 16 gives (0.26 + 0.12 + 0.26 + 2 * 0.3) * 16, about 19.9
  // points.
  if (!text.empty()) total += static_cast<float>(text.size() - 1) * glyph_gap * s;
  return total;
}

void paint_badge_glyphs(const ui::Painter& painter, ui::Vec2 centre, float s, std::string_view text,
                        ui::Color colour) {
  float left = centre.x - badge_width(text, s) / 2;
  const float top = centre.y - s / 2;
  std::vector<ui::Vec2> points;
  for (const char c : text) {
    // The colon is not in the table, so the search below finds nothing for it and the loop just
    // moves on by its width.
    if (c == ':') {
      painter.circle_filled({left + 0.06f * s, top + 0.3f * s}, colon_dot_radius, colour);
      painter.circle_filled({left + 0.06f * s, top + 0.7f * s}, colon_dot_radius, colour);
    }
    const auto glyph = std::find_if(badge_glyphs.begin(), badge_glyphs.end(),
                                    [c](const Glyph& g) { return g.letter == c; });
    if (glyph != badge_glyphs.end()) {
      for (const std::span<const UV> stroke : glyph->strokes) {
        if (stroke.empty()) continue;
        points.clear();
        // u is scaled by the letter width and v by the full height, so u = 1 lies 0.62 of the size
        // from the left edge.
        for (const UV p : stroke) points.push_back({left + p.u * glyph_advance * s, top + p.v * s});
        painter.line(points, art(colour));
      }
    }
    left += char_width(c, s) + glyph_gap * s;
  }
}

void quick_preset_art(const ui::Painter& painter, ui::ScreenRect box, const doc::DocPreset& preset,
                      ui::Color c) {
  switch (preset.picture) {
    case doc::PresetPicture::FilmStrip: {
      const ui::ScreenRect f = fit_frame(box, preset.width, preset.height);
      outline(painter, f, 2, c);
      constexpr int holes = 6;
      for (int k = 0; k < holes; ++k) {
        // Holes sit in the middle of six equal parts: a 96-point frame has them at 8, 24, 40 and
        // so on up to 88.
        const float x = f.min.x + (static_cast<float>(k) + 0.5f) * f.width() / holes;
        for (const float y : {f.min.y + 5, f.max.y - 5}) {
          painter.rect_filled(ui::ScreenRect::from_center_size({x, y}, {4.2f, 3}),
                              ui::Rounding::same(1), c);
        }
      }
      paint_badge_glyphs(painter, f.center(), 13, "HD", c);
      return;
    }
    case doc::PresetPicture::Monitor: {
      // The stand goes below the screen, so the screen fits a box 10 points shorter.
      const ui::ScreenRect f =
          fit_frame({box.min, {box.max.x, box.max.y - 10}}, preset.width, preset.height);
      outline(painter, f, 2, c);
      paint_badge_glyphs(painter, f.center(), 12, "FHD", c);
      const float cx = f.center().x;
      // The stand reaches 8.5 points below the screen, plus 1 for half the foot's stroke, which
      // stays within the 10 points held back.
      painter.line_segment({cx, f.max.y}, {cx, f.max.y + 8.5f}, art(c));
      painter.line_segment({cx - 13, f.max.y + 8.5f}, {cx + 13, f.max.y + 8.5f}, art(c));
      return;
    }
    case doc::PresetPicture::Corners: {
      const ui::ScreenRect f = fit_frame(box, preset.width, preset.height);
      // Both arms of a mark are measured by the height, so the marks are symmetric; the horizontal
      // arms leave a gap as long as the frame is wider than 0.6 of its height.
      const float a = 0.3f * f.height();
      const float L = f.min.x, T = f.min.y, R = f.max.x, B = f.max.y;
      const std::array<std::array<ui::Vec2, 3>, 4> corners{{{{{L + a, T}, {L, T}, {L, T + a}}},
                                                            {{{R - a, T}, {R, T}, {R, T + a}}},
                                                            {{{R - a, B}, {R, B}, {R, B - a}}},
                                                            {{{L + a, B}, {L, B}, {L, B - a}}}}};
      for (const auto& mark : corners) painter.line(mark, art(c));
      paint_badge_glyphs(painter, f.center(), 18, "4K", c);
      return;
    }
    case doc::PresetPicture::Square: {
      const ui::ScreenRect f = fit_frame(box, preset.width, preset.height);
      outline(painter, f, 2, c);
      paint_badge_glyphs(painter, f.center(), 16, "1:1", c);
      return;
    }
    case doc::PresetPicture::Phone: {
      const ui::ScreenRect f = fit_frame(box, preset.width, preset.height);
      outline(painter, f, 5, c);
      const float cx = f.center().x;
      painter.line_segment({cx - 4.5f, f.min.y + 5.5f}, {cx + 4.5f, f.min.y + 5.5f}, art(c));
      painter.line_segment({cx - 6, f.max.y - 5}, {cx + 6, f.max.y - 5}, art(c));
      return;
    }
    case doc::PresetPicture::Frame:
      paint_aspect_frame(painter, box, preset.width, preset.height, c);
      return;
  }
}

void paint_aspect_frame(const ui::Painter& painter, ui::ScreenRect box, std::uint32_t width,
                        std::uint32_t height, ui::Color colour) {
  if (colour.is_transparent()) return;
  const ui::ScreenRect f = fit_frame(box, width, height);
  const ui::Stroke stroke{frame_stroke, colour};
  painter.rect_stroke(f, ui::Rounding::same(3), stroke, ui::StrokeKind::Middle);
  // The shorter side sets the size, so the mark fits narrow and flat frames alike. A 64 by 36
  // frame gives 7.2, a triangle 14.4 high and 12.24 wide.
  const float u = 0.2f * std::min(f.width(), f.height());
  const ui::Vec2 m = f.center();
  const std::array<ui::Vec2, 3> play{
      {{m.x - 0.7f * u, m.y - u}, {m.x + u, m.y}, {m.x - 0.7f * u, m.y + u}}};
  painter.closed_line(play, stroke);
}

void paint_home_glyph(const ui::Painter& painter, ui::Vec2 centre, float s, ui::Color a,
                      ui::Color b) {
  const float cx = centre.x, cy = centre.y;
  const std::array<ui::Vec2, 3> roof{
      {{cx, cy - 7.6f * s}, {cx + 8.4f * s, cy + 0.2f * s}, {cx - 8.4f * s, cy + 0.2f * s}}};
  painter.polygon(roof, a, {});
  painter.rect_filled({{cx - 5.8f * s, cy}, {cx + 5.8f * s, cy + 7 * s}}, ui::Rounding::same(1), a);
  // Painted last, since it covers part of the body; both end at the same lower edge.
  painter.rect_filled({{cx - 1.8f * s, cy + 2.2f * s}, {cx + 1.8f * s, cy + 7 * s}}, {}, b);
}

}  // namespace kinu::app::icons
