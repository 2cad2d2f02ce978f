// The queries behind action refusals and the automatic keyframe: whether the selection holds a
// stroked path, the first copied layer its paste target refuses, and the ids of copied elements.
#include "actions/refusals.hpp"
#include "doc/ui_command.hpp"

#include <memory>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using core::ElementId;

core::SharedElement path(std::uint64_t id, bool stroked, bool filled) {
  core::VectorPath p;
  p.id = ElementId{id};
  if (stroked) p.stroke = core::StrokeStyle{};
  if (filled) p.fill = core::Paint{};
  return std::make_shared<core::Element>(core::Element{p});
}

core::SharedElement instance(std::uint64_t id) {
  core::SymbolInstance i;
  i.id = ElementId{id};
  return std::make_shared<core::Element>(core::Element{i});
}

TEST(AppQueries, OnlyASelectedStrokedPathCountsAsALine) {
  const core::ElementList elements{path(1, false, true), path(2, true, false), instance(3)};
  struct Row {
    const char* name;
    std::vector<ElementId> selected;
    bool answer;
  };
  const Row rows[] = {
      {"a filled path without a stroke", {ElementId{1}}, false},
      {"with the stroked path of the same key", {ElementId{1}, ElementId{2}}, true},
      {"an instance and a filled path", {ElementId{3}, ElementId{1}}, false},
      {"nothing selected", {}, false},
      {"an id of no element", {ElementId{9}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(selection_has_stroked_path(elements, row.selected), row.answer);
  }
  const std::vector<ElementId> stroked{ElementId{2}};
  EXPECT_FALSE(selection_has_stroked_path({}, stroked));
}

core::SharedLayer layer(std::uint64_t id, const char* name, core::LayerKind kind) {
  return std::make_shared<core::Layer>(core::Layer::create(core::LayerId{id}, name, kind, core::Rgba8{}, 1));
}

TEST(AppQueries, TheFirstUnfitTargetRefusesThePaste) {
  const core::LayerList layers{layer(1, "Ink", core::LayerKind::Normal), layer(2, "Sound", core::LayerKind::Audio),
                               layer(3, "Group", core::LayerKind::Folder)};
  const std::vector<core::ClipLayer> copied(3);
  using core::LayerId;
  struct Row {
    const char* name;
    std::vector<LayerId> targets;
    std::optional<std::string> answer;
  };
  const Row rows[] = {
      {"every layer fits", {LayerId{1}}, std::nullopt},
      {"a target not in the timeline is passed over", {LayerId{7}, LayerId{1}}, std::nullopt},
      {"the audio layer comes first", {LayerId{1}, LayerId{2}, LayerId{3}}, "Cannot paste frames into audio layer 'Sound'."},
      {"the pairs end with the shorter list", {LayerId{1}, LayerId{1}, LayerId{1}, LayerId{2}}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(first_paste_refusal(row.targets, copied, layers), row.answer);
  }
}

TEST(AppQueries, CopiedElementsTakeConsecutiveIdsFromTheBase) {
  const core::ElementList elements{path(7, false, true), instance(3), path(12, true, false)};
  EXPECT_EQ(element_id_remap(elements, 40),
            (ElementIdMap{{ElementId{7}, ElementId{40}}, {ElementId{3}, ElementId{41}}, {ElementId{12}, ElementId{42}}}));
  EXPECT_TRUE(element_id_remap({}, 40).empty());
  const core::ElementList twice{path(5, false, true), path(5, true, false)};
  EXPECT_EQ(element_id_remap(twice, 10), (ElementIdMap{{ElementId{5}, ElementId{11}}}));
}

}  // namespace
}  // namespace kinu::app
