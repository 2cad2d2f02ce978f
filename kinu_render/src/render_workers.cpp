// The worker threads that draw the bands of one frame at a time for a render cache.
#include <system_error>
#include <utility>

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

}  // namespace kinu::render
