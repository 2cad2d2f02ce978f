// The export job runner: the body that runs one export on the job thread "kinu-job" under an
// exception guard and turns its outcome into the job's one message.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "export/job.hpp"
#include "jobs/job.hpp"

namespace kinu::app::jobs {

using Exporter = std::function<io::ExportResult(const io::ExportJob&, io::ExportProgress&)>;

// Runs the exporter of the job's format and words its outcome with export_report_text; an
// exception escaping the exporter becomes the failure io::export_crash_text. The job, and so its
// document copy, is released before this returns.
JobResult run_export_job(io::ExportJob job, io::ExportProgress& progress,
                         const Exporter& exporter = io::run_export);

// Starts the job in the job slot: its progress reaches the handle's counters, the handle's
// cancel stops it, its temporary files are known to the shutdown, and a worker that ends without
// its message is reported with io::export_crash_text.
JobHandle spawn_export_job(std::string label, io::ExportJob job,
                           Exporter exporter = io::run_export);

}  // namespace kinu::app::jobs
