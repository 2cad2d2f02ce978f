// The Modern timeline in the studio's own frames, with input through the toolkit's raw-input hook:
// a layer button adds one layer in one undo step, a layer name dragged onto another row moves the
// layer, a selected frame dragged along its row moves the frames, a clip dragged along its layer
// moves the clip, the Loop button writes its preference; and the whole workspace's screenshot
// shows spans, a tween, a label, an audio clip with its waveform and the playhead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/settings.hpp"
#include "studio_prefs.hpp"
#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "archive/save.hpp"
#include "documents_fixture.hpp"
#include "doc/timeline_drag.hpp"
#include "env_var.hpp"
#include "program_shot.hpp"
#include "prefs/store.hpp"
#include "sha256.hpp"
#include "ui_harness.hpp"
#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

using testing::centre_of;

// A second of a fading 440 Hz tone, 16-bit mono at 48 kHz.
std::vector<std::uint8_t> tone_wav() {
  // 48,000 samples at 48 kHz make exactly one second, so t runs from 0 to just under 1 and the
  // fade factor (1 - t) stays positive.
  std::vector<std::int16_t> samples(48'000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    // The last factor swells four times in the second and is zero at t = 0.25, 0.5 and 0.75, so
    // the waveform has visible humps. The product stays within 0.9, at most about 29,490 after
    // scaling, so the cast to 16 bits cannot overflow.
    const double v = std::sin(2 * 3.14159265358979 * 440 * t) * (1 - t) * 0.9 *
                     std::abs(std::sin(3.14159265 * t * 4));
    samples[i] = static_cast<std::int16_t>(v * 32767);
  }
  return testing::wav_bytes(samples);
}

// Ink (keys 0 and 5, a classic tween on 0, the label "middle" on 5), Paint, and Sound with a
// clip of the tone at frame 2.
core::Document timeline_scene() {
  core::Document doc = core::fixture::scene();
  core::Layer& ink = core::shared_layer_mut(doc.root.layers[0]);
  ink.length = 30;
  core::shared_mut(ink.keys.mut().at(0)).tween = core::Tween{};
  auto wav = std::make_shared<core::Bytes>(tone_wav());
  auto sound = std::make_shared<core::Asset>();
  sound->id = core::AssetId{41};
  sound->name = "tone";
  // These figures have to agree with what tone_wav makes: 48 kHz, one channel, 48,000 samples.
  sound->kind.type = core::AssetKind::Audio{48000, 1, 48000};
  sound->sha256 = core::sha256_hex(*wav);
  sound->ext = "wav";
  sound->content = wav;
  // Id 41 has to be free in the fixture, whose picture holds 40, because emplace leaves an
  // existing entry as it is.
  doc.assets.emplace(sound->id, sound);
  // The fixture's picture carries a made-up digest; a saved project must carry the real one.
  core::Asset& picture = core::shared_mut(doc.assets.at(core::AssetId{40}));
  picture.sha256 = core::sha256_hex(*picture.content);
  // Clip starts count samples. At 48 kHz and 24 fps a frame is 2000 samples, so 4000 is the start
  // of frame 2.
  core::shared_layer_mut(doc.root.layers[2]).clips.front().start = 4000;
  return doc;
}

// Runs a whole App on the scene above. Tests describe their input as a function of the frame
// number, and check the document or the preferences once the run has ended.
struct TimelineGui : testing::WindowTest {
  // Declared before app so that the temporary config folder is in place when the App is
  // constructed and outlives it.
  testing::TempConfigDir config{"timeline_gui"};
  App app{prefs()};

  // Static, so it can be called while app is being initialised and by the screenshot test, which
  // has no fixture object. The width of 20 is the base that the zoom test multiplies.
  static prefs::Prefs prefs() {
    prefs::Prefs p = testing::modern_studio_prefs();
    p.timeline_frame_width = 20;
    return p;
  }

  void SetUp() override {
    testing::WindowTest::SetUp();
    // The drag state lives outside the App, so one left over from an earlier test has to be
    // cleared here.
    doc::timeline_drag_set(std::nullopt);
    app.add_document(timeline_scene());
    // A new layer goes above the active one, so the layer button test depends on this choice when
    // it expects the new layer at the front.
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // The screen point of a cell of the grid drawn last.
  static ui::Vec2 cell(double frame, std::uint64_t row) {
    // The geometry is dereferenced unchecked, so a grid must have been drawn before this is
    // called; the callbacks of run_with start late enough for that.
    const doc::TimelineGeometry g = *doc::timeline_geometry_get();
    // The halves aim at the middle of the cell: with no scroll and a width of 40, frame 5 lies 5.5
    // * 40 = 220 to the right of min_x. The row must not lie above first_row, since row is
    // unsigned.
    return {
        static_cast<float>(g.min_x + (frame + 0.5 - g.scroll_frames) * g.frame_width),
        g.min_y + g.ruler_height + g.row_height * (static_cast<float>(row - g.first_row) + 0.5f)};
  }

  // From frame 3 on, the events `at(frame)` asks for; the frames end at `last`.
  void run_with(const char* name, int last,
                const std::function<std::vector<ui::Event>(int frame, ui::Context&)>& at) {
    FrameScript script;
    std::vector<ui::Event> next;
    // Hands over what the last draw asked for and then empties the list, so that each event is
    // delivered once.
    script.input = [&](int, ui::RawInput& in) {
      in.events.insert(in.events.end(), next.begin(), next.end());
      next.clear();
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      // Asked after the update, so the callback sees the accessibility tree and grid geometry of
      // the frame just drawn. Its events reach the toolkit with the next input.
      if (frame >= 3) next = at(frame, ctx);
      return frame < last;
    };
    run(name, script);
  }

  // A press at `from` in frame `first`, moves towards `to` over the next frames, the release at
  // `to`.
  static std::vector<ui::Event> drag_events(int frame, int first, ui::Vec2 from, ui::Vec2 to) {
    // With first = 8 the press comes in frame 8, the moves in 9 to 28 and the release in 29, so a
    // run must last beyond first + 21. Frames before first give a negative step and no events.
    const int step = frame - first;
    constexpr int moves = 20;  // small steps, so that the drag starts on the pressed cell
    if (step == 0) return {testing::move_to(from), testing::primary(from, true)};
    if (step > 0 && step <= moves) {
      // The last move has t = 1, so the pointer is already at the target when the button is
      // released.
      const float t = static_cast<float>(step) / moves;
      return {testing::move_to(from + (to - from) * t)};
    }
    if (step == moves + 1) return {testing::primary(to, false)};
    return {};
  }
};

TEST_F(TimelineGui, TheLayerButtonAddsOneLayerInOneUndoStep) {
  const std::size_t layers = app.active_doc().current_timeline().size();
  const std::size_t undo = app.active_doc().history.undo_steps().size();
  std::optional<ui::Vec2> button;
  run_with("timeline add layer", 40, [&](int frame, ui::Context& ctx) -> std::vector<ui::Event> {
    if (!button) {
      if (const ui::AccessNode* n = ctx.access().find("+ Layer")) button = centre_of(*n);
      if (button) return {testing::move_to(*button), testing::primary(*button, true)};
      return {};
    }
    // The release is repeated until the layer count changes, then input stops. The count below
    // would show a second layer if the extra releases added one.
    if (frame < 40 && app.active_doc().current_timeline().size() == layers)
      return {testing::primary(*button, false)};
    return {};
  });
  ASSERT_TRUE(button) << "the button is in the accessibility tree";
  EXPECT_EQ(app.active_doc().current_timeline().size(), layers + 1);
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), undo + 1);
  EXPECT_EQ(app.active_doc().active_layer_id, app.active_doc().current_timeline().front()->id)
      << "the new layer sits above the active one and becomes active";
}

TEST_F(TimelineGui, ALayerNameDraggedOntoAnotherRowMovesTheLayer) {
  std::optional<ui::Vec2> ink, paint;
  int first = 0;
  run_with("timeline layer drag", 50, [&](int frame, ui::Context& ctx) -> std::vector<ui::Event> {
    if (!ink) {
      const ui::AccessNode* a = ctx.access().find("Ink");
      const ui::AccessNode* b = ctx.access().find("Paint");
      if (a == nullptr || b == nullptr) return {};
      ink = centre_of(*a);
      paint = centre_of(*b);
      // The drag starts one frame later; in this frame the step is -1 and nothing is sent.
      first = frame + 1;
    }
    return drag_events(frame, first, *ink, *paint);
  });
  ASSERT_TRUE(ink);
  const core::LayerList& layers = app.active_doc().current_timeline();
  EXPECT_EQ(layers[0]->name, "Paint");
  EXPECT_EQ(layers[1]->name, "Ink") << "dragged down, the layer lands just below the target";
  EXPECT_EQ(app.active_doc().history.undo_steps().back().label, "Move Layer");
  EXPECT_FALSE(doc::timeline_drag_get());
}

TEST_F(TimelineGui, ASelectedFrameDraggedAlongItsRowMovesTheKeyframe) {
  // Four frames at this width are 160 units, so each of the 20 moves covers 8. The pointer starts
  // 20 from the edge of its cell, and the first two moves stay inside it.
  app.settings().prefs.timeline_frame_width = 40;
  int first = 0;
  run_with("timeline frame drag", 60, [&](int frame, ui::Context&) -> std::vector<ui::Event> {
    // A plain click selects frame 5 first; the drag that follows then takes hold of a selected
    // frame.
    if (frame == 3) return {testing::move_to(cell(5, 0)), testing::primary(cell(5, 0), true)};
    if (frame == 4) return {testing::primary(cell(5, 0), false)};
    if (frame == 6) first = 8;
    // Without this guard, first = 0 would make frame 5 look like step 5 of a drag and send moves
    // too early.
    if (first == 0) return {};
    return drag_events(frame, first, cell(5, 0), cell(9, 0));
  });
  const core::Layer& ink = *app.active_doc().current_timeline()[0];
  EXPECT_TRUE(ink.keys.contains(9));
  EXPECT_FALSE(ink.keys.contains(5));
  EXPECT_EQ(app.active_doc().frame_selection->start, 9u);
  EXPECT_EQ(app.active_doc().current_frame, 9u);
}

TEST_F(TimelineGui, AClipDraggedAlongItsLayerLandsOnAFrame) {
  int first = 0;
  app.settings().prefs.timeline_frame_width = 40;
  run_with("timeline clip drag", 50, [&](int frame, ui::Context&) -> std::vector<ui::Event> {
    // The clip lasts 24 frames from frame 2, so a press on frame 3 lands inside it.
    if (frame == 3) first = 4;
    return drag_events(frame, first, cell(3, 2), cell(6, 2));
  });
  const core::AudioClip& clip = app.active_doc().current_timeline()[2]->clips.front();
  // The drag counts from where the pointer was when the drag began, a step past the press.
  EXPECT_EQ(clip.start % 2000, 0u) << "on the first sample of a frame at 24 fps";
  EXPECT_GT(clip.start, 4000u);
  // Twenty moves were sent, yet the whole drag counts as one undo step.
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
}

TEST_F(TimelineGui, TheLoopButtonWritesItsPreference) {
  std::optional<ui::Vec2> loop;
  run_with("timeline loop", 20, [&](int, ui::Context& ctx) -> std::vector<ui::Event> {
    if (!loop) {
      if (const ui::AccessNode* n = ctx.access().find("Loop")) loop = centre_of(*n);
      if (loop) return {testing::move_to(*loop), testing::primary(*loop, true)};
      return {};
    }
    // Releases go out until the preference turns on; after that nothing more is sent that could
    // toggle it back.
    if (!app.settings().prefs.loop_playback) return {testing::primary(*loop, false)};
    return {};
  });
  EXPECT_TRUE(app.settings().prefs.loop_playback);
  EXPECT_TRUE(app.settings().prefs.loop_chosen);
  EXPECT_TRUE(app.settings().prefs_dirty);
}

TEST_F(TimelineGui, TheFrameWidthAfterAZoomOverTheGridShowsOneDecimal) {
  // 20 times this factor, in single precision, is the 37.66114807128906 a pinch left behind.
  constexpr float factor = 1.8830574f;
  std::optional<ui::Vec2> grid;
  bool zoomed = false;
  std::optional<std::string> shown;
  run_with("timeline frame width", 20, [&](int, ui::Context& ctx) -> std::vector<ui::Event> {
    if (!grid) {
      // The zoom event is given only a factor, so the pointer is put over the grid one frame ahead
      // of it.
      grid = cell(3, 0);
      return {testing::move_to(*grid)};
    }
    if (!zoomed) {
      // Sent once, as a second zoom would multiply the width again.
      zoomed = true;
      return {ui::ZoomEvent{factor}};
    }
    // Overwritten in every later frame, so the text compared is the one from the end of the run.
    if (const ui::AccessNode* n = ctx.access().find("Frame width")) shown = n->value;
    return {};
  });
  ASSERT_TRUE(zoomed);
  EXPECT_FLOAT_EQ(app.settings().prefs.timeline_frame_width, 20.0f * factor);
  EXPECT_NE(app.settings().prefs.timeline_frame_width, 37.7f) << "only the text is rounded";
  EXPECT_EQ(shown, "37.7");
}

TEST_F(TimelineGui, OnionSkinShowsItsRangeOnlyWhileOn) {
  std::optional<ui::Vec2> box;
  bool outlines_before = false, outlines_after = false;
  run_with("timeline onion", 30, [&](int, ui::Context& ctx) -> std::vector<ui::Event> {
    if (!box) {
      // Read before the click is sent, while onion skin is still off.
      outlines_before = ctx.access().find("Outlines") != nullptr;
      if (const ui::AccessNode* n = ctx.access().find("Onion skin")) box = centre_of(*n);
      if (box) return {testing::move_to(*box), testing::primary(*box, true)};
      return {};
    }
    if (!app.settings().prefs.onion.enabled) return {testing::primary(*box, false)};
    outlines_after = ctx.access().find("Outlines") != nullptr;
    return {};
  });
  ASSERT_TRUE(box);
  EXPECT_FALSE(outlines_before);
  EXPECT_TRUE(app.settings().prefs.onion.enabled);
  EXPECT_TRUE(outlines_after);
  EXPECT_TRUE(app.settings().prefs_dirty);
}

TEST_F(TimelineGui, TheDeleteButtonOfTheOnlyLayerIsDisabledWithItsReason) {
  // The scene from SetUp has several layers, so a document with a single layer is added for this
  // case.
  app.add_document(core::Document::create("One", 100, 100, 24, 1));
  std::optional<ui::AccessNode> del;
  run_with("timeline delete", 12, [&](int, ui::Context& ctx) -> std::vector<ui::Event> {
    // The node is copied because it is examined after the run, when the tree it came from may be
    // gone.
    if (const ui::AccessNode* n = ctx.access().find("Delete the selected layer")) del = *n;
    return {};
  });
  ASSERT_TRUE(del);
  EXPECT_TRUE(del->disabled);
  EXPECT_EQ(del->description,
            "Delete the selected layer\nA timeline must keep at least one layer.");
}

TEST_F(TimelineGui, ADoubleClickedNameIsRenamedInOneUndoStepAndEscapeKeepsIt) {
  // Both passes use the same App, so the second starts from the name "Line" that the first one
  // left.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Enter");
    std::optional<ui::Vec2> ink;
    int first = 0;
    run_with(escape ? "timeline rename escape" : "timeline rename", 60,
             [&](int frame, ui::Context& ctx) -> std::vector<ui::Event> {
               if (!ink) {
                 const ui::AccessNode* n = ctx.access().find(escape ? "Line" : "Ink");
                 if (n == nullptr) return {};
                 ink = centre_of(*n);
                 first = frame + 1;
               }
               const int step = frame - first;
               switch (step) {
                 // Two presses and releases in four successive frames make the double click.
                 case 0: return {testing::move_to(*ink), testing::primary(*ink, true)};
                 case 1: return {testing::primary(*ink, false)};
                 case 2: return {testing::primary(*ink, true)};
                 case 3: return {testing::primary(*ink, false)};
                 // Three Backspaces are enough to clear "Ink". Each is released before the next
                 // press, so they count as separate strokes.
                 case 6:
                 case 8:
                 case 10: return {testing::key(ui::Key::Backspace, true)};
                 case 7:
                 case 9:
                 case 11: return {testing::key(ui::Key::Backspace, false)};
                 case 12: return {testing::typed("Line")};
                 case 14: return {testing::key(escape ? ui::Key::Escape : ui::Key::Enter, true)};
                 case 15: return {testing::key(escape ? ui::Key::Escape : ui::Key::Enter, false)};
                 default: return {};
               }
             });
    ASSERT_TRUE(ink);
    EXPECT_EQ(app.active_doc().current_timeline()[0]->name, "Line");
    // The history carries over between passes, so one step after both means only Enter recorded a
    // rename.
    EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u) << "the Escape run adds no step";
    EXPECT_FALSE(app.active_doc().pending_rename);
  }
}

TEST(TimelineScreenshot, TheModernWorkspaceShowsSpansTweenLabelClipWaveformAndPlayhead) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir = testing::program_shot_folder("timeline-shot");
  prefs::Prefs prefs = TimelineGui::prefs();
  prefs.onion.enabled = true;
  const auto image = testing::program_shot(dir, prefs, timeline_scene());
  // Has to come before count, which dereferences the image.
  ASSERT_TRUE(image) << image.error();
  // The colours the grid draws in: the classic tween's span, the clip, its waveform, the playhead.
  const auto count = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return testing::count_rgb(*image, r, g, b);
  };
  // The limits are low on purpose of presence: they ask whether a colour appears in some quantity,
  // not for an exact area.
  EXPECT_GT(count(184, 166, 236), 100u) << "the tween span";
  EXPECT_GT(count(46, 110, 70), 100u) << "the audio clip";
  EXPECT_GT(count(170, 230, 180), 20u) << "the waveform";
  EXPECT_GT(count(230, 40, 40), 20u) << "the playhead";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kinu::app
