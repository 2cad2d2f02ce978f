// The stage rendered ahead during playback: while the window lays out, uploads and presents one
// frame, a thread of its own, with a render cache of its own (and so band workers of its own),
// renders the frame the playback clock will show next from a value snapshot. The canvas shows a render ahead only when its key, look, size and session are
// exactly those of the picture the window must show; any other is dropped.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// What identifies the picture of a render ahead: the canvas's key, the look, the pixel size with
// its scale, and the session; and a time at which the playback clock shows its frame.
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

// The thread ahead and what the canvas keeps of it between frames. Every member function but the
// destructor is for the GUI thread.
class StageAhead {
 public:
  StageAhead();
  // Waits for a render in progress.
  ~StageAhead();
  StageAhead(const StageAhead&) = delete;
  StageAhead& operator=(const StageAhead&) = delete;

  // Renders `job` next: after the render in progress, if any; a job started before and not yet
  // begun is never rendered. The job becomes the wanted one.
  void start(StageAheadJob job);
  // The target of the wanted render; none when none is.
  const std::optional<StageAheadTarget>& wanted() const { return wanted_; }
  // Waits for the wanted render and takes its result; none when no render is wanted.
  std::optional<StageAheadResult> take();
  // Waits until the wanted render is done or `deadline` has come.
  void wait_for_wanted(std::chrono::steady_clock::time_point deadline) const;
  // The wanted render is not: its result, when it comes, is kept as memory only.
  void drop();
  // A taken result's picture, once uploaded, for a later render to fill.
  void give_back(render::Pixmap&& picture);
  // Drops the wanted render and the snapshot; once the thread is idle, its cache is given up
  // whole (frame memory, decoded images, band workers), to be made again at the next start.
  void stop();
  // Whether a render runs or waits to run.
  bool busy() const;
  // Blocks until nothing runs or waits to run, for tests.
  void wait_until_idle() const;
  // Renders finished since the start, for tests.
  std::uint64_t renders() const;

  // The document as an immutable value shared by the renders of one document state, made again
  // when the session's document differs from the one kept; with it, the images `here` (the
  // application's cache) has decoded, taken again when it holds others.
  std::shared_ptr<const core::Document> snapshot(const doc::DocSession& session);
  std::shared_ptr<const SharedBitmaps> decoded_images(const render::RenderCache& here);

  // How long after a render ahead starts the next frame reads the playback clock: the second
  // largest of the last few times seen (one frame that took long, a menu opened, moves no later
  // guess), and a little more. Zero before the first.
  std::chrono::steady_clock::duration lead() const;
  // The playback clock read at `now`: the first reading after a start measures the lead.
  void note_clock_read(std::chrono::steady_clock::time_point now);

 private:
  struct Shared;
  void work();

  std::unique_ptr<Shared> shared_;
  std::optional<StageAheadTarget> wanted_;
  std::shared_ptr<const core::Document> snapshot_;
  std::string snapshot_session_;
  std::shared_ptr<const SharedBitmaps> bitmaps_;
  std::optional<std::chrono::steady_clock::time_point> started_at_;
  std::array<std::chrono::steady_clock::duration, 8> leads_{};
  std::size_t next_lead_ = 0;
  bool stopped_ = true;
  std::thread thread_;
};

// The frame to render ahead after `shown` and a time at which the clock shows it: the clock's frame
// at `now` + `lead`, or when that is still `shown`, the next one it comes to (one frame period of
// `fps` later); a frame that ends within a quarter period of that time gives way to the one after
// it. None when the run ends first.
struct AheadFrame {
  std::uint32_t frame = 0;
  std::chrono::steady_clock::time_point clock_at;
  bool operator==(const AheadFrame&) const = default;
};
std::optional<AheadFrame> frame_to_render_ahead(const feature::PlaybackFrameAt& frame_at, std::chrono::steady_clock::time_point now,
                                                std::chrono::steady_clock::duration lead, std::uint32_t shown,
                                                core::Fps fps);

// Whether the playback clock, at `clock_frame` at `now`, has not come to the frame rendered ahead
// for the session yet. Playback then keeps the session at its current frame: the frames the clock
// passes meanwhile are left out, as the frames a render outlasts are, since no picture of theirs
// could be shown before the one ahead.
bool clock_before_ahead(const StageAhead& ahead, const doc::DocSession& session, std::uint32_t clock_frame,
                        std::chrono::steady_clock::time_point now);

// The frame playback shows once the clock, at `clock_frame` at `now`, has come to the frame rendered
// ahead for the session: that frame, also where the clock has already gone on past it. The render
// was of the frame the clock showed at the time the guess gave; a window that reads the clock
// later than that shows it late, as it shows every frame late by what its render outlasts the
// lead, rather than drop it and render the clock's frame again. The clock's frame where no render
// ahead is wanted for the session.
std::uint32_t frame_due(const StageAhead& ahead, const doc::DocSession& session, std::uint32_t clock_frame,
                        std::chrono::steady_clock::time_point now);

// The target of the stage picture of these sources at this size.
StageAheadTarget stage_ahead_target(const StageSources& in, StagePixelSize size);
// The render of these sources' stage at the frame ahead instead of their current one, without a
// preview. The document and the images decoded `here` are the snapshot `ahead` keeps.
StageAheadJob stage_ahead_job(const StageSources& in, StageAhead& ahead, const render::RenderCache& here,
                              StagePixelSize size, AheadFrame frame);
// Whether the sources show a gesture's or the pen path's preview, which is never rendered ahead.
bool stage_previews(const StageSources& in);

// The render ahead's picture, on its own thread: the job's decoded images added to the cache where
// it has none of its own, `render_stage_scene` of the job into the cache's frame memory, then the
// texture's bytes in memory the cache keeps.
StageAheadResult render_stage_ahead(const StageAheadJob& job, render::RenderCache& cache);

}  // namespace kinu::app::canvas
