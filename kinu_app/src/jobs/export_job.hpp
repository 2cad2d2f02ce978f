// The export job runner: the body that runs one export on the thread "kinu-job" under an
// exception guard and turns its outcome into the job's one message, and the small job slot it
// is started and polled through (one job at a time, its progress and cancel flag shared).
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "export/job.hpp"
#include "notices/notices.hpp"

namespace kinu::app::jobs {

// The job's one message: the report text, or the complete error sentence.
using ExportJobResult = std::expected<std::string, std::string>;
using Exporter = std::function<io::ExportResult(const io::ExportJob&, io::ExportProgress&)>;

inline constexpr std::string_view export_thread_name = "kinu-job";

// Runs the exporter of the job's format and words its outcome with export_report_text; an
// exception escaping the exporter becomes the failure io::export_crash_text. The job, and so its
// document copy, is released before this returns.
ExportJobResult run_export_job(io::ExportJob job, io::ExportProgress& progress, const Exporter& exporter = io::run_export);

// ---------------------------------------------------------------------------------------------
// The slot

// One message from the worker to the GUI thread; never blocks either side.
struct ExportMailbox {
  std::mutex mutex;
  std::optional<ExportJobResult> message;
  bool sender_gone = false;
};

// The worker's end. Going away without having sent marks the mailbox, however the worker ended.
class ExportSender {
 public:
  explicit ExportSender(std::shared_ptr<ExportMailbox> mailbox) : mailbox_(std::move(mailbox)) {}
  ExportSender(ExportSender&&) noexcept = default;
  ExportSender& operator=(ExportSender&&) = delete;
  ExportSender(const ExportSender&) = delete;
  ExportSender& operator=(const ExportSender&) = delete;
  ~ExportSender();

  void send(ExportJobResult result);

 private:
  std::shared_ptr<ExportMailbox> mailbox_;
};

// The GUI thread's side of a running export.
struct ExportJobHandle {
  std::shared_ptr<ExportMailbox> mailbox;
  std::string label;  // the Export dialog's title, "Export PNG Sequence"
  std::chrono::steady_clock::time_point started;
  std::shared_ptr<io::ExportProgress> progress;  // done and total to show; cancel for the Cancel button
};

// Starts the thread "kinu-job" with the job, its progress and the sending end; the thread is
// never joined. Fails with "The export could not start: {system error}" when no thread can be had.
std::expected<ExportJobHandle, std::string> spawn_export_job(std::string label, io::ExportJob job,
                                                            Exporter exporter = io::run_export);

struct ExportJobNotice {
  NoticeLevel level = NoticeLevel::Info;
  std::string text;
};

// One look at the slot, without blocking: none while the job runs (or the slot is empty).
// Otherwise the slot is emptied and the notice given: "{label}: {text}" at Info, "{label}
// failed: {error}" at Error, and for a worker that ended without sending anything "{label}
// failed: " and io::export_crash_text, so that no job can hold the slot for good.
std::optional<ExportJobNotice> poll_export_job(std::optional<ExportJobHandle>& slot);

}  // namespace kinu::app::jobs
