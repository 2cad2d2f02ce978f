// The widget gallery in the three visuals, checked by the pixels of window screenshots at a
// few marks whose geometry and colours are fixed: the menu check mark and submenu arrow,
// the Classic check boxes, the Classic tooltip and the visuals' panel fills.
#include "gallery/gallery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ui_harness.hpp"

namespace kinu::app::gallery {
namespace {

constexpr int shot_after_frames = 8;  // every face the gallery uses is baked by then

struct Shot {
  ui::WindowImage image;
  GalleryMarks marks;
};

std::map<Visuals, Shot> take_shots() {
  std::map<Visuals, Shot> shots;
  for (Visuals v : {Visuals::Dark, Visuals::Light, Visuals::Classic}) {
    GalleryState state;
    Shot shot;
    bool taken = false;
    testing::FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& f) {
      apply_visuals(ctx, v);
      shot.marks = draw_gallery(ctx, state, v);
      if (frame == shot_after_frames) {
        f.request_screenshot([&](ui::WindowImage image) {
          shot.image = std::move(image);
          taken = true;
        });
      }
      return !taken;
    };
    std::string error;
    EXPECT_TRUE(testing::run_window("gallery_" + std::string(visuals_name(v)), script, &error)) << error;
    if (taken) shots.emplace(v, std::move(shot));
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
  for (const Expect& e : {Expect{Visuals::Dark, 27}, Expect{Visuals::Light, 248}, Expect{Visuals::Classic, 50}}) {
    SCOPED_TRACE(std::string(visuals_name(e.v)));
    const Shot& shot = shots.at(e.v);
    const testing::Pixels px{shot.image};
    EXPECT_NEAR(px.grey(5, static_cast<float>(shot.image.height) - 5), e.panel_grey, 2) << "the visuals' panel fill";

    // The Classic menu is light in every visual: a dark check mark in the left column, none beside it.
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
  const ui::Vec2 tip = classic.marks.tooltip_widget.min + ui::Vec2{0, classic.marks.tooltip_widget.height()};
  EXPECT_EQ(px.at(tip.x + 12 + 3, tip.y + 16 + 3), (std::array<int, 3>{255, 255, 255}));
  const testing::Pixels dark{shots.at(Visuals::Dark).image};
  EXPECT_NEAR(dark.grey(tip.x + 12 + 3, tip.y + 16 + 3), 27, 2) << "the toolkit's tooltip takes the window fill";
}

}  // namespace
}  // namespace kinu::app::gallery
