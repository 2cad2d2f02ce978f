// The stage rendered ahead during playback: two threads of their own, each with a render cache of
// its own whose bands go to the band workers of the canvas's cache, render the frames the playback
// clock will show from a value snapshot, each thread its next frame as soon as its last is done,
// up to a picture or two ahead of the window. The canvas shows a render ahead only when its key,
// look, size and session are exactly those of the picture the window must show; any other is
// dropped.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "canvas/stage_image.hpp"
#include "canvas/stage_render.hpp"
#include "canvas/state.hpp"
#include "doc/session.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "render.hpp"

namespace kinu::app::canvas {

// Set to any value, playback renders every frame on the GUI thread as it did before renders
// ahead: for benchmarks that compare the two.
inline constexpr const char* no_stage_ahead_env = "KINU_NO_STAGE_AHEAD";
// Set to a file's path, the render ahead writes there when it ends a line for each render (its
// frame, when the clock comes to it, when the render started and ended) and for each picture the
// canvas showed during playback (its frame, when, the clock's frame then, where it was rendered):
// a trace of playback for benchmarks.
inline constexpr const char* stage_ahead_trace_env = "KINU_STAGE_AHEAD_TRACE";

// Pictures rendered ahead, done or rendering, and not yet shown take at most this much memory,
// and there are at most three: the default window's canvas (2.8 MB a picture) and a 1080p one
// (8.3 MB) hold three (two done ahead of the clock while a third renders), a 4K canvas (33 MB)
// one. A plan of more is held to the most.
inline constexpr std::uint64_t ahead_pictures_budget_bytes = 48ull << 20;
inline constexpr std::size_t ahead_pictures_most = 3;
// Renders ahead at once (on a machine of one processor, one). While one waits for its slowest
// band, or evaluates and plans its frame alone, the band workers draw the other's bands, and a
// band held up by the window's own work on the same processors holds up only its render: on four
// processors shared with the window two at once showed 12–29 % more frames a second than one.
inline constexpr std::size_t ahead_renders_at_once = 2;

// What identifies the picture of a render ahead: the canvas's key, the look, the pixel size with
// its scale, and the session; and the time at which the playback clock comes to its frame.
struct StageAheadTarget {
  StageKey key;
  StageLook look;
  StagePixelSize size;
  std::string session_id;
  std::chrono::steady_clock::time_point clock_at{};
};

// The images the application's cache holds decoded, which the render ahead takes instead of
// decoding them a second time: decoded pixmaps are never changed, only replaced.
using SharedBitmaps = std::vector<std::pair<core::AssetId, render::BitmapEntry>>;

// One render ahead: what it draws, as values the GUI thread never changes afterwards. The
// document and the decoded images are shared by every render of the same document state.
struct StageAheadJob {
  StageAheadTarget target;
  std::shared_ptr<const core::Document> document;
  std::shared_ptr<const SharedBitmaps> bitmaps;
  std::optional<doc::EditTransform> chain;  // the in-place edits around the edited timeline, if any
  doc::DocView view;
  bool playing = false;
};

struct StageAheadResult {
  StageAheadTarget target;
  std::optional<render::Pixmap> picture;  // none when the render made no picture
  std::vector<std::string> notes;         // the frame's warnings
  double render_ms = 0.0;                 // on the thread ahead
};

// A frame of playback and the time at which the clock comes to it.
struct AheadFrame {
  std::uint32_t frame = 0;
  std::chrono::steady_clock::time_point clock_at;
  bool operator==(const AheadFrame&) const = default;
};

// The renders ahead of one stretch of playback: the picture shown when it starts (its job, whose
// frame and `clock_at` are that picture's), the clock, which the threads ahead read too (so a
// function of the time alone, over values), and how many pictures may be ahead, done or
// rendering.
struct StageAheadPlan {
  StageAheadJob job;
  feature::PlaybackFrameAt clock;
  core::Fps fps;
  std::size_t depth = 1;
};

// A frame rendered ahead or rendering, and whether its picture is done.
struct AheadPending {
  AheadFrame frame;
  bool done = false;
};
// The frames pending ahead, in the order the clock comes to them, without taking memory (the GUI
// thread reads them every frame).
struct AheadPendingList {
  std::array<AheadPending, ahead_pictures_most> items{};
  std::size_t count = 0;
  std::span<const AheadPending> span() const { return {items.data(), count}; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.begin() + static_cast<std::ptrdiff_t>(count); }
  std::size_t size() const { return count; }
  const AheadPending& operator[](std::size_t k) const { return items[k]; }
};

// What playback shows once the clock has been read: the clock's own frame (nothing is rendered
// ahead for it), the frame it shows now (`hold`, until the clock comes to the first frame ahead),
// or a frame rendered ahead (`show`).
struct AheadChoice {
  enum class Kind : std::uint8_t { Clock, Hold, Show };
  Kind kind = Kind::Clock;
  std::uint32_t frame = 0;                      // show
  std::chrono::steady_clock::time_point until;  // hold
  bool operator==(const AheadChoice&) const = default;
};

// The threads ahead and what the canvas keeps of them between frames. Every member function but
// the destructor is for the GUI thread.
class StageAhead {
 public:
  // Bands go to `band_workers` (the canvas's cache's, so that the frame loop's renders and these
  // take turns on one set of threads); none: the cache ahead starts its own.
  explicit StageAhead(std::shared_ptr<render::BandWorkers> band_workers = nullptr);
  // Waits for the renders in progress; writes the trace when one is asked for.
  ~StageAhead();
  StageAhead(const StageAhead&) = delete;
  StageAhead& operator=(const StageAhead&) = delete;

  // Renders the frames after the plan's, each the one the clock shows when its render is expected
  // to end and never one before the last started, `renders_at_once` at a time, until `depth`
  // pictures are done or rendering; whatever an earlier plan left is dropped, and a cache not yet
  // given up after a stop is kept for this plan.
  void start(StageAheadPlan plan);
  // The target of the plan's pictures but for their frame; none while no plan is.
  const std::optional<StageAheadTarget>& planned() const { return planned_; }
  // The frames rendered ahead and rendering, in the order the clock comes to them.
  AheadPendingList pending() const;
  // A newer reading of the clock for the frames chosen from now on.
  void keep_clock(feature::PlaybackFrameAt clock);
  // Waits for `frame`'s picture and takes it, giving back those before it unseen; none when the
  // frame is not among the pending ones (then nothing changes).
  std::optional<StageAheadResult> take(std::uint32_t frame);
  // The plan is not: its pictures are given back unseen, the one rendering when it is done.
  void drop();
  // A taken result's picture, once uploaded, for a later render to fill.
  void give_back(render::Pixmap&& picture);
  // Drops the plan and the snapshot; once each thread is idle, its cache is given up whole (frame
  // memory, decoded images), to be made again at the next start.
  void stop();
  // Whether a render runs or waits to run.
  bool busy() const;
  // Blocks until nothing runs or waits to run, for tests.
  void wait_until_idle() const;
  // Renders finished since the start, and how many run at once, for tests.
  std::uint64_t renders() const;
  std::size_t renders_at_once() const;
  // For the trace: the canvas showed `frame` at `at`, the clock at `clock_frame`, a picture
  // rendered ahead or in the frame loop.
  void note_shown(std::uint32_t frame, std::chrono::steady_clock::time_point at,
                  std::optional<std::uint32_t> clock_frame, bool from_ahead);

  // The document as an immutable value shared by the renders of one document state, made again
  // when the session's document differs from the one kept; with it, the images `here` (the
  // application's cache) has decoded, taken again when it holds others.
  std::shared_ptr<const core::Document> snapshot(const doc::DocSession& session);
  std::shared_ptr<const SharedBitmaps> decoded_images(const render::RenderCache& here);

  // How long a render ahead takes (beside the other one running): the second largest of the last
  // few render times (one frame that took long, a menu opened beside it, moves no later guess),
  // and a little more. Zero before the first.
  std::chrono::steady_clock::duration lead() const;

 private:
  struct Shared;
  void work(std::size_t index);

  std::unique_ptr<Shared> shared_;
  std::optional<StageAheadTarget> planned_;
  std::shared_ptr<const core::Document> snapshot_;
  std::string snapshot_session_;
  std::shared_ptr<const SharedBitmaps> bitmaps_;
  bool stopped_ = true;
  std::vector<std::thread> threads_;
};

// The frame to render after `last` (the frame last rendered ahead, or the one shown) and the time
// the clock comes to it: the clock's frame at `now` + `lead`, but never one before `last`, and
// when that is still `last`, the next one the clock comes to (one frame period of `fps` later); a
// frame that ends within a quarter period of that time gives way to the one after it. None when
// the run ends first.
std::optional<AheadFrame> frame_to_render_ahead(const feature::PlaybackFrameAt& frame_at,
                                                std::chrono::steady_clock::time_point now,
                                                std::chrono::steady_clock::duration lead,
                                                AheadFrame last, core::Fps fps);

// What playback shows with these frames pending ahead (in the order the clock comes to them),
// the clock at `clock_frame` at `now`. A frame is due once the clock has come to it. None due:
// the frame shown holds until the first comes. Else the last due frame whose picture is done,
// also where the clock has already gone on past it: the render was of the frame the clock showed
// when it was expected to end, and a window that reads the clock later than that shows it late,
// as it shows every frame late by what its render outlasts the guess, rather than drop it and
// render the clock's frame again. Where none due is done, the first due, whose render runs.
AheadChoice choose_ahead_frame(std::span<const AheadPending> pending, std::uint32_t clock_frame,
                               std::chrono::steady_clock::time_point now);

// `choose_ahead_frame` of what `ahead` has pending for the session's edited timeline; the clock's
// frame for another session or timeline, or where nothing is pending.
AheadChoice ahead_choice(const StageAhead& ahead, const doc::DocSession& session,
                         std::uint32_t clock_frame, std::chrono::steady_clock::time_point now);

// When the clock comes to the first frame pending ahead for the session's edited timeline other
// than its current one; none where nothing else is pending for it.
std::optional<std::chrono::steady_clock::time_point> ahead_next_due(const StageAhead& ahead,
                                                                    const doc::DocSession& session);

// How many pictures of this size may be ahead, done or rendering.
std::size_t ahead_depth(StagePixelSize size);

// The target of the stage picture of these sources at this size.
StageAheadTarget stage_ahead_target(const StageSources& in, StagePixelSize size);
// The render of these sources' stage at `frame` instead of their current one, without a preview.
// The document and the images decoded `here` are the snapshot `ahead` keeps.
StageAheadJob stage_ahead_job(const StageSources& in, StageAhead& ahead,
                              const render::RenderCache& here, StagePixelSize size,
                              AheadFrame frame);
// Whether the sources show a gesture's or the pen path's preview, which is never rendered ahead.
bool stage_previews(const StageSources& in);

// The render ahead's picture, on its own thread: the job's decoded images added to the cache where
// it has none of its own, `render_stage_scene` of the job into the cache's frame memory, then the
// texture's bytes in memory the cache keeps.
StageAheadResult render_stage_ahead(const StageAheadJob& job, render::RenderCache& cache);

}  // namespace kinu::app::canvas
