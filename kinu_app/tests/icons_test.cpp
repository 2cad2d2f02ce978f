// The icon conventions without a window: the icon box, colour shades, stroke widths, corner
// radii and every sampled point list, against the numbers the icons are drawn from.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "icons/icon_box.hpp"
#include "icons/small_icons.hpp"
#include "icons/timeline_icons.hpp"
#include "icons/tool_icons.hpp"
#include "icons/tools_panel_icons.hpp"

namespace kinu::app::icons {
namespace {

// With this rectangle box points and screen points are the same.
constexpr ui::ScreenRect unit{{0, 0}, {1, 1}};
// Rounding to four decimals costs at most 0.00005, so this leaves some room for float arithmetic
// as well.
constexpr float point_tolerance = 2e-4f;  // the lists are quoted to four decimals

// Each coordinate is compared on its own, so the tolerance is a square around the wanted point,
// not a distance.
void expect_near(ui::Vec2 got, ui::Vec2 want, float tolerance = point_tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(IconBox, SquareOfTheShorterSideCentredInTheRectangle) {
  struct Case {
    const char* name;
    ui::ScreenRect rect;
    ui::Vec2 origin;
    float side;
  };
  // The side is the smaller of width and height, and the origin is the centre less half the side.
  // For 200 by 100 the side is 100 and the origin's x is 100 − 50 = 50. With no width the side is
  // 0 and the origin is the centre itself, (30, 30).
  const Case cases[] = {
      {"square", {{10, 20}, {42, 52}}, {10, 20}, 32},
      {"twice as wide: centred horizontally", {{0, 0}, {200, 100}}, {50, 0}, 100},
      {"twice as high: centred vertically", {{0, 0}, {100, 200}}, {0, 50}, 100},
      {"zero width: everything on the centre", {{30, 10}, {30, 50}}, {30, 30}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IconBox box = IconBox::of(c.rect);
    EXPECT_EQ(box.origin, c.origin);
    EXPECT_EQ(box.side, c.side);
  }
  // The width is not a number here, so the height of 20 has to win the comparison whichever way
  // round it is made.
  const IconBox box = IconBox::of({{0, 0}, {std::nanf(""), 20}});
  EXPECT_EQ(box.side, 20) << "a side that is not a number is ignored";
}

TEST(IconBox, BoxPointsMapToTheScreenInOrder) {
  const BoxPoint points[] = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}};
  // A rectangle of 100 by 50 has a box of side 50 starting at (35, 20), so (0.25, 0.75) lands at
  // 35 + 12.5 and 20 + 37.5. The four points differ, so a changed order would fail as well.
  const auto screen = box_points_to_screen({{10, 20}, {110, 70}}, points);
  ASSERT_EQ(screen.size(), 4u);
  EXPECT_EQ(screen[0], (ui::Vec2{35, 20}));
  EXPECT_EQ(screen[1], (ui::Vec2{85, 70}));
  EXPECT_EQ(screen[2], (ui::Vec2{60, 45}));
  EXPECT_EQ(screen[3], (ui::Vec2{47.5f, 57.5f}));
}

TEST(IconColours, ShadesRoundHalvesUpAndGlyphsFollowTheRedChannel) {
  struct Case {
    const char* name;
    ui::Color colour;
    float factor;
    ui::Color shade;
  };
  // Alpha is scaled along with the three colours, and each channel is rounded by itself. 17 × 0.5
  // = 8.5 gives 9 and 255 × 0.5 = 127.5 gives 128, while 255 × 0.62 = 158.1 gives 158. Cutting off
  // the fraction would fail, since 16 × 0.62 = 9.92 must give 10.
  const Case cases[] = {
      {"half", {16, 32, 48, 255}, 0.5f, {8, 16, 24, 128}},
      {"halves up", {17, 33, 48, 255}, 0.5f, {9, 17, 24, 128}},
      {"tool fill", {16, 32, 48, 255}, 0.62f, {10, 20, 30, 158}},
      {"erase weak", {200, 100, 50, 255}, 0.42f, {84, 42, 21, 107}},
      {"shape back", {200, 100, 50, 255}, 0.65f, {130, 65, 33, 166}},
      {"open folder back", {128, 64, 32, 255}, 0.55f, {70, 35, 18, 140}},
      {"transparent", {0, 0, 0, 0}, 0.5f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(weaken(c.colour, c.factor), c.shade);
  }
  // The switch lies between red 128, which still gets the light glyph, and red 129, which gets the
  // dark one even though its green and blue are 0.
  EXPECT_EQ(glyph_colour_on(ui::Color::white), ui::Color::gray(50));
  EXPECT_EQ(glyph_colour_on({128, 255, 255, 255}), ui::Color::gray(240))
      << "only the red channel decides";
  EXPECT_EQ(glyph_colour_on({128, 200, 90, 255}), ui::Color::gray(240));
  EXPECT_EQ(glyph_colour_on({129, 0, 0, 255}), ui::Color::gray(50));
}

TEST(IconStrokes, WidthsAndRadiiFollowTheBoxBetweenTheirLimits) {
  // The stroke is 0.075 of the side but at least 1: 16 points give 1.2, while 10 points would give
  // 0.75 and are raised to 1.
  EXPECT_FLOAT_EQ(tool_icon_stroke(16), 1.2f);
  EXPECT_FLOAT_EQ(tool_icon_stroke(16) * 1.05f, 1.26f) << "the Zoom circle of a 16-point tool icon";
  EXPECT_FLOAT_EQ(tool_icon_stroke(10), 1.0f) << "the lower bound wins";
  // The stroke is 0.085 of the side, kept from 1.25 to 2.6: 10 points would give 0.85, 16 give
  // 1.36 and 40 would give 3.4.
  EXPECT_FLOAT_EQ(tools_panel_stroke(10), 1.25f);
  EXPECT_FLOAT_EQ(tools_panel_stroke(16), 1.36f);
  EXPECT_FLOAT_EQ(tools_panel_stroke(40), 2.6f);
  // Factors for single shapes apply after the limits, so a drawn line may be thinner than 1.25 or
  // thicker than 2.6.
  EXPECT_FLOAT_EQ(tools_panel_stroke(10) * 0.6f, 0.75f) << "the Selection outline at 10 points";
  EXPECT_FLOAT_EQ(tools_panel_stroke(40) * 0.6f, 1.56f);
  EXPECT_FLOAT_EQ(tools_panel_stroke(40) * 1.2f, 3.12f) << "the Line tool's end dots at 40 points";
  EXPECT_FLOAT_EQ(tools_panel_stroke(16) * 1.2f, 1.632f);

  struct Case {
    float side, k;
    std::uint8_t radius;
  };
  // The radius is side × k rounded to the nearest whole number: 40 × 0.17 = 6.8 gives 7 and 4 ×
  // 0.14 = 0.56 gives 1. The last case, 3000 × 0.17 = 510, must stop at 255, because a plain
  // conversion to eight bits would wrap it to 254.
  const Case cases[] = {{40, 0.17f, 7}, {2, 0.17f, 0}, {40, 0.14f, 6},
                        {16, 0.14f, 2}, {4, 0.14f, 1}, {3000, 0.17f, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.side << " points, k " << c.k);
    EXPECT_EQ(scaled_radius(IconBox{{0, 0}, c.side}, c.k), c.radius);
  }
}

TEST(IconArcs, TwentyFivePointsFromTheStartToTheEndAngle) {
  // Box y grows downwards, so rising angles turn clockwise on the screen. The radius is 0.4 × 100
  // = 40 points, and 25 points make 24 equal steps, here of 3.75°.
  const auto down = unit_arc_points({{0, 0}, {100, 100}}, {0.5f, 0.5f}, 0.4f, 0, 90);
  ASSERT_EQ(down.size(), 25u);
  expect_near(down.front(), {90, 50}, 1e-4f);  // straight right of the centre
  expect_near(down.back(), {50, 90}, 1e-4f);   // straight below it
  const auto back = unit_arc_points({{0, 0}, {100, 100}}, {0.5f, 0.5f}, 0.4f, 90, 0);
  ASSERT_EQ(back.size(), 25u);
  // Swapping the two angles gives the same points in reverse order.
  for (std::size_t i = 0; i < 25; ++i) expect_near(back[i], down[24 - i], 1e-4f);

  // The loop arrows run over the bottom, open at the top, in opposite directions.
  const auto loop = unit_arc_points(unit, {0.5f, 0.52f}, 0.36f, -60, 240);
  expect_near(loop.front(), {0.68f, 0.2082f});
  // Index 12 is halfway through the 24 steps: from −60° to 240° that is 90°, straight below the
  // centre at 0.52 + 0.36 = 0.88.
  expect_near(loop[12], {0.5f, 0.88f});
  expect_near(loop.back(), {0.32f, 0.2082f});
  const auto reverse = unit_arc_points(unit, {0.5f, 0.52f}, 0.36f, -120, -420);
  expect_near(reverse.front(), {0.32f, 0.2082f});
  // Halfway from −120° to −420° is −270°, the same direction as 90°, so both arrows share their
  // lowest point while their ends change places.
  expect_near(reverse[12], {0.5f, 0.88f});
  expect_near(reverse.back(), {0.68f, 0.2082f});

  // The gap of the gap-size ring is centred on the right.
  const auto ring = icon_arc_points(unit, 74, 286);
  expect_near(ring.front(), {0.5f + 0.38f * std::cos(74 * radians_per_degree),
                             0.5f + 0.38f * std::sin(74 * radians_per_degree)});
  // Halfway from 74° to 286° is 180°, the leftmost point at 0.5 − 0.38 = 0.12, which leaves the
  // open part centred on 0°.
  expect_near(ring[12], {0.12f, 0.5f});
}

TEST(IconPointLists, SampledOutlinesHaveTheirSizesAndLandmarks) {
  const auto eye = eye_outline_points(unit);
  // The upper edge takes 17 points from corner to corner and the lower edge 15 on the way back, so
  // neither corner appears twice. The last point is therefore one sixteenth of the width short of
  // the first.
  ASSERT_EQ(eye.size(), 32u);
  expect_near(eye[0], {0.06f, 0.5f});
  expect_near(eye[8], {0.5f, 0.2f});
  expect_near(eye[16], {0.94f, 0.5f});
  expect_near(eye[24], {0.5f, 0.8f});
  expect_near(eye[31],
              {0.06f + 0.88f / 16, 0.5f + 0.3f * std::sin(std::numbers::pi_v<float> / 16)});

  const auto glyph_eye = glyph_eye_points(unit);
  // Here both edges keep their corners, 17 points each: 16 and 17 coincide, and the last point
  // repeats the first.
  ASSERT_EQ(glyph_eye.size(), 34u);
  expect_near(glyph_eye[0], {0.15f, 0.5f});
  expect_near(glyph_eye[8], {0.5f, 0.28f});
  expect_near(glyph_eye[16], {0.85f, 0.5f});
  expect_near(glyph_eye[17], {0.85f, 0.5f});
  expect_near(glyph_eye[25], {0.5f, 0.72f});
  expect_near(glyph_eye[33], {0.15f, 0.5f});

  const auto shackle = shackle_points(unit);
  ASSERT_EQ(shackle.size(), 13u);
  expect_near(shackle.front(), {0.35f, 0.48f});
  expect_near(shackle[6], {0.5f, 0.28f});
  expect_near(shackle.back(), {0.65f, 0.48f});

  // The tools panel's bucket handle, on the side of the rim away from the body.
  const auto handle = tools_bucket_handle_points(unit, 0, 10);
  ASSERT_EQ(handle.size(), 11u);
  // The two numbers passed are the first and last index, both included, so 0 to 10 gives eleven
  // points.
  expect_near(handle.front(), {0.3783f, 0.2632f}, 3e-4f);
  expect_near(handle[5], {0.6150f, 0.2215f}, 3e-4f);
  expect_near(handle.back(), {0.6568f, 0.4583f}, 3e-4f);

  // The tool icon's bucket handle: a half circle of radius 0.23 over the bucket turned 42°.
  const auto bucket = bucket_handle_points(unit);
  ASSERT_EQ(bucket.size(), 11u);
  // Turning (0, −0.47) by 42° gives about (0.3145, −0.3493), which puts the bucket's own origin at
  // (0.42, 0.52).
  expect_near(bucket[5], {0.7345f, 0.1707f},
              3e-4f);  // the top of the half circle, at (0, −0.47) of the bucket

  // The first and the twenty-eighth point of the tools panel's oval.
  const auto oval = ellipse_points({0.5f, 0.5f}, 0.34f, 0.25f, 28);
  // The closing point is not repeated: the last of 28 lies at 27/28 of the turn, about 347°, just
  // above the first.
  ASSERT_EQ(oval.size(), 28u);
  expect_near(oval.front(), {0.84f, 0.5f});
  expect_near(oval.back(), {0.8315f, 0.4444f});
}

TEST(IconPointLists, PanelArcsHoldOnePointPerIndex) {
  const auto waves = sound_wave_arc_points(unit, 0.32f, 0, 8);
  ASSERT_EQ(waves.size(), 9u);
  expect_near(waves.front(), {0.7057f, 0.2549f});
  // The arc runs from −50° to 50° about the box centre, so index 4 of 8 is at 0°, at 0.5 + 0.32 =
  // 0.82.
  expect_near(waves[4], {0.82f, 0.5f});
  expect_near(waves.back(), {0.7057f, 0.7451f});

  const auto transport = transport_icon_points(unit, 0, 24);
  ASSERT_EQ(transport.size(), 25u);
  // The ends mirror each other about the middle height, 0.3 from the centre at 30° to the
  // horizontal: 0.3 × cos 30° = 0.2598 and 0.3 × sin 30° = 0.15.
  expect_near(transport.front(), {0.7598f, 0.65f});
  expect_near(transport.back(), {0.7598f, 0.35f});

  const auto speaker = classic_layer_icons_collect(unit, 0.30f, 0, 8);
  ASSERT_EQ(speaker.size(), 9u);
  // At 45° both offsets are equal, 0.30 × 0.7071 = 0.2121.
  expect_near(speaker.front(), {0.7121f, 0.2879f});
  expect_near(speaker.back(), {0.7121f, 0.7121f});

  const auto rotation = edit_bar_collect(20, unit, 0, 20);
  ASSERT_EQ(rotation.size(), 21u);
  expect_near(rotation.front(), {0.2229f, 0.34f});  // −150°
  expect_near(rotation.back(), {0.34f, 0.7771f});   // +120°

  // In screen points about the rectangle's centre, with a radius of 0.38 × its width.
  const auto reset = reset_scale_arrow_points({100, 100}, 0.38f * 20, 0, 16);
  ASSERT_EQ(reset.size(), 17u);
  // With a radius of 7.6 the ends lie at −160° and 100°; they are quoted to two decimals, hence
  // the wider tolerance.
  expect_near(reset.front(), {92.86f, 97.40f}, 0.01f);
  expect_near(reset.back(), {98.68f, 107.48f}, 0.01f);

  // Equal indices give one point. A first index above the last gives an empty list, even when it
  // lies past the end of the arc, as with 21 and 20, so the size must not be computed as an
  // unsigned difference that wraps.
  EXPECT_EQ(sound_wave_arc_points(unit, 0.32f, 3, 3).size(), 1u);
  EXPECT_TRUE(sound_wave_arc_points(unit, 0.32f, 5, 4).empty());
  EXPECT_TRUE(transport_icon_points(unit, 1, 0).empty());
  EXPECT_TRUE(classic_layer_icons_collect(unit, 0.16f, 9, 8).empty());
  EXPECT_TRUE(edit_bar_collect(20, unit, 21, 20).empty());
  EXPECT_TRUE(reset_scale_arrow_points({0, 0}, 1, 2, 1).empty());
  EXPECT_TRUE(tools_bucket_handle_points(unit, 11, 10).empty());
}

}  // namespace
}  // namespace kinu::app::icons
