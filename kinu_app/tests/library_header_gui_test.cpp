// The Classic library's header row in a window: the item count and the search field at the
// row's right end, bound to the library's search text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "classic/look.hpp"
#include "panels/library.hpp"
#include "ui_harness.hpp"
#include "widgets/layout.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;
using LibraryHeaderGui = testing::WindowTest;

using testing::centre_of;

// Draws the header in a child area of a set width, reads the positions from the accessibility tree
// in frame 3, then clicks the field and types into it.
TEST_F(LibraryHeaderGui, CountOnTheLeftSearchAtTheRightEnd) {
  const struct {
    const char* name;
    std::size_t count;
    float row_width;
    const char* label;
    // 0 marks the narrow row, where the field has no fixed width and the typed text is not
    // checked.
    double search_width;
  } rows[] = {
      {"no items in a wide row", 0, 400, "Empty library", 160},
      {"one item", 1, 400, "1 item", 160},
      {"twelve items in a narrow row: the field takes what is left", 12, 150, "12 items", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string search;
    std::optional<ui::AccessNode> label, field;
    // Empty until frame 3 has found the field, so no click is sent before its place is known.
    std::optional<ui::Vec2> type_at;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (type_at) testing::click_in_frames(frame, in, *type_at, 4);
      // Typed some frames after the click starts, so that the field has the focus by then.
      if (frame == 7) in.events.push_back(testing::typed("ball"));
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      classic::apply_classic_style(ctx, true);
      testing::begin_test_panel(ctx, "library_header_panel", ui::ScreenRect{{0, 0}, {800, 300}});
      widgets::set_cursor_screen_pos({20, 20});
      if (widgets::begin_child(ui::make_id("header_row"), {row.row_width, 30})) {
        panels::classic_library_header(ctx, row.count, search);
      }
      widgets::end_child();
      testing::end_test_panel(ctx);
      if (frame == 3) {
        // The nodes are copied, because the checks run after the window has finished.
        if (const ui::AccessNode* n = ctx.access().find(row.label)) label = *n;
        if (const ui::AccessNode* n = ctx.access().find("Search")) {
          field = *n;
          type_at = centre_of(*n);
        }
      }
      return frame < 10;
    };
    run("library header", script);
    ASSERT_TRUE(label.has_value());
    ASSERT_TRUE(field.has_value());
    EXPECT_NEAR(label->bounds.left, 20 + 4, 0.5) << "4 points after the row's start";
    // In the 400-point row the right edge is at 20 + 400 - 2.40625 = 417.59. In the 150-point row
    // it is at 167.59, where a 160-point field would start at 7.59, left of the row itself, so the
    // field has to shrink.
    EXPECT_NEAR(field->bounds.right, 20 + row.row_width - 2.40625, 1.0) << "at the row's right end";
    if (row.search_width > 0) {
      EXPECT_NEAR(field->bounds.right - field->bounds.left, row.search_width, 1.0);
    } else {
      EXPECT_LT(field->bounds.right - field->bounds.left, 160);
      EXPECT_GE(field->bounds.left, label->bounds.right) << "the field never covers the count";
    }
    if (row.search_width > 0) {
      EXPECT_EQ(search, "ball") << "typing goes to the library's search text";
    }
  }
}

}  // namespace
}  // namespace kinu::app
