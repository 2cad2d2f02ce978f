// The document session: context repair, titles, the deferred merge, the tentative part
// selection, and the journal events written to a recorder stand-in.
#include "doc/session.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "canvas/state.hpp"
#include "command_json.hpp"
#include "doc/ui_command.hpp"
#include "timeline_ui/state.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;
using core::fixture::scene;

Command rename(std::string name) { return Command::DocumentRename{std::move(name)}; }
Command numbered(int i) {
  std::string name = "N";
  name += std::to_string(i);
  return rename(std::move(name));
}
// The scene has no layer 999, so the document refuses this command. The journal test uses it to
// compare the logged error with the one from a direct apply.
Command bad() { return Command::LayerDelete{TimelineRef::root(), LayerId{999}}; }

// Keeps the events in memory, in the order written. A session holds a plain pointer to its sink,
// so the tests declare the recorder before the session, which makes it outlive the session.
struct Recorder : doc::JournalSink {
  bool on = true;
  std::vector<std::pair<std::string, json::Value>> events;
  bool is_recording() const override { return on; }
  // Stores the event without looking at the switch, so a session that failed to ask is_recording
  // first would be noticed by the event count.
  void record(std::string_view kind, json::Value payload) override {
    events.emplace_back(kind, std::move(payload));
  }
  // Needs at least one event. The reference points into the vector, and a later record may move
  // the elements and leave it dangling.
  const json::Value& last() const { return events.back().second; }
};

TEST(DocSession, NewSessionAndTitles) {
  doc::DocSession a(scene(), std::nullopt);
  doc::DocSession b(scene(), std::filesystem::path("/work/films/scene.kinu"));
  EXPECT_EQ(a.active_layer_id, LayerId{1});
  EXPECT_NE(a.session_id, b.session_id);
  // Without a path the title is the document's name; with one it is the file's name, here
  // "scene.kinu" and not "Scene".
  EXPECT_EQ(a.title(), "Scene");
  EXPECT_EQ(b.title(), "scene.kinu");
  ASSERT_TRUE(a.apply_command(rename("Other")));
  EXPECT_EQ(a.title(), "Other \u2022");
  EXPECT_EQ(a.title_star(), "Other*");
  EXPECT_EQ(a.title_for(true), "Other*");
  // Undoing the one change brings the session back to its starting state, so the mark for unsaved
  // changes goes away too.
  a.undo();
  EXPECT_EQ(a.title(), "Scene");
}

TEST(DocSession, NewSessionViewAndPanelState) {
  doc::DocSession s(scene(), std::nullopt);
  EXPECT_EQ(s.view.affine, Affine{});
  EXPECT_EQ(s.view.zoom, 1.0);
  EXPECT_EQ(s.view.pan, (ui::Vec2{40.0f, 40.0f}));
  EXPECT_EQ(s.view.rotation, 0.0);
  EXPECT_FALSE(s.view_fitted);
  EXPECT_EQ(s.autosave_revision, 0u);
  // The canvas and timeline keep their own state of a document, and start with none.
  const canvas::CanvasState canvas;
  const timeline_ui::TimelineState timeline;
  EXPECT_FALSE(canvas.stage_texture || canvas.stage_key || canvas.kept_frame ||
               canvas.stored_pivot || s.pending_rename);
  EXPECT_TRUE(canvas.stage_warnings.empty() && timeline.collapsed_folders.empty());
}

TEST(DocSession, CurrentKeyframeFollowsTheActiveLayerAndFrame) {
  doc::DocSession s(scene(), std::nullopt);
  const Layer& ink = *s.history.document().root.layers[0];
  EXPECT_EQ(s.current_keyframe(), ink.keys.at(0)->elements)
      << "untweened: the key's own elements, shared";
  s.set_frame(7);
  // Frame 7 has no key of its own here; the key at 5 still holds there, so its elements are the
  // current ones.
  EXPECT_EQ(s.current_keyframe(), ink.keys.at(5)->elements);
  s.set_frame(10);
  EXPECT_TRUE(s.current_keyframe().empty()) << "past the layer's length";
  // Without an active layer there is no key to look up, and the result is empty instead of an
  // error.
  s.active_layer_id.reset();
  s.set_frame(0);
  EXPECT_TRUE(s.current_keyframe().empty());
}

TEST(DocSession, EditTransformComposesTheTrailingInPlaceRun) {
  // Symbol 30 is placed on the main timeline at x 5; inside it, a second symbol is placed at x 7
  // and scaled by 2.
  Document doc = scene();
  doc.root.layers[0]->keys[0]->elements.push_back(core::fixture::instance(50, 30));
  auto inner = std::make_shared<SymbolDef>();
  inner->id = SymbolId{60};
  inner->timeline.layers.push_back(core::fixture::layer(61, "Layer 1"));
  doc.symbols.emplace(inner->id, inner);
  auto nested = core::fixture::instance(51, 60);
  std::get<SymbolInstance>(nested->type).xform = Xform{7, 0, 2, 2, 0, 0, 0};
  doc.symbols.at(SymbolId{30})->timeline.layers[0]->keys[0]->elements.push_back(nested);
  doc::DocSession s(doc, std::nullopt);

  // An entry describes the timeline that holds the entered instance: first the main timeline with
  // instance 50, then symbol 30 with instance 51. The third field says whether the symbol was
  // entered in place.
  const doc::EditPathEntry outer{TimelineRef::root(), LayerId{1},     true, LayerId{1},
                                 ElementId{50},       doc::DocView{}, 0};
  const doc::EditPathEntry inside{TimelineRef::of(SymbolId{30}),
                                  LayerId{31},
                                  true,
                                  LayerId{31},
                                  ElementId{51},
                                  doc::DocView{},
                                  0};
  EXPECT_FALSE(s.edit_transform()) << "no symbol entered";
  s.edit_path = {outer, inside};
  auto t = s.edit_transform();
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->from_main_timeline);
  ASSERT_EQ(t->entries.size(), 2u);
  // The transform of an entry places its timeline on the stage. The main timeline needs none, and
  // symbol 30 is moved by 5, so its origin lands at (5, 0).
  EXPECT_EQ(t->entries[0].second, Affine{});
  // The point (1, 0) inside the innermost symbol is scaled to 2, moved by 7 to 9 and by 5 to 14.
  // The opposite order would give (1 + 5) × 2 + 7 = 19.
  EXPECT_EQ(t->entries[1].second.apply({0, 0}), (Pt{5, 0}));
  EXPECT_EQ(t->to_stage.apply({1, 0}), (Pt{5 + 7 + 2, 0}))
      << "inner first, then the outer instance";

  struct Row {
    const char* name;
    std::vector<doc::EditPathEntry> path;
    bool some;
    std::size_t entries;
  };
  doc::EditPathEntry not_in_place = outer;
  not_in_place.in_place = false;
  doc::EditPathEntry missing = inside;
  missing.instance = ElementId{999};
  // The run is counted back from the end of the path. An entry not in place at the end leaves
  // nothing to compose; earlier in the path it cuts the run off, so the second row keeps one entry
  // and no longer starts from the main timeline. A missing instance voids the whole result, not
  // just its own entry.
  const Row rows[] = {
      {"last entry not in place", {inside, not_in_place}, false, 0},
      {"run after an isolated entry", {not_in_place, inside}, true, 1},
      {"instance missing", {outer, missing}, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    s.edit_path = row.path;
    auto r = s.edit_transform();
    ASSERT_EQ(r.has_value(), row.some);
    if (r) {
      EXPECT_EQ(r->entries.size(), row.entries);
      EXPECT_FALSE(r->from_main_timeline);
    }
  }
}

TEST(DocSession, ActiveLayerOfAllAudioOrFolderLayersComesWithTheFirstRepair) {
  Document doc = scene();
  doc.root.layers = {core::fixture::layer(5, "Sound", LayerKind::Audio),
                     core::fixture::layer(6, "Folder", LayerKind::Folder)};
  // The constructor leaves the active layer empty when there are just audio and folder layers;
  // fix_context then settles for the first in the list, the audio layer 5.
  doc::DocSession s(doc, std::nullopt);
  EXPECT_FALSE(s.active_layer_id);
  s.fix_context();
  EXPECT_EQ(s.active_layer_id, LayerId{5});
}

TEST(DocSession, FixContext) {
  struct Row {
    const char* name;
    std::uint32_t frame;
    std::uint32_t expected;
  };
  // The longest non-audio layer of the scene has 10 frames.
  const Row rows[] = {
      {"last kept", 10 + 9999, 10 + 9999}, {"one past", 10 + 10000, 9}, {"inside", 3, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    doc::DocSession s(scene(), std::nullopt);
    s.current_frame = row.frame;
    s.fix_context();
    EXPECT_EQ(s.current_frame, row.expected);
  }

  // All the references go stale at once. The symbol is missing, so the context returns to the main
  // timeline; layer 999 is not there either, so layer 1 becomes active, and the selection is then
  // cut down to what that layer shows at frame 0.
  doc::DocSession s(scene(), std::nullopt);
  s.edit_context = TimelineRef::of(SymbolId{77});
  s.edit_path.push_back(doc::EditPathEntry{});
  s.active_layer_id = LayerId{999};
  s.selection = {ElementId{10}, ElementId{12}, ElementId{11}};
  s.node_selection = std::pair{ElementId{10}, 7u};
  // The sole layer of this frame selection does not exist, so nothing of it is left and the whole
  // selection is dropped.
  s.frame_selection = doc::FrameSelection{{LayerId{999}}, 0, 2};
  s.fix_context();
  EXPECT_TRUE(s.edit_context.is_root()) << "a missing symbol sends the context home";
  EXPECT_TRUE(s.edit_path.empty());
  EXPECT_EQ(s.active_layer_id, LayerId{1});
  EXPECT_EQ(s.selection, (std::vector<ElementId>{ElementId{10}, ElementId{11}}))
      << "only the key at frame 0";
  EXPECT_FALSE(s.node_selection) << "node 7 does not exist";
  EXPECT_FALSE(s.frame_selection);
}

TEST(DocSession, SetFrameEmptiesTheSelectionAndMovesTheFrameSelection) {
  doc::DocSession s(scene(), std::nullopt);
  s.selection = {ElementId{10}};
  s.frame_selection = doc::FrameSelection{{LayerId{2}, LayerId{1}}, 0, 2};
  // Frame 1 lies inside the selected 0 to 2, so the frame selection stays; the element selection
  // is emptied all the same.
  s.set_frame(1);
  EXPECT_TRUE(s.selection.empty());
  EXPECT_EQ(s.frame_selection->start, 0u);
  // Frame 4 lies outside, so the range becomes that single frame, 4 up to but not including 5, and
  // the anchor moves with it. Layer 2 is listed first, but the anchor takes the active layer.
  s.set_frame(4);
  EXPECT_EQ(s.frame_selection->start, 4u);
  EXPECT_EQ(s.frame_selection->end, 5u);
  EXPECT_EQ(s.range_anchor, (std::pair{LayerId{1}, 4u})) << "the active layer is one of them";
}

TEST(DocSession, SelectionIntentLeavesAPendingMergeOnlyForPlainShapes) {
  doc::DocSession s(scene(), std::nullopt);
  // Element 999 does not exist, so the pending merge keeps just 10.
  s.apply_selection_intent(
      doc::SelectionIntent{TimelineRef::root(), {ElementId{10}, ElementId{999}}, LayerId{1}, 0});
  ASSERT_TRUE(s.pending_merge);
  EXPECT_EQ(s.pending_merge->ids, std::vector<ElementId>{ElementId{10}});
  const doc::PendingMerge before = *s.pending_merge;
  s.apply_selection_intent(
      doc::SelectionIntent{TimelineRef::root(), {ElementId{20}}, LayerId{2}, 0});
  EXPECT_EQ(s.pending_merge, before) << "a raster keeps the earlier merge";

  // A transform of the same shapes continues the merge, even when it is refused.
  s.flush_merge_unless_continued(Command::ElementTransform{
      TimelineRef::root(), LayerId{1}, 3, {ElementId{10}, ElementId{11}}, Affine{}});
  EXPECT_EQ(s.pending_merge, before);
  // Undo discards it unapplied.
  s.undo();
  EXPECT_FALSE(s.pending_merge);
}

TEST(DocSession, PendingMergeFlushesIntoTheLastStep) {
  Recorder rec;
  doc::DocSession s(scene(), std::nullopt);
  s.journal_sink = &rec;
  ASSERT_TRUE(s.apply_command(rename("A")));
  // Set by hand so that the test does not depend on a selection intent. The timeline, layer, frame
  // and selection all have to agree with the session for the first settle to leave it waiting.
  s.pending_merge = doc::PendingMerge{TimelineRef::root(), {ElementId{10}}, LayerId{1}, 0};
  s.selection = {ElementId{10}};
  EXPECT_FALSE(s.settle_pending_merge()) << "same place and shapes: kept";
  EXPECT_TRUE(s.pending_merge);
  // Deselecting the shapes ends the wait: the next settle applies the merge and clears it, whether
  // or not the document accepts it.
  s.selection.clear();
  const auto error = s.settle_pending_merge();
  EXPECT_FALSE(s.pending_merge);
  // Merging drawings comes with the drawing commands; until then the flush reports their refusal.
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.last().find("into_last")->as_bool(), true);
  EXPECT_EQ(rec.last().find("undo_len")->as_unsigned(), 1u);
  EXPECT_EQ(rec.last().find("ok")->as_bool(), !error.has_value());
}

TEST(DocSession, TentativeStepIsTakenBackWhenItsSelectionGoes) {
  doc::DocSession s(scene(), std::nullopt);
  ASSERT_TRUE(s.apply_tentative(rename("T")));
  // The ids are listed in the reverse order of the selection below, to show that the two are
  // compared as sets.
  s.tentative_ids = std::vector<ElementId>{ElementId{11}, ElementId{10}};
  s.selection = {ElementId{10}, ElementId{11}};
  s.cancel_tentative_if_deselected();
  EXPECT_TRUE(s.tentative_ids) << "the same ids in another order keep the step";
  // Losing one of the two ids is enough to take the step back: the document equals the original
  // scene again and the undo list is empty.
  s.selection = {ElementId{10}};
  s.cancel_tentative_if_deselected();
  EXPECT_FALSE(s.tentative_ids);
  EXPECT_TRUE(Document::eq(s.history.document(), scene()));
  EXPECT_TRUE(s.history.undo_steps().empty());
}

TEST(Journal, Events) {
  Recorder rec;
  doc::DocSession s(scene(), std::nullopt);
  s.journal_sink = &rec;

  ASSERT_TRUE(s.apply_command(rename("A")));
  // Kept for later: the refused command must log this same fingerprint, which shows that it left
  // the document alone.
  const std::string fp = rec.last().find("fp")->as_string();
  EXPECT_EQ(fp, s.history.document().fingerprint());

  EXPECT_FALSE(s.apply_command(bad()));
  {
    SCOPED_TRACE("failed command");
    const auto& e = rec.last();
    EXPECT_EQ(rec.events.back().first, "cmd");
    EXPECT_FALSE(e.find("ok")->as_bool());
    // The expected error comes from applying the same command to a copy, so the session's own
    // document is not touched.
    Document copy = s.history.document();
    EXPECT_EQ(e.find("error")->as_string(), copy.apply(bad()).error().display());
    // A failed command leaves the outcome out entirely; the key is absent, not null.
    EXPECT_EQ(e.find("outcome"), nullptr);
    EXPECT_EQ(e.find("fp")->as_string(), fp);
    EXPECT_EQ(e.find("label")->as_string(), bad().label());
    EXPECT_EQ(*e.find("cmd"), *command_json_value(bad()))
        << "the command as its JSON form writes it";
  }
  // The name is already "A", so the command succeeds and logs an outcome but adds no undo step:
  // the length stays at 1.
  ASSERT_TRUE(s.apply_command(rename("A")));
  {
    SCOPED_TRACE("command that changes nothing");
    const auto& e = rec.last();
    EXPECT_TRUE(e.find("ok")->as_bool());
    EXPECT_NE(e.find("outcome"), nullptr);
    EXPECT_EQ(e.find("undo_len")->as_unsigned(), 1u);
    EXPECT_EQ(e.find("redo_len")->as_unsigned(), 0u);
    EXPECT_EQ(e.find("doc")->as_string(), s.session_id);
  }
  // The first undo takes back the rename and the second finds an empty list. That one is still
  // logged, as ok but with a null label.
  s.undo();
  s.undo();
  {
    SCOPED_TRACE("undo with nothing to undo");
    EXPECT_EQ(rec.events.back().first, "undo");
    const auto& e = rec.last();
    EXPECT_TRUE(e.find("label")->is_null());
    EXPECT_TRUE(e.find("ok")->as_bool());
    EXPECT_EQ(e.find("outcome"), nullptr);
  }
  s.redo();
  EXPECT_EQ(rec.events.back().first, "redo");
  EXPECT_EQ(rec.last().find("label")->as_string(), rename("A").label());

  {
    SCOPED_TRACE("where");
    const auto* where = rec.last().find("where");
    EXPECT_EQ(where->find("tl")->as_string(), "Root");
    // The journal counts frames from 1, so the session's frame 0 is written as 1.
    EXPECT_EQ(where->find("frame")->as_unsigned(), 1u);
    EXPECT_EQ(where->find("layer")->as_unsigned(), 1u);
    EXPECT_EQ(doc::timeline_debug_text(TimelineRef::of(SymbolId{17})), "Symbol(SymbolId(17))");
    // A document without layers has no active layer, and the journal then writes null for it. This
    // session shares the recorder, so its undo is the last event.
    doc::DocSession empty(
        [] {
          Document d = Document::create("Empty", 10, 10, 24, 1);
          d.root.layers.clear();
          return d;
        }(),
        std::nullopt);
    empty.journal_sink = &rec;
    empty.undo();
    EXPECT_TRUE(rec.last().find("where")->find("layer")->is_null());
  }

  // JSON has no infinity, so the merge time is written as null, while the merge key is logged
  // unchanged.
  ASSERT_TRUE(
      s.apply_merged_edit(rename("M"), "fill_props_12", std::numeric_limits<double>::infinity()));
  EXPECT_EQ(rec.last().find("merge_key")->as_string(), "fill_props_12");
  EXPECT_TRUE(rec.last().find("merge_t")->is_null());

  const auto count = rec.events.size();
  // Switched off, the recorder would still store whatever reached it, so an unchanged count shows
  // that the session asks before it writes.
  rec.on = false;
  ASSERT_TRUE(s.apply_command(rename("Quiet")));
  s.undo();
  EXPECT_EQ(rec.events.size(), count) << "nothing is written without a recording";
}

TEST(PanelEdits, MergeKeysAndSteps) {
  // The ids are sorted and freed of duplicates, so the same selection gives the same merge key in
  // whatever order it was made.
  EXPECT_EQ(doc::merge_ids_text({ElementId{15}, ElementId{12}, ElementId{15}}), "_12_15");
  doc::DocSession s(scene(), std::nullopt);
  // A slider dragged for three seconds, a frame every 16 ms: one step.
  for (int i = 0; i < 190; ++i) {
    ASSERT_TRUE(s.apply_merged_edit(numbered(i % 7), "fill_props_12_15", i * 0.016));
  }
  EXPECT_EQ(s.history.undo_steps().size(), 1u);
  // The label does not depend on the new name, so any rename will do for the comparison.
  EXPECT_EQ(s.history.undo_steps().back().label, rename("x").label());
  // A pause of 1.5 s starts a second one; another key within the window a third.
  ASSERT_TRUE(s.apply_merged_edit(rename("P"), "fill_props_12_15", 189 * 0.016 + 1.5));
  ASSERT_TRUE(s.apply_merged_edit(rename("Q"), "fill_props_12", 189 * 0.016 + 1.6));
  EXPECT_EQ(s.history.undo_steps().size(), 3u);
  // After an undo the next edit starts a new step and clears the redo list.
  s.undo();
  ASSERT_TRUE(s.apply_merged_edit(rename("R"), "fill_props_12_15", 189 * 0.016 + 1.7));
  EXPECT_EQ(s.history.undo_steps().size(), 3u);
  EXPECT_TRUE(s.history.redo_steps().empty());
}

TEST(DocSession, EditPathSymbolKinds) {
  Document doc = scene();
  auto clip = std::make_shared<SymbolDef>();
  clip->id = SymbolId{50};
  clip->name = "Clip";
  clip->kind = SymbolKind::MovieClip;
  doc.symbols.emplace(clip->id, clip);
  // Fills in the timeline alone; the other fields keep their defaults, as the kinds depend on the
  // timeline and the document.
  const auto entry = [](TimelineRef tl) {
    doc::EditPathEntry e;
    e.timeline = tl;
    return e;
  };
  struct Row {
    const char* name;
    std::vector<doc::EditPathEntry> path;
    std::vector<SymbolKind> kinds;
  };
  // Entries on the main timeline add nothing to the result, and the others keep the order of the
  // path. Symbol 30 is a graphic of the fixture, while 77 does not exist and counts as a graphic
  // instead of being skipped.
  const Row rows[] = {
      {"the main timeline only", {entry(TimelineRef::root())}, {}},
      {"main, a movie clip, a graphic",
       {entry(TimelineRef::root()), entry(TimelineRef::of(SymbolId{50})),
        entry(TimelineRef::of(SymbolId{30}))},
       {SymbolKind::MovieClip, SymbolKind::Graphic}},
      {"an id naming no symbol is a graphic",
       {entry(TimelineRef::of(SymbolId{77})), entry(TimelineRef::of(SymbolId{50}))},
       {SymbolKind::Graphic, SymbolKind::MovieClip}},
      {"no entries", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(doc::edit_path_symbol_kinds(row.path, doc), row.kinds);
  }
}

}  // namespace
}  // namespace kinu::app
