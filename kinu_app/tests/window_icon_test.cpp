// The main window's icons at the window's DPI: the sides for a DPI, the logo's pixels at the
// sides made, and in a real window which frames set the icons (counted through the toolkit):
// a changed DPI or another icon sets them again, an unchanged frame sets nothing, a failed load
// keeps the old pair; the studio sets them from its first frame.
#include "app/window_icon.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/window_services.hpp"
#include "env_var.hpp"
#include "logo/logo.hpp"
#include "ui_harness.hpp"

// Its own namespace: the window tests' helpers share names.
namespace kinu::app::window_icon_tests {
namespace {

std::array<std::uint8_t, 4> icon_pixel(const ui::IconImage& icon, std::uint32_t x,
                                       std::uint32_t y) {
  const std::uint8_t* at = icon.rgba.data() + (std::size_t{y} * icon.width + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

TEST(WindowIconSides, SixteenAndThirtyTwoAtNinetySixDpiAndInProportion) {
  struct Row {
    std::uint32_t dpi;
    IconSides sides;
  };
  const Row rows[] = {{96, {16, 32}},
                      {120, {20, 40}},
                      {144, {24, 48}},
                      {168, {28, 56}},
                      {192, {32, 64}},
                      {72, {12, 24}},
                      {100, {17, 33}},
                      {1, {1, 1}},
                      {9, {2, 3}},
                      {4000, {667, 1024}},
                      {4294967295u, {1024, 1024}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dpi);
    EXPECT_EQ(icon_sides_for_dpi(row.dpi), row.sides);
  }
}

// The logo at each side: corners all but transparent (the filter rings a little), the dark red tile
// under the big pink ball, which sits at (182, 84) of the 256-pixel picture, and the tile below it
// at (200, 170).
TEST(WindowIconPixels, TheLogoAtEverySideMadeForTheCommonDpis) {
  for (const std::uint32_t side : {16u, 20u, 24u, 32u, 40u, 48u, 64u}) {
    SCOPED_TRACE(side);
    const auto icon = logo::window_icon(side);
    ASSERT_TRUE(icon.has_value());
    ASSERT_EQ(icon->width, side);
    ASSERT_EQ(icon->height, side);
    ASSERT_EQ(icon->rgba.size(), std::size_t{side} * side * 4);
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> corners{
        {{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}}};
    for (const auto& [x, y] : corners) {
      EXPECT_LT(icon_pixel(*icon, x, y)[3], 40)
          << "corner " << x << "," << y << ": what lies under shows";
    }
    const auto at = [&](std::uint32_t x256, std::uint32_t y256) {
      return icon_pixel(*icon, x256 * side / 256, y256 * side / 256);
    };
    const auto ball = at(182, 84);
    EXPECT_EQ(ball[3], 255);
    EXPECT_GT(ball[0], 200);
    EXPECT_GT(ball[1], 150);
    EXPECT_GT(ball[2], 160);
    const auto tile = at(200, 170);
    EXPECT_EQ(tile[3], 255);
    EXPECT_GT(tile[0], 70);
    EXPECT_LT(tile[0], 170);
    EXPECT_LT(tile[1], tile[0] / 3);
  }
  EXPECT_EQ(logo::window_icon(256)->rgba, logo::logo_pixmap()->rgba)
      << "at its own side, the picture itself";
  EXPECT_FALSE(logo::window_icon(0).has_value());
}

// A square of one colour, for another icon or a loader of the test's own.
ui::IconImage plain_icon(std::uint32_t side, std::uint8_t red) {
  ui::IconImage icon{side, side, {}};
  for (std::uint32_t i = 0; i < side * side; ++i)
    icon.rgba.insert(icon.rgba.end(), {red, 0, 0, 255});
  return icon;
}

struct WindowIconGui : testing::WindowTest {
  std::vector<std::uint32_t> loaded;  // the sides asked of the loader, in order
  IconLoader counting_loader() {
    return [this](std::uint32_t side) {
      loaded.push_back(side);
      return logo::window_icon(side);
    };
  }
};

TEST_F(WindowIconGui, AChangedDpiOrAnotherIconSetsThemAgainAndAQuietFrameSetsNothing) {
  void* window = nullptr;
  WindowIcons icons;
  // Per frame: the window's icon count after the frame, the images the window then carries.
  std::vector<std::uint64_t> counts;
  std::vector<std::vector<ui::IconImage>> carried;
  std::vector<ui::IconImage> pair_at_144;
  const IconLoader logo_loader = counting_loader();
  const IconLoader fails_large = [this](std::uint32_t side) -> std::optional<ui::IconImage> {
    loaded.push_back(side);
    if (side == icon_sides_for_dpi(192).large) return std::nullopt;
    return logo::window_icon(side);
  };
  testing::FrameScript script;
  script.created = [&](ui::CreationContext& c) { window = c.window; };
  script.draw = [&](int frame, ui::Context&, ui::WindowFrame&) {
    switch (frame) {
      case 1: window_icon_at(icons, window, 96, logo_loader); break;
      case 2: window_icon_at(icons, window, 96, logo_loader); break;
      case 3: window_icon_at(icons, window, 144, logo_loader); break;
      case 4:
        window_icon_at(icons, window, 144, logo_loader);
        pair_at_144 = {*icons.small, *icons.large};
        break;
      case 5: {
        // Someone else's icon, set through the toolkit as anything in this process sets one.
        const ui::IconImage other = plain_icon(8, 99);
        EXPECT_TRUE(ui::set_window_icons(window, std::span(&other, 1)).has_value());
        break;
      }
      case 6: window_icon_at(icons, window, 144, logo_loader); break;
      case 7: window_icon_at(icons, window, 0, logo_loader); break;
      case 8: window_icon_at(icons, window, 192, fails_large); break;
      case 9: window_icon_at(icons, window, 192, logo_loader); break;
      default: break;
    }
    counts.push_back(ui::window_icon_count(window));
    carried.push_back(ui::window_system_icons(window));
    return frame < 9;
  };
  run("window_icon_dpi", script);
  ASSERT_EQ(counts.size(), 9u);
  const std::vector<std::uint64_t> want_counts{1, 1, 2, 2, 3, 4, 4, 4, 4};
  EXPECT_EQ(counts, want_counts) << "sets: 96 DPI, 144 DPI, the other icon, ours back; none else";
  const std::vector<std::uint32_t> want_loads{16, 32, 24, 48, 32, 64};
  EXPECT_EQ(loaded, want_loads)
      << "loaded at each new DPI only: not to put them back, not again at 192";

  // What the window carries, largest first.
  const auto sizes = [](const std::vector<ui::IconImage>& images) {
    std::vector<std::uint32_t> out;
    for (const ui::IconImage& i : images) out.push_back(i.width * 10000 + i.height);
    return out;
  };
  EXPECT_EQ(sizes(carried[0]), (std::vector<std::uint32_t>{320032, 160016}));
  ASSERT_EQ(carried[0].size(), 2u);
  EXPECT_EQ(carried[0][0].rgba, logo::window_icon(32)->rgba);
  EXPECT_EQ(carried[0][1].rgba, logo::window_icon(16)->rgba);
  EXPECT_EQ(sizes(carried[2]), (std::vector<std::uint32_t>{480048, 240024}));
  EXPECT_EQ(sizes(carried[4]), (std::vector<std::uint32_t>{80008})) << "the other icon";
  ASSERT_EQ(carried[5].size(), 2u);
  EXPECT_EQ(carried[5][0].rgba, pair_at_144[1].rgba) << "ours are back";
  EXPECT_EQ(carried[5][1].rgba, pair_at_144[0].rgba);

  // The load at 192 DPI failed: the old pair stays, at the new DPI, and is not loaded again.
  EXPECT_EQ(icons.dpi, 192u);
  ASSERT_TRUE(icons.small && icons.large);
  EXPECT_EQ(icons.small->width, 24u);
  EXPECT_EQ(icons.large->rgba, pair_at_144[1].rgba);
  EXPECT_EQ(sizes(carried[8]), (std::vector<std::uint32_t>{480048, 240024}));
}

TEST_F(WindowIconGui, NoWindowOrAnImageThatIsNotItsSizeSetsNothing) {
  const ui::IconImage fine = plain_icon(4, 10);
  EXPECT_EQ(ui::set_window_icons(nullptr, std::span(&fine, 1)).error(),
            ui::UiError::invalid("no window"));
  void* window = nullptr;
  std::vector<std::string> errors;
  std::uint64_t count = 99;
  testing::FrameScript script;
  script.created = [&](ui::CreationContext& c) { window = c.window; };
  script.draw = [&](int, ui::Context&, ui::WindowFrame&) {
    ui::IconImage short_of_pixels = fine;
    short_of_pixels.rgba.pop_back();
    const std::array bad{ui::IconImage{0, 4, {}}, short_of_pixels, ui::IconImage{2000, 1, {}}};
    for (const ui::IconImage& image : bad) {
      const std::array pair{fine, image};
      if (auto set = ui::set_window_icons(window, pair); !set) errors.push_back(set.error().text);
    }
    if (auto none = ui::set_window_icons(window, {}); !none) errors.push_back(none.error().text);
    count = ui::window_icon_count(window);
    return false;
  };
  run("window_icon_refused", script);
  const std::vector<std::string> want{
      "an icon must be 1 to 1024 pixels wide and high, not 0 \u00d7 4",
      "the icon's pixels do not fill 4 \u00d7 4",
      "an icon must be 1 to 1024 pixels wide and high, not 2000 \u00d7 1", "no icon image"};
  EXPECT_EQ(errors, want);
  EXPECT_EQ(count, 0u) << "nothing was set";
}

// The studio's own window: from its first frame it carries the logo at the sides for the
// window's DPI, set once.
TEST_F(WindowIconGui, TheStudioSetsTheLogoAtItsWindowsDpi) {
  testing::TempConfigDir config{"window_icon_gui"};
  const auto data = std::filesystem::temp_directory_path() /
                    ("kinu-window-icon-data-" + std::to_string(::getpid()));
  testing::EnvVar data_env{"KINU_DATA_DIR", data.c_str()};
  testing::EnvVar no_audio{"KINU_NO_AUDIO", "1"};
  std::unique_ptr<App> app;
  void* window = nullptr;
  std::uint32_t dpi = 0;
  std::vector<std::uint64_t> counts;
  std::vector<ui::IconImage> carried;
  testing::FrameScript script;
  script.created = [&](ui::CreationContext& c) {
    window = c.window;
    app = std::make_unique<App>(c, LaunchOptions{});
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app->update(ctx, wf);
    counts.push_back(ui::window_icon_count(window));
    if (frame == 3) {
      dpi = ui::window_dpi(window);
      carried = ui::window_system_icons(window);
    }
    return frame < 3;
  };
  run("window_icon_studio", script);
  ASSERT_TRUE(app);
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{1, 1, 1}));
  ASSERT_GT(dpi, 0u);
  EXPECT_EQ(app->services().window_icons.dpi, dpi);
  const IconSides sides = icon_sides_for_dpi(dpi);
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(carried[0].width, sides.large);
  EXPECT_EQ(carried[0].rgba, logo::window_icon(sides.large)->rgba);
  EXPECT_EQ(carried[1].width, sides.small);
  EXPECT_EQ(carried[1].rgba, logo::window_icon(sides.small)->rgba);
  app.reset();
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace kinu::app::window_icon_tests
