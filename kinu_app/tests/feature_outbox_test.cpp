// Features change nothing themselves: what they post to their outbox is carried out by the shell,
// in order, on the active session.
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "timeline_classic/header.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;

// Runs small feature functions against a real App and checks what their posted effects did to the
// session and to the message list. The fixture's run begins a frame, hands the feature a context
// over a fresh outbox and applies the posted effects once the feature has returned, so a feature
// reads the document as it was before its own posts. Checks then look at the active session
// through session() and at the messages in the settings. The frame rate test drives the same steps
// itself, because its feature has to capture values.
Command insert_point(std::uint64_t element) {
  return Command::PathInsertNode{TimelineRef::root(), LayerId{1}, 0, ElementId{element}, 0, 0, 0.5};
}

// A feature as the shell calls it: reads through the context, posts to the outbox.
void rename_and_pick(const feature::FeatureContext& fc) {
  // A failed assertion returns from this function alone; run still goes on to apply whatever was
  // posted before it.
  ASSERT_NE(fc.document(), nullptr);
  // The new name is built while posting, from the name as it then stands: "Scene" gives "Scene 2".
  fc.out.apply(Command::DocumentRename{fc.document()->name + " 2"});
  // A frame change clears the selection, so the pick comes after it.
  fc.out.set_frame(5);
  fc.out.select({ElementId{12}});
  fc.out.notice(notices::NoticeLevel::Info, "picked");
}

// GoogleTest builds a new fixture for each test, so documents and messages never carry over.
// Within one test the context stays, which makes repeated runs successive frames of one interface.
struct OutboxEffects : ::testing::Test {
  App app;
  ui::Context ctx;
  ui::WindowFrame frame;

  // This document is docs[0] and the active one; the frame rate test relies on that when it takes
  // the one it adds as docs[1].
  void SetUp() override { app.documents().docs.emplace_back(core::fixture::scene(), std::nullopt); }

  // `t` is the frame's input time, so a test can set how far apart its edits fall. The feature is
  // a plain function pointer, which accepts a lambda only if it captures nothing.
  void run(double t, void (*feature)(const feature::FeatureContext&)) {
    ui::RawInput input;
    input.time = t;
    ctx.begin_frame(frame, std::move(input), 1.0f);
    app::feature::Outbox out;
    feature(app.feature_context(ctx, out));
    apply_effects(app, ctx, out.take());
    // take() has to empty the outbox, or a second take would hand out the same effects again.
    EXPECT_TRUE(out.empty());
  }
  // Asks the app on each call, so a check after a run reads the session as the effects left it.
  const doc::DocSession& session() const { return app.active_doc(); }
};

// The selection that survives proves the order: had the frame change been applied last, it would
// have cleared the pick.
TEST_F(OutboxEffects, EffectsApplyInPostingOrderOnTheActiveSession) {
  run(0, rename_and_pick);
  EXPECT_EQ(session().history.document().name, "Scene 2");
  EXPECT_EQ(session().selection, std::vector<ElementId>{ElementId{12}});
  EXPECT_EQ(session().current_frame, 5u);
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().text, "picked");
}

// The context click's pick: another layer's element alone, the frame selection dropped.
void pick_on_paint(const feature::FeatureContext& fc) {
  fc.out.select_on_layer(LayerId{2}, {ElementId{20}});
}

TEST_F(OutboxEffects, APickOnALayerMakesItActiveAndClearsTheFrameSelection) {
  // Starts from what the pick must replace: layer 1 active, two elements and a frame selection.
  // Each check below would fail if the effect did nothing.
  doc::DocSession& s = app.active_doc_mut();
  s.active_layer_id = LayerId{1};
  s.selection = {ElementId{10}, ElementId{11}};
  s.frame_selection = doc::FrameSelection{{LayerId{1}}, 0, 3};
  run(0, pick_on_paint);
  EXPECT_EQ(session().active_layer_id, LayerId{2});
  EXPECT_EQ(session().selection, std::vector<ElementId>{ElementId{20}});
  EXPECT_FALSE(session().frame_selection);
}

// What the menus a feature draws ask of the shell.
void ask_refusals(const feature::FeatureContext& fc) {
  ASSERT_TRUE(fc.action_refusal);
  ASSERT_NE(fc.keymap, nullptr);
  // Nothing is selected in the new session, so copying is refused. Comparing with an optional also
  // fails the test if no reason comes back.
  EXPECT_EQ(fc.action_refusal(actions::ActionId::StageCopy),
            std::optional<std::string>("Select something on the stage first."));
}

TEST_F(OutboxEffects, FeaturesAskTheShellWhyAnActionCannotRun) { run(0, ask_refusals); }

TEST_F(OutboxEffects, RefusalsBecomeErrorNotices) {
  run(0, [](const feature::FeatureContext& fc) {
    // The scene has no layer 999, so the command is refused when it is applied. The test compares
    // just the start of the text, leaving the reason after "Delete Layer: " free to change.
    fc.out.apply(Command::LayerDelete{TimelineRef::root(), LayerId{999}});
  });
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_TRUE(app.settings().messages.back().text.starts_with("Delete Layer: "))
      << app.settings().messages.back().text;
}

TEST_F(OutboxEffects, ARefusalCanCarryItsOwnWordsAndLevel) {
  run(0, [](const feature::FeatureContext& fc) {
    // The same refused command as in the test above, now posted as a whole effect so that its
    // prefix and level replace "Delete Layer: " and Error.
    feature::effect::Apply posted{Command::LayerDelete{TimelineRef::root(), LayerId{999}}};
    posted.refusal_prefix = "Not deleted: ";
    posted.refusal_level = notices::NoticeLevel::Warn;
    fc.out.apply_with(std::move(posted));
  });
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn);
  EXPECT_TRUE(app.settings().messages.back().text.starts_with("Not deleted: "))
      << app.settings().messages.back().text;
}

// A frame rate typed in the Classic header for a document that is no longer the active one.
TEST_F(OutboxEffects, ARateTypedForAnotherDocumentLandsThere) {
  app.documents().docs.emplace_back(Document::create("Other", 100, 100, 24, 1), std::nullopt);
  const std::string other = app.documents().docs[1].session_id;
  const Fps active = session().history.document().stage.fps;
  const auto typed = [&](std::optional<std::string> session, std::string text) {
    // Cleared first, so the counts and the empty check below concern this one call.
    app.settings().messages.clear();
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
    app::feature::Outbox out;
    // A missing session becomes the id "closed", which matches no open document; the callback then
    // has no session to change and reports the document as closed. The text is captured by value,
    // so the callback does not depend on this call's parameter.
    out.for_session(session.value_or("closed"),
                    [text](const doc::DocSession* s, app::feature::Outbox& more) {
                      timeline_classic::typed_fps_for_other(s, text, more);
                    });
    apply_effects(app, ctx, out.take());
  };
  typed(other, "12");
  EXPECT_EQ(app.documents().docs[1].history.document().stage.fps, (Fps{12, 1}));
  // The rate goes from 24 to 12 in the other document's own history, which held no step before.
  EXPECT_EQ(app.documents().docs[1].history.undo_steps().size(), 1u) << "its own undo step";
  EXPECT_EQ(session().history.document().stage.fps, active) << "the active document keeps its rate";
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Info);
  EXPECT_EQ(
      app.settings().messages.back().text,
      "Frame rate of 'Other' set to 12.00 FPS, as typed there before switching documents (Undo in 'Other' takes it back).");
  // The rate is already 12, so neither a change nor a notice follows.
  typed(other, "12");
  EXPECT_TRUE(app.settings().messages.empty()) << "the same rate does nothing";
  // "0" is read as 0/1 and refused, since the numerator must be positive; the refusal comes as a
  // warning that names the document.
  typed(other, "0");
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(
      app.settings().messages.back().text,
      "Frame rate typed for 'Other' was not applied: invalid frame rate 0/1: numerator and denominator must be positive");
  typed(std::nullopt, "12");
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().text,
            "Frame rate '12' was not applied: the document it was typed for was closed.");
}

TEST_F(OutboxEffects, PanelEditsUnderOneKeyMakeOneStep) {
  const std::size_t steps = session().history.undo_steps().size();
  for (int i = 0; i < 5; ++i) {
    run(i * 0.016, [](const feature::FeatureContext& fc) {
      // Each run applies its edit before the next one reads the width, so five frames count from
      // 640 up to 645. They share the key "stage_size" and lie 0.016 apart, and the history gains
      // one step, not five.
      const auto width = fc.document()->stage.width + 1;
      fc.out.panel_edit(Command::StageSetSize{width, 480}, "stage_size");
    });
  }
  EXPECT_EQ(session().history.document().stage.width, 645u);
  EXPECT_EQ(session().history.undo_steps().size(), steps + 1);
}

TEST_F(OutboxEffects, OutcomeMessagesShowWhereTheFeatureAsks) {
  struct Row {
    const char* name;
    void (*feature)(const feature::FeatureContext&);
    // How many messages one run of the row must leave.
    std::size_t notices;
  };
  const Row rows[] = {
      // The inserted point's message reports what the user just saw: hidden on the ordinary path.
      {"apply", [](const feature::FeatureContext& fc) { fc.out.apply(insert_point(10)); }, 0},
      {"panel edit",
       [](const feature::FeatureContext& fc) { fc.out.panel_edit(insert_point(10), "k"); }, 0},
      {"panel edit with notice",
       [](const feature::FeatureContext& fc) {
         // The extra level asks for the outcome message to be shown, which the same edit without
         // it keeps hidden.
         fc.out.panel_edit(insert_point(10), "k", notices::NoticeLevel::Warn);
       },
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one document and each inserts a further point into element 10, but the
    // messages are counted row by row.
    app.settings().messages.clear();
    run(100, row.feature);
    ASSERT_EQ(app.settings().messages.size(), row.notices);
    // back() needs a message to exist; the assertion above has matched the count, so a nonzero
    // count is enough.
    if (row.notices) {
      EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn);
      EXPECT_TRUE(app.settings().messages.back().text.starts_with("point "))
          << app.settings().messages.back().text;
    }
  }
}

TEST_F(OutboxEffects, WithoutADocumentOnlyNoticesArrive) {
  // With no document the context gives null and the rename is dropped without a refusal notice, so
  // the one message left is the feature's own.
  app.documents().docs.clear();
  run(0, [](const feature::FeatureContext& fc) {
    EXPECT_EQ(fc.document(), nullptr);
    fc.out.apply(Command::DocumentRename{"X"});
    fc.out.notice(notices::NoticeLevel::Warn, "no document");
  });
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().text, "no document");
}

}  // namespace
}  // namespace kinu::app
