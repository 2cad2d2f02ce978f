// The Classic library's rows in a real window (Xvfb in CI), read in the accessibility tree: each
// row's hover text, a folder's starting with its full name when the name had to be cut.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classic/look.hpp"
#include "panels_classic/library_list.hpp"
#include "panels_classic/library_rows.hpp"
#include "ui_harness.hpp"

namespace kinu::app::panels_classic {
namespace {

using ClassicLibraryRowsGui = testing::WindowTest;

constexpr ui::ScreenRect rows_panel{{0, 0}, {600, 400}};
// Lies 20 points inside rows_panel, from x 20 to 420, which leaves the rows 400 by 360 points.
constexpr ui::ScreenRect rows_region{{20, 20}, {420, 380}};

LibraryEntry library_entry(LibraryItemKind kind, std::uint64_t id, std::string name,
                           std::string folder, LibraryItemType type, std::uint64_t uses,
                           bool missing = false) {
  return LibraryEntry{{kind, id}, std::move(name), std::move(folder), type, uses, missing, {}};
}

TEST_F(ClassicLibraryRowsGui, RowsHoverWithTheirCountsUsesAndWhatAClickDoes) {
  const std::string long_folder = "A folder name far too long for its column";
  // Only "Walk" lies in a folder, so that folder's row counts one item; the other three entries
  // sit at the top level.
  const std::vector<LibraryEntry> entries{
      library_entry(LibraryItemKind::Symbol, 3, "Walk", long_folder, LibraryItemType::Graphic, 2),
      library_entry(LibraryItemKind::Symbol, 4, "Run", "", LibraryItemType::MovieClip, 0),
      library_entry(LibraryItemKind::Asset, 7, "photo", "", LibraryItemType::Bitmap, 1, true),
      library_entry(LibraryItemKind::Asset, 8, "steps", "", LibraryItemType::Sound, 1),
  };
  LibrarySort closed;
  closed.closed_folders = {long_folder};
  struct Row {
    const char* what;
    LibrarySort sort;
    std::string name;  // the row's accessible name (a folder's says so)
    std::string hover;
  };
  // A folder's hover starts with the full name on a line of its own because the column cuts it,
  // while the short item names get no such line. "photo" has one use, but a missing file replaces
  // the type and the count with the way to find it again.
  const std::vector<Row> rows{
      {"open folder, name cut",
       {},
       long_folder + " (folder)",
       long_folder + "\n1 item(s). Click to close the folder."},
      {"closed folder, name cut", closed, long_folder + " (folder)",
       long_folder + "\n1 item(s). Click to open the folder."},
      {"symbol",
       {},
       "Walk",
       "Walk (Graphic), used 2 time(s). Double-click to edit it; drag to the stage to place it."},
      {"movie clip",
       {},
       "Run",
       "Run (Movie Clip), used 0 time(s). Double-click to edit it; drag to the stage to place it."},
      {"missing medium",
       {},
       "photo",
       "photo: the file is missing. Right-click \u203a Relink\u2026 to find it."},
      {"medium",
       {},
       "steps",
       "steps (Sound), used 1 time(s). Double-click to rename it; drag to the stage to place it."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<LibraryRow> built = classic_library_build_rows(entries, row.sort, "");
    std::vector<LibraryRequest> requests;
    ClassicLibraryState state;
    std::optional<ui::AccessNode> node;
    testing::FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      classic::apply_classic_style(ctx, true);
      testing::begin_test_panel(ctx, "library_rows_panel", rows_panel);
      // The column edges come to x 20, 220 and 280, so the name column is 200 points wide: too
      // narrow for long_folder, wide enough for "Walk" or "photo".
      RowsView view{
          built,        {rows_region.min.x, rows_region.min.x + 200, rows_region.min.x + 260},
          requests,     std::nullopt,
          std::nullopt, state,
          entries};
      classic_library_rows_view(ctx, rows_region, view);
      testing::end_test_panel(ctx);
      // From the fifth frame on, until the row shows: a loaded machine may take longer to give
      // the window its size.
      if (frame >= 4) {
        // Asks for a clickable node, so a plain text with the same name does not count. The node
        // is copied out of the lambda because it is examined after the window has run.
        if (const ui::AccessNode* n = testing::last_named(
                ctx, row.name, [](const ui::AccessNode& n) { return n.clickable; }))
          node = *n;
      }
      // Ends the run once the row is found, or at frame 120, so a row that never shows fails at
      // the assertion below instead of looping on.
      return !node && frame < 120;
    };
    run("classic_library_rows", script);
    // Guards the dereference below; a failure here also leaves the test, so later table rows are
    // not tried.
    ASSERT_TRUE(node.has_value());
    // The description is optional too, so a row without any hover text compares unequal to the
    // expected one.
    EXPECT_EQ(node->description, std::optional(row.hover));
  }
}

}  // namespace
}  // namespace kinu::app::panels_classic
