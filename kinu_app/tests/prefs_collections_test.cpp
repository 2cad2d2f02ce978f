// The small collection builders.
#include "prefs/collections.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "../../kinu_io/tests/temp_dir.hpp"
#include "command.hpp"

namespace kinu::app {
namespace {

namespace fs = std::filesystem;
namespace fx = kinu::core::fixture;
using namespace kinu::core;

// Wraps an element with an empty path in its own shared pointer, so two calls with one id give two
// distinct objects. Comparing the pointers then tells them apart although their ids are equal.
SharedElement element_with(std::uint64_t id) {
  auto e = std::make_shared<Element>(Element{VectorPath{}});
  e->set_id(ElementId{id});
  return e;
}

TEST(PrefsCollections, ElementIndexKeepsTheLaterOfTwoWithOneId) {
  const ElementList list = {element_with(1), element_with(2), element_with(1)};
  const tools::ElementIndex index = prefs::index_elements_by_id(list);
  EXPECT_EQ(index.size(), 2u);
  // Both list[0] and list[2] carry id 1. Had the index kept the earlier one, the pointer here
  // would be list[0] and the check would fail.
  EXPECT_EQ(index.at(ElementId{1}), list[2]);
  EXPECT_EQ(index.at(ElementId{2}), list[1]);
}

TEST(PrefsCollections, RecentFileDetailsAndDeletion) {
  io::testing::TempDir dir;
  std::ofstream(dir / "a.kinu") << "12345";
  std::ofstream(dir / "b.kinu") << "x";
  // The missing file stands between the two existing ones on purpose: it must still get an entry,
  // so that the result lines up with the input by position.
  const auto info = prefs::recent_file_info(
      {(dir / "a.kinu").string(), (dir / "gone.kinu").string(), (dir / "b.kinu").string()});
  ASSERT_EQ(info.size(), 3u);
  EXPECT_TRUE(info[0].exists);
  EXPECT_EQ(info[0].size, 5u);
  EXPECT_TRUE(info[0].modified.has_value());
  EXPECT_EQ(info[1].path, (dir / "gone.kinu").string());
  EXPECT_FALSE(info[1].exists || info[1].size || info[1].modified);
  EXPECT_EQ(info[2].size, 1u);

  // The inner folder matters because std::filesystem::remove does delete an empty directory; one
  // with contents makes the deletion fail.
  fs::create_directories(dir / "folder/inside");  // cannot be deleted as a file
  // The second argument is a count to continue from: 3 plus the two files really deleted gives 5.
  // The missing path and the folder add nothing, and b.kinu, listed after both, is still deleted.
  EXPECT_EQ(prefs::delete_files_count(
                {dir / "a.kinu", dir / "gone.kinu", dir / "folder", dir / "b.kinu"}, 3),
            5u);
  EXPECT_FALSE(fs::exists(dir / "a.kinu") || fs::exists(dir / "b.kinu"));
}

TEST(PrefsCollections, ElementAddCommands) {
  // The list starts with an unrelated command to show that the builder appends. That is why three
  // commands are expected and the loop below starts at index 1.
  std::vector<Command> out = {Command::DocumentRename{"first"}};
  std::vector<Element> elements = {*element_with(7), *element_with(8)};
  prefs::element_add_commands(std::move(elements), TimelineRef::of(SymbolId{3}), LayerId{5}, 9,
                              out);
  ASSERT_EQ(out.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    const auto& add = std::get<Command::ElementAdd>(out[i].kind);
    EXPECT_EQ(add.tl, TimelineRef::of(SymbolId{3}));
    EXPECT_EQ(add.layer, LayerId{5});
    EXPECT_EQ(add.frame, 9u);
    // The elements keep their own ids and order at this stage: i = 1 gives id 7 and i = 2 gives id
    // 8.
    EXPECT_EQ(add.element.id(), ElementId{6 + i});
  }
}

TEST(PrefsCollections, ElementAddCommandsApplyAsOneBatch) {
  Document doc = fx::scene();
  std::vector<Command> commands;
  prefs::element_add_commands({*fx::path(500, 0), *fx::path(501, 20)}, TimelineRef::root(),
                              LayerId{1}, 6, commands);
  ASSERT_EQ(commands.size(), 2u);
  const auto& first = std::get<Command::ElementAdd>(commands[0].kind);
  EXPECT_EQ(first.layer, LayerId{1});
  EXPECT_EQ(first.frame, 6u);
  // The next free id has to be read before the batch is applied, because applying it gives the
  // pasted elements fresh ids in place of 500 and 501.
  const std::uint64_t next = doc.next_id;
  ASSERT_TRUE(doc.apply(Command::Batch{"Paste in Place", std::move(commands)}));
  const auto& added = doc.root.layers[0]->keys.at(5)->elements;
  // One element was already in the key and the two pasted ones follow it, hence a size of 3 with
  // the new elements at positions 1 and 2.
  ASSERT_EQ(added.size(), 3u) << "the key at frame 6 is the one from 6 on";
  EXPECT_EQ(added[1]->id(), ElementId{next});
  EXPECT_EQ(added[2]->id(), ElementId{next + 1}) << "in list order";
}

TEST(PrefsCollections, SelectionBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The second box would pull the minimum down to -50 if it were counted. The third maps (x, y) to
  // (-y, x), so its finite corners (5, 0) and (5, 5) land on (0, 5) and (-5, 5), while the corners
  // with a NaN must drop out of the union.
  const prefs::StageElementBox boxes[] = {
      {{0, 0, 10, 10}, ElementId{1}, Affine{2, 0, 0, 2, 100, 100}},  // 100..120
      {{0, 0, 1, 1}, ElementId{2}, Affine{1, 0, 0, 1, -50, -50}},    // not selected
      {{nan, 0, 5, 5}, ElementId{3}, Affine{0, 1, -1, 0, 0, 0}},     // rotated a quarter turn
  };
  const ElementId selected[] = {ElementId{1}, ElementId{3}};
  // The starting rectangle 110..111 lies inside the first box's 100..120, so it leaves no trace.
  // The left and top edges, -5 and 5, come from the rotated box, the right and bottom ones from
  // the first.
  const Rect r = prefs::union_transformed_bounds({110, 110, 111, 111}, boxes, selected);
  EXPECT_EQ(r, (Rect{-5, 5, 120, 120}));
}

TEST(PrefsCollections, ClassicLayerEntries) {
  auto layer = [](std::uint64_t id, std::string name, Rgba8 color, std::optional<LayerId> parent,
                  LayerRole role) {
    Layer l = Layer::new_default(LayerId{id});
    l.name = std::move(name);
    l.color = color;
    l.parent = parent;
    l.role = role;
    return std::make_shared<Layer>(std::move(l));
  };
  const LayerList layers = {
      layer(1, "Folder", {255, 255, 255, 255}, std::nullopt, LayerRole::Normal),
      layer(2, "Mask", {10, 20, 30, 0}, LayerId{1}, LayerRole::Mask),
      layer(3, "Masked", {255, 100, 0, 128}, LayerId{2}, LayerRole::Normal),
  };
  std::vector<prefs::ClassicLayerEntry> out;
  // These are indices into the layer list, and the entries must come out in this order rather than
  // in layer order.
  const std::size_t positions[] = {2, 0};
  prefs::classic_layer_entries(positions, layers, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "Masked");
  EXPECT_EQ(out[0].id, LayerId{3});
  // The depth counts the steps up the parent chain: Masked to Mask to Folder makes 2. Its direct
  // parent has the Mask role, so that layer is also reported as its mask.
  EXPECT_EQ(out[0].depth, 2);
  ASSERT_TRUE(out[0].mask);
  EXPECT_EQ(out[0].mask->name, "Mask");
  EXPECT_EQ(out[0].mask->parent, LayerId{1});
  // The colour comes out premultiplied by its alpha of 128: 255 * 128 / 255 is 128, and 100 * 128
  // / 255 is 50.2, stored as 50.
  EXPECT_EQ(out[0].color, (Rgba8{128, 50, 0, 128}));
  EXPECT_FALSE(out[1].mask);
  EXPECT_EQ(out[1].depth, 0);
  EXPECT_EQ(prefs::premultiplied({10, 20, 30, 0}), (Rgba8{0, 0, 0, 0}));
  EXPECT_EQ(prefs::premultiplied({10, 20, 30, 255}), (Rgba8{10, 20, 30, 255}));
}

}  // namespace
}  // namespace kinu::app
