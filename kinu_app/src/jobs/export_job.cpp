// The export job runner and its slot.
#include "jobs/export_job.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace kinu::app::jobs {

ExportJobResult run_export_job(io::ExportJob job, io::ExportProgress& progress, const Exporter& exporter) {
  std::optional<io::ExportResult> outcome;
  try {
    outcome = exporter(job, progress);
  } catch (...) {
    outcome.reset();
  }
  { const io::ExportJob released = std::move(job); }  // the document copy goes before the message
  if (!outcome) return std::unexpected(std::string(io::export_crash_text));
  if (!*outcome) return std::unexpected(io::export_report_text(*outcome));
  return io::export_report_text(*outcome);
}

ExportSender::~ExportSender() {
  if (!mailbox_) return;
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->sender_gone = true;
}

void ExportSender::send(ExportJobResult result) {
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->message = std::move(result);
}

std::expected<ExportJobHandle, std::string> spawn_export_job(std::string label, io::ExportJob job, Exporter exporter) {
  ExportJobHandle handle;
  handle.mailbox = std::make_shared<ExportMailbox>();
  handle.label = std::move(label);
  handle.progress = std::make_shared<io::ExportProgress>();
  try {
    std::thread worker([sender = ExportSender(handle.mailbox), job = std::move(job), progress = handle.progress,
                        exporter = std::move(exporter)]() mutable {
      pthread_setname_np(pthread_self(), std::string(export_thread_name).c_str());
      try {
        sender.send(run_export_job(std::move(job), *progress, exporter));
      } catch (...) {
        // Wording the outcome failed (no memory left): nothing was sent, and the sender's going
        // tells the GUI thread so.
      }
    });
    worker.detach();
  } catch (const std::system_error& e) {
    return std::unexpected("The export could not start: " + std::string(e.what()));
  }
  handle.started = std::chrono::steady_clock::now();
  return handle;
}

std::optional<ExportJobNotice> poll_export_job(std::optional<ExportJobHandle>& slot) {
  if (!slot) return std::nullopt;
  std::optional<ExportJobResult> message;
  {
    std::lock_guard lock(slot->mailbox->mutex);
    if (slot->mailbox->message) {
      message = std::move(slot->mailbox->message);
    } else if (slot->mailbox->sender_gone) {
      message = std::unexpected(std::string(io::export_crash_text));
    } else {
      return std::nullopt;
    }
  }
  const std::string label = std::move(slot->label);
  slot.reset();
  if (*message) return ExportJobNotice{NoticeLevel::Info, label + ": " + **message};
  return ExportJobNotice{NoticeLevel::Error, label + " failed: " + message->error()};
}

}  // namespace kinu::app::jobs
