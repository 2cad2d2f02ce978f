// The background job slot: one job at a time on the "kinu-job" thread, its shared progress and
// cancel request, and the one result it sends back, polled once per frame.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/channel.hpp"
#include "jobs/thread.hpp"
#include "notices/notices.hpp"

namespace kinu::app::jobs {

inline constexpr std::string_view job_thread_name = "kinu-job";
inline constexpr std::string_view autosave_thread_name = "kinu-autosave";
// The standard-error line of a thread that cannot be started.
inline constexpr std::string_view job_spawn_failure = "spawn job thread";
inline constexpr std::string_view autosave_spawn_failure = "spawn autosave thread";

// A success text, or a complete error sentence.
using JobResult = std::expected<std::string, std::string>;

// Written by the worker, read by the GUI thread for display only; a frame may see `done` of one
// report and `total` of another.
struct JobCounters {
  std::atomic<std::uint32_t> done{0};
  std::atomic<std::uint32_t> total{0};
};

// What a job's body is handed: the progress callback its exporters call, and its control for
// the temporary files it writes. The callback stores done and total and answers false once the
// job is to stop (the user's Cancel or the program's end).
struct JobContext {
  std::function<bool(std::uint32_t done, std::uint32_t total)> progress;
  WorkerControl& control;
};
using JobBody = std::function<JobResult(JobContext&)>;

// The GUI thread's side of a running job.
struct JobHandle {
  Receiver<JobResult> result;
  std::string label;
  std::chrono::steady_clock::time_point started;
  std::shared_ptr<JobCounters> counters;
  std::shared_ptr<WorkerControl> control;
  // What a worker that ended without its message is reported with.
  std::string ended_text;

  // done ÷ total for the progress bar: 0 while total is 0, at most 1.
  double fraction() const;
  // The Cancel button; the job ends only when its message arrives.
  void cancel() { control->cancel(); }
};

// Stores the report into the counters; false once the job is to stop.
bool job_progress(JobCounters& counters, const WorkerControl& control, std::uint32_t done,
                  std::uint32_t total);

// The failure text of a worker that ended without sending its result.
inline constexpr std::string_view worker_ended_text =
    "it stopped without reporting a result. Please report this.";

// Starts `body` on a "kinu-job" thread; its return value is the job's one message.
JobHandle spawn_job(std::string label, JobBody body,
                    std::string_view ended_text = worker_ended_text);

struct JobNotice {
  notices::NoticeLevel level = notices::NoticeLevel::Info;
  std::string text;
};
// One non-blocking look at the job's channel. The notice of its message ("{label}: {text}" at
// Info, "{label} failed: {error}" at Error), or of a worker gone without one (its ended_text),
// which counts as a failure so that the slot is freed; none while the job still runs. With a notice
// the caller empties the slot.
std::optional<JobNotice> poll_job(JobHandle& job);

}  // namespace kinu::app::jobs
