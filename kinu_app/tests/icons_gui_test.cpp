// The icon painters in a window: pixels of each family checked where its geometry puts a
// shape (filled) and where it leaves a gap (empty), weaker shades and fixed colours by
// value, and the shapes each painter adds to the toolkit's draw list.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "icon_sheet/icon_sheet.hpp"
#include "icons/option_icons.hpp"
#include "doc/presets.hpp"
#include "icons/pictures.hpp"
#include "icons/preset_art.hpp"
#include "icons/small_icons.hpp"
#include "icons/timeline_icons.hpp"
#include "icons/tool_icons.hpp"
#include "icons/tools_panel_icons.hpp"
#include "ui/areas.hpp"
#include "ui_harness.hpp"

namespace kinu::app::icons {
namespace {

using PaintFn = std::function<void(const ui::Painter&, ui::ScreenRect, ui::Color)>;

constexpr float probe_side = 96;
constexpr float probe_cell = 110;
constexpr int probes_per_row = 14;
constexpr int background = 100;  // the grey behind the probes; icons are white
constexpr int shot_after_frames = 4;

// What a pixel at a box point shows: the full icon colour, the background, a blend of a
// given grey (±4), or for thin lines the brightest grey within a pixel in a range.
enum class Expect { Filled, Empty, Grey, LineAtLeast, LineBetween };
struct Check {
  BoxPoint at;
  Expect expect;
  int value = 0;
  int high = 255;
};

struct Probe {
  std::string name;
  PaintFn paint;
  std::vector<Check> checks;
  ui::Color colour = ui::Color::white;
  float width = probe_side;  // a rectangle of this width and the probe's height
};

template <class Kind, class Painter>
PaintFn by_kind(Painter painter, Kind kind) {
  return [painter, kind](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    painter(p, r, kind, c);
  };
}

PaintFn option(OptionIcon kind, std::uint8_t sub = 0) {
  return [kind, sub](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    paint_option_icon(p, r, kind, sub, c);
  };
}

PaintFn card(doc::PresetCategory category) {
  return [category](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    paint_preset_card(p, r, category, c);
  };
}

PaintFn preset_art(std::string_view name, doc::PresetPicture picture) {
  const doc::DocPreset preset{
      doc::PresetCategory::CharacterAnimation, name, "24", "", 1280, 720, picture};
  return [preset](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    quick_preset_art(p, r, preset, c);
  };
}

std::vector<Probe> probes() {
  using E = Expect;
  const auto ui_icon = [](const ui::Painter& p, ui::ScreenRect r, tools::ToolKind k, ui::Color c) {
    paint_ui_icon(p, r, k, c);
  };
  const auto panel_icon = [](const ui::Painter& p, ui::ScreenRect r, tools::ToolKind k,
                             ui::Color c) { paint_tools_panel_icon(p, r, k, c); };
  const auto align = [](const ui::Painter& p, ui::ScreenRect r, core::AlignOp k, ui::Color c) {
    paint_align_picture(p, r, k, c);
  };
  const auto panel = [](const ui::Painter& p, ui::ScreenRect r, prefs::PanelKind k, ui::Color c) {
    paint_panel_picture(p, r, k, c);
  };
  const auto timeline = [](const ui::Painter& p, ui::ScreenRect r, TimelineIcon k, ui::Color c) {
    paint_timeline_icon(p, r, k, c);
  };
  const auto glyph = [](const ui::Painter& p, ui::ScreenRect r, TimelineGlyph k, ui::Color c) {
    paint_timeline_glyph(p, r, k, c);
  };
  const auto small = [](const ui::Painter& p, ui::ScreenRect r, SmallIcon k, ui::Color c) {
    paint_small_icon(p, r, k, c);
  };
  return {
      // Tool icons: strokes 0.075·s, the Rectangle body weakened by 0.62 (158 over 100 gives 196).
      {"tool FreeTransform",
       by_kind(ui_icon, tools::ToolKind::FreeTransform),
       {{{0.14f, 0.18f}, E::Filled},
        {{0.5f, 0.5f}, E::Filled},
        {{0.5f, 0.32f}, E::Empty},
        {{0.5f, 0.18f}, E::Filled}}},
      {"tool Rectangle",
       by_kind(ui_icon, tools::ToolKind::Rectangle),
       {{{0.5f, 0.5f}, E::Grey, 196}, {{0.5f, 0.16f}, E::Filled}, {{0.5f, 0.08f}, E::Empty}}},
      {"tool Zoom",
       by_kind(ui_icon, tools::ToolKind::Zoom),
       {{{0.40f, 0.40f}, E::Empty},
        {{0.40f, 0.10f}, E::Filled},
        {{0.88f, 0.88f}, E::Filled},
        {{0.9f, 0.1f}, E::Empty}}},
      {"tool Hand",
       by_kind(ui_icon, tools::ToolKind::Hand),
       {{{0.5f, 0.8f}, E::Filled}, {{0.34f, 0.2f}, E::Empty}, {{0.42f, 0.2f}, E::Filled}}},
      {"tool Subselection",
       by_kind(ui_icon, tools::ToolKind::Subselection),
       {{{0.30f, 0.5f}, E::Filled}, {{0.84f, 0.20f}, E::Empty}, {{0.77f, 0.20f}, E::Filled}}},
      {"tool Polygon",
       by_kind(ui_icon, tools::ToolKind::Polygon),
       {{{0.5f, 0.53f}, E::Filled}, {{0.5f, 0.2f}, E::Filled}, {{0.2f, 0.2f}, E::Empty}}},
      {"tool PaintBucket",
       by_kind(ui_icon, tools::ToolKind::PaintBucket),
       {{{0.86f, 0.76f}, E::Filled}, {{0.39f, 0.55f}, E::Filled}, {{0.9f, 0.2f}, E::Empty}}},
      // Tools panel icons: strokes 0.085·s limited to 2.6.
      {"tools panel Zoom",
       by_kind(panel_icon, tools::ToolKind::Zoom),
       {{{0.42f, 0.42f}, E::LineAtLeast, 230},
        {{0.34f, 0.34f}, E::Empty},
        {{0.84f, 0.84f}, E::Filled},
        {{0.42f, 0.17f}, E::LineAtLeast, 230}}},
      {"tools panel Line",
       by_kind(panel_icon, tools::ToolKind::Line),
       {{{0.2f, 0.8f}, E::Filled}, {{0.2f, 0.2f}, E::Empty}}},
      {"tools panel Selection",
       by_kind(panel_icon, tools::ToolKind::Selection),
       {{{0.36f, 0.5f}, E::Filled}, {{0.7f, 0.3f}, E::Empty}}},
      {"tools panel Hand",
       by_kind(panel_icon, tools::ToolKind::Hand),
       {{{0.5f, 0.75f}, E::Filled}, {{0.33f, 0.14f}, E::Empty}}},
      // Align pictures: guides 1.2 points wide.
      {"align Left",
       by_kind(align, core::AlignOp::Left),
       {{{0.10f, 0.5f}, E::LineAtLeast, 200},
        {{0.5f, 0.3f}, E::Filled},
        {{0.7f, 0.7f}, E::Empty},
        {{0.3f, 0.7f}, E::Filled}}},
      {"align DistributeTop",
       by_kind(align, core::AlignOp::DistributeTop),
       {{{0.5f, 0.15f}, E::Filled},
        {{0.15f, 0.15f}, E::Empty},
        {{0.5f, 0.02f}, E::LineAtLeast, 200}}},
      {"align MatchHeight",
       by_kind(align, core::AlignOp::MatchHeight),
       {{{0.3f, 0.6f}, E::Filled}, {{0.7f, 0.6f}, E::Empty}, {{0.02f, 0.5f}, E::LineAtLeast, 200}}},
      {"align SpaceVertically",
       by_kind(align, core::AlignOp::SpaceVertically),
       {{{0.5f, 0.2f}, E::Filled}, {{0.5f, 0.5f}, E::LineAtLeast, 200}, {{0.3f, 0.5f}, E::Empty}}},
      // Panel pictures: the Info letter is dark on a white disc.
      {"panel Info",
       by_kind(panel, prefs::PanelKind::Info),
       {{{0.5f, 0.12f}, E::Filled}, {{0.5f, 0.6f}, E::Grey, 50}, {{0.5f, 0.28f}, E::Grey, 50}}},
      {"panel Transform",
       by_kind(panel, prefs::PanelKind::Transform),
       {{{0.16f, 0.16f}, E::Filled}, {{0.5f, 0.3f}, E::Empty}, {{0.5f, 0.5f}, E::Filled}}},
      {"panel Library",
       by_kind(panel, prefs::PanelKind::Library),
       {{{0.5f, 0.5f}, E::Empty}, {{0.12f, 0.5f}, E::LineAtLeast, 200}}},
      // Preset cards: each category its own picture, Advanced the sliders.
      {"card Web",
       card(doc::PresetCategory::Web),
       {{{0.15f, 0.23f}, E::LineAtLeast, 230},
        {{0.5f, 0.6f}, E::Empty},
        {{0.06f, 0.5f}, E::LineAtLeast, 230}}},
      {"card Advanced",
       card(doc::PresetCategory::Advanced),
       {{{0.15f, 0.23f}, E::Empty},
        {{0.68f, 0.20f}, E::Empty},
        {{0.3f, 0.2f}, E::LineAtLeast, 230}}},
      {"card Social",
       card(doc::PresetCategory::Social),
       {{{0.5f, 0.9f}, E::LineAtLeast, 230}, {{0.5f, 0.6f}, E::Empty}}},
      // Preset art follows the row's picture whatever the name: a 16:9 frame fills 96 by 54
      // points, its first film hole centred 8 points in and 5 below the frame's top.
      {"preset FilmStrip named Full HD",
       preset_art("Full HD", doc::PresetPicture::FilmStrip),
       {{{8.0f / 96, 26.0f / 96}, E::LineAtLeast, 240}}},
      {"preset Frame named HD",
       preset_art("HD", doc::PresetPicture::Frame),
       {{{8.0f / 96, 26.0f / 96}, E::Empty}}},
      // Timeline icons.
      {"timeline Play",
       by_kind(timeline, TimelineIcon::Play),
       {{{0.3f, 0.5f}, E::Filled}, {{0.8f, 0.2f}, E::Empty}}},
      {"timeline Eye",
       by_kind(timeline, TimelineIcon::Eye),
       {{{0.5f, 0.5f}, E::Filled},
        {{0.5f, 0.3f}, E::Empty},
        {{0.5f, 0.2f}, E::LineAtLeast, 230},
        {{0.75f, 0.206f}, E::Empty}}},
      {"timeline Eye and Slash",
       [](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
         paint_timeline_icon(p, r, TimelineIcon::Eye, c);
         paint_timeline_icon(p, r, TimelineIcon::Slash, c);
       },
       {{{0.75f, 0.206f}, E::LineAtLeast, 230}, {{0.25f, 0.206f}, E::Empty}}},
      {"timeline Lock",
       by_kind(timeline, TimelineIcon::Lock),
       {{{0.5f, 0.7f}, E::Filled}, {{0.5f, 0.3f}, E::Empty}, {{0.5f, 0.18f}, E::LineAtLeast, 230}}},
      {"timeline LayerView",
       by_kind(timeline, TimelineIcon::LayerView),
       {{{0.5f, 0.2f}, E::Filled}, {{0.5f, 0.35f}, E::Empty}}},
      // Layer row glyphs: Hidden and Unlocked in the colour weakened by 0.5 (128 over 100 gives
      // 178).
      {"glyph Unlocked",
       by_kind(glyph, TimelineGlyph::Unlocked),
       {{{0.5f, 0.6f}, E::LineBetween, 140, 182}, {{0.5f, 0.7f}, E::Empty}}},
      {"glyph Hidden",
       by_kind(glyph, TimelineGlyph::Hidden),
       {{{0.5f, 0.5f}, E::LineBetween, 125, 182}}},
      {"glyph OutlineOn", by_kind(glyph, TimelineGlyph::OutlineOn), {{{0.5f, 0.5f}, E::Filled}}},
      {"glyph OutlineOff",
       by_kind(glyph, TimelineGlyph::OutlineOff),
       {{{0.5f, 0.5f}, E::Empty}, {{0.3f, 0.5f}, E::LineAtLeast, 200}}},
      // Option icons: fixed colours whatever the colour passed, even a transparent one.
      {"option BlackAndWhite",
       option(OptionIcon::BlackAndWhite),
       {{{0.2f, 0.2f}, E::Grey, 0},
        {{0.8f, 0.8f}, E::Grey, 255},
        {{0.5f, 0.5f}, E::Grey, 255},
        {{0.9f, 0.1f}, E::Empty}},
       ui::Color::transparent},
      {"option AddFolder",
       option(OptionIcon::AddFolder),
       {{{0.3f, 0.45f}, E::Filled},
        {{0.76f, 0.78f}, E::LineAtLeast, 240},
        {{0.85f, 0.3f}, E::Empty},
        {{0.8f, 0.45f}, E::Empty}}},
      {"option PlayDisc",
       option(OptionIcon::PlayDisc),
       {{{0.5f, 0.5f}, E::Grey, 50}, {{0.5f, 0.1f}, E::Filled}}},
      {"option EraseFills",
       option(OptionIcon::EraseFills),
       {{{0.5f, 0.5f}, E::Filled}, {{0.5f, 0.14f}, E::LineBetween, 130, 170}}},
      {"option GapSize 0", option(OptionIcon::GapSize, 0), {{{0.88f, 0.5f}, E::LineAtLeast, 200}}},
      {"option GapSize 3",
       option(OptionIcon::GapSize, 3),
       {{{0.88f, 0.5f}, E::Empty}, {{0.12f, 0.5f}, E::LineAtLeast, 200}}},
      {"option GapSize 9", option(OptionIcon::GapSize, 9), {{{0.88f, 0.5f}, E::Empty}}},
      {"option MiterJoin",
       option(OptionIcon::MiterJoin),
       {{{0.8f, 0.3f}, E::Filled}, {{0.6f, 0.45f}, E::Filled}}},
      {"option RoundJoin",
       option(OptionIcon::RoundJoin),
       {{{0.8f, 0.3f}, E::Empty}, {{0.6f, 0.45f}, E::Filled}}},
      {"option BevelJoin",
       option(OptionIcon::BevelJoin),
       {{{0.8f, 0.3f}, E::Empty}, {{0.6f, 0.45f}, E::Filled}}},
      // Small icons: the open folder's back weakened by 0.55 (140 over 100 gives 185).
      {"small MovieClipItem",
       by_kind(small, SmallIcon::MovieClipItem),
       {{{0.5f, 0.5f}, E::Filled}, {{0.11f, 0.19f}, E::Filled}, {{0.24f, 0.19f}, E::Empty}}},
      {"small FolderOpen",
       by_kind(small, SmallIcon::FolderOpen),
       {{{0.5f, 0.40f}, E::Grey, 185}, {{0.5f, 0.7f}, E::Filled}, {{0.97f, 0.40f}, E::Empty}}},
      {"small BitmapItem",
       by_kind(small, SmallIcon::BitmapItem),
       {{{0.70f, 0.34f}, E::Filled}, {{0.3f, 0.3f}, E::Empty}}},
      // A rectangle twice as wide as high draws the icon of a square of its height, centred.
      {"wide Play",
       by_kind(timeline, TimelineIcon::Play),
       {{{0.3f, 0.5f}, E::Filled}, {{0.8f, 0.2f}, E::Empty}, {{-0.3f, 0.5f}, E::Empty}},
       ui::Color::white,
       2 * probe_side},
      // Zero width: the 1.5-point dot stays whole on the rectangle's centre.
      {"zero-width Unlocked",
       by_kind(glyph, TimelineGlyph::Unlocked),
       {{{0.5f, 0.5f}, E::LineBetween, 140, 182}},
       ui::Color::white,
       0},
  };
}

ui::ScreenRect probe_rect(std::size_t index, float width) {
  const float x = 10 + probe_cell * static_cast<float>(index % probes_per_row);
  const float y = 10 + probe_cell * static_cast<float>(index / probes_per_row);
  // A wide probe is centred where a square one would be.
  const float cx = x + probe_side / 2;
  return {{cx - width / 2, y}, {cx + width / 2, y + probe_side}};
}

// The vertices a paint call adds to the current window's draw list.
std::vector<ImDrawVert> vertices_of(const std::function<void()>& paint) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const int before = list->VtxBuffer.Size;
  paint();
  return std::vector<ImDrawVert>(list->VtxBuffer.Data + before,
                                 list->VtxBuffer.Data + list->VtxBuffer.Size);
}

TEST(IconPainters, PixelsFollowEachFamilysGeometry) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  const std::vector<Probe> all = probes();
  std::string error;
  const auto image = testing::screenshot_window(
      "icon_probes", shot_after_frames,
      [&](int, ui::Context& ctx) {
        testing::begin_test_panel(ctx, "icon_probes", ctx.screen_rect());
        const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(ctx.screen_rect());
        painter.rect_filled(ctx.screen_rect(), {}, ui::Color::gray(background));
        for (std::size_t i = 0; i < all.size(); ++i)
          all[i].paint(painter, probe_rect(i, all[i].width), all[i].colour);
        testing::end_test_panel(ctx);
      },
      &error);
  ASSERT_TRUE(image.has_value()) << error;
  const testing::Pixels px{*image};
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Checks are in the box of the probe's height.
    const ui::ScreenRect square = probe_rect(i, probe_side);
    for (const Check& c : all[i].checks) {
      SCOPED_TRACE(::testing::Message()
                   << all[i].name << " at (" << c.at.x << ", " << c.at.y << ")");
      const float x = square.min.x + c.at.x * probe_side;
      const float y = square.min.y + c.at.y * probe_side;
      switch (c.expect) {
        case Expect::Filled: EXPECT_GE(px.darkest_near(x, y), 250); break;
        case Expect::Empty: EXPECT_EQ(px.brightest_near(x, y), background); break;
        case Expect::Grey: EXPECT_NEAR(px.grey(x, y), c.value, 4); break;
        case Expect::LineAtLeast: EXPECT_GE(px.brightest_near(x, y), c.value); break;
        case Expect::LineBetween:
          EXPECT_GE(px.brightest_near(x, y), c.value);
          EXPECT_LE(px.brightest_near(x, y), c.high);
          break;
      }
    }
  }
}

TEST(IconPainters, EveryIconAddsShapesAndTransparentOnesOnlyTheirFixedColours) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  // Pictures with a detail in a fixed colour: the colour target's squares, the caps' grey
  // guide, the glyph on the play and stop discs and the Info panel's letter.
  const std::set<std::string> fixed_colour{"BlackAndWhite", "ButtCap",  "RoundCap", "SquareCap",
                                           "PlayDisc",      "StopDisc", "info"};
  bool checked = false;
  testing::FrameScript script;
  script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
    testing::begin_test_panel(ctx, "icon_shapes", ctx.screen_rect());
    const ui::Painter painter = ui::Painter::current(ctx);
    const ui::ScreenRect square{{100, 100}, {132, 132}};
    for (const icon_sheet::SheetIcon& icon : icon_sheet::all_icons()) {
      SCOPED_TRACE(icon.family + " " + icon.name);
      EXPECT_FALSE(vertices_of([&] { icon.paint(painter, square, ui::Color::white); }).empty());
      const bool draws_transparent =
          !vertices_of([&] { icon.paint(painter, square, ui::Color::transparent); }).empty();
      EXPECT_EQ(draws_transparent, fixed_colour.contains(icon.name));
    }
    EXPECT_TRUE(vertices_of([&] {
                  paint_option_icon(painter, square, static_cast<OptionIcon>(option_icon_count), 0,
                                    ui::Color::white);
                  paint_option_icon(painter, square, static_cast<OptionIcon>(200), 0,
                                    ui::Color::white);
                }).empty())
        << "a kind of 35 or more adds no shape";

    // A rectangle twice as wide draws the same shapes as the square of its height at its centre.
    const auto wide = vertices_of([&] {
      paint_ui_icon(painter, {{50, 0}, {250, 100}}, tools::ToolKind::Brush, ui::Color::white);
    });
    const auto narrow = vertices_of([&] {
      paint_ui_icon(painter, {{100, 0}, {200, 100}}, tools::ToolKind::Brush, ui::Color::white);
    });
    EXPECT_EQ(wide.size(), narrow.size());
    for (std::size_t i = 0; i < std::min(wide.size(), narrow.size()); ++i) {
      EXPECT_FLOAT_EQ(wide[i].pos.x, narrow[i].pos.x);
      EXPECT_FLOAT_EQ(wide[i].pos.y, narrow[i].pos.y);
    }
    testing::end_test_panel(ctx);
    checked = true;
    return false;
  };
  std::string error;
  ASSERT_TRUE(testing::run_window("icon_shapes", script, &error)) << error;
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace kinu::app::icons
