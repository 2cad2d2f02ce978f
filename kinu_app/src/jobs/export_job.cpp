// The export job runner on the job slot.
#include "jobs/export_job.hpp"

#include <optional>

namespace kinu::app::jobs {

JobResult run_export_job(io::ExportJob job, io::ExportProgress& progress,
                         const Exporter& exporter) {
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

JobHandle spawn_export_job(std::string label, io::ExportJob job, Exporter exporter) {
  JobBody body = [job = std::move(job),
                  exporter = std::move(exporter)](JobContext& context) mutable -> JobResult {
    // The exporters write ".{name}.tmp-…" beside their target (a PNG sequence: beside each file).
    const std::filesystem::path folder =
        job.path.parent_path().empty() ? "." : job.path.parent_path();
    context.control.own_temp_files(folder, "." + job.path.filename().string() + ".tmp-");
    io::ExportProgress progress;
    progress.forward = context.progress;
    return run_export_job(std::move(job), progress, exporter);
  };
  return spawn_job(std::move(label), std::move(body), io::export_crash_text);
}

}  // namespace kinu::app::jobs
