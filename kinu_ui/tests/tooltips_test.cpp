// Where tooltips go: beside the pointer, flipped to its other side at a window edge, and never
// outside the window.
#include "ui/tooltips.hpp"

#include <gtest/gtest.h>

namespace kinu::ui {
namespace {

TEST(TooltipPosition, BesideThePointerFlippedAtAnEdgeAndAlwaysInside) {
  const ScreenRect screen{{0, 0}, {800, 600}};
  const struct {
    const char* name;
    Vec2 pointer;
    Vec2 size;
    // Top-left corner of the tooltip. Unflipped, it is the pointer plus (12, 16); flipped, it is
    // the pointer less that gap and the tooltip's size: 780 - 12 - 200 = 568 across, 590 - 16 - 40
    // = 534 down. Each axis flips by itself.
    Vec2 expected;
  } rows[] = {
      {"room everywhere: below and right", {100, 100}, {200, 40}, {112, 116}},
      {"at the right edge: left of the pointer", {780, 100}, {200, 40}, {568, 116}},
      {"at the bottom edge: above the pointer", {100, 590}, {200, 40}, {112, 534}},
      {"in the bottom-right corner: above and left", {790, 595}, {200, 40}, {578, 539}},
      {"exactly fitting on the right stays right", {588, 100}, {200, 40}, {600, 116}},
      {"no side fits: moved in from the other side", {300, 100}, {700, 40}, {0, 116}},
      {"wider than the window: from its left edge", {400, 100}, {1000, 40}, {0, 116}},
      {"at the top-left corner", {0, 0}, {200, 40}, {12, 16}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Vec2 at = tooltip_position(row.pointer, row.size, screen);
    EXPECT_FLOAT_EQ(at.x, row.expected.x);
    EXPECT_FLOAT_EQ(at.y, row.expected.y);
    // A tooltip wider than the window cannot have both corners inside, so the row 1000 wide is
    // checked by position alone. The exactly fitting row ends at x = 800, so contains() has to
    // count the far edge as inside.
    if (row.size.x <= screen.width()) {
      EXPECT_TRUE(screen.contains(at) && screen.contains(at + row.size)) << "inside the window";
    }
  }
}

}  // namespace
}  // namespace kinu::ui
