// The worker threads of a render cache: those that draw the bands of one frame at a time, and
// those that decode the images of a frame at once.
#include <algorithm>
#include <system_error>
#include <utility>

#include <sched.h>

#include "render_cairo.hpp"

namespace kinu::render {

BandWorkers::BandWorkers(unsigned threads) : scratch_(threads) {
  threads_.reserve(threads);
  for (unsigned k = 0; k < threads; ++k) {
    // A thread the system refuses only means fewer helpers: the caller draws the rest.
    try {
      threads_.emplace_back([this, k] { work(k); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

BandWorkers::~BandWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void BandWorkers::drain(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const unsigned index = next_++;
    const std::function<void(unsigned)>& task = *task_;
    lock.unlock();
    std::exception_ptr thrown;
    try {
      task(index);
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    if (thrown && !failure_) failure_ = thrown;
    if (--unfinished_ == 0) done_.notify_all();
  }
}

void BandWorkers::work(unsigned worker) {
  // Whichever bands this thread draws, their thin lines share its one scratch, kept between runs.
  const KeptThinLineScratch kept(scratch_[worker]);
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    drain(lock);
  }
}

void BandWorkers::run(unsigned count, const std::function<void(unsigned)>& task) {
  if (count == 0) return;
  const std::lock_guard one_run(run_mutex_);
  std::unique_lock lock(mutex_);
  task_ = &task;
  next_ = 0;
  count_ = count;
  unfinished_ = count;
  failure_ = nullptr;
  ++generation_;
  wake_.notify_all();
  drain(lock);
  done_.wait(lock, [&] { return unfinished_ == 0; });
  task_ = nullptr;
  count_ = 0;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void BandWorkers::release_memory() {
  // The workers last touched this memory inside a run, which ended under this lock.
  const std::lock_guard lock(mutex_);
  for (auto& scratch : scratch_) std::vector<std::uint32_t>().swap(scratch);
}


// ---------------------------------------------------------------------------------------------
// Bitmap decoders

struct BitmapDecodes::Job {
  Request request;
  enum class State : std::uint8_t { queued, running, done } state = State::queued;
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
    const auto t = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& w) { return w.get_id() == id; });
    if (t == threads_.end()) continue;
    t->join();
    threads_.erase(t);
  }
  exited_.clear();
  const auto waiting = static_cast<unsigned>(std::count_if(
      jobs_.begin(), jobs_.end(), [](const auto& job) { return job->state == Job::State::queued; }));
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
    if (job->state != Job::State::queued) continue;
    job->state = Job::State::running;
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
  job.state = Job::State::done;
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

std::optional<std::expected<Pixmap, RenderError>> BitmapDecodes::take(core::AssetId asset, std::string_view sha256) {
  std::unique_lock lock(mutex_);
  const auto held =
      std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& job) { return job->request.asset == asset; });
  if (held == jobs_.end()) return std::nullopt;
  const std::shared_ptr<Job> job = *held;
  jobs_.erase(held);
  if (job->request.sha256 != sha256) return std::nullopt;
  if (job->state == Job::State::queued) {
    job->state = Job::State::running;
    run(*job, lock);
  }
  while (job->state != Job::State::done) {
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
