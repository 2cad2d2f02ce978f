// The export job runner on the job slot.
#include "jobs/export_job.hpp"

#include <string>

namespace kinu::app::jobs {

JobResult run_export_job(io::ExportJob job, io::ExportProgress& progress,
                         const Exporter& exporter) {
  // The result is worded inside the try, from a result initialised in place: g++ 12 at -O3 left
  // a moved IoError's text owned twice when the result was assigned into an optional here.
  JobResult message = std::unexpected(std::string(io::export_crash_text));
  try {
    const io::ExportResult outcome = exporter(job, progress);
    if (outcome)
      message = io::export_report_text(outcome);
    else
      message = std::unexpected(io::export_report_text(outcome));
  } catch (...) {}
  { const io::ExportJob released = std::move(job); }  // the document copy goes before the message
  return message;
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
