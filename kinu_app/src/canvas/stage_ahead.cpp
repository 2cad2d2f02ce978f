// The render ahead: its thread and hand-over, its snapshot and lead, and which frame it draws.
#include "canvas/stage_ahead.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "gestures/gesture_command.hpp"
#include "jobs/thread.hpp"

namespace kinu::app::canvas {

namespace {

constexpr std::string_view ahead_thread_name = "kinu-stage-ahead";
// Added to the lead measured, so that a guess errs toward a frame the clock has not come to yet
// (which playback waits for) rather than one it has passed (which is dropped).
constexpr auto lead_margin = std::chrono::milliseconds(2);

}  // namespace

// What the GUI thread and the thread ahead share, under `mutex`.
struct StageAhead::Shared {
  mutable std::mutex mutex;
  std::condition_variable wake;          // the thread ahead waits for a job, a release or the end
  mutable std::condition_variable done;  // the GUI thread waits for a result or for idleness
  std::optional<StageAheadJob> queued;
  std::uint64_t queued_id = 0;
  std::uint64_t running_id = 0;  // 0: nothing renders
  std::uint64_t wanted_id = 0;   // 0: no result is wanted
  std::uint64_t next_id = 0;
  std::optional<StageAheadResult> result;  // of `result_id`
  std::uint64_t result_id = 0;
  // Pictures given back by the GUI thread, for the cache to fill again.
  std::vector<render::Pixmap> returned;
  bool release = false;
  bool quit = false;
  std::uint64_t renders = 0;
};

StageAhead::StageAhead() : shared_(std::make_unique<Shared>()) { thread_ = std::thread([this] { work(); }); }

StageAhead::~StageAhead() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
  }
  shared_->wake.notify_one();
  thread_.join();
}

void StageAhead::work() {
  jobs::name_current_thread(ahead_thread_name);
  // Only this thread touches the cache: the application's serves the GUI thread.
  render::RenderCache cache = render::new_render_cache();
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&] { return s.quit || s.queued || s.release; });
    if (s.quit) return;
    if (!s.queued) {
      s.release = false;
      s.returned.clear();
      lock.unlock();
      cache = render::new_render_cache();
      lock.lock();
      s.done.notify_all();
      continue;
    }
    StageAheadJob job = std::move(*s.queued);
    s.queued.reset();
    const std::uint64_t id = s.queued_id;
    s.running_id = id;
    std::vector<render::Pixmap> returned = std::move(s.returned);
    s.returned.clear();
    lock.unlock();
    for (auto& picture : returned) cache.frame_memory.keep(std::move(picture));
    StageAheadResult result;
    try {
      result = render_stage_ahead(job, cache);
    } catch (...) {
      // Out of memory: an empty result, which the canvas replaces by a render of its own; the GUI
      // thread waiting for it is never left waiting.
      result = StageAheadResult{};
    }
    result.target = std::move(job.target);
    lock.lock();
    s.running_id = 0;
    ++s.renders;
    if (id == s.wanted_id) {
      s.result = std::move(result);
      s.result_id = id;
    } else if (result.picture) {
      s.returned.push_back(std::move(*result.picture));
    }
    s.done.notify_all();
  }
}

void StageAhead::start(StageAheadJob job) {
  stopped_ = false;
  wanted_ = job.target;
  started_at_ = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(shared_->mutex);
    Shared& s = *shared_;
    if (s.result && s.result->picture) s.returned.push_back(std::move(*s.result->picture));
    s.result.reset();
    s.queued = std::move(job);
    s.queued_id = ++s.next_id;
    s.wanted_id = s.queued_id;
    s.release = false;
  }
  shared_->wake.notify_one();
}

std::optional<StageAheadResult> StageAhead::take() {
  if (!wanted_) return std::nullopt;
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  s.done.wait(lock, [&] { return s.result && s.result_id == s.wanted_id; });
  std::optional<StageAheadResult> taken = std::move(s.result);
  s.result.reset();
  s.wanted_id = 0;
  wanted_.reset();
  return taken;
}

void StageAhead::wait_for_wanted(std::chrono::steady_clock::time_point deadline) const {
  if (!wanted_) return;
  const Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  s.done.wait_until(lock, deadline, [&] { return s.result && s.result_id == s.wanted_id; });
}

void StageAhead::drop() {
  wanted_.reset();
  std::lock_guard lock(shared_->mutex);
  Shared& s = *shared_;
  s.wanted_id = 0;
  s.queued.reset();
  if (s.result && s.result->picture) s.returned.push_back(std::move(*s.result->picture));
  s.result.reset();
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
  started_at_.reset();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->release = true;
  }
  shared_->wake.notify_one();
}

bool StageAhead::busy() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->running_id != 0 || shared_->queued.has_value() || shared_->release;
}

void StageAhead::wait_until_idle() const {
  const Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  s.done.wait(lock, [&] { return s.running_id == 0 && !s.queued && !s.release; });
}

std::uint64_t StageAhead::renders() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->renders;
}

std::shared_ptr<const core::Document> StageAhead::snapshot(const doc::DocSession& session) {
  const core::Document& now = session.history.document();
  // Equal documents share their records: the comparison reads pointers unless something changed.
  if (!snapshot_ || snapshot_session_ != session.session_id || !core::Document::eq(*snapshot_, now)) {
    snapshot_ = std::make_shared<const core::Document>(now.clone());
    snapshot_session_ = session.session_id;
    bitmaps_.reset();
  }
  return snapshot_;
}

std::shared_ptr<const SharedBitmaps> StageAhead::decoded_images(const render::RenderCache& here) {
  const auto decoded = [](const auto& entry) { return entry.second.pixmap != nullptr; };
  const auto count = static_cast<std::size_t>(std::count_if(here.bitmap_cache.begin(), here.bitmap_cache.end(), decoded));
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

std::chrono::steady_clock::duration StageAhead::lead() const {
  auto longest = std::chrono::steady_clock::duration::zero(), second = longest;
  for (const auto lead : leads_) {
    if (lead > longest) {
      second = longest;
      longest = lead;
    } else if (lead > second) {
      second = lead;
    }
  }
  // A single time seen counts until a second comes.
  const auto lead = second == std::chrono::steady_clock::duration::zero() ? longest : second;
  return lead == std::chrono::steady_clock::duration::zero() ? lead : lead + lead_margin;
}

void StageAhead::note_clock_read(std::chrono::steady_clock::time_point now) {
  if (!started_at_) return;
  leads_[next_lead_] = now - *started_at_;
  next_lead_ = (next_lead_ + 1) % leads_.size();
  started_at_.reset();
}

std::optional<AheadFrame> frame_to_render_ahead(const feature::PlaybackFrameAt& frame_at, std::chrono::steady_clock::time_point now,
                                                std::chrono::steady_clock::duration lead, std::uint32_t shown,
                                                core::Fps fps) {
  if (!frame_at || fps.num == 0 || fps.den == 0) return std::nullopt;
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(fps.den) / static_cast<double>(fps.num)));
  // A frame the clock is about to leave would be passed by a frame that reads the clock a little
  // later than the lead foretells, and its render dropped: within a quarter period of the end of
  // its frame, a time aims at the next one.
  const auto guard = period / 4;
  const auto settled = [&](std::chrono::steady_clock::time_point t) {
    return frame_at(t + guard) == frame_at(t) ? t : t + guard;
  };
  const auto at = settled(now + lead);
  const std::optional<std::uint32_t> next = frame_at(at);
  if (!next) return std::nullopt;
  if (*next != shown) return AheadFrame{*next, at};
  // Still the frame shown: the one after it comes a frame period later, wherever in its period
  // the clock stands now (which, settled, is not near the end of either).
  const std::optional<std::uint32_t> after = frame_at(at + period);
  if (!after || *after == shown) return std::nullopt;
  return AheadFrame{*after, at + period};
}

namespace {

// The render ahead wanted for the session's timeline, if any.
const StageAheadTarget* wanted_for(const StageAhead& ahead, const doc::DocSession& session) {
  const std::optional<StageAheadTarget>& wanted = ahead.wanted();
  if (!wanted || wanted->session_id != session.session_id || !(wanted->key.tl == session.edit_context)) return nullptr;
  return &*wanted;
}

}  // namespace

bool clock_before_ahead(const StageAhead& ahead, const doc::DocSession& session, std::uint32_t clock_frame,
                        std::chrono::steady_clock::time_point now) {
  const StageAheadTarget* wanted = wanted_for(ahead, session);
  // Before `clock_at` the clock stands at the frame ahead or before it.
  return wanted != nullptr && clock_frame != wanted->key.frame && now < wanted->clock_at;
}

std::uint32_t frame_due(const StageAhead& ahead, const doc::DocSession& session, std::uint32_t clock_frame,
                        std::chrono::steady_clock::time_point now) {
  const StageAheadTarget* wanted = wanted_for(ahead, session);
  return wanted != nullptr && now >= wanted->clock_at ? wanted->key.frame : clock_frame;
}

StageAheadTarget stage_ahead_target(const StageSources& in, StagePixelSize size) {
  return {stage_key(in, size), stage_look(in.prefs), size, in.session.session_id};
}

StageAheadJob stage_ahead_job(const StageSources& in, StageAhead& ahead, const render::RenderCache& here,
                              StagePixelSize size, AheadFrame frame) {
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
  return gestures::gesture_to_command({in.tools, in.prefs, &in.session, in.session_index}).has_value() ||
         pen_path_preview_command(in).has_value();
}

StageAheadResult render_stage_ahead(const StageAheadJob& job, render::RenderCache& cache) {
  const auto started = std::chrono::steady_clock::now();
  // An entry of the cache's own stays: the render takes whichever matches the asset's content.
  if (job.bitmaps) {
    for (const auto& [id, entry] : *job.bitmaps) cache.bitmap_cache.try_emplace(id, entry);
  }
  const StageAheadTarget& t = job.target;
  StageAheadResult result;
  auto picture = render_stage_scene({*job.document, t.key.tl, t.key.frame, job.chain ? &*job.chain : nullptr, job.view,
                                     t.look, job.playing, nullptr},
                                    cache, std::nullopt, t.size.width, t.size.height, t.size.scale);
  if (!picture) return result;
  result.notes = std::move(picture->notes);
  result.picture = std::move(picture->pixmap);
  result.render_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace kinu::app::canvas
