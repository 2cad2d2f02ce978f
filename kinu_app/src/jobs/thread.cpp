// Worker threads: naming, the registry of running workers and the bounded wait at shutdown.
#include "jobs/thread.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kinu::app::jobs {
namespace {

// Lives for the whole process, so that a worker still running while static objects are
// destroyed never touches a destroyed registry.
struct Registry {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::shared_ptr<WorkerControl>> running;
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

bool is_continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

void mark_finished(WorkerControl& control) {
  std::lock_guard lock(control.mutex_);
  control.finished_ = true;
}

std::string os_thread_name(std::string_view name) {
  if (name.size() <= os_thread_name_max) return std::string(name);
  std::size_t n = os_thread_name_max;
  while (n > 0 && is_continuation_byte(static_cast<unsigned char>(name[n]))) --n;
  return std::string(name.substr(0, n));
}

void name_current_thread(std::string_view name) {
  const std::string os_name = os_thread_name(name);
  pthread_setname_np(pthread_self(), os_name.c_str());
}

bool WorkerControl::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancel_;
}

void WorkerControl::cancel() {
  std::lock_guard lock(mutex_);
  cancel_ = true;
}

void WorkerControl::own_temp_files(std::filesystem::path folder, std::string name_prefix) {
  std::lock_guard lock(mutex_);
  owned_.push_back(Owned{std::move(folder), std::move(name_prefix)});
}

std::size_t WorkerControl::remove_temp_files() const {
  std::vector<Owned> owned;
  {
    std::lock_guard lock(mutex_);
    owned = owned_;
  }
  std::size_t removed = 0;
  for (const auto& o : owned) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(o.folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.starts_with(o.prefix) && std::filesystem::remove(it->path(), ec)) ++removed;
    }
  }
  return removed;
}

bool WorkerControl::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

std::shared_ptr<WorkerControl> spawn_worker(std::string name, std::string_view spawn_failure,
                                            std::function<void(WorkerControl&)> body) {
  auto control = std::make_shared<WorkerControl>();
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    r.running.push_back(control);
  }
  try {
    std::thread thread([control, name = std::move(name), task = std::move(body)]() mutable {
      name_current_thread(name);
      {
        // Moved in here so that what the body owns (a document copy, a channel's sending end)
        // is gone before the worker counts as ended.
        auto run = std::move(task);
        try {
          run(*control);
        } catch (...) {
          // The result was never sent; the receiver sees the sender gone.
        }
      }
      mark_finished(*control);
      Registry& reg = registry();
      {
        std::lock_guard lock(reg.mutex);
        std::erase(reg.running, control);
      }
      reg.ended.notify_all();
    });
    thread.detach();
  } catch (const std::system_error& e) {
    // Ending the program here would lose every unsaved document. The body never runs: what it
    // was to send is dropped with it, so its receiver sees a gone sender and reports a failure.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(spawn_failure.size()), spawn_failure.data(),
                 e.what());
    mark_finished(*control);
    std::lock_guard lock(r.mutex);
    std::erase(r.running, control);
  }
  return control;
}

std::size_t finish_workers(std::chrono::milliseconds limit) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  for (const auto& w : r.running) w->cancel();
  r.ended.wait_for(lock, limit, [&] { return r.running.empty(); });
  for (const auto& w : r.running) w->remove_temp_files();
  return r.running.size();
}

}  // namespace kinu::app::jobs
