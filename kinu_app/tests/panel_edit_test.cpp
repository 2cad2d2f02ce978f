// Merged panel edits, driven by the toolkit input's clock, and the interface command path they
// fall back to for automatic keyframes; with the notices and the active session they rely on.
#include "app/app.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "doc/ui_command.hpp"
#include "ui/context.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;

// Spacing in seconds between the simulated edits, far below the merge window, so that consecutive
// edits of a drag can join one undo step.
constexpr double frame_secs = 0.016;

// A width of 0 makes a command that the model refuses, and the tests below use that as their
// refused edit. The height stays 480.
Command stage_size(std::uint32_t width) { return Command::StageSetSize{width, 480}; }

// "Ink" (L1, length 10) holds instances E12 and E15 of Ball on its key at 0, its next key at 5.
Document instances() {
  // Frames 0 to 4 are held from the key at 0, because the next key is at 5. The automatic keyframe
  // tests edit frame 2 for this reason: it shows the key's elements without being a key itself.
  Document doc = core::fixture::scene();
  doc.root.layers[0]->keys[0] =
      core::fixture::key({core::fixture::instance(12, 30), core::fixture::instance(15, 30)});
  return doc;
}

// The frame may lie inside a held span; it need not be a key. The transform is built afresh with
// just x set, so its other fields carry their defaults instead of the instance's present values.
Command move_instance(std::uint64_t id, std::uint32_t frame, double x) {
  Command::InstanceSet c;
  c.tl = TimelineRef::root();
  c.layer = LayerId{1};
  c.frame = frame;
  c.id = ElementId{id};
  Xform xform;
  xform.x = x;
  c.xform = xform;
  return c;
}

// Here key is the frame a keyframe starts on, not its position in the list: after a key is
// inserted at 2, the keys are 0, 2 and 5. A missing element records a test failure and yields 0,
// so the test runs on to its other checks.
double instance_x(const Document& doc, std::uint32_t key, std::uint64_t id) {
  for (const auto& e : doc.root.layers[0]->keys.at(key)->elements) {
    if (e->id() == ElementId{id}) return std::get<SymbolInstance>(e->type).xform.x;
  }
  ADD_FAILURE() << "no element " << id << " on key " << key;
  return 0;
}

// One App and one toolkit context serve a whole test, so history, notices and settings carry over
// from one edit() to the next. A test that needs an empty history has to replace the document
// itself.
struct PanelEdit : ::testing::Test {
  App app;
  ui::Context ctx;
  ui::WindowFrame frame;

  void SetUp() override { app.documents().docs.emplace_back(instances(), std::nullopt); }

  // The method has the same name as the doc namespace. A name before :: is looked up among
  // namespaces and types, so doc::merge_ids_text still reaches the namespace inside the tests,
  // while doc() calls this method.
  doc::DocSession& doc() { return app.active_doc_mut(); }
  const History& history() { return doc().history; }

  // Begins a toolkit frame whose input time is t, then sends the command through the panel path,
  // so merging is judged by t and not by the real clock. The result is empty when the edit was
  // refused. A test can thus put seconds between two edits without waiting.
  std::optional<ApplyOutcome> edit(double t, Command command, const std::string& key) {
    ui::RawInput input;
    input.time = t;
    ctx.begin_frame(frame, std::move(input), 1.0f);
    return panel_edit_command(app.documents(), app.settings(), ctx, std::move(command), key);
  }
};

struct Edit {
  double t;
  std::uint32_t width;  // 0: refused
  std::string key;
};

// Gives one edit every 16 ms, starting at from, with the width growing by 1 so that no edit
// repeats the value before it. For 0.5 s, i runs from 0 to 31, the last edit falls at 0.496 s, and
// a first width of 100 ends at 131.
std::vector<Edit> drag(double from, double secs, const std::string& key,
                       std::uint32_t first_width) {
  std::vector<Edit> out;
  for (int i = 0; i * frame_secs <= secs; ++i) {
    out.push_back({from + i * frame_secs, first_width + static_cast<std::uint32_t>(i), key});
  }
  return out;
}

TEST_F(PanelEdit, MergesByKeyAndTime) {
  // The ids go in unsorted and with 15 twice, yet the text is _12_15: order and repeats in a
  // selection must not alter the merge key, or the same set of elements would split into several
  // steps.
  const std::string both =
      "fill_props" + doc::merge_ids_text({ElementId{15}, ElementId{12}, ElementId{15}});
  const std::string one = "fill_props" + doc::merge_ids_text({ElementId{12}});
  ASSERT_EQ(both, "fill_props_12_15");
  ASSERT_EQ(one, "fill_props_12");

  // The first drag ends at 0.496 s and the second starts a full merge window after that. A gap as
  // long as the window must already open a new step. The range expression is evaluated once, so
  // appending to the list does not move the second drag's start.
  std::vector<Edit> paused = drag(0, 0.5, "classic_stage_size", 100);
  for (const Edit& e : drag(paused.back().t + merge_window_secs, 0.5, "classic_stage_size", 300))
    paused.push_back(e);

  struct Row {
    const char* name;
    std::vector<Edit> edits;
    std::size_t steps;
  };
  // The 3 s drag outlasts the window and still makes one step, because the window runs from the
  // last accepted edit, not from the first. The refusal rows separate the cases: with a refusal at
  // 1.0, an edit at 1.4 is still within 1.5 s of the one at 0 and merges, while one at 1.6 does
  // not. Had the refusal renewed the time, the gap would be 0.6 s and there would be one step.
  const std::vector<Row> rows = {
      {"a 3 s drag at 16 ms", drag(0, 3.0, "classic_stage_size", 100), 1},
      {"a pause of 1.5 s in the drag", paused, 2},
      {"another set of elements", {{0, 100, both}, {0.1, 101, one}}, 2},
      {"a refusal keeps the last accepted time",
       {{0, 100, "k"}, {1.0, 0, "k"}, {1.4, 101, "k"}},
       1},
      {"a refusal does not renew the time", {{0, 100, "k"}, {1.0, 0, "k"}, {1.6, 101, "k"}}, 2},
      {"a refusal does not take the key", {{0, 100, "k"}, {0.5, 0, "other"}, {1.0, 101, "k"}}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Steps are counted from an empty history, so every row gets a new document. The clock also
    // starts again at 0, which would otherwise mix with the merge times of the row before.
    app.documents().docs.clear();
    app.documents().docs.emplace_back(instances(), std::nullopt);
    std::uint32_t last_width = 0;
    for (const Edit& e : row.edits) {
      const auto outcome = edit(e.t, stage_size(e.width), e.key);
      EXPECT_EQ(outcome.has_value(), e.width != 0) << "at " << e.t;
      // Refused widths are left out, so the final comparison expects the last width that was
      // accepted.
      if (e.width != 0) last_width = e.width;
    }
    ASSERT_EQ(history().undo_steps().size(), row.steps);
    for (const auto& step : history().undo_steps()) EXPECT_EQ(step.label, "Stage Size");
    EXPECT_EQ(history().document().stage.width, last_width);
    // A step stores the document as it was before the step. The first one therefore holds the
    // scene's own width of 640, however many edits were merged into it.
    EXPECT_EQ(history().undo_steps().front().document.stage.width, 640u)
        << "the first step returns to the start";
  }
}

TEST_F(PanelEdit, RefusalIsShownAndChangesNothing) {
  ASSERT_TRUE(edit(0, stage_size(100), "classic_stage_size"));
  // The revision is read after the accepted edit, so an equal value later shows that the refused
  // one did not touch the history.
  const std::uint64_t revision = history().revision();
  EXPECT_FALSE(edit(0.1, stage_size(0), "classic_stage_size"));
  EXPECT_EQ(history().revision(), revision);
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_EQ(app.settings().messages.back().text,
            "Stage Size: Stage size must be between 1 and 16384 pixels.");
  ASSERT_EQ(history().undo_steps().size(), 1u);
  EXPECT_EQ(history().undo_steps().back().merge_key, "classic_stage_size");
  // The time stays at 0.0 and does not become 0.1: the refused edit must not extend the window of
  // the step before it.
  EXPECT_EQ(history().undo_steps().back().merge_time, 0.0);
}

TEST_F(PanelEdit, AfterUndoTheNextEditStartsAStepAndClearsRedo) {
  ASSERT_TRUE(edit(0, stage_size(100), "classic_stage_size"));
  ASSERT_TRUE(edit(0.1, stage_size(101), "classic_stage_size"));
  ASSERT_TRUE(edit(0.2, Command::StageSetBackground{{1, 2, 3, 255}}, "classic_stage_color"));
  // This takes back the colour step and leaves the merged size step on top, with the key
  // classic_stage_size and the time 0.1.
  ASSERT_TRUE(doc().undo());
  ASSERT_EQ(history().redo_steps().size(), 1u);

  // Key and time would both allow a merge here, at 0.2 s after the last size edit. The undo in
  // between must prevent it; otherwise the edit would vanish into a step that the user had already
  // gone back to.
  ASSERT_TRUE(edit(0.3, stage_size(102), "classic_stage_size"));
  EXPECT_EQ(history().undo_steps().size(), 2u) << "the size step under the top does not take it in";
  EXPECT_TRUE(history().redo_steps().empty());
  EXPECT_EQ(history().undo_steps().back().document.stage.width, 101u);
}

TEST_F(PanelEdit, AutomaticKeyframeIsItsOwnStepThenEditsMerge) {
  app.settings().prefs.auto_keyframe = true;
  doc().set_frame(2);
  doc().selection = {ElementId{15}, ElementId{12}};
  // Read before the edit, since inserting the key uses up ids. The copy of 12 gets the first and
  // the copy of 15 the second.
  const std::uint64_t next = history().document().next_id;  // the copies get next and next + 1

  // Frame 2 is held from the key at 0, so the edit cannot merge: it goes the ordinary command
  // path, which inserts a key at 2 and moves the copy there in a single step.
  const auto first = edit(0, move_instance(12, 2, 20), "inst_12");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, ApplyOutcome{}) << "the ordinary path's outcome is not passed on";
  ASSERT_EQ(history().undo_steps().size(), 1u);
  EXPECT_EQ(history().undo_steps().back().label, "Instance Properties");
  EXPECT_FALSE(history().undo_steps().back().merge_key) << "not merged";
  const Document& now = history().document();
  EXPECT_EQ(instance_x(now, 0, 12), 5) << "the frames before the new key keep their pose";
  EXPECT_EQ(instance_x(now, 2, next), 20);
  EXPECT_EQ(instance_x(now, 2, next + 1), 5);
  // The order of the selection is kept as well: 15 came first, so its copy, next + 1, comes first.
  EXPECT_EQ(doc().selection, (std::vector{ElementId{next + 1}, ElementId{next}}))
      << "the selection names the copies";
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Done);
  EXPECT_EQ(app.settings().messages.back().text,
            "Auto-Keyframe: frame 3 is now a keyframe, so the frames before it keep their pose.");

  // Later edits must name the copy, as element 12 stays on the key at 0. Frame 2 is now a key, so
  // they merge with one another, but not into the keyframe step, which has no merge key. That
  // makes two steps in all.
  const std::string key = "inst_" + std::to_string(next);
  ASSERT_TRUE(edit(frame_secs, move_instance(next, 2, 21), key));
  ASSERT_TRUE(edit(2 * frame_secs, move_instance(next, 2, 22), key));
  EXPECT_EQ(history().undo_steps().size(), 2u);
  EXPECT_EQ(history().undo_steps().back().merge_key, key);
  EXPECT_EQ(instance_x(history().document(), 2, next), 22);
  // The step's stored document has the keys 0, 2 and 5.
  EXPECT_EQ(history().undo_steps().back().document.root.layers[0]->keys.size(), 3u)
      << "undoing the merged edits keeps the inserted key";
}

TEST_F(PanelEdit, RefusedAutomaticKeyframeEditIsShownOnce) {
  app.settings().prefs.auto_keyframe = true;
  const std::size_t before = app.settings().messages.size();
  // No element 999 exists, so the edit fails on the ordinary path, after the fallback. One notice
  // in total means that the two paths do not both report it.
  EXPECT_FALSE(edit(0, move_instance(999, 2, 20), "inst_999"));
  EXPECT_TRUE(history().undo_steps().empty());
  ASSERT_EQ(app.settings().messages.size(), before + 1);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_TRUE(app.settings().messages.back().text.starts_with("Instance Properties: "))
      << app.settings().messages.back().text;
}

TEST(InterfaceCommands, EditTargetsOfBatches) {
  const Command on_ink = move_instance(12, 2, 0);
  Command other_layer = move_instance(12, 2, 0);
  std::get<Command::InstanceSet>(other_layer.kind).layer = LayerId{2};
  const Command folder = Command::SymbolSetFolder{SymbolId{30}, "Props"};
  const doc::EditTarget ink{TimelineRef::root(), LayerId{1}, 2};

  // The target is empty when a command has no single place that it edits.
  struct Row {
    const char* name;
    Command command;
    std::optional<doc::EditTarget> target;
  };
  const std::vector<Row> rows = {
      {"a kind with a target", on_ink, ink},
      {"a kind without one", stage_size(5), std::nullopt},
      {"folder moves are skipped", Command::Batch{"B", {folder, on_ink, folder}}, ink},
      {"two layers", Command::Batch{"B", {on_ink, other_layer}}, std::nullopt},
      {"a member without a target", Command::Batch{"B", {on_ink, stage_size(5)}}, std::nullopt},
      {"only folder moves", Command::Batch{"B", {folder}}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(doc::command_edit_target(row.command), row.target);
  }
  // These calls compare a list of commands with a given target. A list of folder moves alone does
  // not differ from it, although the same list as a batch has no target of its own.
  EXPECT_FALSE(doc::batch_targets_differ({}, ink)) << "nothing to differ";
  EXPECT_FALSE(doc::batch_targets_differ(std::vector<Command>{folder, folder}, ink))
      << "only folder moves";
  EXPECT_TRUE(doc::batch_targets_differ(std::vector<Command>{stage_size(5)}, ink))
      << "a command without a target";
  EXPECT_TRUE(doc::batch_targets_differ(std::vector<Command>{on_ink, other_layer}, ink))
      << "another layer";
}

TEST(InterfaceCommands, WrapsOnlyHeldFramesOfDrawableLayers) {
  App app;
  app.settings().prefs.auto_keyframe = true;
  doc::DocSession session(instances(), std::nullopt);
  Command raster_edit = move_instance(20, 2, 0);
  std::get<Command::InstanceSet>(raster_edit.kind).layer = LayerId{2};
  Command audio_edit = move_instance(4, 2, 0);
  std::get<Command::InstanceSet>(audio_edit.kind).layer = LayerId{3};

  struct Row {
    const char* name;
    Command command;
    bool wrapped;
  };
  // Ink is 10 frames long with keys at 0 and 5, so frame 2 is held, 5 is a key already and 10 is
  // the first frame past the end.
  const std::vector<Row> rows = {
      {"held frame", move_instance(12, 2, 0), true},
      {"the key's own frame", move_instance(12, 5, 0), false},
      {"past the layer's length", move_instance(12, 10, 0), false},
      {"held frame of a raster layer", raster_edit, true},
      {"an audio layer", audio_edit, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const doc::PreparedCommand p = app.prepare_auto_keyframe(session, row.command);
    EXPECT_EQ(p.auto_keyframe.has_value(), row.wrapped);
    // Wrapping turns the command into a batch, so the new key and the edit can be applied as one.
    EXPECT_EQ(std::holds_alternative<Command::Batch>(p.command.kind), row.wrapped);
  }
  app.settings().prefs.auto_keyframe = false;
  EXPECT_FALSE(app.prepare_auto_keyframe(session, move_instance(12, 2, 0)).auto_keyframe);
}

TEST(InterfaceCommands, ActiveSessionIsClampedToTheLast) {
  App app;
  for (const char* name : {"A", "B", "C"}) {
    Document d = instances();
    d.name = name;
    app.documents().docs.emplace_back(std::move(d), std::nullopt);
  }
  // Three documents have the indices 0 to 2, so 5 must resolve to 2 both when the session is read
  // and when a command is applied.
  app.documents().active = 5;
  EXPECT_EQ(app.active_doc().history.document().name, "C");
  EXPECT_TRUE(app.apply_ui_command(Command::DocumentRename{"D"}));
  EXPECT_EQ(app.documents().docs[2].history.document().name, "D");
}

TEST(InterfaceCommands, OutcomeMessagesShownExceptForRasterStrokes) {
  RasterBrush brush;
  brush.size = 4;
  brush.pressure_size = false;
  const PenSamples samples = {{2, 2, 1.0f, 0.0f, 0.0f, 0.0}, {20, 2, 1.0f, 0.0f, 0.0f, 8.0}};
  struct Row {
    const char* name;
    Command command;
    bool auto_keyframe;
    std::size_t info_notices;
  };
  const std::vector<Row> rows = {
      {"a raster stroke", Command::RasterStroke{TimelineRef::root(), LayerId{2}, 0, samples, brush},
       false, 0},
      {"a wrapped raster stroke",
       Command::RasterStroke{TimelineRef::root(), LayerId{2}, 3, samples, brush}, true, 0},
      {"a raster fill",
       Command::RasterFill{TimelineRef::root(), LayerId{2}, 0, {100, 100}, {9, 9, 9, 255}, 0},
       false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    App app;
    app.settings().prefs.auto_keyframe = row.auto_keyframe;
    app.documents().docs.emplace_back(instances(), std::nullopt);
    ASSERT_TRUE(app.apply_ui_command(row.command))
        << (app.settings().messages.empty() ? "" : app.settings().messages.back().text);
    // Only Info notices are counted, because an inserted keyframe raises one of level Done, which
    // would blur the result for the wrapped stroke.
    EXPECT_EQ(std::count_if(
                  app.settings().messages.begin(), app.settings().messages.end(),
                  [](const notices::Notice& n) { return n.level == notices::NoticeLevel::Info; }),
              static_cast<std::ptrdiff_t>(row.info_notices));
    // The wrapped stroke also inserts a key, yet both must be undone together.
    EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
  }
}

TEST(Notices, RepeatsFoldAndTheListIsBounded) {
  App app;
  app.notice(notices::NoticeLevel::Info, "same");
  app.notice(notices::NoticeLevel::Info, "same");
  EXPECT_EQ(app.settings().messages.size(), 1u) << "a repeat within 2 s only refreshes";
  app.notice(notices::NoticeLevel::Done, "same");
  EXPECT_EQ(app.settings().messages.size(), 2u) << "another level is a new notice";
  // With the two notices from above this makes 252. The list drops from the front: both of those
  // and the texts 0 to 49 go, leaving 50 to 249, which is 200 entries.
  for (int i = 0; i < 250; ++i) app.notice(notices::NoticeLevel::Done, std::to_string(i));
  ASSERT_EQ(app.settings().messages.size(), notices::message_list_max);
  EXPECT_EQ(app.settings().messages.front().text, "50");
  EXPECT_EQ(app.settings().messages.back().text, "249");
}

}  // namespace
}  // namespace kinu::app
