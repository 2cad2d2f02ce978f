// Record fields as JSON value trees.
#include "prefs/value_tree.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "prefs/text_rules.hpp"

namespace kinu::app {
namespace {

namespace j = core::json;

TEST(PrefsValueTree, FieldsAndTheirValues) {
  // Starts as a default value and must become an object through the insertions alone.
  j::Value obj;
  prefs::insert_field(obj, "tl", core::TimelineRef::of(core::SymbolId{42}));
  prefs::insert_field(obj, "cmd", std::string_view("x"));
  prefs::insert_field(obj, "layer", std::uint32_t{4294967295u});
  // A float is widened to double in the tree, so 0.1f is written as 0.10000000149011612 here, not
  // as the 0.1 of the preferences text.
  prefs::insert_field(obj, "opacity", 0.1f);
  prefs::insert_field(obj, "gap", std::numeric_limits<double>::quiet_NaN());
  prefs::insert_field(obj, "size", std::numeric_limits<float>::infinity());
  // Only the coordinate that is not finite turns into null; the pair keeps its length and its
  // other number.
  prefs::insert_field(obj, "pos", core::Pt{std::numeric_limits<double>::infinity(), 2.5});
  prefs::insert_field(obj, "fill", std::optional<core::Rgba8>{});
  prefs::insert_field(obj, "stroke", std::optional<core::Rgba8>(core::Rgba8{1, 2, 3, 255}));
  prefs::insert_field(obj, "mul", std::array<float, 4>{1, 0.5f, 0, 2});
  prefs::insert_field(obj, "cmd", std::string_view("y"));  // the second value replaces the first
  // The keys come out sorted by name, whatever the order of insertion: "tl" goes in first and is
  // written last.
  EXPECT_EQ(
      j::write(obj),
      R"({"cmd":"y","fill":null,"gap":null,"layer":4294967295,"mul":[1.0,0.5,0.0,2.0],"opacity":0.10000000149011612,)"
      R"("pos":[null,2.5],"size":null,"stroke":"#010203","tl":{"symbol":42}})");
  EXPECT_EQ(prefs::field_value(core::TimelineRef::root()), j::Value("root"));
  // The alpha digits appear only when the colour is not opaque: 128 adds 80, while the 255 of
  // "stroke" above adds nothing.
  EXPECT_EQ(prefs::colour_to_json_value({1, 2, 3, 128}), j::Value("#01020380"));
}

// An empty contour still writes both of its keys. The node's object holds just the three members
// set here, with whole coordinates written as 1.0 and the id as a plain integer.
TEST(PrefsValueTree, Contours) {
  EXPECT_EQ(j::write(prefs::field_value(core::Contour{})), R"({"closed":false,"nodes":[]})");
  core::Contour c;
  c.closed = true;
  c.nodes.push_back(core::PathNode{});
  c.nodes.back().id = 3;
  c.nodes.back().p = {1, 2};
  c.nodes.back().ho = {0.5, 0};
  EXPECT_EQ(j::write(prefs::field_value(c)),
            R"({"closed":true,"nodes":[{"ho":[0.5,0.0],"id":3,"p":[1.0,2.0]}]})");
}

// The command id is "Tool." followed by the same name that the preferences store for last_tool, so
// renaming a tool affects both.
TEST(PrefsTextRules, ToolIdsAndAssetKinds) {
  EXPECT_EQ(prefs::tool_command_id(tools::ToolKind::Brush), "Tool.Brush");
  EXPECT_EQ(prefs::tool_command_id(tools::ToolKind::PaintBucket), "Tool.PaintBucket");
  EXPECT_EQ(prefs::asset_kind_description(core::AssetKind{core::AssetKind::Bitmap{640, 480}}),
            "Bitmap { width: 640, height: 480 }");
  EXPECT_EQ(prefs::asset_kind_description(core::AssetKind{core::AssetKind::Audio{48000, 2, 96000}}),
            "Audio { sample_rate: 48000, channels: 2, frames: 96000 }");
}

}  // namespace
}  // namespace kinu::app
