// Choosing the monitor of --display and the window's size and place on it, over fake monitors.
#include "app/display.hpp"

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

// One rectangle serves as both the whole monitor and its work area. Its numbers are left, top,
// right and bottom, not a width and height.
ui::MonitorInfo monitor(std::string name, std::string id, ui::PixelRect work, float scale,
                        bool primary) {
  ui::MonitorInfo m;
  m.device_name = std::move(name);
  m.device_id = std::move(id);
  m.monitor_rect = work;
  m.work_rect = work;
  m.scale = scale;
  m.primary = primary;
  return m;
}

// Two identical monitors beside a third; the second is primary.
std::vector<ui::MonitorInfo> desk() {
  return {monitor("DP-1", "ABC1234", {0, 0, 2560, 1400}, 1.0f, false),
          monitor("HDMI-2", "XYZ0042", {2560, 0, 4480, 1040}, 1.5f, true),
          monitor("DP-3", "ABC1234", {-1920, 0, 0, 1080}, 1.0f, false)};
}

TEST(Display, FindDisplay) {
  struct Row {
    const char* text;
    const char* found;  // device name, or null
  };
  // Case and outer spaces do not matter, and the first three letters of an id are enough when a
  // single monitor has them. "2" finds nothing although the digit occurs in HDMI-2 and in all the
  // ids.
  const Row rows[] = {
      {"primary", "HDMI-2"}, {"  PRIMARY ", "HDMI-2"}, {"Primary", "HDMI-2"},
      {"dp-3", "DP-3"},      {"hdmi-2", "HDMI-2"},     {"xyz0042", "HDMI-2"},
      {"XYZ", "HDMI-2"},     {"abc1234", nullptr},                      // two monitors share it
      {"", nullptr},         {"   ", nullptr},         {"2", nullptr},  // no choice by number
  };
  const auto monitors = desk();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const ui::MonitorInfo* m = find_display(monitors, row.text);
    if (row.found == nullptr) {
      EXPECT_EQ(m, nullptr);
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->device_name, row.found);
    }
  }
  // With no monitor marked primary the word finds nothing; the sole monitor is not taken instead.
  EXPECT_EQ(find_display({monitor("DP-1", "", {0, 0, 10, 10}, 1, false)}, "primary"), nullptr);
}

TEST(Display, SizeAndPlace) {
  struct Row {
    const char* name;
    ui::MonitorInfo m;
    std::int32_t margin, w, h;
    float logical_w, logical_h;
    std::int32_t x, y;
  };
  // First row: the margin is 24 × 1.5 = 36, the width 1920 − 2 × 36 = 1848, and the logical width
  // 1848 / 1.5 − 16 = 1216; the height loses 40 in the same way. The second row is centred: (2560
  // − 1600) / 2 = 480. In the third the logical size stops at 320 × 240, so centring gives (300 −
  // 320) / 2 = −10. In the last, 24 × 1.0625 = 25.5 becomes 26.
  const Row rows[] = {
      {"150 % with a 1920 × 1040 work area", monitor("A", "", {100, 50, 2020, 1090}, 1.5f, true),
       36, 1848, 968, 1216.0f, 605.3333f, 136, 86},
      {"100 %, room for the default", monitor("B", "", {0, 0, 2560, 1400}, 1.0f, true), 24, 1600,
       960, 1584.0f, 920.0f, 480, 220},
      {"a work area smaller than the floor", monitor("C", "", {0, 0, 300, 200}, 1.0f, true), 24,
       252, 152, 320.0f, 240.0f, -10, -20},
      {"106.25 %: the margin rounds half away from zero",
       monitor("D", "", {0, 0, 1000, 700}, 1.0625f, true), 26, 948, 648, 876.23529f, 569.88235f, 26,
       26},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DisplayPlacement p = placement_on(row.m, default_window_size);
    EXPECT_EQ(p.margin, row.margin);
    EXPECT_EQ(p.width, row.w);
    EXPECT_EQ(p.height, row.h);
    // The logical size comes from a division by the scale, such as 968 / 1.5, that need not end,
    // hence the tolerance; the pixel values are compared exactly.
    EXPECT_NEAR(p.logical.width, row.logical_w, 0.001);
    EXPECT_NEAR(p.logical.height, row.logical_h, 0.001);
    EXPECT_EQ(p.x, row.x);
    EXPECT_EQ(p.y, row.y);
  }
}

TEST(Display, NoMatchKeepsTheDefaultSizeAndListsTheMonitors) {
  const auto monitors = desk();
  EXPECT_EQ(initial_window_size(monitors, "abc1234", default_window_size), std::nullopt);
  EXPECT_EQ(initial_window_size(monitors, "dp-1", default_window_size), (LogicalSize{1584, 920}));
  // The message quotes the text as typed, leading space included, although the search itself
  // ignores that space.
  EXPECT_EQ(
      no_display_message(" abc1234", monitors),
      "no single display matches ' abc1234'; connected: DP-1 (ABC1234), HDMI-2 (XYZ0042), DP-3 (ABC1234)");
  // The search fails, so the call ends with the message as its error and a null first argument is
  // enough here.
  const auto placed = place_on_display(nullptr, monitors, "ABC1234", default_window_size);
  ASSERT_FALSE(placed.has_value());
  EXPECT_EQ(placed.error(), no_display_message("ABC1234", monitors));
}

TEST(Display, NamesForTheDisplayList) {
  EXPECT_EQ(display_names_collect(desk()),
            (std::vector<std::string>{"DP-1 (ABC1234)", "HDMI-2 (XYZ0042)", "DP-3 (ABC1234)"}));
  // A monitor without an id keeps its empty parentheses.
  EXPECT_EQ(display_names_collect({monitor("VGA-0", "", {0, 0, 800, 600}, 1.0f, true)}),
            std::vector<std::string>{"VGA-0 ()"});
  EXPECT_TRUE(display_names_collect({}).empty());
}

TEST(Display, EdidIdOfABlock) {
  std::vector<std::uint8_t> edid{0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
  // "ABC": 1, 2, 3 in five bits each; product 0x1234 little-endian.
  const unsigned maker = (1u << 10) | (2u << 5) | 3u;
  edid.push_back(static_cast<std::uint8_t>(maker >> 8));
  edid.push_back(static_cast<std::uint8_t>(maker & 0xff));
  edid.push_back(0x34);
  edid.push_back(0x12);
  EXPECT_EQ(ui::edid_id(edid), "ABC1234");
  // One wrong header byte makes the block unreadable and the id empty, the same answer as for no
  // data at all.
  edid[0] = 1;
  EXPECT_EQ(ui::edid_id(edid), "");
  EXPECT_EQ(ui::edid_id({}), "");
}

}  // namespace
}  // namespace kinu::app
