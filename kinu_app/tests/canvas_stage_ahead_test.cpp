// The stage rendered ahead during playback: shown only when it is exactly the picture the canvas
// must show, byte for byte the picture rendered here, the frame rendered next, which frame
// playback shows, renders that follow each other without the window, two at once, one pool of
// band workers with the frame loop, and nothing left running once playback stops.
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "canvas/stage_ahead.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "canvas/stage_image.hpp"
#include "doc/session.hpp"
#include "render.hpp"
#include "env_var.hpp"
#include "stage_fixture.hpp"

namespace kinu::app::canvas {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A clock that shows one set frame at every time (none: the run is over); the thread ahead reads
// it too.
class SetClock {
 public:
  void set(std::optional<std::uint32_t> frame) { frame_->store(frame ? std::int64_t{*frame} : -1); }
  feature::PlaybackFrameAt function() const {
    return [frame = frame_](Clock::time_point) -> std::optional<std::uint32_t> {
      const std::int64_t f = frame->load();
      if (f < 0) return std::nullopt;
      return static_cast<std::uint32_t>(f);
    };
  }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> frame_ =
      std::make_shared<std::atomic<std::int64_t>>(-1);
};

// The canvas of a playing session beside a render ahead, whose clock shows the frame `guess` sets.
struct AheadRig {
  doc::DocSession session{fixture::tweened_box_document({}), std::nullopt};
  prefs::Prefs prefs = fixture::modern_stage_prefs();
  tools::ToolState tools;
  bool playing = true;
  CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  StagePixelSize size{60, 40, 1.0f};
  StageAhead ahead{render::shared_band_workers(cache)};
  SetClock clock;

  // The stage at the canvas's top-left corner, the pasteboard right of and below it.
  AheadRig() { session.view.pan = {0, 0}; }

  void guess(std::uint32_t frame) { clock.set(frame); }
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
    auto up = refresh_stage_picture(sources(), cache, state, size, &ahead, clock.function());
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
  // The frames pending ahead.
  std::vector<std::uint32_t> pending_frames() const {
    std::vector<std::uint32_t> frames;
    for (const AheadPending& p : ahead.pending()) frames.push_back(p.frame.frame);
    return frames;
  }
  // Frame 0 shown, frame 1 rendered ahead and done.
  void frame_zero_with_one_ahead() {
    session.current_frame = 0;
    guess(1);
    const auto first = frame();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->from_ahead);
    ASSERT_TRUE(ahead.planned());
    ahead.wait_until_idle();
    EXPECT_EQ(pending_frames(), std::vector<std::uint32_t>{1});
  }
};

TEST(StageAhead, EachFrameOfAPlaybackComesAheadAndEqualsTheOneRenderedHere) {
  AheadRig rig;
  rig.frame_zero_with_one_ahead();
  std::vector<std::uint8_t> last = rig.rendered_here();
  for (std::uint32_t f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    rig.session.current_frame = f;
    rig.guess(f + 1);
    const auto up = rig.frame();
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->from_ahead);
    EXPECT_EQ(up->rgba, rig.rendered_here());
    EXPECT_NE(up->rgba, last) << "the box moves from frame to frame";
    last = up->rgba;
    EXPECT_EQ(up->width, 60u);
    EXPECT_EQ(up->height, 40u);
    EXPECT_EQ(*rig.state.stage_key, stage_key(rig.sources(), rig.size));
    rig.ahead.wait_until_idle();
    EXPECT_EQ(rig.pending_frames(), std::vector<std::uint32_t>{f + 1});
    // An unchanged frame shows what it showed and starts nothing more.
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.pending_frames(), std::vector<std::uint32_t>{f + 1});
  }
}

// With the trace asked for, the render ahead leaves a whole file of its records when it ends, and
// no temporary file beside it.
TEST(StageAhead, ATraceIsWrittenWholeWhenTheRenderAheadEnds) {
  const testing::TempConfigDir dir("ahead-trace");
  const std::filesystem::path trace = dir.path() / "trace.tsv";
  {
    const testing::EnvVar env(stage_ahead_trace_env, trace.c_str());
    AheadRig rig;
    rig.frame_zero_with_one_ahead();
    rig.session.current_frame = 1;
    rig.guess(2);
    ASSERT_TRUE(rig.frame());
    rig.ahead.wait_until_idle();
  }
  std::ifstream in(trace);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "# render\tframe\tclock_at_ms\tstart_ms\tend_ms\tthread");
  bool render = false;
  for (std::string line; std::getline(in, line);) render = render || line.starts_with("render\t");
  EXPECT_TRUE(render);
  std::filesystem::path part = trace;
  part += ".part";
  EXPECT_FALSE(std::filesystem::exists(part));
}

TEST(StageAhead, ARenderAheadOfAnyOtherPictureIsDroppedAndTheOneRenderedHereShown) {
  struct Case {
    const char* name;
    std::function<void(AheadRig&)> change;
    bool restarts;  // renders ahead of the next frame follow
  };
  // Each at frame 1, the frame rendered ahead, but for the change.
  const std::vector<Case> cases = {
      {"the clock passed the frame ahead", [](AheadRig& r) { r.session.current_frame = 2; }, true},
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
      {"the workspace", [](AheadRig& r) { r.prefs.workspace = prefs::WorkspaceKind::Classic; },
       true},
      {"the clip to the stage", [](AheadRig& r) { r.prefs.stage_view.modern.clip_to_stage = true; },
       true},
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
    const std::uint32_t next = rig.session.current_frame + 1;
    rig.guess(next);
    const auto up = rig.frame();
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->from_ahead);
    EXPECT_EQ(up->rgba, rig.rendered_here());
    EXPECT_EQ(*rig.state.stage_key, stage_key(rig.sources(), rig.size));
    ASSERT_EQ(rig.ahead.planned().has_value(), c.restarts);
    rig.ahead.wait_until_idle();
    if (c.restarts) {
      EXPECT_EQ(rig.pending_frames(), std::vector<std::uint32_t>{next})
          << "the stale picture is given back unseen";
    } else {
      EXPECT_TRUE(rig.pending_frames().empty());
    }
  }
}

// Renders follow each other on the threads ahead, two at once, until the pictures ahead fill
// what memory allows; taking one starts the next.
TEST(StageAhead, TheNextRendersStartAsTheLastEndUpToTheDepthAhead) {
  AheadRig rig;
  rig.session.current_frame = 0;
  // 24 frames a second from now: each render is of a later frame than the last.
  const Clock::time_point zero = Clock::now();
  const feature::PlaybackFrameAt running =
      [zero](Clock::time_point t) -> std::optional<std::uint32_t> {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t - zero).count() * 24 / 1000 % 6);
  };
  ASSERT_EQ(ahead_depth(rig.size), 3u);
  EXPECT_EQ(ahead_depth({2880, 1800, 1.0f}), 2u) << "21 MB a picture";
  EXPECT_EQ(ahead_depth({3840, 2160, 1.0f}), 1u) << "a 4K picture at a time";
  EXPECT_EQ(rig.ahead.renders_at_once(),
            std::min<std::size_t>(ahead_renders_at_once, render::usable_cores()));
  const std::size_t most = 3;
  const auto check_pending = [&](const AheadPendingList& pending) {
    ASSERT_EQ(pending.size(), most) << "each render started as one ended";
    for (std::size_t k = 0; k < pending.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(pending[k].done);
      EXPECT_NE(pending[k].frame.frame, 0u);
      if (k > 0) {
        EXPECT_LT(pending[k - 1].frame.clock_at, pending[k].frame.clock_at);
        EXPECT_NE(pending[k - 1].frame.frame, pending[k].frame.frame);
      }
    }
  };
  rig.ahead.start({stage_ahead_job(rig.sources(), rig.ahead, rig.cache, rig.size, {0, zero}),
                   running,
                   {24, 1},
                   most});
  rig.ahead.wait_until_idle();
  const AheadPendingList first = rig.ahead.pending();
  check_pending(first);
  EXPECT_EQ(rig.ahead.renders(), most) << "no more while they wait";

  auto taken = rig.ahead.take(first[0].frame.frame);
  ASSERT_TRUE(taken && taken->picture);
  EXPECT_EQ(taken->target.key.frame, first[0].frame.frame);
  rig.ahead.give_back(std::move(*taken->picture));
  rig.ahead.wait_until_idle();
  const AheadPendingList after = rig.ahead.pending();
  check_pending(after);
  EXPECT_EQ(after[0].frame, first[1].frame) << "taking one started the next";
  EXPECT_EQ(rig.ahead.renders(), most + 1);

  // Taking a later frame gives back the ones before it, unseen.
  const auto later = rig.ahead.take(after[1].frame.frame);
  ASSERT_TRUE(later && later->picture);
  EXPECT_EQ(later->target.key.frame, after[1].frame.frame);
  EXPECT_FALSE(rig.ahead.take(after[0].frame.frame)) << "given back";
}

TEST(StageAhead, TheFrameRenderedNextIsTheClocksAfterTheLeadNeverOneBeforeTheLast) {
  // 24 frames a second from `zero`, ten frames, looping or not.
  const Clock::time_point zero{};
  const auto clock_of = [&](bool loop) {
    return feature::PlaybackFrameAt([zero,
                                     loop](Clock::time_point t) -> std::optional<std::uint32_t> {
      const auto frame = std::chrono::duration_cast<std::chrono::nanoseconds>(t - zero).count() *
                         24 / 1'000'000'000;
      if (frame < 10) return static_cast<std::uint32_t>(frame);
      return loop ? static_cast<std::uint32_t>(frame % 10) : 9u;
    });
  };
  const core::Fps fps{24, 1};
  struct Case {
    const char* name;
    bool loop;
    Clock::duration now, lead;
    std::uint32_t last;
    Clock::duration last_at;
    std::optional<std::uint32_t> frame;
  };
  const std::vector<Case> cases = {
      {"the clock's frame after the lead", false, 50ms, 100ms, 1, 50ms, 3},
      {"still the last frame: the next", false, 50ms, 0ms, 1, 50ms, 2},
      {"a frame about to end gives way to the next", false, 50ms, 30ms, 0, 50ms, 2},
      {"never before the frame rendered last", false, 50ms, 0ms, 6, 250ms, 7},
      {"after the one rendered last where the lead reaches it", false, 50ms, 200ms, 5, 210ms, 6},
      {"the next past the end of a loop", true, 380ms, 0ms, 9, 380ms, 0},
      {"nothing after the last of a run that stops", false, 380ms, 0ms, 9, 380ms, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto guess = frame_to_render_ahead(clock_of(c.loop), zero + c.now, c.lead,
                                             {c.last, zero + c.last_at}, fps);
    ASSERT_EQ(guess.has_value(), c.frame.has_value());
    if (!guess) continue;
    EXPECT_EQ(guess->frame, *c.frame);
    // The time given is when the clock comes to the frame.
    EXPECT_EQ(clock_of(c.loop)(guess->clock_at), c.frame);
    EXPECT_EQ(clock_of(c.loop)(guess->clock_at + 10ms), c.frame);
    EXPECT_NE(clock_of(c.loop)(guess->clock_at - 5us), c.frame);
  }
  EXPECT_FALSE(frame_to_render_ahead(nullptr, zero, 0ms, {0, zero}, fps));
}

TEST(StageAhead, PlaybackHoldsUntilTheClockComesToAFrameAheadThenShowsTheLastDoneOne) {
  const Clock::time_point t0 = Clock::now();
  const AheadFrame four{4, t0 + 100ms}, five{5, t0 + 140ms};
  using Kind = AheadChoice::Kind;
  struct Case {
    const char* name;
    std::vector<AheadPending> pending;
    std::uint32_t clock_frame;
    Clock::duration at;
    AheadChoice want;
  };
  const std::vector<Case> cases = {
      {"nothing ahead: the clock's frame", {}, 3, 50ms, {}},
      {"the frame shown", {{four, false}}, 1, 0ms, {Kind::Hold, 0, four.clock_at}},
      {"a frame between", {{four, true}}, 3, 50ms, {Kind::Hold, 0, four.clock_at}},
      {"the frame ahead, rendering", {{four, false}}, 4, 100ms, {Kind::Show, 4, {}}},
      {"the clock's frame ahead a moment early", {{four, true}}, 4, 99ms, {Kind::Show, 4, {}}},
      {"a frame past it: the frame ahead, late", {{four, false}}, 5, 140ms, {Kind::Show, 4, {}}},
      {"the first done, the next due but rendering",
       {{four, true}, {five, false}},
       5,
       150ms,
       {Kind::Show, 4, {}}},
      {"both done and due: the later", {{four, true}, {five, true}}, 5, 150ms, {Kind::Show, 5, {}}},
      {"both done, the first due", {{four, true}, {five, true}}, 4, 120ms, {Kind::Show, 4, {}}},
      {"the first due rendering, the next done early",
       {{four, false}, {five, true}},
       4,
       100ms,
       {Kind::Show, 4, {}}},
      {"both due, the first rendering, the next done",
       {{four, false}, {five, true}},
       5,
       150ms,
       {Kind::Show, 5, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_ahead_frame(c.pending, c.clock_frame, t0 + c.at), c.want);
  }

  AheadRig rig;
  rig.session.current_frame = 1;
  rig.ahead.start({stage_ahead_job(rig.sources(), rig.ahead, rig.cache, rig.size, {1, t0}),
                   [](Clock::time_point) { return std::optional<std::uint32_t>(4); },
                   {24, 1},
                   1});
  EXPECT_EQ(ahead_choice(rig.ahead, rig.session, 4, t0 + 100ms).kind, Kind::Show);
  doc::DocSession other{fixture::tweened_box_document({}), std::nullopt};
  EXPECT_EQ(ahead_choice(rig.ahead, other, 5, t0 + 140ms), AheadChoice{})
      << "another session's renders ahead";
  rig.ahead.drop();
  EXPECT_EQ(ahead_choice(rig.ahead, rig.session, 5, t0 + 140ms), AheadChoice{}) << "dropped";
}

// The frames of the tweened box with 40 more squares in its symbol: enough items for bands.
core::Document banded_document() {
  core::Document doc = fixture::tweened_box_document({.width = 200, .height = 200});
  auto& symbol = *doc.symbols.at(core::SymbolId{50});
  auto& inner = core::shared_layer_mut(symbol.timeline.layers[0]);
  core::ElementList squares;
  for (std::uint64_t k = 0; k < 40; ++k) {
    squares.push_back(fixture::square(200 + k, static_cast<double>(k % 8) * 20,
                                      static_cast<double>(k / 8) * 30, 12,
                                      {static_cast<std::uint8_t>(k * 6), 90, 160, 255}));
  }
  inner.keys[0] = fixture::key_of(std::move(squares));
  return doc;
}

// The band worker threads of the process.
std::size_t band_threads() {
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    n += name == render::band_thread_name;
  }
  return n;
}

// The render ahead draws its bands on the frame loop's workers: the frame loop's frame of the same
// size starts no more threads.
TEST(StageAhead, ItsBandsAndTheFrameLoopsGoToOnePoolOfWorkers) {
  if (render::usable_cores() < 2) GTEST_SKIP() << "one processor: no bands";
  App app;
  app.add_document(banded_document());
  app.settings().prefs.loop_playback = true;
  app.start_playback();
  ASSERT_TRUE(app.media().playback && app.media().stage_ahead);
  doc::DocSession& session = app.active_doc_mut();
  session.view.pan = {0, 0};
  const StagePixelSize size{200, 200, 1.0f};
  const std::size_t before = band_threads();

  const StageSources playing{app.active_doc(), app.active_index(), app.settings().prefs,
                             app.views().tool_state, true};
  app.media().stage_ahead->start(
      {stage_ahead_job(playing, *app.media().stage_ahead, app.media().render_cache, size,
                       {0, Clock::now()}),
       [](Clock::time_point) { return std::optional<std::uint32_t>(2); },
       {24, 1},
       1});
  app.media().stage_ahead->wait_until_idle();
  const auto ahead = app.media().stage_ahead->take(2);
  ASSERT_TRUE(ahead && ahead->picture);
  const std::size_t with_ahead = band_threads();
  EXPECT_GT(with_ahead, before) << "the render ahead drew in bands";

  CanvasState state;
  session.current_frame = 2;
  const StageSources stopped{app.active_doc(), app.active_index(), app.settings().prefs,
                             app.views().tool_state, false};
  auto here = refresh_stage_picture(stopped, app.media().render_cache, state, size,
                                    app.media().stage_ahead.get(), nullptr);
  ASSERT_TRUE(here);
  EXPECT_FALSE(here->from_ahead);
  EXPECT_EQ(band_threads(), with_ahead) << "the frame loop's bands went to the same workers";
  EXPECT_EQ(here->picture.rgba(), ahead->picture->rgba());
}

TEST(StageAhead, NothingRunsOnceStoppedAndTheMemoryIsGivenBack) {
  AheadRig rig;
  rig.frame_zero_with_one_ahead();
  rig.session.current_frame = 1;
  rig.guess(2);
  ASSERT_TRUE(rig.frame());
  ASSERT_TRUE(rig.ahead.planned());
  rig.ahead.stop();
  EXPECT_FALSE(rig.ahead.planned());
  rig.ahead.wait_until_idle();
  EXPECT_FALSE(rig.ahead.busy());
  EXPECT_TRUE(rig.pending_frames().empty());
  const std::uint64_t renders = rig.ahead.renders();
  // Stopped: the canvas renders here and starts nothing ahead.
  rig.playing = false;
  rig.session.current_frame = 3;
  const auto up = rig.frame();
  ASSERT_TRUE(up);
  EXPECT_FALSE(up->from_ahead);
  EXPECT_FALSE(rig.ahead.planned());
  EXPECT_FALSE(rig.ahead.busy());
  EXPECT_EQ(rig.ahead.renders(), renders);
}

TEST(StageAhead, StoppingTheApplicationsPlaybackLeavesNothingRunning) {
  App app;
  app.add_document(fixture::tweened_box_document({}));
  app.settings().prefs.loop_playback = true;
  app.start_playback();
  ASSERT_TRUE(app.media().playback && app.media().stage_ahead);
  // The canvas's first frame of the run starts the next ones ahead.
  CanvasState state;
  const StageSources in{app.active_doc(), app.active_index(), app.settings().prefs,
                        app.views().tool_state, true};
  const feature::PlaybackFrameAt clock = [](Clock::time_point) {
    return std::optional<std::uint32_t>(1);
  };
  auto up = refresh_stage_picture(in, app.media().render_cache, state, {60, 40, 1.0f},
                                  app.media().stage_ahead.get(), clock);
  ASSERT_TRUE(up);
  ASSERT_TRUE(app.media().stage_ahead->planned());
  app.stop_playback();
  ui::WindowFrame frame;
  app.advance_playback(frame);
  EXPECT_FALSE(app.media().stage_ahead->planned());
  app.media().stage_ahead->wait_until_idle();
  EXPECT_FALSE(app.media().stage_ahead->busy());
}

}  // namespace
}  // namespace kinu::app::canvas
