// The timeline panels' helpers: which layers have rows under collapsed folders, the bevelled
// cell's rectangles and colours, and the Classic header's frame field range.
#include <gtest/gtest.h>

#include <set>

#include "classic/timeline_cells.hpp"
#include "doc/timeline_rows.hpp"
#include "widgets/ui_state.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"

namespace kinu::app {
namespace {

using core::LayerId;

// Layers 1 … n where layer k + 1 sits in folder k (layer 1 at the top of the chain).
core::LayerList chain(std::uint64_t n) {
  core::LayerList layers;
  for (std::uint64_t id = 1; id <= n; ++id) {
    // The last layer is the single Normal one and the rest are folders, so each parent set below
    // is a layer that can hold children.
    auto l = core::fixture::layer(id, "L" + std::to_string(id),
                                  id < n ? core::LayerKind::Folder : core::LayerKind::Normal);
    if (id > 1) l->parent = LayerId{id - 1};
    layers.push_back(l);
  }
  return layers;
}

TEST(TimelineRows, CollapsedAncestorsHideRowsUpToSixtyFour) {
  const core::LayerList layers = chain(70);  // layer 70 has 69 ancestors
  // Index 69 holds layer 70. Counting up from it, the 1st ancestor is 69, the 64th is 70 - 64 = 6
  // and the 65th is 5, so the rows with 6 and 5 collapsed sit on either side of the limit.
  const std::size_t last = layers.size() - 1;
  struct Row {
    const char* name;
    std::set<LayerId> collapsed;
    std::size_t index;
    bool visible;
  };
  const Row rows[] = {
      {"nothing collapsed", {}, last, true},
      {"inside a collapsed folder", {LayerId{69}}, last, false},
      {"the collapsed folder's own row", {LayerId{69}}, 68, true},
      {"an expanded folder inside a collapsed one", {LayerId{67}}, last, false},
      {"the 64th ancestor collapsed", {LayerId{6}}, last, false},
      {"only the 65th ancestor collapsed", {LayerId{5}}, last, true},
      {"a layer without a parent", {LayerId{1}}, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(doc::timeline_row_visible(layers, row.collapsed, row.index), row.visible);
  }
}

TEST(TimelineRows, UnknownParentsAndLoopsEndTheChain) {
  core::LayerList stray = chain(3);
  stray[0]->parent = LayerId{99};
  EXPECT_TRUE(doc::timeline_row_visible(stray, {LayerId{99}}, 0))
      << "a parent id that names no layer";

  core::LayerList loop = chain(2);
  // The walk from layer 2 goes to 1 and back to 2, so it has to stop by itself when the collapsed
  // id (7) is never met.
  loop[0]->parent = LayerId{2};  // 1 in 2, 2 in 1
  EXPECT_TRUE(doc::timeline_row_visible(loop, {LayerId{7}}, 1));
  EXPECT_FALSE(doc::timeline_row_visible(loop, {LayerId{2}}, 1))
      << "its own id met again up the loop";
}

TEST(BevelCell, OnePhysicalPixelLinesAtTwoPixelsPerPoint) {
  // At 2 pixels per point a physical pixel is 0.5 points. The cell ends one pixel short of its
  // height, at 100 + 20 - 0.5 = 119.5, and both lines lie inside it.
  const classic::BevelCell c = classic::bevel_cell(10, 50, 100, 20, 2.0f, ui::Color::gray(128));
  EXPECT_EQ(c.cell, (ui::ScreenRect{{10, 100}, {50, 119.5f}}));
  EXPECT_EQ(c.top_line, (ui::ScreenRect{{10, 100}, {50, 100.5f}}));
  EXPECT_EQ(c.bottom_line, (ui::ScreenRect{{10, 119}, {50, 119.5f}}));
}

TEST(BevelCell, LineColoursAreScaledAndOpaque) {
  struct Row {
    std::uint8_t grey;
    std::uint8_t top;
    std::uint8_t bottom;
  };
  // The expected greys fit factors of 0.93 and 0.63 rounded to the nearest: 64 gives 59.52 and
  // 40.32, hence 60 and 40. Cutting off the fraction would give 59 for the top line.
  for (const Row& row : {Row{128, 119, 81}, Row{255, 237, 161}, Row{64, 60, 40}}) {
    SCOPED_TRACE(row.grey);
    const classic::BevelCell c = classic::bevel_cell(0, 1, 0, 1, 1, ui::Color::gray(row.grey));
    EXPECT_EQ(c.top_colour, ui::Color::gray(row.top));
    EXPECT_EQ(c.bottom_colour, ui::Color::gray(row.bottom));
  }
  const ui::Color translucent = ui::Color::from_premultiplied(64, 64, 64, 128);
  const classic::BevelCell c = classic::bevel_cell(0, 1, 0, 1, 1, translucent);
  EXPECT_EQ(c.cell_colour, translucent);
  EXPECT_EQ(c.top_colour.a, 255);
  EXPECT_EQ(c.bottom_colour.a, 255);
}

TEST(TimelineHeaderFields, RangeAndTextSize) {
  // The maximum is the length plus 9999, and a length of 0 counts as 1: 250 gives 10249, while 0
  // and 1 both give 10000.
  EXPECT_EQ(classic::frame_field_max(1), 10000.0);
  EXPECT_EQ(classic::frame_field_max(0), 10000.0);
  EXPECT_EQ(classic::frame_field_max(250), 10249.0);
  ui::Context ctx;
  EXPECT_EQ(classic::timeline_field_text_size(ctx), 12.0f);
  widgets::set_classic_fonts_on(ctx, true);
  EXPECT_FLOAT_EQ(classic::timeline_field_text_size(ctx), 13.953488f);
}

}  // namespace
}  // namespace kinu::app
