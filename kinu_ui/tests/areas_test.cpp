// The frame's layers: painting order, the layer at a point and visibility.
#include "ui/areas.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "imgui_fixture.hpp"
#include "ui/context.hpp"
#include "ui/window.hpp"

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

  struct Case {
    const char* name;
    Vec2 point;
    std::optional<AreaLayer> layer;
  };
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

// A foreground area comes to the front every frame; a menu opened from inside it stays over it
// from its first frame on screen (the frame after it opened: a new menu measures itself first)
// until it closes, which gives the area the front again.
TEST_F(ImGuiFixture, AMenuOpenedInsideAForegroundAreaStaysAboveIt) {
  Context ctx;
  WindowFrame frame;
  AreaOptions o;
  o.id = "flyout";
  o.order = Order::Foreground;
  o.fixed_pos = Vec2{100, 100};
  o.fixed_size = Vec2{200, 200};
  const AreaLayer flyout{Order::Foreground, make_id("flyout")};
  constexpr int open_frame = 2;
  constexpr int close_frame = 6;
  for (int f = 1; f <= close_frame + 1; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    ctx.begin_frame(frame, RawInput{}, 1.0f);
    ctx.sync_style();
    ImGui::NewFrame();
    begin_area(ctx, o);
    if (f == open_frame) ImGui::OpenPopup("menu");
    if (ImGui::BeginPopup("menu")) {
      ImGui::TextUnformatted("Close");
      if (f == close_frame) ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    end_area(ctx);
    ctx.end_frame();
    ImGui::Render();
    record_frame_areas(ctx);
    const auto& layers = ctx.areas().layers();
    ASSERT_FALSE(layers.empty());
    const bool flyout_on_top = layers.back().layer == flyout;
    if (f > open_frame && f < close_frame) {
      EXPECT_FALSE(flyout_on_top) << "the menu is painted over the area";
      EXPECT_EQ(layers.back().layer.order, Order::Foreground);
    } else {
      EXPECT_TRUE(flyout_on_top);
    }
  }
}

// As the library finds the window under the pointer: a menu, which takes no keyboard focus, still
// takes the pointer; a window the pointer resizes takes it a little outside its edges too.
TEST_F(ImGuiFixture, TheLayerAtAPointIsTheOneTheLibraryGivesThePointer) {
  // As the shell's window, which shows the library's cursors: the library resizes windows from
  // their edges only then.
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  Context ctx;
  WindowFrame frame;
  std::string menu_name;
  for (int f = 1; f <= 3; ++f) {
    ctx.begin_frame(frame, RawInput{}, 1.0f);
    ctx.sync_style();
    ImGui::NewFrame();
    begin_panel(ctx, "stage", ScreenRect{{0, 0}, {800, 600}});
    end_panel(ctx);
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(200, 200));
    ImGui::Begin("floating");
    ImGui::End();
    if (f == 1) ImGui::OpenPopup("menu");
    ImGui::SetNextWindowPos(ImVec2(500, 100));
    if (ImGui::BeginPopup("menu", ImGuiWindowFlags_NoNavFocus)) {
      menu_name = ImGui::GetCurrentWindow()->Name;
      ImGui::TextUnformatted("A menu's row");
      ImGui::EndPopup();
    }
    ctx.end_frame();
    ImGui::Render();
    record_frame_areas(ctx);
  }
  const AreaLayer stage{Order::Background, make_id("stage")};
  const AreaLayer floating{Order::Middle, make_id("floating")};
  const AreaLayer menu{Order::Foreground, make_id(menu_name)};
  struct Case {
    const char* name;
    Vec2 point;
    AreaLayer layer;
  };
  const Case cases[] = {
      {"inside the window", {200, 200}, floating},
      {"2 points left of the window", {98, 200}, floating},
      {"2 points below the window", {200, 302}, floating},
      {"8 points left of the window", {92, 200}, stage},
      {"over the menu", {505, 105}, menu},
      {"beside the menu", {490, 105}, stage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ctx.areas().layer_at(c.point), c.layer);
  }
}

}  // namespace
}  // namespace kinu::ui
