// The render ahead: its thread, the frames it has pending and their hand-over, its snapshot and
// lead, which frame it draws next and which one playback shows, and the trace.
#include "canvas/stage_ahead.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <span>
#include <sstream>
#include <new>
#include <system_error>

#include "archive/fs.hpp"
#include "gestures/gesture_command.hpp"
#include "jobs/thread.hpp"

namespace kinu::app::canvas {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view ahead_thread_name = "kinu-stage-ahead";
// Added to the render time measured, so that a guess errs toward a frame the clock has not come
// to yet (whose picture waits for it) rather than one it has passed (which is shown late).
constexpr auto lead_margin = std::chrono::milliseconds(2);
// How closely the time the clock comes to a frame is found.
constexpr auto frame_start_precision = std::chrono::microseconds(1);
// Records kept for a trace: about ten minutes of playback at 24 frames a second.
constexpr std::size_t trace_records_most = 30'000;

// What a trace notes: a render ahead, a picture the canvas showed, one given back unseen.
struct TraceRecord {
  enum class Kind : std::uint8_t { Render, Shown, Dropped } kind = Kind::Render;
  std::uint32_t frame = 0;
  std::uint32_t thread = 0;                  // render: which thread ahead
  Clock::time_point clock_at{};              // render: when the clock comes to its frame
  Clock::time_point start{};                 // render: its start; shown, dropped: when
  Clock::time_point end{};                   // render: its end
  std::optional<std::uint32_t> clock_frame;  // shown: the clock's frame then
  bool from_ahead = false;                   // shown
};

double ms_since(Clock::time_point origin, Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - origin).count();
}

// The earliest time in (`before`, `at`] at which the clock shows `frame`, which it shows at `at`
// and not at `before`, to `frame_start_precision`.
Clock::time_point frame_start(const feature::PlaybackFrameAt& frame_at, std::uint32_t frame,
                              Clock::time_point before, Clock::time_point at) {
  if (frame_at(before) == frame) return before;
  while (at - before > frame_start_precision) {
    const Clock::time_point mid = before + (at - before) / 2;
    (frame_at(mid) == frame ? at : before) = mid;
  }
  return at;
}

// On standard error, as warnings and errors are: the thread ahead has no message list of its own.
void report_render_fault(std::uint32_t frame, const char* what) {
  std::fprintf(stderr, "[Error] render ahead of frame %u failed: %s\n", frame + 1, what);
}

}  // namespace

// What the GUI thread and the thread ahead share, under `mutex`.
struct StageAhead::Shared {
  struct Entry {
    std::uint64_t id = 0;
    AheadFrame frame;
    enum class State : std::uint8_t { Queued, Rendering, Done } state = State::Queued;
    std::optional<StageAheadResult> result;  // once done
  };
  struct Plan {
    StageAheadJob job;
    feature::PlaybackFrameAt clock;
    core::Fps fps;
    std::size_t depth = 1;
    AheadFrame last;  // the frame queued last, or the one shown at the plan's start
  };

  mutable std::mutex mutex;
  std::condition_variable wake;  // the threads ahead wait for a queued frame, a release or the end
  mutable std::condition_variable done;  // the GUI thread waits for a picture or for idleness
  std::optional<Plan> plan;
  // The plan's frames in the order the clock comes to them, each queued, rendering or done (two
  // rendering at once may end in either order). A render of a plan since dropped has no entry;
  // its picture is given back.
  std::deque<Entry> pending;
  std::uint64_t next_id = 0;
  std::size_t renders_at_once = 1;
  std::size_t rendering = 0;
  // Pictures given back by the GUI thread, for the caches to fill again.
  std::vector<render::Pixmap> returned;
  // Each thread ahead gives up its cache when it sees a release it has not seen.
  std::uint64_t release = 0;
  std::vector<std::uint64_t> released;
  bool quit = false;
  std::uint64_t renders = 0;
  std::array<Clock::duration, 8> render_times{};
  std::size_t next_time = 0;
  std::shared_ptr<render::BandWorkers> band_workers;
  std::optional<std::filesystem::path> trace_path;
  std::vector<TraceRecord> trace;

  bool queued() const {
    return std::any_of(pending.begin(), pending.end(),
                       [](const Entry& e) { return e.state == Entry::State::Queued; });
  }
  bool releasing() const {
    return std::any_of(released.begin(), released.end(),
                       [&](std::uint64_t seen) { return seen != release; });
  }

  Clock::duration lead() const {
    auto longest = Clock::duration::zero(), second = longest;
    for (const auto t : render_times) {
      if (t > longest) {
        second = longest;
        longest = t;
      } else if (t > second) {
        second = t;
      }
    }
    // A single time seen counts until a second comes.
    const auto lead = second == Clock::duration::zero() ? longest : second;
    return lead == Clock::duration::zero() ? lead : lead + lead_margin;
  }

  // Queues the plan's next frames while fewer than `renders_at_once` are queued or rendering and
  // fewer than `depth` are pending.
  void queue_next(Clock::time_point now) {
    while (plan && pending.size() < plan->depth) {
      const auto running = static_cast<std::size_t>(
          std::count_if(pending.begin(), pending.end(),
                        [](const Entry& e) { return e.state != Entry::State::Done; }));
      if (running >= renders_at_once) return;
      const std::optional<AheadFrame> next =
          frame_to_render_ahead(plan->clock, now, lead(), plan->last, plan->fps);
      if (!next) return;
      pending.push_back({++next_id, *next, Entry::State::Queued, std::nullopt});
      plan->last = *next;
      wake.notify_one();
    }
  }

  // Gives back the pictures of pending[0, count) unseen.
  void give_back_pending(std::size_t count, Clock::time_point now) {
    for (std::size_t k = 0; k < count; ++k) {
      Entry& e = pending[k];
      if (e.result && e.result->picture) returned.push_back(std::move(*e.result->picture));
      note(TraceRecord{
          TraceRecord::Kind::Dropped, e.frame.frame, 0, {}, now, {}, std::nullopt, false});
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
  }

  void note(const TraceRecord& record) {
    if (trace_path && trace.size() < trace_records_most) trace.push_back(record);
  }

  // The trace as lines of tab-separated fields, milliseconds from the first record, written as
  // every whole file is (io::write_file_atomically) under the temporary name "{path}.part".
  void write_trace() const {
    if (!trace_path || trace.empty()) return;
    // Every record has its `start`; the first is the earliest but for a render noted at its end.
    Clock::time_point origin = trace.front().start;
    for (const TraceRecord& r : trace) origin = std::min(origin, r.start);
    std::ostringstream out;
    out << "# render\tframe\tclock_at_ms\tstart_ms\tend_ms\tthread\n# shown\tframe\tat_ms\tclock_frame\tahead|here\n"
           "# dropped\tframe\tat_ms\n";
    for (const TraceRecord& r : trace) {
      switch (r.kind) {
        case TraceRecord::Kind::Render:
          out << "render\t" << r.frame << '\t' << ms_since(origin, r.clock_at) << '\t'
              << ms_since(origin, r.start) << '\t' << ms_since(origin, r.end) << '\t' << r.thread
              << '\n';
          break;
        case TraceRecord::Kind::Shown:
          out << "shown\t" << r.frame << '\t' << ms_since(origin, r.start) << '\t'
              << (r.clock_frame ? std::to_string(*r.clock_frame) : std::string("-")) << '\t'
              << (r.from_ahead ? "ahead" : "here") << '\n';
          break;
        case TraceRecord::Kind::Dropped:
          out << "dropped\t" << r.frame << '\t' << ms_since(origin, r.start) << '\n';
          break;
      }
    }
    std::filesystem::path part = *trace_path;
    part += ".part";
    const std::string text = std::move(out).str();
    // A trace that cannot be written is left out: it is a measurement, not the user's work.
    (void)io::write_file_atomically(
        *trace_path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        io::WholeFileWrite{.temp = part});
  }
};

StageAhead::StageAhead(std::shared_ptr<render::BandWorkers> band_workers)
    : shared_(std::make_unique<Shared>()) {
  Shared& s = *shared_;
  s.band_workers = std::move(band_workers);
  if (const char* path = std::getenv(stage_ahead_trace_env); path != nullptr && *path != '\0') {
    s.trace_path = path;
    s.trace.reserve(trace_records_most);
  }
  s.renders_at_once = std::min<std::size_t>(ahead_renders_at_once, render::usable_cores());
  s.released.assign(s.renders_at_once, 0);
  threads_.reserve(s.renders_at_once);
  for (std::size_t k = 0; k < s.renders_at_once; ++k) {
    try {
      threads_.emplace_back([this, k] { work(k); });
    } catch (const std::system_error&) {
      if (k == 0) throw;
      // Fewer renders at once: the one thread renders every frame ahead.
      const std::lock_guard lock(s.mutex);
      s.renders_at_once = k;
      s.released.resize(k);
      break;
    }
  }
}

StageAhead::~StageAhead() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
  }
  shared_->wake.notify_all();
  for (std::thread& t : threads_) t.join();
  shared_->write_trace();
}

void StageAhead::work(std::size_t index) {
  jobs::name_current_thread(ahead_thread_name);
  Shared& s = *shared_;
  // Only this thread touches its cache: the application's serves the GUI thread. Their bands
  // share the application's workers.
  const auto fresh_cache = [&s] {
    render::RenderCache cache = render::new_render_cache();
    cache.band_workers = s.band_workers;
    return cache;
  };
  render::RenderCache cache = fresh_cache();
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&] { return s.quit || s.released[index] != s.release || s.queued(); });
    if (s.quit) return;
    const auto entry = std::find_if(s.pending.begin(), s.pending.end(), [](const Shared::Entry& e) {
      return e.state == Shared::Entry::State::Queued;
    });
    if (entry == s.pending.end()) {
      // Woken for a frame the other thread took.
      if (s.released[index] == s.release) continue;
      s.released[index] = s.release;
      if (!s.releasing()) s.returned.clear();
      lock.unlock();
      cache = fresh_cache();
      lock.lock();
      s.done.notify_all();
      continue;
    }
    entry->state = Shared::Entry::State::Rendering;
    const std::uint64_t id = entry->id;
    const AheadFrame frame = entry->frame;
    StageAheadJob job = s.plan->job;
    job.target.key.frame = frame.frame;
    job.target.clock_at = frame.clock_at;
    // With no more processors than renders at once, each render draws in one band: no item is
    // taken up twice and no band waits out another render's (on two processors 0.95 of the
    // library's playing against 0.92). With more, bands of them all (on four, two bands each
    // showed 0.97 against 1.04). A plan of one picture renders one at a time, in bands of them all.
    const bool one_band_each = s.renders_at_once > 1 && render::usable_cores() <= s.renders_at_once;
    cache.band_count = one_band_each && s.plan->depth > 1 ? 1 : 0;
    ++s.rendering;
    // One picture given back for the one this render takes: taking them all would leave the other
    // thread's cache making new ones while this one's kept more and more.
    std::optional<render::Pixmap> returned;
    if (!s.returned.empty()) {
      returned = std::move(s.returned.back());
      s.returned.pop_back();
    }
    lock.unlock();
    if (returned) cache.frame_memory.keep(std::move(*returned));
    const Clock::time_point started = Clock::now();
    StageAheadResult result;
    // A render that fails gives an empty result, which the canvas replaces by a render of its
    // own: the GUI thread waiting for it is never left waiting. Running out of memory is expected
    // of a large frame; anything else is a fault, and says so.
    try {
      result = render_stage_ahead(job, cache);
    } catch (const std::bad_alloc&) {
      result = StageAheadResult{};
    } catch (const std::exception& e) {
      report_render_fault(frame.frame, e.what());
      result = StageAheadResult{};
    } catch (...) {
      report_render_fault(frame.frame, "an exception of unknown type");
      result = StageAheadResult{};
    }
    result.target = std::move(job.target);
    const Clock::time_point ended = Clock::now();
    lock.lock();
    --s.rendering;
    ++s.renders;
    s.render_times[s.next_time] = ended - started;
    s.next_time = (s.next_time + 1) % s.render_times.size();
    s.note(TraceRecord{TraceRecord::Kind::Render, frame.frame, static_cast<std::uint32_t>(index),
                       frame.clock_at, started, ended, std::nullopt, false});
    const auto own = std::find_if(s.pending.begin(), s.pending.end(),
                                  [&](const Shared::Entry& e) { return e.id == id; });
    if (own != s.pending.end()) {
      own->result = std::move(result);
      own->state = Shared::Entry::State::Done;
    } else if (result.picture) {
      s.returned.push_back(std::move(*result.picture));
    }
    // The thread's next render starts as this one ends, not when the window takes this one.
    s.queue_next(ended);
    s.done.notify_all();
  }
}

void StageAhead::start(StageAheadPlan plan) {
  stopped_ = false;
  planned_ = plan.job.target;
  const AheadFrame shown{plan.job.target.key.frame, plan.job.target.clock_at};
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(shared_->mutex);
  Shared& s = *shared_;
  s.give_back_pending(s.pending.size(), now);
  s.plan = Shared::Plan{std::move(plan.job), std::move(plan.clock), plan.fps,
                        std::clamp<std::size_t>(plan.depth, 1, ahead_pictures_most), shown};
  // A release not yet seen is called off: giving up a cache between this plan's renders would
  // make its frame memory again in the middle of the run.
  std::fill(s.released.begin(), s.released.end(), s.release);
  s.queue_next(now);
}

AheadPendingList StageAhead::pending() const {
  AheadPendingList out;
  std::lock_guard lock(shared_->mutex);
  for (const Shared::Entry& e : shared_->pending) {
    if (out.count == out.items.size()) break;
    out.items[out.count++] = {e.frame, e.state == Shared::Entry::State::Done};
  }
  return out;
}

void StageAhead::keep_clock(feature::PlaybackFrameAt clock) {
  std::lock_guard lock(shared_->mutex);
  Shared& s = *shared_;
  if (!s.plan || !clock) return;
  s.plan->clock = std::move(clock);
  s.queue_next(Clock::now());
}

std::optional<StageAheadResult> StageAhead::take(std::uint32_t frame) {
  if (!planned_) return std::nullopt;
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  const auto entry = std::find_if(s.pending.begin(), s.pending.end(),
                                  [&](const Shared::Entry& e) { return e.frame.frame == frame; });
  if (entry == s.pending.end()) return std::nullopt;
  // The frames before it are ones the clock has passed.
  s.give_back_pending(static_cast<std::size_t>(entry - s.pending.begin()), Clock::now());
  s.done.wait(lock, [&] { return s.pending.front().state == Shared::Entry::State::Done; });
  std::optional<StageAheadResult> taken = std::move(s.pending.front().result);
  s.pending.pop_front();
  s.queue_next(Clock::now());
  return taken;
}

void StageAhead::drop() {
  planned_.reset();
  std::lock_guard lock(shared_->mutex);
  Shared& s = *shared_;
  s.plan.reset();
  s.give_back_pending(s.pending.size(), Clock::now());
}

void StageAhead::give_back(render::Pixmap&& picture) {
  std::lock_guard lock(shared_->mutex);
  shared_->returned.push_back(std::move(picture));
}

void StageAhead::stop() {
  if (stopped_) return;
  stopped_ = true;
  drop();
  snapshot_.reset();
  snapshot_session_.clear();
  bitmaps_.reset();
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->release;
  }
  shared_->wake.notify_all();
}

bool StageAhead::busy() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->rendering > 0 || shared_->queued() || shared_->releasing();
}

void StageAhead::wait_until_idle() const {
  const Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  s.done.wait(lock, [&] { return s.rendering == 0 && !s.queued() && !s.releasing(); });
}

std::size_t StageAhead::renders_at_once() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->renders_at_once;
}

std::uint64_t StageAhead::renders() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->renders;
}

void StageAhead::note_shown(std::uint32_t frame, Clock::time_point at,
                            std::optional<std::uint32_t> clock_frame, bool from_ahead) {
  std::lock_guard lock(shared_->mutex);
  shared_->note(
      TraceRecord{TraceRecord::Kind::Shown, frame, 0, {}, at, {}, clock_frame, from_ahead});
}

std::shared_ptr<const core::Document> StageAhead::snapshot(const doc::DocSession& session) {
  const core::Document& now = session.history.document();
  // Equal documents share their records: the comparison reads pointers unless something changed.
  if (!snapshot_ || snapshot_session_ != session.session_id ||
      !core::Document::eq(*snapshot_, now)) {
    snapshot_ = std::make_shared<const core::Document>(now.clone());
    snapshot_session_ = session.session_id;
    bitmaps_.reset();
  }
  return snapshot_;
}

std::shared_ptr<const SharedBitmaps> StageAhead::decoded_images(const render::RenderCache& here) {
  const auto decoded = [](const auto& entry) { return entry.second.pixmap != nullptr; };
  const auto count = static_cast<std::size_t>(
      std::count_if(here.bitmap_cache.begin(), here.bitmap_cache.end(), decoded));
  if (!bitmaps_ || bitmaps_->size() != count) {
    auto taken = std::make_shared<SharedBitmaps>();
    taken->reserve(count);
    for (const auto& entry : here.bitmap_cache) {
      if (decoded(entry)) taken->push_back(entry);
    }
    bitmaps_ = std::move(taken);
  }
  return bitmaps_;
}

Clock::duration StageAhead::lead() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->lead();
}

std::optional<AheadFrame> frame_to_render_ahead(const feature::PlaybackFrameAt& frame_at,
                                                Clock::time_point now, Clock::duration lead,
                                                AheadFrame last, core::Fps fps) {
  if (!frame_at || fps.num == 0 || fps.den == 0) return std::nullopt;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(fps.den) / static_cast<double>(fps.num)));
  // A frame the clock is about to leave would be passed before its render is shown: within a
  // quarter period of the end of its frame, a time aims at the next one.
  const auto guard = period / 4;
  const auto settled = [&](Clock::time_point t) {
    return frame_at(t + guard) == frame_at(t) ? t : t + guard;
  };
  Clock::time_point at = settled(std::max(now + lead, last.clock_at));
  std::optional<std::uint32_t> next = frame_at(at);
  if (!next) return std::nullopt;
  if (*next == last.frame) {
    // Still the last frame: the one after it comes a frame period later, wherever in its period
    // the time stands (which, settled, is not near the end of either).
    at = settled(at + period);
    next = frame_at(at);
    if (!next || *next == last.frame) return std::nullopt;
  }
  return AheadFrame{*next, frame_start(frame_at, *next, at - period, at)};
}

AheadChoice choose_ahead_frame(std::span<const AheadPending> pending, std::uint32_t clock_frame,
                               Clock::time_point now) {
  if (pending.empty()) return {};
  std::size_t due = 0;
  while (due < pending.size() &&
         (pending[due].frame.frame == clock_frame || now >= pending[due].frame.clock_at))
    ++due;
  if (due == 0) return {AheadChoice::Kind::Hold, 0, pending.front().frame.clock_at};
  for (std::size_t k = due; k-- > 0;) {
    if (pending[k].done) return {AheadChoice::Kind::Show, pending[k].frame.frame, {}};
  }
  return {AheadChoice::Kind::Show, pending.front().frame.frame, {}};
}

namespace {

// Whether the renders ahead are of the session's edited timeline.
bool planned_for(const StageAhead& ahead, const doc::DocSession& session) {
  const std::optional<StageAheadTarget>& planned = ahead.planned();
  return planned && planned->session_id == session.session_id &&
         planned->key.tl == session.edit_context;
}

}  // namespace

AheadChoice ahead_choice(const StageAhead& ahead, const doc::DocSession& session,
                         std::uint32_t clock_frame, Clock::time_point now) {
  if (!planned_for(ahead, session)) return {};
  return choose_ahead_frame(ahead.pending().span(), clock_frame, now);
}

std::optional<Clock::time_point> ahead_next_due(const StageAhead& ahead,
                                                const doc::DocSession& session) {
  if (!planned_for(ahead, session)) return std::nullopt;
  for (const AheadPending& p : ahead.pending()) {
    if (p.frame.frame != session.current_frame) return p.frame.clock_at;
  }
  return std::nullopt;
}

std::size_t ahead_depth(StagePixelSize size) {
  const std::uint64_t bytes = std::uint64_t{size.width} * size.height * 4;
  if (bytes == 0) return ahead_pictures_most;
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(ahead_pictures_budget_bytes / bytes, 1, ahead_pictures_most));
}

StageAheadTarget stage_ahead_target(const StageSources& in, StagePixelSize size) {
  return {stage_key(in, size), stage_look(in.prefs), size, in.session.session_id};
}

StageAheadJob stage_ahead_job(const StageSources& in, StageAhead& ahead,
                              const render::RenderCache& here, StagePixelSize size,
                              AheadFrame frame) {
  StageAheadJob job;
  job.target = stage_ahead_target(in, size);
  job.target.key.frame = frame.frame;
  job.target.clock_at = frame.clock_at;
  job.document = ahead.snapshot(in.session);
  job.bitmaps = ahead.decoded_images(here);
  // Entering or leaving a symbol stops playback, so the chain holds for the whole run.
  if (!in.session.edit_context.is_root()) job.chain = in.session.edit_transform();
  job.view = in.shown_view();
  job.playing = in.playing;
  return job;
}

bool stage_previews(const StageSources& in) {
  return gestures::gesture_to_command({in.tools, in.prefs, &in.session, in.session_index})
             .has_value() ||
         pen_path_preview_command(in).has_value();
}

StageAheadResult render_stage_ahead(const StageAheadJob& job, render::RenderCache& cache) {
  const auto started = Clock::now();
  // An entry of the cache's own stays: the render takes whichever matches the asset's content.
  if (job.bitmaps) {
    for (const auto& [id, entry] : *job.bitmaps) cache.bitmap_cache.try_emplace(id, entry);
  }
  const StageAheadTarget& t = job.target;
  StageAheadResult result;
  auto picture =
      render_stage_scene({*job.document, t.key.tl, t.key.frame, job.chain ? &*job.chain : nullptr,
                          job.view, t.look, job.playing, nullptr},
                         cache, std::nullopt, t.size.width, t.size.height, t.size.scale);
  if (!picture) return result;
  result.notes = std::move(picture->notes);
  result.picture = std::move(picture->pixmap);
  result.render_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  return result;
}

}  // namespace kinu::app::canvas
