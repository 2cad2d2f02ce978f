// The frame's layers: painting order, the layer at a point and visibility.
#include "ui/areas.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kinu::ui {
namespace {

const AreaLayer panel{Order::Background, make_id("panel")};
const AreaLayer window{Order::Middle, make_id("window")};
const AreaLayer menu{Order::Foreground, make_id("menu")};
const AreaLayer tip{Order::Tooltip, make_id("tip")};

TEST(AreaRegistry, TopmostVisibleLayerAtAPoint) {
  AreaRegistry areas;
  areas.begin_pass();
  // Recorded out of order: the order and then the rank decide the painting.
  areas.record(menu, {{50, 50}, {60, 60}}, 0);
  areas.record(window, {{20, 20}, {80, 80}}, 5);
  areas.record(panel, {{0, 0}, {100, 100}}, 9);
  areas.record(tip, {{0, 0}, {100, 100}}, 0, false);  // takes no input
  areas.finish_pass();
  ASSERT_EQ(areas.layers().size(), 4u);
  EXPECT_EQ(areas.layers().front().layer, panel);
  EXPECT_EQ(areas.layers().back().layer, tip);

  struct Case { const char* name; Vec2 point; std::optional<AreaLayer> layer; };
  const Case cases[] = {
      {"over the panel only", {5, 5}, panel},
      {"over the window", {30, 30}, window},
      {"on the window's edge", {20, 20}, window},
      {"over the menu", {55, 55}, menu},
      {"outside everything", {150, 5}, std::nullopt},
      {"not a number", {std::nanf(""), 5}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(areas.layer_at(c.point), c.layer);
  }
}

TEST(AreaRegistry, ALayerStaysVisibleOneFrameAfterItWasShown) {
  AreaRegistry areas;
  areas.begin_pass();
  areas.record(panel, {{0, 0}, {100, 100}}, 0);
  areas.record(window, {{20, 20}, {80, 80}}, 1);
  areas.finish_pass();

  areas.begin_pass();  // the window is closed from here on
  areas.record(panel, {{0, 0}, {100, 100}}, 0);
  EXPECT_TRUE(areas.is_visible(window)) << "shown in the last frame";
  EXPECT_EQ(areas.layer_at({30, 30}), window);
  areas.finish_pass();

  areas.begin_pass();
  EXPECT_FALSE(areas.is_visible(window));
  EXPECT_EQ(areas.rect(window), std::nullopt);
  EXPECT_EQ(areas.layer_at({30, 30}), panel);
}

}  // namespace
}  // namespace kinu::ui
