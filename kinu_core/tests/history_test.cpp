// The undo history: steps, the saved mark, the step limit, merging, the tentative step, ids.
#include "history.hpp"
#include "model_fixture.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::core {
namespace {

// Tests drive a History with small commands and compare what it holds afterwards: the current
// document, the undo and redo lists, and the revision. A test starts from its own fresh history,
// mostly over a document named "Doc", so a name shows which state is current and a rename to the
// name already set is the case that changes nothing. Undo entries hold the document as it was
// before their command, which is why the tests look into them for earlier states. The last test
// uses a fuller scene and checks the memory the element lists take.
Document base() { return Document::create("Doc", 640, 480, 24, 1); }
Command rename(std::string name) { return Command::DocumentRename{std::move(name)}; }
// Takes a new id from the document's counter, which a rename does not, so the id tests use this
// one.
Command layer_create() {
  return Command::LayerCreate{TimelineRef::root(), std::string("L"), LayerKind::Normal, {}};
}
// Fails on these documents because they have no layer 999; used wherever a test needs a refused
// edit.
Command bad() { return Command::LayerDelete{TimelineRef::root(), LayerId{999}}; }

TEST(History, PlainStepsUndoRedoAndSavedMark) {
  History h(base());
  // Copied by value, so it still holds the original when later steps have changed the history's
  // document.
  const Document d0 = h.document();
  EXPECT_TRUE(h.is_saved());

  ASSERT_TRUE(h.apply(rename("A")));
  const Document d1 = h.document();
  EXPECT_EQ(h.undo_steps().size(), 1u);
  EXPECT_FALSE(h.is_saved());
  ASSERT_TRUE(h.apply(rename("B")));

  // A command that changes nothing: no step, redo kept, still counted as the same revision.
  ASSERT_TRUE(h.undo());
  const auto rev = h.revision();
  // The undo of B left the name at A, so this rename finds nothing to change.
  ASSERT_TRUE(h.apply(rename("A")));
  EXPECT_EQ(h.undo_steps().size(), 1u);
  EXPECT_EQ(h.redo_steps().size(), 1u);
  EXPECT_EQ(h.revision(), rev);
  EXPECT_TRUE(Document::eq(h.document(), d1));

  // A failing command leaves document and both lists as they were.
  EXPECT_FALSE(h.apply(bad()));
  EXPECT_EQ(h.undo_steps().size(), 1u);
  EXPECT_EQ(h.redo_steps().size(), 1u);

  // Undo hands back the label of the command it takes back; with nothing left to undo, the result
  // tests as false.
  EXPECT_EQ(h.undo(), rename("A").label());
  EXPECT_TRUE(Document::eq(h.document(), d0));
  EXPECT_TRUE(h.is_saved()) << "undo back to the saved state";
  EXPECT_FALSE(h.undo());
  ASSERT_TRUE(h.redo());
  EXPECT_TRUE(Document::eq(h.document(), d1));
  ASSERT_TRUE(h.redo());
  EXPECT_EQ(h.document().name, "B");
  EXPECT_FALSE(h.redo());

  // Undo to the saved state, then a new change empties the redo list.
  h.undo();
  // Two undos are needed, from B to A and from A to the original, because the redos above brought
  // both steps back.
  h.undo();
  EXPECT_TRUE(h.is_saved());
  ASSERT_TRUE(h.apply(rename("C")));
  EXPECT_TRUE(h.redo_steps().empty());
  EXPECT_FALSE(h.is_saved());
}

// A step holds the document before its command, so the step made by the rename to N1 holds "Doc".
// Step 501 pushes that one out, and the oldest state that can still be reached is N1.
TEST(History, StepLimitKeepsTheNewest500AndTheSavedMarkByRevision) {
  History h(base());
  for (int i = 1; i <= 501; ++i) {
    std::string name = "N";
    name += std::to_string(i);
    ASSERT_TRUE(h.apply(rename(std::move(name))));
  }
  ASSERT_EQ(h.undo_steps().size(), history_step_limit);
  EXPECT_EQ(h.undo_steps().front().document.name, "N1") << "the step from the original was dropped";
  // The mark moves to the revision of N501. Undo goes to the revision of N500, and redo returns to
  // the marked revision itself, not to a new one with the same content.
  h.set_saved_revision(h.revision());
  h.undo();
  EXPECT_FALSE(h.is_saved());
  h.redo();
  EXPECT_TRUE(h.is_saved());
  // Runs until the undo list is empty, which is at N1 and not at "Doc", whose step is gone.
  while (h.undo()) {}
  EXPECT_EQ(h.document().name, "N1");
  // Redo brings every step back without trimming.
  while (h.redo()) {}
  EXPECT_EQ(h.undo_steps().size(), history_step_limit);
  EXPECT_EQ(h.document().name, "N501");
}

TEST(History, IdsHandedOutOnceStayUsed) {
  History h(base());
  ASSERT_TRUE(h.apply(layer_create()));
  // Read after the first layer was made, so this is the id the next creation will take.
  const auto first = h.document().next_id;
  h.undo();
  EXPECT_EQ(h.document().next_id, first) << "undo keeps the counter";
  auto again = h.apply(layer_create());
  ASSERT_TRUE(again);
  ASSERT_EQ(again->created.size(), 1u);
  EXPECT_EQ(again->created[0].id, first) << "a new id, not the undone one";
}

// The counter names the next id to hand out. With the counter at id_limit a rename still passes,
// as it needs no id, while a new layer is refused. One below, the layer takes id_limit - 1 and the
// counter may end at the limit.
TEST(History, IdBudget) {
  struct Row {
    const char* name;
    std::uint64_t next_id;
    Command command;
    bool ok;
  };
  const Row rows[] = {
      {"at the limit, no new id", id_limit, rename("X"), true},
      {"at the limit, a new id", id_limit, layer_create(), false},
      {"one below, the last id", id_limit - 1, layer_create(), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Document d = base();
    // Set by hand before the history takes the document, and d is kept to show that a refused
    // command changed nothing.
    d.next_id = row.next_id;
    History h(d);
    auto r = h.apply(row.command);
    EXPECT_EQ(r.has_value(), row.ok);
    if (!row.ok) {
      EXPECT_EQ(r.error(), CoreError::invalid(id_budget_refusal()));
      EXPECT_NE(r.error().text.find("would pass 9007199254740992,"), std::string::npos);
      EXPECT_TRUE(Document::eq(h.document(), d));
      EXPECT_TRUE(h.undo_steps().empty());
    }
  }
}

// An edit joins the step on top when its key is the same, its time is not earlier, the gap is
// under 1.5 s and no undo came between. A NaN time never joins. Joined edits give two steps, "pre"
// and the shared one; otherwise there are three.
TEST(History, MergedEdits) {
  struct Row {
    const char* name;
    const char* key2;
    // Seconds on the caller's clock; the first edit is at 0.0, so this is also the gap between the
    // two.
    double t2;
    bool undo_between;
    std::size_t steps;  // the step before the edits included
  };
  const Row rows[] = {
      {"same key 1.4 s apart", "k", 1.4, false, 2},
      {"same key 1.5 s apart", "k", 1.5, false, 3},
      {"earlier clock", "k", -0.1, false, 3},
      {"NaN time", "k", std::numeric_limits<double>::quiet_NaN(), false, 3},
      {"other key", "j", 0.1, false, 3},
      {"after an undo", "k", 0.1, true, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    History h(base());
    ASSERT_TRUE(h.apply(rename("pre")));
    if (row.undo_between) {
      ASSERT_TRUE(h.apply_merged(rename("A"), "k", 0.0));
      ASSERT_TRUE(h.apply(rename("other")));
      // Takes back "other", which puts the step with key "k" on top again; the next edit must
      // still not join it.
      h.undo();
    } else {
      ASSERT_TRUE(h.apply_merged(rename("A"), "k", 0.0));
    }
    ASSERT_TRUE(h.apply_merged(rename("B"), row.key2, row.t2));
    EXPECT_EQ(h.undo_steps().size(), row.steps);
    EXPECT_EQ(h.document().name, "B");
    h.undo();
    // One undo takes back A and B together if they were joined, and only B if they were not.
    EXPECT_EQ(h.document().name, row.steps == 2 ? "pre" : "A");
  }
}

TEST(History, MergedEditThatChangesNothingRenewsTheWindowAndFailuresDoNot) {
  History h(base());
  ASSERT_TRUE(h.apply_merged(rename("A"), "k", 0.0));
  ASSERT_TRUE(h.apply_merged(rename("A"), "k", 1.0));  // no change, renews the time
  EXPECT_EQ(h.undo_steps().back().merge_time, 1.0);
  EXPECT_FALSE(h.apply_merged(bad(), "k", 2.2));
  EXPECT_EQ(h.undo_steps().back().merge_time, 1.0) << "a refused edit leaves the time";
  // 2.4 is 1.4 s after the renewed time of 1.0 but 2.4 s after the first edit, so it joins only
  // because the edit without effect moved the time.
  ASSERT_TRUE(h.apply_merged(rename("B"), "k", 2.4));
  EXPECT_EQ(h.undo_steps().size(), 1u);
  // A run that ends where it began still leaves its step.
  ASSERT_TRUE(h.apply_merged(rename("Doc"), "k", 2.5));
  EXPECT_EQ(h.undo_steps().size(), 1u);
  h.undo();
  // The name is "Doc" before this undo as well, so the count of one step above is what shows that
  // the run was kept.
  EXPECT_TRUE(Document::eq(h.document(), base()));
  EXPECT_TRUE(h.is_saved());
}

TEST(History, IntoLast) {
  {
    SCOPED_TRACE("folds into the top step");
    History h(base());
    // Made as a merged edit so that the step has a key, whose removal is checked below.
    ASSERT_TRUE(h.apply_merged(rename("A"), "k", 0.0));
    const auto before = h.revision();
    ASSERT_TRUE(h.apply_into_last(rename("B")));
    EXPECT_EQ(h.undo_steps().size(), 1u);
    // The document changed though no step was added, so the revision must change too.
    EXPECT_NE(h.revision(), before);
    EXPECT_FALSE(h.undo_steps().back().merge_key) << "no later panel edit joins";
    h.undo();
    EXPECT_TRUE(Document::eq(h.document(), base()));
  }
  {
    SCOPED_TRACE("empty undo list: an ordinary step");
    History h(base());
    ASSERT_TRUE(h.apply_into_last(rename("B")));
    EXPECT_EQ(h.undo_steps().size(), 1u);
  }
  {
    SCOPED_TRACE("redo steps exist: an ordinary step");
    History h(base());
    ASSERT_TRUE(h.apply(rename("A")));
    ASSERT_TRUE(h.apply(rename("B")));
    h.undo();
    // After the undo the step of A is on top and B waits in the redo list. C gets its own step
    // rather than joining A, and the redo list is emptied.
    ASSERT_TRUE(h.apply_into_last(rename("C")));
    EXPECT_EQ(h.undo_steps().size(), 2u);
    EXPECT_TRUE(h.redo_steps().empty());
  }
}

// A tentative step can be taken back as if it had never been applied, with document, revision and
// redo list restored. That holds only while it is the latest thing tried: another edit, an undo or
// even a refused edit ends the chance, and cancelling then returns false.
TEST(History, TentativeStep) {
  struct Row {
    const char* name;
    int between;  // 0: nothing, 1: another edit, 2: an undo, 3: an edit that fails
    bool cancelled;
  };
  const Row rows[] = {
      {"cancelled right away", 0, true},
      {"after another edit", 1, false},
      {"after an undo", 2, false},
      {"after a failing edit", 3, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    History h(base());
    ASSERT_TRUE(h.apply(rename("A")));
    ASSERT_TRUE(h.apply(rename("B")));
    h.undo();  // redo list: B
    const Document before = h.document();
    const auto rev = h.revision();
    ASSERT_TRUE(h.apply_tentative(rename("T")));
    EXPECT_TRUE(h.has_tentative());
    EXPECT_TRUE(h.redo_steps().empty());
    if (row.between == 1) {
      ASSERT_TRUE(h.apply(rename("U")));
    } else if (row.between == 2) {
      h.undo();
    } else if (row.between == 3) {
      EXPECT_FALSE(h.apply(bad()));
    }
    EXPECT_EQ(h.cancel_tentative(), row.cancelled);
    EXPECT_FALSE(h.has_tentative());
    if (row.cancelled) {
      EXPECT_TRUE(Document::eq(h.document(), before));
      EXPECT_EQ(h.revision(), rev);
      // Only the step of A is left; T's own step is gone and does not turn up in the redo list.
      EXPECT_EQ(h.undo_steps().size(), 1u);
      ASSERT_EQ(h.redo_steps().size(), 1u);
      EXPECT_EQ(h.redo_steps().back().document.name, "B") << "the earlier redo list is back";
    }
  }
}

TEST(History, TentativeThatChangesNothingOrFailsKeepsTheRedoList) {
  History h(base());
  ASSERT_TRUE(h.apply(rename("A")));
  h.undo();
  // The undo brought the name back to "Doc", so this changes nothing and leaves no step to cancel.
  ASSERT_TRUE(h.apply_tentative(rename("Doc")));
  EXPECT_FALSE(h.has_tentative());
  EXPECT_EQ(h.redo_steps().size(), 1u);
  EXPECT_FALSE(h.apply_tentative(bad()));
  EXPECT_EQ(h.redo_steps().size(), 1u);
  EXPECT_FALSE(h.cancel_tentative());
}

TEST(History, SnapshotsShareUntouchedLayers) {
  History h(base());
  ASSERT_TRUE(h.apply(layer_create()));
  const auto& now = h.document().root.layers;
  const auto& then = h.undo_steps().back().document.root.layers;
  ASSERT_EQ(now.size(), 2u);
  ASSERT_EQ(then.size(), 1u);
  // The new layer goes in front, so the old one is last of two now and the only one before.
  // Comparing the pointers shows one object, where comparing contents would also accept a copy.
  EXPECT_EQ(now.back().get(), then.front().get()) << "the old layer is shared, not copied";
}

// The scene with nine short level lines on Ink's first key (E50 … E58, each 10 long, 20 apart)
// and five elements in the symbol's key, so that a copy of either list which takes one more
// element by growing would keep spare places.
Document nine_paths() {
  Document doc = fixture::scene();
  ElementList paths;
  for (std::uint64_t i = 0; i < 9; ++i)
    paths.push_back(fixture::path(50 + i, 20.0 * static_cast<double>(i)));
  fixture::root_layer(doc, 1).keys[0] = fixture::key(std::move(paths));
  SymbolDef& ball = **doc.symbol_mut(SymbolId{30});
  ElementList inside{fixture::bitmap(32, 40)};
  for (std::uint64_t i = 0; i < 4; ++i)
    inside.push_back(fixture::path(33 + i, 20.0 * static_cast<double>(i)));
  shared_layer_mut(ball.timeline.layers.front()).keys[0] = fixture::key(std::move(inside));
  return doc;
}

// Looks up without checks, so the timeline and layer must exist. The result refers into the
// document and must be looked up again after a command.
const ElementList& list_at(const Document& doc, TimelineRef tl, std::uint64_t layer) {
  return (*find_layer(**doc.timeline(tl), LayerId{layer}))->keys.at(0)->elements;
}

TEST(History, StepsKeepTheirElementListsWithoutSpareRoom) {
  // Straight down through the middle of E51, which a merge cuts in two.
  PenSamples down;
  // Twelve samples at x 25, from y -20 to y 24.
  for (int i = 0; i < 12; ++i) down.push_back({25.0, -20.0 + 4.0 * i, 0.5f, 0, 0, 8.0 * i});
  BrushSettings pen;
  pen.size = 3;
  BrushSettings merging = pen;
  merging.merge = true;
  const TimelineRef root = TimelineRef::root();
  const TimelineRef ball = TimelineRef::of(SymbolId{30});
  // The callers pass x from 300 up, clear of the nine lines, which end at 170.
  auto add = [](TimelineRef tl, std::uint64_t layer, double x) {
    return Command{Command::ElementAdd{tl, LayerId{layer}, 0, *fixture::path(0, x)}};
  };
  StrokeStyle line;
  line.width = 2;
  struct Row {
    const char* name;
    TimelineRef tl;
    std::uint64_t layer;
    Command step;
  };
  const std::vector<Row> rows = {
      {"a brush stroke on top", root, 1, Command::BrushStroke{root, LayerId{1}, 0, down, pen}},
      {"a brush stroke merged into the shapes", root, 1,
       Command::BrushStroke{root, LayerId{1}, 0, down, merging}},
      {"a rectangle", root, 1,
       Command::DrawShape{root, LayerId{1}, 0, ShapeKind{ShapeKind::Rectangle{{10, 10, 60, 40}}},
                          line, std::nullopt}},
      {"an element added", root, 1, add(root, 1, 300)},
      {"an instance placed", root, 1,
       Command::PlaceInstance{root, LayerId{1}, 0, SymbolId{30}, {5, 5}}},
      {"a bitmap placed", root, 1, Command::PlaceBitmap{root, LayerId{1}, 0, AssetId{40}, {5, 5}}},
      {"three elements pasted in one step", root, 1,
       Command::Batch{"Paste", {add(root, 1, 300), add(root, 1, 320), add(root, 1, 340)}}},
      {"an element added inside a symbol", ball, 31, add(ball, 31, 300)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    History h(nine_paths());
    // Kept as a number, because the command replaces the history's document.
    const std::size_t before = list_at(h.document(), row.tl, row.layer).size();
    ASSERT_TRUE(h.apply(row.step));
    const ElementList& now = list_at(h.document(), row.tl, row.layer);
    EXPECT_GT(now.size(), before);
    // A full vector of nine that grows by doubling would have 18 places for ten elements, and the
    // undo steps would hold on to the unused eight.
    EXPECT_EQ(now.capacity(), now.size());
    EXPECT_EQ(list_at(h.undo_steps().back().document, row.tl, row.layer).size(), before)
        << "the step before keeps its list";
  }
}

}  // namespace
}  // namespace kinu::core
