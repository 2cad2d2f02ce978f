// The job's arguments for each exporter.
#include "export/job.hpp"

#include "export/gif.hpp"
#include "export/png.hpp"
#include "export/video.hpp"
#include "export/wav.hpp"

namespace kinu::io {

PngSequenceOptions png_sequence_options(const ExportJob& job) {
  PngSequenceOptions o;
  o.folder = job.path.parent_path();
  o.prefix = sequence_prefix(job.path);
  o.scale = job.scale;
  o.digits = sequence_job_digits;
  o.start = job.start;
  o.end = job.end;
  // The job's start counts from 0, so a range starting at 4 names its first file with 0005's
  // number, 5.
  o.first_number = job.start + 1;
  o.transparent = job.transparent;
  return o;
}

SpriteSheetOptions sprite_sheet_options(const ExportJob& job) {
  SpriteSheetOptions o;
  o.path = job.path;
  o.json_path = job.path;
  // Works on the copy made above, leaving o.path as chosen: walk.png gets its description in
  // walk.json.
  o.json_path.replace_extension("json");
  // 0 stands for automatic, so the options' own default is left in place instead of being
  // overwritten with 0.
  if (job.columns != 0) o.columns = job.columns;
  o.scale = job.scale;
  o.start = job.start;
  o.end = job.end;
  o.padding = job.padding;
  o.transparent = job.transparent;
  return o;
}

ExportResult run_export(const ExportJob& job, ExportProgress& progress) {
  // Each case returns, so the line after the switch is reached only by a value outside the listed
  // formats.
  switch (job.format) {
    case ExportFormat::Png:
      // A single picture takes only the first frame; the job's end is not passed.
      return export_png(job.document, job.start, job.path, job.transparent, job.scale);
    case ExportFormat::PngSequence:
      return export_png_sequence(job.document, png_sequence_options(job), progress);
    case ExportFormat::Gif:
      return export_gif(
          job.document,
          GifOptions{job.path, job.scale, job.start, job.end, job.transparent, job.loop_forever},
          progress);
    case ExportFormat::SpriteSheet:
      return export_sprite_sheet(job.document, sprite_sheet_options(job), progress);
    case ExportFormat::Wav: return export_wav(job.document, job.path, job.start, job.end);
    case ExportFormat::Video:
      // Must precede the call below, since dereferencing an empty optional is undefined behaviour.
      if (!job.encoder) return std::unexpected(IoError::format(std::string(export_crash_text)));
      return export_video(job.document,
                          VideoOptions{job.path, *job.encoder, job.scale, job.start, job.end,
                                       job.crf, job.container},
                          progress);
  }
  return std::unexpected(IoError::format(std::string(export_crash_text)));
}

}  // namespace kinu::io
