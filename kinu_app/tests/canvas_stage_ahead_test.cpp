// The stage rendered ahead during playback: shown only when it is exactly the picture the canvas
// must show, byte for byte the picture rendered here, the frame it guesses, the hold on the frames
// before it, and nothing left running once playback stops.
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "canvas/stage_ahead.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "canvas/stage_image.hpp"
#include "doc/session.hpp"
#include "render.hpp"
#include "stage_fixture.hpp"

namespace kinu::app::canvas {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The canvas of a playing session beside a render ahead, whose guess is the frame `guess` gives.
struct AheadRig {
  doc::DocSession session{fixture::tweened_box_document({}), std::nullopt};
  prefs::Prefs prefs = fixture::modern_stage_prefs();
  tools::ToolState tools;
  bool playing = true;
  CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  StagePixelSize size{60, 40, 1.0f};
  StageAhead ahead;
  std::optional<std::uint32_t> guess;
  feature::PlaybackFrameAt clock = [this](Clock::time_point) { return guess; };

  // The stage at the canvas's top-left corner, the pasteboard right of and below it.
  AheadRig() { session.view.pan = {0, 0}; }

  StageSources sources() const { return {session, 0, prefs, tools, playing}; }
  // What one refresh of the canvas shows.
  struct Shown {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool from_ahead = false;
  };
  // One refresh of the canvas, its picture given back where it came from as the panel gives it
  // back once uploaded.
  std::optional<Shown> frame() {
    auto up = refresh_stage_picture(sources(), cache, state, size, &ahead, clock);
    if (!up) return std::nullopt;
    // Stands for the texture the panel makes from the first picture.
    if (!state.stage_texture) state.stage_texture = ui::TextureHandle{};
    Shown shown{up->picture.rgba(), up->picture.width(), up->picture.height(), up->from_ahead};
    if (up->from_ahead) {
      ahead.give_back(std::move(up->picture));
    } else {
      cache.frame_memory.keep(std::move(up->picture));
    }
    return shown;
  }
  // The picture the sources show now, rendered here in a fresh cache.
  std::vector<std::uint8_t> rendered_here() const {
    render::RenderCache own = render::new_render_cache();
    auto picture = stage_image(sources(), own, size.width, size.height, size.scale);
    EXPECT_TRUE(picture);
    if (!picture) return {};
    return picture->pixmap.rgba();
  }
  // Frame 0 shown, frame 1 rendered ahead and done.
  void frame_zero_with_one_ahead() {
    session.current_frame = 0;
    guess = 1;
    const auto first = frame();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->from_ahead);
    ASSERT_TRUE(ahead.wanted());
    EXPECT_EQ(ahead.wanted()->key.frame, 1u);
    ahead.wait_until_idle();
  }
};

TEST(StageAhead, EachFrameOfAPlaybackComesAheadAndEqualsTheOneRenderedHere) {
  AheadRig rig;
  rig.frame_zero_with_one_ahead();
  std::vector<std::uint8_t> last = rig.rendered_here();
  for (std::uint32_t f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    rig.session.current_frame = f;
    rig.guess = f + 1;
    const auto up = rig.frame();
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->from_ahead);
    EXPECT_EQ(up->rgba, rig.rendered_here());
    EXPECT_NE(up->rgba, last) << "the box moves from frame to frame";
    last = up->rgba;
    EXPECT_EQ(up->width, 60u);
    EXPECT_EQ(up->height, 40u);
    EXPECT_EQ(*rig.state.stage_key, stage_key(rig.sources(), rig.size));
    ASSERT_TRUE(rig.ahead.wanted());
    EXPECT_EQ(rig.ahead.wanted()->key.frame, f + 1);
    // An unchanged frame shows what it showed and starts nothing more.
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.ahead.wanted()->key.frame, f + 1);
  }
}

TEST(StageAhead, ARenderAheadOfAnyOtherPictureIsDroppedAndTheOneRenderedHereShown) {
  struct Case {
    const char* name;
    std::function<void(AheadRig&)> change;
    bool restarts;  // a render ahead of the next frame follows
  };
  // Each at frame 1, the frame rendered ahead, but for the change.
  const std::vector<Case> cases = {
      {"the clock passed the guess", [](AheadRig& r) { r.session.current_frame = 2; }, true},
      {"an edit",
       [](AheadRig& r) {
         core::Command::LayerSetProps hide;
         hide.tl = core::TimelineRef::root();
         hide.layer = core::LayerId{1};
         hide.visible = false;
         ASSERT_TRUE(r.session.apply_command(hide));
       },
       true},
      {"the zoom", [](AheadRig& r) { r.session.view.zoom = 1.5; }, true},
      {"the pan", [](AheadRig& r) { r.session.view.pan.x += 3.0f; }, true},
      {"the pixel width", [](AheadRig& r) { r.size.width = 61; }, true},
      {"the pixel scale", [](AheadRig& r) { r.size.scale = 2.0f; }, true},
      {"the light theme", [](AheadRig& r) { r.prefs.dark_theme = false; }, true},
      {"the workspace", [](AheadRig& r) { r.prefs.workspace = prefs::WorkspaceKind::Classic; }, true},
      {"the clip to the stage", [](AheadRig& r) { r.prefs.stage_view.modern.clip_to_stage = true; }, true},
      {"another session", [](AheadRig& r) { r.session.session_id = "another"; }, true},
      {"a shape drag's preview",
       [](AheadRig& r) {
         r.prefs.object_drawing = true;
         r.tools.tool = tools::ToolKind::Rectangle;
         r.tools.gesture = tools::gesture::ShapeDrag{{1, 1}, {9, 9}, false};
       },
       false},
      {"playback stopped", [](AheadRig& r) { r.playing = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AheadRig rig;
    rig.frame_zero_with_one_ahead();
    rig.session.current_frame = 1;
    c.change(rig);
    rig.guess = rig.session.current_frame + 1;
    const auto up = rig.frame();
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->from_ahead);
    EXPECT_EQ(up->rgba, rig.rendered_here());
    EXPECT_EQ(*rig.state.stage_key, stage_key(rig.sources(), rig.size));
    ASSERT_EQ(rig.ahead.wanted().has_value(), c.restarts);
    if (c.restarts) {
      EXPECT_EQ(rig.ahead.wanted()->key.frame, *rig.guess);
    }
  }
}

TEST(StageAhead, TheGuessIsTheClocksFrameAfterTheLeadElseTheNextOne) {
  // 24 frames a second from `zero`, ten frames, looping or not.
  const Clock::time_point zero{};
  const auto clock_of = [&](bool loop) {
    return feature::PlaybackFrameAt([zero, loop](Clock::time_point t) -> std::optional<std::uint32_t> {
      const auto frame = std::chrono::duration_cast<std::chrono::nanoseconds>(t - zero).count() * 24 / 1'000'000'000;
      if (frame < 10) return static_cast<std::uint32_t>(frame);
      return loop ? static_cast<std::uint32_t>(frame % 10) : 9u;
    });
  };
  const core::Fps fps{24, 1};
  struct Case {
    const char* name;
    bool loop;
    Clock::duration now, lead;
    std::uint32_t shown;
    std::optional<std::uint32_t> frame;
  };
  const std::vector<Case> cases = {
      {"the clock's frame after the lead", false, 50ms, 100ms, 1, 3},
      {"still the frame shown: the next", false, 50ms, 0ms, 1, 2},
      {"a frame about to end gives way to the next", false, 50ms, 30ms, 0, 2},
      {"the next past the end of a loop", true, 380ms, 0ms, 9, 0},
      {"nothing after the last of a run that stops", false, 380ms, 0ms, 9, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto guess = frame_to_render_ahead(clock_of(c.loop), zero + c.now, c.lead, c.shown, fps);
    ASSERT_EQ(guess.has_value(), c.frame.has_value());
    if (!guess) continue;
    EXPECT_EQ(guess->frame, *c.frame);
    // The clock shows the frame at the time the guess gives, and still a little later.
    EXPECT_EQ(clock_of(c.loop)(guess->clock_at), c.frame);
    EXPECT_EQ(clock_of(c.loop)(guess->clock_at + 10ms), c.frame);
  }
  EXPECT_FALSE(frame_to_render_ahead(nullptr, zero, 0ms, 0, fps));
}

TEST(StageAhead, PlaybackHoldsItsFrameUntilTheClockComesToTheFrameAheadThenShowsIt) {
  AheadRig rig;
  rig.session.current_frame = 1;
  const Clock::time_point now = Clock::now();
  StageAheadJob job = stage_ahead_job(rig.sources(), rig.ahead, rig.cache, rig.size, AheadFrame{4, now + 100ms});
  rig.ahead.start(std::move(job));
  struct Case {
    const char* name;
    std::uint32_t clock_frame;
    Clock::duration at;
    bool holds;
    std::uint32_t due;  // where it does not hold
  };
  for (const Case& c : {Case{"the frame shown", 1, 0ms, true, 0}, Case{"a frame between", 3, 50ms, true, 0},
                        Case{"the frame ahead", 4, 90ms, false, 4},
                        Case{"a frame past it: the frame ahead, late", 5, 140ms, false, 4},
                        Case{"between, but once the clock has shown the frame ahead", 3, 100ms, false, 4}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clock_before_ahead(rig.ahead, rig.session, c.clock_frame, now + c.at), c.holds);
    if (!c.holds) {
      EXPECT_EQ(frame_due(rig.ahead, rig.session, c.clock_frame, now + c.at), c.due);
    }
  }
  doc::DocSession other{fixture::tweened_box_document({}), std::nullopt};
  other.current_frame = 1;
  EXPECT_FALSE(clock_before_ahead(rig.ahead, other, 3, now)) << "another session's render ahead";
  EXPECT_EQ(frame_due(rig.ahead, other, 5, now + 140ms), 5u) << "another session's render ahead";
  rig.ahead.drop();
  EXPECT_FALSE(clock_before_ahead(rig.ahead, rig.session, 3, now)) << "dropped";
  EXPECT_EQ(frame_due(rig.ahead, rig.session, 5, now + 140ms), 5u) << "dropped";
}

TEST(StageAhead, NothingRunsOnceStoppedAndTheMemoryIsGivenBack) {
  AheadRig rig;
  rig.frame_zero_with_one_ahead();
  rig.session.current_frame = 1;
  rig.guess = 2;
  ASSERT_TRUE(rig.frame());
  ASSERT_TRUE(rig.ahead.wanted());
  rig.ahead.stop();
  EXPECT_FALSE(rig.ahead.wanted());
  rig.ahead.wait_until_idle();
  EXPECT_FALSE(rig.ahead.busy());
  const std::uint64_t renders = rig.ahead.renders();
  // Stopped: the canvas renders here and starts nothing ahead.
  rig.playing = false;
  rig.session.current_frame = 3;
  const auto up = rig.frame();
  ASSERT_TRUE(up);
  EXPECT_FALSE(up->from_ahead);
  EXPECT_FALSE(rig.ahead.wanted());
  EXPECT_FALSE(rig.ahead.busy());
  EXPECT_EQ(rig.ahead.renders(), renders);
}

TEST(StageAhead, StoppingTheApplicationsPlaybackLeavesNothingRunning) {
  App app;
  app.add_document(fixture::tweened_box_document({}));
  app.settings().prefs.loop_playback = true;
  app.start_playback();
  ASSERT_TRUE(app.media().playback && app.media().stage_ahead);
  // The canvas's first frame of the run starts the next one ahead.
  CanvasState state;
  const StageSources in{app.active_doc(), app.active_index(), app.settings().prefs, app.views().tool_state, true};
  const feature::PlaybackFrameAt clock = [](Clock::time_point) { return std::optional<std::uint32_t>(1); };
  auto up = refresh_stage_picture(in, app.media().render_cache, state, {60, 40, 1.0f}, app.media().stage_ahead.get(), clock);
  ASSERT_TRUE(up);
  ASSERT_TRUE(app.media().stage_ahead->wanted());
  app.stop_playback();
  ui::WindowFrame frame;
  app.advance_playback(frame);
  EXPECT_FALSE(app.media().stage_ahead->wanted());
  app.media().stage_ahead->wait_until_idle();
  EXPECT_FALSE(app.media().stage_ahead->busy());
}

}  // namespace
}  // namespace kinu::app::canvas
