// The Classic Frame tab without a window: the span a frame falls in, which tween rows show for an
// empty frame, a plain keyframe, a classic and a shape tween and a camera layer, the ease list,
// and the commands the rows make, applied through the shell's outbox with merging.
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "panels_classic/props_frame.hpp"
#include "panels_classic/props_sections.hpp"
#include "tween.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using panels_classic::KeyframeSpan;
using panels_classic::RotationChoice;
using panels_classic::TweenChoiceState;
using panels_classic::TweenKindChoice;
using panels_classic::TweenRows;

// "Ink" (L1, length 10): keys at 0 (E10, E11) and 5 ("middle"); the key at 0 holds a classic tween
// with a motion path. "Shapes" (L6): keys at 0 and 4, a shape tween on the last. "Camera" (L7): a
// camera layer. "Group" (L8): a folder. "Sound" (L3) as the scene has it.
core::Document frame_scene() {
  // Frames and ids here are load-bearing: the tests below address keys as L1 at 0 and 5 and L6 at
  // 0 and 4, so moving a key or renumbering a layer breaks their expected spans, merge keys and
  // undo counts.
  core::Document doc = core::fixture::scene();
  core::Layer& ink = core::fixture::root_layer(doc, 1);
  core::Keyframe& first = core::shared_keyframe_mut(ink.keys.mut().at(0));
  // Ease and rotation stay at their defaults. The rows test relies on that to see neither the ease
  // amount nor the turns for the stored tween, and the undo test compares the restored ease with a
  // default core::Ease.
  core::Tween classic;
  classic.kind = core::TweenKind::Classic;
  first.tween = classic;
  // Copies the contour of the layer's first element to serve as the motion path. std::get throws
  // if that element is not a vector path, so the fixture has to keep a path in front.
  const core::Contour path =
      std::get<core::VectorPath>(first.elements.front()->type).contours.front();
  first.motion = std::make_shared<core::MotionPath>(core::MotionPath{path, false});

  auto shapes = core::fixture::layer(6, "Shapes");
  shapes->keys[0] = core::fixture::key({core::fixture::path(60, 0)});
  auto last = core::fixture::key({core::fixture::path(61, 20)});
  // No keyframe follows frame 4, so this tween has no end: its span reports has_end_key as false
  // and its rows include the end note.
  core::Tween shape;
  shape.kind = core::TweenKind::Shape;
  last->tween = shape;
  shapes->keys[4] = last;
  doc.root.layers.push_back(shapes);
  doc.root.layers.push_back(core::fixture::layer(7, "Camera", core::LayerKind::Camera));
  doc.root.layers.push_back(core::fixture::layer(8, "Group", core::LayerKind::Folder));
  return doc;
}

// The lookup result is dereferenced directly, so `id` must name a layer that exists in `doc`. The
// reference points into the document and is only good while that document holds the layer.
const core::Layer& frame_layer(const core::Document& doc, std::uint64_t id) {
  return **core::find_layer(doc.root.layers, core::LayerId{id});
}

KeyframeSpan span_at(const core::Document& doc, std::uint64_t layer, std::uint32_t frame) {
  const auto span =
      panels_classic::frame_span(core::TimelineRef::root(), frame_layer(doc, layer), frame);
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. A
  // missing span is recorded as a failure and the caller goes on with an empty one.
  EXPECT_TRUE(span.has_value()) << "no span on L" << layer << " at " << frame;
  return span.value_or(KeyframeSpan{});
}

TEST(ClassicFrameTab, TheSpanThatHoldsTheCurrentFrame) {
  const core::Document doc = frame_scene();
  // On L1 the keys at 0 and 5 split the ten frames into 0 to 4 and 5 to 9. Frame 3 therefore
  // resolves to key 0 and frame 7 to key 5, while frame 10 is one past the end and has no span,
  // although a key precedes it.
  const struct {
    const char* name;
    std::uint64_t layer;
    std::uint32_t frame;
    std::optional<std::uint32_t> key;  // none: no span
    // The defaults let the rows without a span stop at std::nullopt, since the loop moves on
    // before it reads any of these fields.
    bool has_end = false;
    bool camera = false;
    std::string_view title = "Frame";
  } rows[] = {
      {"a keyframe with a classic tween", 1, 0, 0, true, false, "Classic Tween"},
      {"inside its span", 1, 3, 0, true, false, "Classic Tween"},
      {"the last keyframe, no tween", 1, 7, 5, false, false, "Frame"},
      {"past the layer's length", 1, 10, std::nullopt},
      {"a shape tween", 6, 6, 4, false, false, "Shape Tween"},
      {"a camera layer", 7, 2, 0, false, true, "Frame"},
      {"an audio layer", 3, 0, std::nullopt},
      {"a folder", 8, 0, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto span = panels_classic::frame_span(core::TimelineRef::root(),
                                                 frame_layer(doc, row.layer), row.frame);
    // Presence is compared before anything is dereferenced; a mismatch ends the whole test, not
    // just this row.
    ASSERT_EQ(span.has_value(), row.key.has_value());
    if (!span) continue;
    EXPECT_EQ(span->layer, core::LayerId{row.layer});
    EXPECT_EQ(span->frame, *row.key) << "the keyframe's frame, not the current one";
    EXPECT_EQ(span->has_end_key, row.has_end);
    EXPECT_EQ(span->camera_layer, row.camera);
    EXPECT_EQ(panels_classic::frame_tab_title(*span->key), row.title);
  }
  // Frames count from 0 in the code and from 1 in the text, so index 10 reads as frame 11.
  EXPECT_EQ(panels_classic::empty_frame_text("Ink", 10), "Layer 'Ink' has no frame 11.");
}

TEST(ClassicFrameTab, TheTweenRowsShownForEachKindOfSpan) {
  const core::Document doc = frame_scene();
  const KeyframeSpan classic = span_at(doc, 1, 0);
  const KeyframeSpan plain = span_at(doc, 1, 5);
  const KeyframeSpan shape = span_at(doc, 6, 4);
  const KeyframeSpan camera = span_at(doc, 7, 0);
  // Takes the state by value and returns the edited copy, so several table rows can start from the
  // same stored state without seeing each other's edits.
  const auto with = [](TweenChoiceState v, auto edit) {
    edit(v);
    return v;
  };
  // The arguments are positional and have to follow the field order of TweenRows; two swapped
  // bools would still compile and merely test the wrong row.
  const auto rows_of = [](bool shape, bool note, bool ease, bool amount, bool rotate, bool turns,
                          bool path) {
    return TweenRows{shape, note, ease, amount, rotate, turns, path};
  };
  const TweenChoiceState stored_classic = panels_classic::tween_choice_state(*classic.key);
  // The span and the working copy are separate inputs. The span tells what the document holds, the
  // copy what the user has chosen so far. For "Classic just chosen" the copy already says Classic
  // while the keyframe at 5 has no stored tween, so Rotate shows and Path does not.
  const struct {
    const char* name;
    KeyframeSpan span;
    TweenChoiceState v;
    TweenRows rows;
  } rows[] = {
      {"a keyframe without a tween: the Tween row alone", plain,
       panels_classic::tween_choice_state(*plain.key),
       rows_of(true, false, false, false, false, false, false)},
      {"a stored classic tween: Ease, Rotate and Path", classic, stored_classic,
       rows_of(true, false, true, false, true, false, true)},
      {"a Classic ease adds its amount", classic,
       with(stored_classic, [](auto& v) { v.ease = core::Ease{core::Ease::Classic{0.5f}}; }),
       rows_of(true, false, true, true, true, false, true)},
      {"CW adds the turns", classic,
       with(stored_classic, [](auto& v) { v.rotation = RotationChoice::Cw; }),
       rows_of(true, false, true, false, true, true, true)},
      {"a shape tween without an end: the note and Ease only", shape,
       panels_classic::tween_choice_state(*shape.key),
       rows_of(true, true, true, false, false, false, false)},
      {"Classic just chosen: Rotate at once, Path once stored", plain,
       with(panels_classic::tween_choice_state(*plain.key),
            [](auto& v) { v.kind = TweenKindChoice::Classic; }),
       rows_of(true, true, true, false, true, false, false)},
      {"a camera layer: no Shape and never Path", camera,
       with(panels_classic::tween_choice_state(*camera.key),
            [](auto& v) { v.kind = TweenKindChoice::Classic; }),
       rows_of(false, true, true, false, true, false, false)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TweenRows got = panels_classic::tween_rows(row.v, row.span);
    EXPECT_EQ(got.shape_offered, row.rows.shape_offered);
    EXPECT_EQ(got.end_note, row.rows.end_note);
    EXPECT_EQ(got.ease, row.rows.ease);
    EXPECT_EQ(got.ease_amount, row.rows.ease_amount);
    EXPECT_EQ(got.rotate, row.rows.rotate);
    EXPECT_EQ(got.turns, row.rows.turns);
    EXPECT_EQ(got.path, row.rows.path);
  }
}

TEST(ClassicFrameTab, TheWorkingCopyOfAStoredTween) {
  core::Keyframe key;
  // A keyframe without a tween still yields a complete state, so the rows have defined values to
  // start from when a kind is chosen.
  const TweenChoiceState none = panels_classic::tween_choice_state(key);
  EXPECT_EQ(none.kind, TweenKindChoice::None);
  EXPECT_EQ(none.ease, core::Ease{}) << "linear";
  EXPECT_EQ(none.rotation, RotationChoice::None);
  core::Tween tween;
  tween.kind = core::TweenKind::Classic;
  tween.rotate = core::RotateMode{core::RotateMode::Ccw{4}};
  key.tween = tween;
  const TweenChoiceState ccw = panels_classic::tween_choice_state(key);
  EXPECT_EQ(ccw.rotation, RotationChoice::Ccw);
  EXPECT_EQ(ccw.turns, 4u);
  // choose_rotation reports whether it altered the state and raises `changed` only then. Choosing
  // Ccw on a Ccw state must leave the flag down, or a click on the pressed button would count as
  // an edit.
  TweenChoiceState v = ccw;
  EXPECT_FALSE(panels_classic::choose_rotation(v, RotationChoice::Ccw))
      << "the current button changes nothing";
  EXPECT_FALSE(v.changed);
  EXPECT_TRUE(panels_classic::choose_rotation(v, RotationChoice::Cw));
  EXPECT_EQ(v.turns, 4u) << "CCW to CW keeps the turns";
  key.tween->rotate = core::RotateMode{core::RotateMode::Auto{}};
  // The state is read afresh from the keyframe, so the raised flag checked at the end comes from
  // this choice and not from the earlier one.
  v = panels_classic::tween_choice_state(key);
  EXPECT_TRUE(panels_classic::choose_rotation(v, RotationChoice::Cw));
  EXPECT_EQ(v.turns, 0u) << "from Auto the turns start at 0";
  EXPECT_TRUE(v.changed);
}

TEST(ClassicFrameTab, TheEaseListItsNamesAndItsMark) {
  // The order matters beyond the display: choose_ease takes an index into this list. The tests
  // here use 1 for Classic +100, 3 for Quad In, 4 for Quad Out, 7 for Cubic Out and 10 for Hold.
  const std::vector<std::string> names{"Linear",       "Classic +100", "Classic -100", "Quad In",
                                       "Quad Out",     "Quad In/Out",  "Cubic In",     "Cubic Out",
                                       "Cubic In/Out", "Sine In/Out",  "Hold"};
  // A length mismatch stops the test here, before the loop could index past the end of the list.
  ASSERT_EQ(panels_classic::ease_list().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(core::display_name(panels_classic::ease_list()[i]), names[i]);
  }
  using E = core::Ease;
  // `marked` is the index of the list entry equal to the whole ease, amount included. Classic with
  // 0.5 shares its tag with entries 1 and 2 but equals neither, so nothing is marked.
  const struct {
    const char* name;
    core::Ease ease;
    std::string shown;
    std::optional<std::size_t> marked;
  } rows[] = {
      {"linear", E{E::Linear{}}, "Linear", 0},
      {"classic out", E{E::Classic{1.0f}}, "Classic +100", 1},
      {"classic in", E{E::Classic{-1.0f}}, "Classic -100", 2},
      {"half an amount marks neither", E{E::Classic{0.5f}}, "Classic +50", std::nullopt},
      {"bezier is shown, never offered", E{E::Bezier{0.25f, 0.1f, 0.25f, 1.0f}},
       "Bezier(0.25,0.10,0.25,1.00)", std::nullopt},
      {"hold", E{E::Hold{}}, "Hold", 10},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(core::display_name(row.ease), row.shown);
    EXPECT_EQ(panels_classic::ease_marked(row.ease), row.marked);
  }
  core::Ease ease{E::Classic{0.5f}};
  EXPECT_TRUE(panels_classic::choose_ease(ease, 1)) << "another amount of the same tag";
  EXPECT_EQ(ease, (E{E::Classic{1.0f}}));
  EXPECT_FALSE(panels_classic::choose_ease(ease, 1)) << "the current entry again";
  EXPECT_TRUE(panels_classic::choose_ease(ease, 3));
  EXPECT_TRUE(std::holds_alternative<E::QuadIn>(ease.type));
  // 0.3f is slightly more than 0.3, so multiplying it by 100 in double gives about 30.0000012. The
  // percentage has to be rounded to come out as 30.
  EXPECT_DOUBLE_EQ(panels_classic::ease_amount_percent(E::Classic{0.3f}), 30.0)
      << "without the float's tail";
  // Percentages are limited to the range of the amount: 150 would be 1.5 and is held at 1.0,
  // whereas -50 lies inside the range and converts to -0.5.
  EXPECT_EQ(panels_classic::ease_of_percent(150).amount, 1.0f);
  EXPECT_EQ(panels_classic::ease_of_percent(-50).amount, -0.5f);
}

TEST(ClassicFrameTab, TheMotionPathPickStartsCancelsAndMoves) {
  const core::Document doc = frame_scene();
  const KeyframeSpan ink = span_at(doc, 1, 0);
  const KeyframeSpan shapes = span_at(doc, 6, 0);
  // pick_click takes the running pick and the span clicked on, and returns the pick that runs
  // afterwards plus whether to show a notice. With no pick running, the click starts one.
  const panels_classic::PickClick start = panels_classic::pick_click(std::nullopt, ink);
  ASSERT_TRUE(start.pick.has_value());
  EXPECT_TRUE(start.notice);
  EXPECT_TRUE(panels_classic::pick_runs_here(start.pick, ink));
  EXPECT_FALSE(panels_classic::pick_runs_here(start.pick, shapes));
  const panels_classic::PickClick again = panels_classic::pick_click(start.pick, ink);
  EXPECT_FALSE(again.pick.has_value()) << "the second click cancels";
  EXPECT_FALSE(again.notice) << "silently";
  // A pick on another span is replaced in one click, without a cancelling click first, and the
  // notice shows again because a new pick has begun.
  const panels_classic::PickClick moved = panels_classic::pick_click(start.pick, shapes);
  ASSERT_TRUE(moved.pick.has_value());
  EXPECT_EQ(moved.pick->layer, core::LayerId{6});
  EXPECT_TRUE(moved.notice);
  // Layer and frame stay those of `ink` and only the timeline differs, so the refusal below can
  // come from the timeline alone.
  tools::MotionPathPick in_symbol = *start.pick;
  in_symbol.tl = core::TimelineRef::of(core::SymbolId{30});
  EXPECT_FALSE(panels_classic::pick_runs_here(in_symbol, ink)) << "another timeline";
}

// Commands through the shell's outbox, timed by the toolkit input's clock.

struct ClassicFrameEdits : ::testing::Test {
  App app;
  ui::Context ctx;
  ui::WindowFrame frame;
  // The test's own clock. frame_with moves it forward, so merging depends on the gaps given there
  // and not on how fast the test runs.
  double now = 1.0;

  void SetUp() override { app.documents().docs.emplace_back(frame_scene(), std::nullopt); }
  const core::Document& doc() { return app.active_doc().history.document(); }
  std::size_t steps() { return app.active_doc().history.undo_steps().size(); }
  // `at` has to be a keyframe's own frame, not just a frame inside its span: frame 7 of L1 is
  // reached as key(1, 5).
  const core::Keyframe& key(std::uint64_t layer, std::uint32_t at) {
    return *frame_layer(doc(), layer).keys.at(at);
  }
  // One frame later on the input clock (`gap` seconds), posting what `post` puts into the outbox.
  template <class Post>
  void frame_with(Post post, double gap = 0.016) {
    ui::RawInput input;
    // Advances `now` first and then copies it: from 1.0 the first frame runs at 1.016 and the next
    // at 1.032.
    input.time = now += gap;
    ctx.begin_frame(frame, std::move(input), 1.0f);
    // Effects are applied only after `post` has returned, so a command built inside `post` sees
    // the document as it was before the edit.
    feature::Outbox out;
    post(out);
    apply_effects(app, ctx, out.take());
  }
  void edit_tween(const KeyframeSpan& span, const TweenChoiceState& v, double gap = 0.016) {
    frame_with(
        [&](feature::Outbox& out) {
          // A panel edit carries a merge key, unlike the plain `out.apply` used for the remove,
          // path and label commands. The key is made from the keyframe's frame, so edits made at
          // any current frame of one span share it: frame 7 on L1 gives "tween_1_5".
          out.panel_edit(panels_classic::tween_set_command(span, v),
                         panels_classic::tween_merge_key(span.layer, span.frame),
                         notices::NoticeLevel::Warn);
        },
        gap);
  }
};

TEST_F(ClassicFrameEdits, ChoosingClassicOnAPlainSpanThenEasingItIsOneUndoStep) {
  EXPECT_EQ(panels_classic::tween_merge_key(core::LayerId{12}, 30), "tween_12_30");
  const KeyframeSpan span = span_at(doc(), 1, 7);  // the plain key at 5, shown at frame 8
  TweenChoiceState v = panels_classic::tween_choice_state(*span.key);
  v.kind = TweenKindChoice::Classic;
  edit_tween(span, v);
  ASSERT_TRUE(key(1, 5).tween.has_value());
  EXPECT_EQ(key(1, 5).tween->kind, core::TweenKind::Classic);
  EXPECT_EQ(key(1, 5).tween->ease, core::Ease{}) << "linear";
  EXPECT_EQ(key(1, 5).tween->rotate, core::RotateMode{}) << "no rotation";
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn)
      << "no end keyframe after 5";
  EXPECT_NE(app.settings().messages.back().text.find("the tween needs an end keyframe"),
            std::string::npos)
      << app.settings().messages.back().text;

  // The next frames read the stored tween again; their edits join the step.
  TweenChoiceState next = panels_classic::tween_choice_state(key(1, 5));
  // Entry 4 is Quad Out. The assertion guards the step count below, which would prove little if
  // this choice had changed nothing.
  ASSERT_TRUE(panels_classic::choose_ease(next.ease, 4));
  edit_tween(span_at(doc(), 1, 7), next);
  next = panels_classic::tween_choice_state(key(1, 5));
  ASSERT_TRUE(panels_classic::choose_rotation(next, RotationChoice::Cw));
  // Set after choose_rotation, since that call can put the turns back to 0.
  next.turns = 3;
  edit_tween(span_at(doc(), 1, 7), next);
  EXPECT_EQ(steps(), 1u) << "edits of one span within the merge window";
  EXPECT_TRUE(std::holds_alternative<core::Ease::QuadOut>(key(1, 5).tween->ease.type));
  EXPECT_EQ(key(1, 5).tween->rotate, (core::RotateMode{core::RotateMode::Cw{3}}));

  // Another span's edit has another merge key.
  TweenChoiceState other = panels_classic::tween_choice_state(key(6, 4));
  // Entry 10 is Hold. This edit comes only 16 ms after the last, so the new step is due to the key
  // "tween_6_4", not to elapsed time.
  ASSERT_TRUE(panels_classic::choose_ease(other.ease, 10));
  edit_tween(span_at(doc(), 6, 4), other);
  EXPECT_EQ(steps(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::Ease::Hold>(key(6, 4).tween->ease.type));
  EXPECT_EQ(key(6, 4).tween->kind, core::TweenKind::Shape);

  // The first undo takes back the ease on L6, the second the whole merged step on L1: kind, ease
  // and rotation together.
  app.active_doc_mut().undo();
  app.active_doc_mut().undo();
  EXPECT_FALSE(key(1, 5).tween.has_value()) << "one undo gives the plain span back";
}

TEST_F(ClassicFrameEdits, NoneInTheTweenRowMergesButRemoveTweenIsItsOwnStep) {
  const KeyframeSpan span = span_at(doc(), 1, 0);
  TweenChoiceState v = panels_classic::tween_choice_state(*span.key);
  // Entry 7 is Cubic Out, which differs from the stored linear ease, so this opens a step for the
  // None edit to join.
  ASSERT_TRUE(panels_classic::choose_ease(v.ease, 7));
  edit_tween(span, v);
  v = panels_classic::tween_choice_state(key(1, 0));
  v.kind = TweenKindChoice::None;
  edit_tween(span_at(doc(), 1, 0), v);
  EXPECT_FALSE(key(1, 0).tween.has_value());
  EXPECT_EQ(steps(), 1u) << "None merged with the ease edit before it";
  app.active_doc_mut().undo();
  ASSERT_TRUE(key(1, 0).tween.has_value());
  EXPECT_EQ(key(1, 0).tween->ease, core::Ease{}) << "the tween before both edits";

  // Posted without a merge key. The undo above left no steps, so the removal is the single step
  // counted below.
  frame_with([&](feature::Outbox& out) {
    out.apply(panels_classic::remove_tween_command(span_at(doc(), 1, 0)));
  });
  EXPECT_FALSE(key(1, 0).tween.has_value());
  EXPECT_NE(key(1, 0).motion, nullptr) << "the path stays with the keyframe";
  EXPECT_EQ(steps(), 1u);
  v = panels_classic::tween_choice_state(key(1, 0));
  v.kind = TweenKindChoice::Classic;
  edit_tween(span_at(doc(), 1, 0), v);
  EXPECT_EQ(steps(), 2u) << "a removal never merges with the rows' edits";
}

TEST_F(ClassicFrameEdits, OrientToPathKeepsTheNodesAndRemoveKeepsTheTween) {
  // A copy, so the contour can still be compared after the command has changed the keyframe's
  // path.
  const core::MotionPath before = *key(1, 0).motion;
  frame_with([&](feature::Outbox& out) {
    out.apply(panels_classic::orient_path_command(span_at(doc(), 1, 0), *key(1, 0).motion, true));
  });
  ASSERT_NE(key(1, 0).motion, nullptr);
  EXPECT_TRUE(key(1, 0).motion->orient);
  EXPECT_EQ(key(1, 0).motion->contour, before.contour);
  frame_with([&](feature::Outbox& out) {
    out.apply(panels_classic::remove_path_command(span_at(doc(), 1, 0)));
  });
  EXPECT_EQ(key(1, 0).motion, nullptr);
  ASSERT_TRUE(key(1, 0).tween.has_value());
  EXPECT_EQ(key(1, 0).tween->kind, core::TweenKind::Classic);
  EXPECT_EQ(steps(), 2u) << "each path edit its own step, even within the merge window";
}

TEST_F(ClassicFrameEdits, TheLabelIsSetOnTheSpansKeyframeAndARefusalChangesNothing) {
  // Shown at frame 8, the label goes to the keyframe at 5.
  frame_with([&](feature::Outbox& out) {
    out.apply(panels_classic::frame_label_command(span_at(doc(), 1, 7), "walk"));
  });
  EXPECT_EQ(key(1, 5).label, "walk");
  EXPECT_EQ(steps(), 1u);
  // A full copy of the document, so the comparison after the refusal covers everything in it and
  // not only the label.
  const core::Document kept = doc();
  frame_with([&](feature::Outbox& out) {
    // 201 characters is one over the limit named in the message, the shortest label refused for
    // its length.
    out.apply(panels_classic::frame_label_command(span_at(doc(), 1, 7), std::string(201, 'a')));
  });
  EXPECT_TRUE(core::Document::eq(doc(), kept));
  EXPECT_EQ(steps(), 1u);
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_EQ(app.settings().messages.back().text,
            "Frame Label: Frame labels must be a single line of at most 200 characters.");
}

}  // namespace
}  // namespace kinu::app
