// The worker threads of a render cache: those that draw the bands of one frame at a time, and
// those that decode the images of a frame at once.
#include <algorithm>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <sched.h>

#include "render_cairo.hpp"

namespace kinu::render {

BandWorkers::BandWorkers(unsigned threads) { reserve_threads(threads); }

BandWorkers::~BandWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void BandWorkers::reserve_threads(unsigned threads) {
  const std::lock_guard lock(mutex_);
  while (threads_.size() < threads) {
    Worker& worker = workers_.emplace_back();
    // A thread the system refuses only means fewer helpers: the callers draw the rest.
    try {
      threads_.emplace_back([this, &worker] { work(worker); });
    } catch (const std::system_error&) {
      workers_.pop_back();
      break;
    }
    // Named here rather than by the thread itself, so that the name shows as soon as it runs.
    pthread_setname_np(threads_.back().native_handle(), band_thread_name);
  }
}

unsigned BandWorkers::threads() const {
  const std::lock_guard lock(mutex_);
  return static_cast<unsigned>(threads_.size());
}

void BandWorkers::draw_one(Run& run, std::unique_lock<std::mutex>& lock) {
  const unsigned index = run.next++;
  if (run.next == run.count) runs_.erase(std::find(runs_.begin(), runs_.end(), &run));
  const std::function<void(unsigned)>& task = *run.task;
  lock.unlock();
  std::exception_ptr thrown;
  try {
    task(index);
  } catch (...) {
    thrown = std::current_exception();
  }
  lock.lock();
  if (thrown && !run.failure) run.failure = thrown;
  if (--run.unfinished == 0) done_.notify_all();
}

void BandWorkers::work(Worker& me) {
  // Whichever bands this thread draws, of whichever run, their thin lines share its one scratch.
  const KeptThinLineScratch kept(me.scratch);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || me.release || !runs_.empty(); });
    if (stop_) return;
    if (me.release) {
      std::vector<std::uint32_t>().swap(me.scratch);
      me.release = false;
      continue;
    }
    draw_one(*runs_.front(), lock);
  }
}

void BandWorkers::run(unsigned count, const std::function<void(unsigned)>& task) {
  if (count == 0) return;
  Run run{&task, 0, count, count, nullptr};
  std::unique_lock lock(mutex_);
  runs_.push_back(&run);
  wake_.notify_all();
  // The caller draws bands of its own run only: one of another run could keep it past its own.
  while (run.next < run.count) draw_one(run, lock);
  done_.wait(lock, [&] { return run.unfinished == 0; });
  if (run.failure) std::rethrow_exception(run.failure);
}

void BandWorkers::release_memory() {
  {
    const std::lock_guard lock(mutex_);
    for (Worker& worker : workers_) worker.release = true;
  }
  wake_.notify_all();
}

// Bitmap decoders

struct BitmapDecodes::Job {
  Request request;
  enum class State : std::uint8_t { Queued, Running, Done } state = State::Queued;
  std::optional<std::expected<Pixmap, RenderError>> result;
  std::exception_ptr thrown;
};

BitmapDecodes::~BitmapDecodes() {
  std::vector<std::thread> threads;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
}

void BitmapDecodes::start(std::vector<Request> requests, unsigned threads) {
  std::vector<std::thread> finished;
  const std::lock_guard lock(mutex_);
  for (Request& r : requests) {
    const auto held = std::find_if(jobs_.begin(), jobs_.end(),
                                   [&](const auto& job) { return job->request.asset == r.asset; });
    if (held != jobs_.end()) {
      if ((*held)->request.sha256 == r.sha256) continue;
      jobs_.erase(held);
    }
    auto job = std::make_shared<Job>();
    job->request = std::move(r);
    jobs_.push_back(std::move(job));
  }
  // Workers that left have returned or are about to: joined before more start.
  for (const std::thread::id id : exited_) {
    const auto t = std::find_if(threads_.begin(), threads_.end(),
                                [&](const std::thread& w) { return w.get_id() == id; });
    if (t == threads_.end()) continue;
    t->join();
    threads_.erase(t);
  }
  exited_.clear();
  const auto waiting =
      static_cast<unsigned>(std::count_if(jobs_.begin(), jobs_.end(), [](const auto& job) {
        return job->state == Job::State::Queued;
      }));
  while (working_ < std::min(threads, waiting)) {
    // A thread the system refuses only means fewer helpers: the render decodes the rest.
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;
    }
    ++working_;
  }
}

std::shared_ptr<BitmapDecodes::Job> BitmapDecodes::begin_next() {
  for (const auto& job : jobs_) {
    if (job->state != Job::State::Queued) continue;
    job->state = Job::State::Running;
    return job;
  }
  return nullptr;
}

void BitmapDecodes::run(Job& job, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::optional<std::expected<Pixmap, RenderError>> result;
  std::exception_ptr thrown;
  try {
    result = decode_bitmap(*job.request.content);
  } catch (...) {
    thrown = std::current_exception();
  }
  lock.lock();
  job.result = std::move(result);
  job.thrown = thrown;
  job.state = Job::State::Done;
  finished_.notify_all();
}

void BitmapDecodes::work() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const std::shared_ptr<Job> job = begin_next();
    if (!job) break;
    run(*job, lock);
  }
  --working_;
  exited_.push_back(std::this_thread::get_id());
}

std::optional<std::expected<Pixmap, RenderError>> BitmapDecodes::take(core::AssetId asset,
                                                                      std::string_view sha256) {
  std::unique_lock lock(mutex_);
  const auto held = std::find_if(jobs_.begin(), jobs_.end(),
                                 [&](const auto& job) { return job->request.asset == asset; });
  if (held == jobs_.end()) return std::nullopt;
  const std::shared_ptr<Job> job = *held;
  jobs_.erase(held);
  if (job->request.sha256 != sha256) return std::nullopt;
  if (job->state == Job::State::Queued) {
    job->state = Job::State::Running;
    run(*job, lock);
  }
  while (job->state != Job::State::Done) {
    if (const std::shared_ptr<Job> other = begin_next()) {
      run(*other, lock);
    } else {
      finished_.wait(lock);
    }
  }
  if (job->thrown) std::rethrow_exception(job->thrown);
  return std::move(job->result);
}

void BitmapDecodes::drop() {
  const std::lock_guard lock(mutex_);
  jobs_.clear();
}

BitmapDecodes& bitmap_decodes(RenderCache& cache) {
  if (!cache.bitmap_decodes) cache.bitmap_decodes = std::make_shared<BitmapDecodes>();
  return *cache.bitmap_decodes;
}

// Confined to some of the machine's processors (taskset, a container's cores), a process gains
// nothing from more threads than it has and pays for each.
unsigned usable_cores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned decode_threads(const RenderCache& cache) {
  return cache.decode_threads != 0 ? cache.decode_threads : usable_cores();
}

}  // namespace kinu::render
