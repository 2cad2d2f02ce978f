// The window's kept geometry: its section of the window-state file, the displays it still fits,
// and the size that is the window's own while it is maximised.
#include "ui/window_geometry.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "imgui_fixture.hpp"

namespace kinu::ui {
namespace {

using GeometryFile = ImGuiFixture;

// A new library context with no state file of its own, whose settings handlers hold nothing yet.
void fresh_context() {
  ImGui::DestroyContext();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
}

TEST_F(GeometryFile, WrittenGeometryReadsBackAndNoneWritesNothing) {
  std::optional<WindowGeometry> geometry = WindowGeometry{-40, 25, 1300, 850, true};
  install_geometry_settings(geometry);
  const std::string text = ImGui::SaveIniSettingsToMemory();
  EXPECT_NE(text.find("[KinuWindow][Main]\nPos=-40,25\nSize=1300,850\nMaximized=1\n"),
            std::string::npos)
      << text;
  geometry.reset();
  ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
  EXPECT_EQ(geometry, (WindowGeometry{-40, 25, 1300, 850, true}));

  std::optional<WindowGeometry> none;
  fresh_context();
  install_geometry_settings(none);
  EXPECT_EQ(std::string(ImGui::SaveIniSettingsToMemory()).find("KinuWindow"), std::string::npos);
  fresh_context();  // before `none` goes
}

TEST_F(GeometryFile, DamagedSectionsReadAsNone) {
  const struct {
    const char* name;
    const char* text;
    bool read;
  } rows[] = {
      {"whole", "[KinuWindow][Main]\nPos=10,20\nSize=1200,800\nMaximized=0\n", true},
      {"without a place", "[KinuWindow][Main]\nSize=1200,800\n", true},
      {"without a size", "[KinuWindow][Main]\nPos=10,20\nMaximized=1\n", false},
      {"a size of nothing", "[KinuWindow][Main]\nPos=10,20\nSize=0,800\n", false},
      {"a negative size", "[KinuWindow][Main]\nSize=-5,800\n", false},
      {"words for a number", "[KinuWindow][Main]\nPos=10,20\nSize=1200,eight hundred\n", false},
      {"one number", "[KinuWindow][Main]\nPos=10\nSize=1200,800\n", false},
      {"past the range", "[KinuWindow][Main]\nPos=99999999999,0\nSize=1200,800\n", false},
      {"an unknown state", "[KinuWindow][Main]\nSize=1200,800\nMaximized=yes\n", false},
      {"an unknown line", "[KinuWindow][Main]\nSize=1200,800\nColour=red\n", false},
      {"another entry", "[KinuWindow][Other]\nSize=1200,800\n", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<WindowGeometry> geometry;
    fresh_context();
    install_geometry_settings(geometry);
    ImGui::LoadIniSettingsFromMemory(row.text);
    EXPECT_EQ(geometry.has_value(), row.read);
    fresh_context();  // before `geometry` goes
  }
}

TEST(KeptGeometry, OpensThereWhereItsTitleBarLiesOnADisplayElseInTheMiddle) {
  const std::vector<PixelRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  // The kept size in the middle of the first display.
  const auto middle = [](int width, int height, bool maximised = false) {
    return WindowGeometry{(1920 - width) / 2, (1080 - height) / 2, width, height, maximised};
  };
  const struct {
    const char* name;
    WindowGeometry kept;
    std::optional<WindowGeometry> opened;
  } rows[] = {
      {"on the first", {100, 80, 1200, 800, false}, WindowGeometry{100, 80, 1200, 800, false}},
      {"its corner on the second",
       {2000, 100, 1200, 800, true},
       WindowGeometry{2000, 100, 1200, 800, true}},
      {"running off the first display onto the second",
       {1500, 500, 1200, 800, false},
       WindowGeometry{1500, 500, 1200, 800, false}},
      {"running off the screen's edge", {2800, 100, 1200, 800, false}, middle(1200, 800)},
      {"its corner on the screen, most of its title bar off it",
       {1620, 1050, 1200, 800, false},
       middle(1200, 800)},
      {"its corner left of the screen, most of its title bar on it",
       {-200, 100, 1200, 800, false},
       WindowGeometry{-200, 100, 1200, 800, false}},
      {"three quarters left of the screen", {-900, 100, 1200, 800, true}, middle(1200, 800, true)},
      {"larger than the display under its title bar",
       {2000, 0, 1300, 800, false},
       middle(1300, 800)},
      {"below both displays", {100, 2000, 1200, 800, false}, middle(1200, 800)},
      {"above both displays", {100, -900, 1200, 800, false}, middle(1200, 800)},
      {"below the least size",
       {100, 80, 400, 300, false},
       WindowGeometry{100, 80, 960, 600, false}},
      {"off the screen, larger than it", {5000, 4000, 2500, 1500, false}, middle(1920, 1080)},
      {"off the screen, below the least size", {5000, 4000, 400, 300, false}, middle(960, 600)},
      {"past the range", {2147483000, 0, 2147483000, 800, false}, middle(1920, 800)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fitted_geometry(row.kept, displays, 960, 600), row.opened);
  }
  EXPECT_EQ(fitted_geometry({100, 80, 1200, 800, false}, {}, 960, 600), std::nullopt)
      << "no display at all";
  // Mirrored displays share their bounds: the part of the title bar they hold counts once.
  const std::vector<PixelRect> mirrored = {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
  EXPECT_EQ(fitted_geometry({1400, 100, 1200, 800, false}, mirrored, 960, 600), middle(1200, 800));
  EXPECT_EQ(fitted_geometry({1300, 100, 1200, 800, false}, mirrored, 960, 600),
            (WindowGeometry{1300, 100, 1200, 800, false}));
}

TEST(KeptGeometry, AMaximisedWindowKeepsTheSizeItHadBefore) {
  using namespace std::chrono_literals;
  const auto t0 = GeometryTracker::Clock::time_point{} + 100s;
  const WindowGeometry start{100, 80, 1600, 960, false};
  const WindowGeometry resized{300, 200, 1200, 800, false};
  const WindowGeometry full{0, 19, 1920, 1061, false};

  GeometryTracker plain(start, t0);
  EXPECT_EQ(plain.kept(), start);
  plain.frame(resized, false, t0 + 1s);
  EXPECT_EQ(plain.kept(), resized) << "closed unmaximised: the geometry it shows";

  // The window manager tells of the maximised size a moment before it tells of the state.
  plain.frame(full, false, t0 + 10s);
  plain.frame(full, true, t0 + 10s + 20ms);
  EXPECT_EQ(plain.kept(), (WindowGeometry{300, 200, 1200, 800, true}));
  // Restored, the state told first, then the size.
  plain.frame(full, false, t0 + 20s);
  plain.frame(resized, false, t0 + 20s + 20ms);
  EXPECT_EQ(plain.kept(), resized);

  // Opened maximised from a kept geometry: the kept size stays its own.
  GeometryTracker opened({300, 200, 1200, 800, true}, t0);
  opened.frame(start, true, t0 + 10ms);
  opened.frame(full, true, t0 + 30ms);
  EXPECT_EQ(opened.kept(), (WindowGeometry{300, 200, 1200, 800, true}));

  // A size that held counts as its own, even when no frame ran while it held.
  GeometryTracker idle(start, t0);
  idle.frame(resized, false, t0 + 1s);
  idle.frame(full, false, t0 + 60s);
  idle.frame(full, true, t0 + 60s + 10ms);
  EXPECT_EQ(idle.kept(), (WindowGeometry{300, 200, 1200, 800, true}));
}

}  // namespace
}  // namespace kinu::ui
