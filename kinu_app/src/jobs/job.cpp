// The job thread, its progress callback and the poll of its result.
#include "jobs/job.hpp"

#include <algorithm>

namespace kinu::app::jobs {

// Runs a job's body on a worker thread and turns what comes back into a notice. Progress reports
// pass through job_progress into atomics that fraction() reads, and the request to stop travels
// back as that call's return value. The body's result goes over a channel, which poll_job reads
// without waiting.
double JobHandle::fraction() const {
  const std::uint32_t total = counters->total.load(std::memory_order_relaxed);
  if (total == 0) return 0.0;
  const double f = static_cast<double>(counters->done.load(std::memory_order_relaxed)) / total;
  // The two loads are separate, so a new done of 30 may meet an old total of 20; the 1.5 is cut to
  // 1.
  return std::min(f, 1.0);
}

bool job_progress(JobCounters& counters, const WorkerControl& control, std::uint32_t done,
                  std::uint32_t total) {
  counters.done.store(done, std::memory_order_relaxed);
  counters.total.store(total, std::memory_order_relaxed);
  return !control.cancelled();
}

JobHandle spawn_job(std::string label, JobBody body, std::string_view ended_text) {
  auto counters = std::make_shared<JobCounters>();
  auto [sender, receiver] = make_channel<JobResult>();
  auto control = spawn_worker(
      std::string(job_thread_name), job_spawn_failure,
      [counters, sender = std::move(sender), task = std::move(body)](WorkerControl& c) mutable {
        // The callback refers to the worker's own counters pointer and control, so a body must not
        // keep it beyond its call.
        JobContext context{[&](std::uint32_t done, std::uint32_t total) {
                             return job_progress(*counters, c, done, total);
                           },
                           c};
        sender.send(task(context));
      });
  return JobHandle{std::move(receiver), std::move(label),   std::chrono::steady_clock::now(),
                   std::move(counters), std::move(control), std::string(ended_text)};
}

std::optional<JobNotice> poll_job(JobHandle& job) {
  auto message = job.result.try_recv();
  if (message) {
    const JobResult& result = *message;
    if (result) return JobNotice{notices::NoticeLevel::Info, job.label + ": " + *result};
    return JobNotice{notices::NoticeLevel::Error, job.label + " failed: " + result.error()};
  }
  // Empty means a sender still exists, so the job may yet report; Disconnected falls through to
  // the failure.
  if (message.error() == RecvError::Empty) return std::nullopt;
  return JobNotice{notices::NoticeLevel::Error, job.label + " failed: " + job.ended_text};
}

}  // namespace kinu::app::jobs
