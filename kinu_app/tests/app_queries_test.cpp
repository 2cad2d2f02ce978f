// The queries behind action refusals and the automatic keyframe (whether the selection holds a
// stroked path, the first copied layer its paste target refuses, the ids of copied elements),
// the start screen's loader slot and the forms the settings dialogs open with.
#include "actions/refusals.hpp"
#include "dialogs/slot.hpp"
#include "doc/presets.hpp"
#include "doc/ui_command.hpp"
#include "prefs/collections.hpp"

#include <memory>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using core::ElementId;

// Calls free functions of the actions, doc, prefs and dialogs code directly on small hand-built
// values, with no application object and no frame. The helpers build just what a query tells
// apart: a path with or without a stroke or fill, a symbol instance, a layer of a given kind, a
// list of one recent file. Most tests walk a table of independent rows, so an edge case is a new
// row. The loader slot is the exception, since its state carries over from row to row and their
// order matters.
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
  // The answer needs both a selected id and a stroke on that same element. In the first row a
  // stroked path sits on the same key but is not selected, so it does not count.
  const Row rows[] = {
      {"a filled path without a stroke", {ElementId{1}}, false},
      {"with the stroked path of the same key", {ElementId{1}, ElementId{2}}, true},
      {"an instance and a filled path", {ElementId{3}, ElementId{1}}, false},
      {"nothing selected", {}, false},
      {"an id of no element", {ElementId{9}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(actions::selection_has_stroked_path(elements, row.selected), row.answer);
  }
  const std::vector<ElementId> stroked{ElementId{2}};
  // An id may outlive its element, so a selection over an empty list has to answer false.
  EXPECT_FALSE(actions::selection_has_stroked_path({}, stroked));
}

core::SharedLayer layer(std::uint64_t id, const char* name, core::LayerKind kind) {
  return std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{id}, name, kind, core::Rgba8{}, 1));
}

TEST(AppQueries, TheFirstUnfitTargetRefusesThePaste) {
  const core::LayerList layers{layer(1, "Ink", core::LayerKind::Normal),
                               layer(2, "Sound", core::LayerKind::Audio),
                               layer(3, "Group", core::LayerKind::Folder)};
  // The clip layers are left at their defaults because their number is what matters here: it
  // limits how many targets are looked at.
  const std::vector<core::ClipLayer> copied(3);
  using core::LayerId;
  struct Row {
    const char* name;
    std::vector<LayerId> targets;
    std::optional<std::string> answer;
  };
  // Targets are paired in order with the three copied layers, and the first unfit one supplies the
  // message, so Sound is named although a folder follows it. In the last row Sound is the fourth
  // target with no copied layer to pair with, so nothing is refused.
  const Row rows[] = {
      {"every layer fits", {LayerId{1}}, std::nullopt},
      {"a target not in the timeline is passed over", {LayerId{7}, LayerId{1}}, std::nullopt},
      {"the audio layer comes first",
       {LayerId{1}, LayerId{2}, LayerId{3}},
       "Cannot paste frames into audio layer 'Sound'."},
      {"the pairs end with the shorter list",
       {LayerId{1}, LayerId{1}, LayerId{1}, LayerId{2}},
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(actions::first_paste_refusal(row.targets, copied, layers), row.answer);
  }
}

TEST(AppQueries, CopiedElementsTakeConsecutiveIdsFromTheBase) {
  const core::ElementList elements{path(7, false, true), instance(3), path(12, true, false)};
  // New ids follow the order of the list and not the size of the old ids: 7, 3 and 12 become 40,
  // 41 and 42.
  EXPECT_EQ(doc::element_id_remap(elements, 40),
            (doc::ElementIdMap{{ElementId{7}, ElementId{40}},
                               {ElementId{3}, ElementId{41}},
                               {ElementId{12}, ElementId{42}}}));
  EXPECT_TRUE(doc::element_id_remap({}, 40).empty());
  const core::ElementList twice{path(5, false, true), path(5, true, false)};
  // The counter advances once per element, even when an id repeats. The first 5 is given 10, then
  // the second overwrites that entry with 11, so one entry is left and 10 goes unused.
  EXPECT_EQ(doc::element_id_remap(twice, 10), (doc::ElementIdMap{{ElementId{5}, ElementId{11}}}));
}

std::vector<prefs::RecentFileInfo> recent(std::string path) {
  prefs::RecentFileInfo info;
  info.path = std::move(path);
  return {info};
}

TEST(AppQueries, TheLoaderSlotKeepsOnlyTheNewestRequest) {
  prefs::LoaderState state;
  prefs::loader_state_reset(state, 1, recent("first.kinu"));
  ASSERT_EQ(state.entries.size(), 1u);
  // Generations may skip a number; being higher than the one held is enough to replace the
  // entries.
  prefs::loader_state_reset(state, 3, recent("third.kinu"));
  struct Row {
    std::uint64_t generation;
    std::vector<prefs::RecentFileInfo> offered;
    std::uint64_t kept_generation;
    std::size_t kept_entries;
    const char* kept_path;
  };
  // After generation 3, an offer of 2 is too old and a second offer of 3 is not newer, so both
  // leave the slot alone. Generation 4 replaces it, and 5 does so with an empty list: a newer
  // answer counts even when it found nothing.
  const Row rows[] = {
      {2, recent("older.kinu"), 3, 1, "third.kinu"},
      {3, recent("same.kinu"), 3, 1, "third.kinu"},
      {4, recent("fourth.kinu"), 4, 1, "fourth.kinu"},
      {5, {}, 5, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.generation);
    prefs::loader_state_reset(state, row.generation, row.offered);
    EXPECT_EQ(state.generation, row.kept_generation);
    ASSERT_EQ(state.entries.size(), row.kept_entries);
    if (row.kept_path != nullptr) {
      EXPECT_EQ(state.entries.front().path, row.kept_path);
    }
  }
}

TEST(AppQueries, DocumentSettingsOpenOnTheStageWithTheRateAsStored) {
  core::Document doc;
  doc.stage.width = 640;
  doc.stage.height = 360;
  doc.stage.background = core::Rgba8{10, 20, 30, 128};
  struct Row {
    core::Fps fps;
    const char* text;
  };
  // A rate over 1 is shown as a bare number and any other as a fraction in its stored terms, so
  // 48/2 is not reduced to 24. A rate of 0 is shown as it is and not replaced by a default.
  const Row rows[] = {
      {{24, 1}, "24"}, {{0, 1}, "0"}, {{30000, 1001}, "30000/1001"}, {{48, 2}, "48/2"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    doc.stage.fps = row.fps;
    const dialogs::Dialog opened = dialogs::current_document_settings(doc);
    const auto* settings = std::get_if<dialogs::dialog::DocumentSettings>(&opened);
    // get_if gives null when the variant holds another kind of dialog, so the form may be read
    // only after this check.
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->form.fps_text, row.text);
    EXPECT_EQ(settings->form.width, 640u);
    EXPECT_EQ(settings->form.height, 360u);
    EXPECT_EQ(settings->form.background, (core::Rgba8{10, 20, 30, 128}));
    EXPECT_FALSE(settings->form.scale_spans);
  }
}

TEST(AppQueries, NewDocumentOpensOnTheDefaultForm) {
  const dialogs::Dialog opened = dialogs::default_new_document_settings("Untitled");
  const auto* created = std::get_if<dialogs::dialog::NewDocument>(&opened);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->form.name, "Untitled");
  EXPECT_EQ(created->form.fps_text, "24");
  // The form stores its category as an index, which is clamped before it is used on the table.
  EXPECT_EQ(doc::preset_categories[doc::clamped_category(created->form.category)],
            "Character Animation");
  EXPECT_EQ(created->form.width, 1920u);
  EXPECT_EQ(created->form.height, 1080u);
  EXPECT_EQ(created->form.background, (core::Rgba8{255, 255, 255, 255}));
}

}  // namespace
}  // namespace kinu::app
