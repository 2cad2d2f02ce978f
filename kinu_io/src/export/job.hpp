// An export job as the Export dialog builds it, and the one call that runs the exporter of its
// format with the arguments each exporter takes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "export/export.hpp"
#include "export/sequence.hpp"
#include "export/sheet.hpp"
#include "model.hpp"

namespace kinu::io {

// Owned by the job thread once started; the document is a copy that shares its parts with the
// live one and never sees later edits.
struct ExportJob {
  core::Document document;
  std::filesystem::path path;  // for a PNG sequence: the first file's name as chosen
  std::optional<std::filesystem::path> encoder;  // always present in a Video job
  double scale = 1.0;
  ExportFormat format = ExportFormat::Png;
  std::uint32_t start = 0;    // the dialog's first frame − 1
  std::uint32_t end = 0;      // the dialog's last frame; start + 1 for Png
  std::uint32_t columns = 0;  // 0: automatic
  std::uint32_t padding = 0;
  std::uint32_t crf = 23;
  bool transparent = false;  // not passed to the WAV and video exports
  bool loop_forever = false;
  VideoContainer container = VideoContainer::Mp4;
};

inline constexpr std::uint32_t sequence_job_digits = 4;

// The folder (the chosen path's parent), the prefix of sequence_prefix, 4 digits and the first
// number start + 1, so that files carry the 1-based frame number.
PngSequenceOptions png_sequence_options(const ExportJob& job);
// The sheet at the chosen path and its description beside it, the extension replaced by "json".
SpriteSheetOptions sprite_sheet_options(const ExportJob& job);

// Runs the exporter of the job's format on the job thread. A Video job without an encoder is a
// mistake of the caller's and fails with export_crash_text, as a crash would.
ExportResult run_export(const ExportJob& job, ExportProgress& progress);

}  // namespace kinu::io
