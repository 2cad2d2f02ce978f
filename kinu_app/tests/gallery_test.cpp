// The widget gallery in the three visuals, checked by the pixels of window screenshots at a
// few marks whose geometry and colours are fixed: the menu check mark and submenu arrow,
// the Classic check boxes, the Classic tooltip and the visuals' panel fills.
#include "gallery/classic_kit_page.hpp"
#include "gallery/gallery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "ui_harness.hpp"

namespace kinu::app::gallery {
namespace {

constexpr int shot_after_frames = 8;  // every face the gallery uses is baked by then

// A window screenshot of a page in one visual with the marks its last frame returned.
template <class Marks>
struct MarkedShot {
  ui::WindowImage image;
  Marks marks;
};

template <class Marks, class Draw>
std::optional<MarkedShot<Marks>> take_shot(const std::string& name, Visuals v, Draw draw) {
  Marks marks;
  std::string error;
  auto image = testing::screenshot_window(
      name, shot_after_frames,
      [&](int, ui::Context& ctx) {
        apply_visuals(ctx, v);
        marks = draw(ctx);
      },
      &error);
  EXPECT_TRUE(image) << error;
  if (!image) return std::nullopt;
  return MarkedShot<Marks>{std::move(*image), std::move(marks)};
}

using Shot = MarkedShot<GalleryMarks>;

std::map<Visuals, Shot> take_shots() {
  std::map<Visuals, Shot> shots;
  for (Visuals v : {Visuals::Dark, Visuals::Light, Visuals::Classic}) {
    GalleryState state;
    auto shot =
        take_shot<GalleryMarks>("gallery_" + std::string(visuals_name(v)), v,
                                [&](ui::Context& ctx) { return draw_gallery(ctx, state, v); });
    if (shot) shots.emplace(v, std::move(*shot));
  }
  return shots;
}

TEST(Gallery, ScreenshotsShowTheMarksInEveryVisual) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  const auto shots = take_shots();
  ASSERT_EQ(shots.size(), 3u);

  struct Expect {
    Visuals v;
    int panel_grey;
  };
  for (const Expect& e :
       {Expect{Visuals::Dark, 27}, Expect{Visuals::Light, 248}, Expect{Visuals::Classic, 50}}) {
    SCOPED_TRACE(std::string(visuals_name(e.v)));
    const Shot& shot = shots.at(e.v);
    const testing::Pixels px{shot.image};
    EXPECT_NEAR(px.grey(5, static_cast<float>(shot.image.height) - 5), e.panel_grey, 2)
        << "the visuals' panel fill";

    // The Classic menu is light in every visual: a dark check mark in the left column, none beside
    // it.
    const ui::ScreenRect item = shot.marks.checked_item;
    const float cy = item.center().y;
    EXPECT_LT(px.darkest_near(item.min.x - 16.5f, cy - 0.1f), 110) << "the mark's long stroke";
    EXPECT_LT(px.darkest_near(item.min.x - 20.4f, cy + 1.6f), 110) << "the mark's short stroke";
    EXPECT_GT(px.grey(item.min.x - 16.5f, cy + 5), 235) << "the menu's fill below the mark";
    EXPECT_GT(px.grey(item.min.x - 27, cy), 235) << "nothing left of the mark";
    const ui::ScreenRect sub = shot.marks.submenu_item;
    EXPECT_LT(px.darkest_near(sub.max.x + 9.1f, sub.center().y), 120) << "the submenu arrow's tip";
    EXPECT_GT(px.grey(sub.max.x + 3, sub.center().y), 235);
  }

  // Classic check boxes: checked rgb(221,221,221) with the tick in the fill colour; unchecked
  // filled rgb(38,38,38) inside a rgb(178,178,178) border.
  const Shot& classic = shots.at(Visuals::Classic);
  const testing::Pixels px{classic.image};
  const ui::Vec2 on = classic.marks.checked_box.center();
  EXPECT_EQ(px.at(on.x - 4, on.y - 4), (std::array<int, 3>{221, 221, 221}));
  EXPECT_LT(px.darkest_near(on.x - 0.9f, on.y + 2.4f), 90) << "the tick";
  const ui::ScreenRect off = classic.marks.unchecked_box;
  EXPECT_EQ(px.at(off.center().x, off.center().y), (std::array<int, 3>{38, 38, 38}));
  EXPECT_GT(px.brightest_near(off.min.x + 0.8f, off.center().y), 160) << "the border";
  EXPECT_LT(px.brightest_near(off.min.x - 3, off.center().y), 60) << "nothing outside the box";

  // The Classic tooltip: white, below and right of its widget (no pointer in this window).
  const ui::Vec2 tip =
      classic.marks.tooltip_widget.min + ui::Vec2{0, classic.marks.tooltip_widget.height()};
  EXPECT_EQ(px.at(tip.x + 12 + 3, tip.y + 16 + 3), (std::array<int, 3>{255, 255, 255}));
  const testing::Pixels dark{shots.at(Visuals::Dark).image};
  EXPECT_NEAR(dark.grey(tip.x + 12 + 3, tip.y + 16 + 3), 27, 2)
      << "the toolkit's tooltip takes the window fill";
}

std::optional<MarkedShot<KitMarks>> take_kit_shot(Visuals v) {
  KitState state;
  return take_shot<KitMarks>("classic_kit_" + std::string(visuals_name(v)), v,
                             [&](ui::Context& ctx) { return draw_classic_kit(ctx, state); });
}

using Rgb = std::array<int, 3>;
Rgb grey(int g) { return {g, g, g}; }

// The Classic kit's page in the dark and the light look, read at points inside the marks
// where the colours are fixed: tab strips and their lines, the selected tab merging with the
// panel, the scroll rail's track and handle, the read-only field, the separator bar, the main
// dialog button, the text box, the unchecked box, the no-colour swatch, the Classic menu and
// an open strip button.
TEST(Gallery, ClassicKitShowsItsFixedColoursInBothLooks) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  struct Look {
    Visuals v;
    int strip, strip_line, track, handle, readonly, separator, text_box, unchecked, strip_button;
  };
  for (const Look& l : {Look{Visuals::Classic, 47, 41, 84, 209, 63, 30, 29, 38, 58},
                        Look{Visuals::ClassicLight, 236, 214, 214, 150, 226, 205, 252, 246, 236}}) {
    SCOPED_TRACE(std::string(visuals_name(l.v)));
    const auto shot = take_kit_shot(l.v);
    ASSERT_TRUE(shot);
    const testing::Pixels px{shot->image};
    const KitMarks& m = shot->marks;
    EXPECT_EQ(px.at(m.tab_strip.max.x - 40, m.tab_strip.min.y + 5), grey(l.strip))
        << "the group's tab strip";
    EXPECT_EQ(px.at(m.tab_strip.max.x - 40, m.tab_strip.max.y - 0.8f), grey(l.strip_line))
        << "its bottom line";
    EXPECT_EQ(px.at(m.selected_tab.min.x + 3, m.selected_tab.min.y + 3),
              px.at(m.tab_strip.min.x + 5, m.tab_strip.max.y + 30))
        << "the selected tab takes the panel's fill";
    EXPECT_EQ(px.at(m.document_strip.max.x - 20, m.document_strip.min.y + 5), grey(l.strip))
        << "the document strip";
    EXPECT_EQ(px.at(m.flyout_strip.max.x - 60, m.flyout_strip.min.y + 5), grey(l.strip))
        << "the flyout's tab strip";
    // The vertical rail: offset 120 of 300 with 90 shown on a 90-point track puts a 27-point
    // handle 36 points down.
    const ui::ScreenRect rail = m.rail_vertical;
    EXPECT_EQ(px.at(rail.center().x, rail.min.y + 10), grey(l.track)) << "the rail's track";
    EXPECT_EQ(px.at(rail.center().x, rail.min.y + 36 + 13), grey(l.handle)) << "the rail's handle";
    EXPECT_EQ(px.at(rail.center().x, rail.min.y + 36 + 29), grey(l.track)) << "below the handle";
    EXPECT_EQ(px.at(m.readonly_field.min.x + 200, m.readonly_field.center().y), grey(l.readonly));
    EXPECT_EQ(px.at(m.separator.min.x + 100, m.separator.min.y + 1), grey(l.separator));
    EXPECT_EQ(px.at(m.primary_button.min.x + 8, m.primary_button.center().y), (Rgb{3, 103, 224}))
        << "kind 0 in both looks";
    EXPECT_EQ(px.at(m.text_box.min.x + 3, m.text_box.min.y + 3), grey(l.text_box));
    EXPECT_EQ(px.at(m.unchecked_box.center().x, m.unchecked_box.center().y), grey(l.unchecked));
    EXPECT_EQ(px.at(m.no_colour_swatch.min.x + 4, m.no_colour_swatch.min.y + 2), grey(255))
        << "the no-colour swatch";
    const Rgb diagonal = px.at(m.no_colour_swatch.center().x, m.no_colour_swatch.center().y);
    EXPECT_GT(diagonal[0], 180) << "its red diagonal";
    EXPECT_LT(diagonal[1], 140);
    EXPECT_EQ(px.at(m.menu.max.x - 12, m.menu.min.y + 30), grey(249))
        << "the Classic menu is light in both looks";
    EXPECT_EQ(px.at(m.open_strip_button.max.x - 6, m.open_strip_button.min.y + 4),
              grey(l.strip_button))
        << "the open flyout's strip button";
  }
}

}  // namespace
}  // namespace kinu::app::gallery
