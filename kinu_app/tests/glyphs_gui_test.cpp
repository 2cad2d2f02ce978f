// The glyphs of the transport bar, the edit bar's rotation button, the dialogs' information icon
// and the Transform panel's Constrain switch in a window: pixels where each shape's geometry puts
// paint and where it leaves none, the transport glyph's square at the bar's button size, and the
// switch's fill, links, role and hover texts.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/edit_bar.hpp"
#include "classic/look.hpp"
#include "classic/property_rows.hpp"
#include "timeline_ui/transport.hpp"
#include "ui_harness.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

constexpr int glyph_background = 100;  // the grey behind the glyphs; they are painted white
constexpr int glyph_frames = 4;

// What a pixel at a glyph point shows: the glyph colour within a pixel all round, the background
// within a pixel all round, or a thin line crossing it.
enum class Paint { Filled, Empty, Line };
struct GlyphPoint {
  float a, b;  // glyph units: (0, 0) and (1, 1) are opposite corners of the glyph square
  Paint paint;
};
struct GlyphProbe {
  std::string name;
  std::function<void(const ui::Painter&, ui::ScreenRect, ui::Color)> paint;
  std::vector<GlyphPoint> points;
};

// Each probe paints into `rect`; its points are read in the square of side `side` at the
// rectangle's centre.
void expect_probes(const std::string& window, const std::vector<GlyphProbe>& probes, ui::Vec2 size,
                   float side) {
  const auto rect_of = [&](std::size_t i) {
    return ui::ScreenRect::from_min_size({20.0f + 120.0f * static_cast<float>(i), 20.0f}, size);
  };
  std::string error;
  const auto image = testing::screenshot_window(
      window, glyph_frames,
      [&](int, ui::Context& ctx) {
        testing::begin_test_panel(ctx, window.c_str(), ctx.screen_rect());
        const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(ctx.screen_rect());
        painter.rect_filled(ctx.screen_rect(), {}, ui::Color::gray(glyph_background));
        for (std::size_t i = 0; i < probes.size(); ++i)
          probes[i].paint(painter, rect_of(i), ui::Color::white);
        testing::end_test_panel(ctx);
      },
      &error);
  ASSERT_TRUE(image.has_value()) << error;
  const testing::Pixels px{*image};
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const ui::Vec2 m = rect_of(i).center();
    for (const GlyphPoint& p : probes[i].points) {
      SCOPED_TRACE(::testing::Message() << probes[i].name << " at (" << p.a << ", " << p.b << ")");
      const float x = m.x + (p.a - 0.5f) * side;
      const float y = m.y + (p.b - 0.5f) * side;
      switch (p.paint) {
        case Paint::Filled: EXPECT_GE(px.darkest_near(x, y), 250); break;
        case Paint::Empty: EXPECT_EQ(px.brightest_near(x, y), glyph_background); break;
        case Paint::Line: EXPECT_GE(px.brightest_near(x, y), 200); break;
      }
    }
  }
}

GlyphProbe transport(std::string name, timeline_ui::TransportGlyph glyph,
                     std::vector<GlyphPoint> points) {
  return {std::move(name),
          [glyph](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
            timeline_ui::paint_transport_glyph(p, r, glyph, c);
          },
          std::move(points)};
}

// A button of 96 × 88 gives a glyph square of 80 (the button shrunk by 4 on every side).
TEST(TransportGlyphs, EachGlyphHasTheBarsAndTrianglesOfItsRow) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  using P = Paint;
  using G = timeline_ui::TransportGlyph;
  const std::vector<GlyphProbe> probes{
      transport("first frame", G::First,
                {{0.17f, 0.5f, P::Filled},
                 {0.17f, 0.3f, P::Filled},
                 {0.45f, 0.5f, P::Filled},
                 {0.75f, 0.5f, P::Filled},
                 {0.35f, 0.3f, P::Empty},
                 {0.65f, 0.3f, P::Empty},
                 {0.5f, 0.15f, P::Empty},
                 {0.17f, 0.85f, P::Empty}}),
      transport("last frame", G::Last,
                {{0.25f, 0.5f, P::Filled},
                 {0.55f, 0.5f, P::Filled},
                 {0.83f, 0.5f, P::Filled},
                 {0.83f, 0.3f, P::Filled},
                 {0.4f, 0.3f, P::Empty},
                 {0.7f, 0.3f, P::Empty},
                 {0.5f, 0.15f, P::Empty}}),
      // The ring at 180°, 270° and 90°; its centre, and the gap at 10°, are empty; the head sits
      // at 330° pointing on clockwise.
      transport("loop", G::Loop,
                {{0.2f, 0.5f, P::Line},
                 {0.5f, 0.2f, P::Line},
                 {0.5f, 0.8f, P::Line},
                 {0.5f, 0.5f, P::Empty},
                 {0.795f, 0.552f, P::Empty},
                 {0.787f, 0.396f, P::Filled}}),
      transport("previous frame", G::Previous,
                {{0.235f, 0.5f, P::Filled},
                 {0.235f, 0.3f, P::Filled},
                 {0.65f, 0.5f, P::Filled},
                 {0.45f, 0.3f, P::Empty},
                 {0.5f, 0.15f, P::Empty},
                 {0.9f, 0.5f, P::Empty}}),
      transport("play", G::Play,
                {{0.4f, 0.5f, P::Filled},
                 {0.32f, 0.3f, P::Filled},
                 {0.7f, 0.3f, P::Empty},
                 {0.2f, 0.5f, P::Empty},
                 {0.765f, 0.3f, P::Empty}}),
      transport("stop", G::Stop,
                {{0.5f, 0.5f, P::Filled},
                 {0.3f, 0.3f, P::Filled},
                 {0.7f, 0.7f, P::Filled},
                 {0.2f, 0.2f, P::Empty},
                 {0.8f, 0.5f, P::Empty}}),
      transport("next frame", G::Next,
                {{0.35f, 0.5f, P::Filled},
                 {0.765f, 0.5f, P::Filled},
                 {0.765f, 0.3f, P::Filled},
                 {0.6f, 0.3f, P::Empty},
                 {0.5f, 0.15f, P::Empty},
                 {0.1f, 0.5f, P::Empty}}),
  };
  expect_probes("transport_glyphs", probes, {96, 88}, 80);
}

// Stop's square has sharp corners: the pixel just inside each corner is the glyph's colour.
TEST(TransportGlyphs, StopIsASquareWithoutRounding) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  const ui::ScreenRect button =
      ui::ScreenRect::from_min_size({100, 100}, {96, 88});  // square 80 from (108, 104)
  std::string error;
  const auto image = testing::screenshot_window(
      "transport_stop", glyph_frames,
      [&](int, ui::Context& ctx) {
        testing::begin_test_panel(ctx, "transport_stop", ctx.screen_rect());
        const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(ctx.screen_rect());
        painter.rect_filled(ctx.screen_rect(), {}, ui::Color::gray(glyph_background));
        timeline_ui::paint_transport_glyph(painter, button, timeline_ui::TransportGlyph::Stop,
                                           ui::Color::white);
        testing::end_test_panel(ctx);
      },
      &error);
  ASSERT_TRUE(image.has_value()) << error;
  const testing::Pixels px{*image};
  // The square runs from 0.25 to 0.75 of the glyph square: 128 to 168 across, 124 to 164 down.
  for (const auto& [x, y] : std::array<std::array<float, 2>, 4>{
           {{128.5f, 124.5f}, {167.5f, 124.5f}, {128.5f, 163.5f}, {167.5f, 163.5f}}}) {
    SCOPED_TRACE(::testing::Message() << "corner pixel " << x << ", " << y);
    EXPECT_EQ(px.grey(x, y), 255);
  }
  EXPECT_EQ(px.grey(127.5f, 124.5f), glyph_background);
  EXPECT_EQ(px.grey(128.5f, 123.5f), glyph_background);
}

// At the bar's own 24 × 22 buttons the glyph square is 14 (16 × 14 shrunk to its smaller side),
// centred on the button: First frame's bar and Stop's square, each the first shape its glyph adds.
TEST(TransportGlyphs, TheBarsButtonsDrawInASquareOfFourteen) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  const ui::ScreenRect button =
      ui::ScreenRect::from_min_size({100, 100}, {24, 22});  // centre (112, 111)
  std::vector<ImDrawVert> first, stop;
  testing::FrameScript script;
  script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
    testing::begin_test_panel(ctx, "transport_size", ctx.screen_rect());
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto vertices_of = [&](timeline_ui::TransportGlyph glyph) {
      const int before = list->VtxBuffer.Size;
      timeline_ui::paint_transport_glyph(ui::Painter::current(ctx), button, glyph,
                                         ui::Color::white);
      return std::vector<ImDrawVert>(list->VtxBuffer.Data + before,
                                     list->VtxBuffer.Data + list->VtxBuffer.Size);
    };
    first = vertices_of(timeline_ui::TransportGlyph::First);
    stop = vertices_of(timeline_ui::TransportGlyph::Stop);
    testing::end_test_panel(ctx);
    return false;
  };
  std::string error;
  ASSERT_TRUE(testing::run_window("transport_size", script, &error)) << error;
  const auto corners = [](const std::vector<ImDrawVert>& v) {
    EXPECT_GE(v.size(), 4u);
    return v.size() < 4 ? std::array<float, 4>{}
                        : std::array<float, 4>{v[0].pos.x, v[0].pos.y, v[2].pos.x, v[2].pos.y};
  };
  const std::array<float, 4> bar = corners(first);
  const std::array<float, 4> square = corners(stop);
  const std::array<float, 4> want_bar{112 - 0.38f * 14, 111 - 0.26f * 14, 112 - 0.28f * 14,
                                      111 + 0.26f * 14};
  const std::array<float, 4> want_square{112 - 3.5f, 111 - 3.5f, 112 + 3.5f, 111 + 3.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(bar[i], want_bar[i], 1e-4) << "First frame's bar, coordinate " << i;
    EXPECT_NEAR(square[i], want_square[i], 1e-4) << "Stop's square, coordinate " << i;
  }
}

// The reset arrow: three quarters of a circle of radius 0.32 open on the left, from −150° over
// the top to +120°, with its filled head there.
TEST(EditBarIcon, TheRotationArcIsOpenOnTheLeftWithItsHeadAtItsEnd) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  using P = Paint;
  const auto rotation = [](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    edit_bar_icon(p, r, EditBarIcon::Rotation, c);
  };
  const std::vector<GlyphProbe> probes{
      {"rotation",
       rotation,
       {{0.5f, 0.18f, P::Line},
        {0.82f, 0.5f, P::Line},
        {0.5f, 0.82f, P::Line},
        {0.223f, 0.34f, P::Line},
        {0.18f, 0.5f, P::Empty},
        {0.5f, 0.5f, P::Empty},
        {0.282f, 0.744f, P::Filled}}},
  };
  expect_probes("edit_bar_rotation", probes, {96, 96}, 96);
}

// The heading icon of the Classic dialogs, at the 18 × 16 they give it: an amber triangle with a
// dark exclamation mark, its bar and its dot apart.
TEST(ClassicInfoIcon, IsTheAmberWarningTriangle) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  const ui::ScreenRect box = ui::ScreenRect::from_min_size({100, 100}, {18, 16});
  std::string error;
  const auto image = testing::screenshot_window(
      "info_icon", glyph_frames,
      [&](int, ui::Context& ctx) {
        testing::begin_test_panel(ctx, "info_icon", ctx.screen_rect());
        const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(ctx.screen_rect());
        painter.rect_filled(ctx.screen_rect(), {}, ui::Color::gray(glyph_background));
        classic::paint_info_icon(painter, box);
        testing::end_test_panel(ctx);
      },
      &error);
  ASSERT_TRUE(image.has_value()) << error;
  const testing::Pixels px{*image};
  const auto amber = [&](float x, float y) {
    const auto c = px.at(100 + x, 100 + y);
    return std::abs(c[0] - 244) <= 3 && std::abs(c[1] - 151) <= 3 && std::abs(c[2] - 28) <= 3;
  };
  EXPECT_TRUE(amber(4.5f, 13.5f)) << "inside the triangle, left of the mark";
  EXPECT_TRUE(amber(13.5f, 13.5f)) << "and right of it";
  EXPECT_TRUE(amber(8.5f, 3.5f)) << "under the apex";
  EXPECT_TRUE(amber(8.5f, 11.5f)) << "between the bar and the dot";
  EXPECT_EQ(px.grey(101.5f, 102.5f), glyph_background) << "outside, beside the apex";
  EXPECT_EQ(px.grey(116.5f, 102.5f), glyph_background);
  for (const float y : {6.5f, 8.5f, 10.5f}) {
    SCOPED_TRACE(::testing::Message() << "the bar at " << y);
    EXPECT_LT(px.at(108.5f, 100 + y)[0], 80);
    EXPECT_LT(px.at(109.5f, 100 + y)[0], 80);
  }
  EXPECT_LT(px.at(108.5f, 113.5f)[0], 120) << "the dot";
  EXPECT_LT(px.at(109.5f, 113.5f)[0], 120);
}

// The link toggle with a glyph square of 80 in a 96-point button at (100, 100): the first link
// from (108, 132) to (152, 164), the second 36 right of the first, 1.6 further while not linked.
// The 1.2-point outlines run centred on the links' edges, which lie on pixel boundaries here: the
// two pixels beside such an edge are each 60 % covered (a solid core 0.2 wide and a fringe of one
// pixel on each side); an edge 0.6 past a boundary covers the pixel after it whole.
struct LockCase {
  const char* name;
  bool locked;
  bool linked;
  bool enabled;
};

TEST(TransformLockCheckbox, LinksFillRoleAndHoverTextByItsState) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  const std::array<LockCase, 4> cases{{{"locked", true, true, true},
                                       {"free", false, false, true},
                                       {"locked, disabled", true, true, false},
                                       {"free, disabled", false, false, false}}};
  const auto rect_of = [](std::size_t i) {
    return ui::ScreenRect::from_min_size({100.0f + 120.0f * static_cast<float>(i), 100}, {96, 96});
  };
  bool dark = true;
  std::vector<ui::AccessNode> nodes(cases.size());
  std::string error;
  const auto image = testing::screenshot_window(
      "lock_checkbox", glyph_frames,
      [&](int, ui::Context& ctx) {
        widgets::set_classic_chrome_on(ctx, true);
        dark = ctx.dark_theme();
        testing::begin_test_panel(ctx, "lock_checkbox", ctx.screen_rect());
        ui::Painter::current(ctx).rect_filled(ctx.screen_rect(), {},
                                              ui::Color::gray(glyph_background));
        for (std::size_t i = 0; i < cases.size(); ++i) {
          const LockCase& c = cases[i];
          const classic::IconButton button{
              ui::make_id("lock_case", static_cast<std::uint64_t>(i)), "Constrain",
              c.locked ? "Width and height change together" : "Keep width and height in proportion",
              c.enabled ? std::nullopt : std::optional<std::string_view>("Nothing to constrain."),
              80};
          const ui::Response r =
              classic::transform_lock_checkbox(ctx, rect_of(i), button, c.locked, c.linked);
          if (const ui::AccessNode* n = ctx.access().node(r.id)) nodes[i] = *n;
        }
        testing::end_test_panel(ctx);
      },
      &error);
  ASSERT_TRUE(image.has_value()) << error;
  const testing::Pixels px{*image};
  const int glyph = dark ? 235 : 25;
  const int locked_fill = dark ? 85 : 206;
  // The glyph grey at 30 % (premultiplied, alpha 77) over the background.
  const int dim = (glyph * 3 + 5) / 10 + glyph_background * (255 - 77) / 255;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const LockCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const float x = rect_of(i).min.x - 100;
    const auto at = [&](float dx, float dy) { return px.grey(100 + x + dx, 100 + dy); };
    const int fill = c.locked && c.enabled ? locked_fill : glyph_background;
    const int edge = fill + ((c.enabled ? glyph : dim) - fill) * 6 / 10;
    EXPECT_EQ(at(4.5f, 48.5f), fill) << "the button beside the first link";
    EXPECT_EQ(at(24.5f, 48.5f), fill) << "inside the first link: outlines only";
    EXPECT_NEAR(at(30.5f, 31.5f), edge, 4) << "the first link's top edge, above it";
    EXPECT_NEAR(at(30.5f, 32.5f), edge, 4) << "the first link's top edge, below it";
    if (c.linked) {
      EXPECT_NEAR(at(43.5f, 48.5f), edge, 4) << "the second link's left end, 0.45 × 80 along";
      EXPECT_NEAR(at(44.5f, 48.5f), edge, 4) << "the second link's left end, after it";
    } else {
      EXPECT_EQ(at(43.5f, 48.5f), fill) << "moved 1.6 on";
      EXPECT_NEAR(at(45.5f, 48.5f), c.enabled ? glyph : dim, 4) << "where it moved to";
    }
    EXPECT_EQ(nodes[i].role, ui::Role::CheckBox);
    EXPECT_EQ(nodes[i].name, std::optional<std::string>("Constrain"));
    EXPECT_EQ(nodes[i].toggled, c.locked ? ui::Toggled::True : ui::Toggled::False);
    const std::string hover =
        c.locked ? "Width and height change together" : "Keep width and height in proportion";
    EXPECT_EQ(nodes[i].description,
              std::optional<std::string>(c.enabled ? hover : hover + ": Nothing to constrain."));
  }
}

}  // namespace
}  // namespace kinu::app
