// What every raster, sound and video export shares: the formats, the progress and cancel values,
// the report and its text, the range and scale checks, the rendering of one export frame and
// the writing of an output file through a temporary name.
//
// Sections:
//   formats and results ..... ExportFormat, VideoContainer, ExportReport, export_report_text
//   progress ................ ExportProgress
//   checks .................. check_export_range, check_export_scale, frame_memory_error
//   frames .................. ExportSize, export_frame_size, export_scene, ExportFrame,
//   render_export_frame files ................... ExportTemp, write_new_file, write_export_temp,
//   write_export_file time .................... sample_frame_at, fixed_text
//
// The exporters: png.hpp, gif.hpp, wav.hpp, video.hpp (with tools.hpp and process.hpp),
// sequence.hpp, sheet.hpp; job.hpp builds each one's arguments from an export job.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eval.hpp"
#include "model.hpp"
#include "render.hpp"
#include "util/util.hpp"

namespace kinu::io {

// Formats and results

enum class ExportFormat : std::uint8_t { Png, PngSequence, Gif, SpriteSheet, Wav, Video };
enum class VideoContainer : std::uint8_t { Mp4, Webm };

struct ExportReport {
  std::vector<std::filesystem::path> files;  // in the order written
  std::vector<std::string> notes;            // in the order produced
  std::uint32_t frames = 0;
  std::uint32_t width = 0;  // 0 for sound
  std::uint32_t height = 0;
  bool verified = false;  // read back and checked
};

using ExportResult = std::expected<ExportReport, IoError>;

// The failure of an export that ended on an unexpected exception rather than with its result.
inline constexpr std::string_view export_crash_text =
    "The export crashed internally; no output was kept. Please report this.";

// "{files} file(s), {frames} frame(s), {w}×{h}, verified by decoding" (or "NOT verified"), then
// " — " and the notes joined by "; " when there are any; a failure gives io_error_text.
std::string export_report_text(const ExportResult& result);

// Progress

// Shared by the job thread and the GUI thread for the life of a job. done and total are written
// by the job only, cancel by the GUI only; each value stands alone, so relaxed loads and stores
// suffice and no lock is taken.
struct ExportProgress {
  std::atomic<std::uint32_t> done{0};
  std::atomic<std::uint32_t> total{0};
  std::atomic<bool> cancel{false};
  // Set before the export starts, when the counts go on to a job's own: also told every report,
  // and its false stops the export as cancel does.
  std::function<bool(std::uint32_t done, std::uint32_t total)> forward;

  // Stores both counts; false once cancel is set (or forward says stop), and the exporter then
  // stops.
  bool report(std::uint32_t frames_done, std::uint32_t frames_total);
};

// Checks

inline constexpr double export_scale_min = 0.01;
inline constexpr double export_scale_max = 8.0;

// "The export range is empty." or "The export range ends at frame {end} but the timeline has
// only {length} frame(s)."; the length is timeline_length of the layers.
std::expected<void, IoError> check_export_range(const core::LayerList& layers, std::uint32_t start,
                                                std::uint32_t end);
// "Export scale must be between 1% and 800%." unless the scale is finite and in 0.01 … 8.
std::expected<void, IoError> check_export_scale(double scale);

// The refusal of a frame, sheet or buffer whose memory cannot be had.
IoError frame_memory_error(std::uint64_t width, std::uint64_t height);

// Frames

// The output size of a stage at a scale and the stage-to-pixel transform that fills it exactly.
struct ExportSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  core::Affine transform;
};

// Within 1e-12 of 1 the stage size and the identity; otherwise round(scale × side), halves away
// from zero, each kept in 1 … 4294967295, and x and y scaled by their own factor. Exporters
// check their size limits on this before anything is rendered.
ExportSize export_frame_size(const core::Stage& stage, double scale);

// The main timeline at the frame as every export shows it: hidden and guide layers left out and
// the camera's view applied.
core::EvalScene export_scene(const core::Document& doc, std::uint32_t frame);

// One rendered frame: width × height × 4 bytes of straight RGBA, rows top to bottom.
struct ExportFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The main timeline at the frame as the output shows it: hidden and guide layers left out, the
// camera's view applied, the stage colour under everything unless transparent. The cache is
// one per export, reused for every frame. Fails only when the frame's memory cannot be had.
std::expected<ExportFrame, IoError> render_export_frame(const core::Document& doc,
                                                        render::RenderCache& cache,
                                                        std::uint32_t frame, bool transparent,
                                                        double scale);

// Files

// KINU_FAULT_INJECT names this to make an export's file writes fail as on a full disk.
inline constexpr const char* export_disk_full_fault = "export_disk_full";

// A temporary file beside an export's target ("." + file name + ".tmp-{pid}-{ns}", plus a suffix
// where the encoder needs one), deleted when the guard goes unless it was moved into place.
class ExportTemp {
 public:
  explicit ExportTemp(std::filesystem::path path) : path_(std::move(path)) {}
  ExportTemp(ExportTemp&& other) noexcept : path_(std::move(other.path_)), armed_(other.armed_) {
    other.armed_ = false;
  }
  ExportTemp& operator=(ExportTemp&&) = delete;
  ExportTemp(const ExportTemp&) = delete;
  ExportTemp& operator=(const ExportTemp&) = delete;
  ~ExportTemp() { remove(); }

  // A fresh name beside the target, with `suffix` (".mp4") appended; nothing is created.
  static ExportTemp beside(const std::filesystem::path& target, std::string_view suffix = {});

  const std::filesystem::path& path() const { return path_; }
  // Deletes the file now, ignoring errors; the guard is then spent.
  void remove();
  // Moves the file over the target, keeping no backup; refuses a target that is a folder or
  // read-only. On failure the file is deleted and the target is as it was.
  std::expected<void, IoError> replace(const std::filesystem::path& target);

 private:
  std::filesystem::path path_;
  bool armed_ = true;
};

// Creates or truncates the file and writes all bytes to it; nothing to delete on failure.
std::expected<void, IoError> write_new_file(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes);
// The bytes written to a fresh temporary file beside the target, not yet moved into place.
std::expected<ExportTemp, IoError> write_export_temp(const std::filesystem::path& target,
                                                     std::span<const std::uint8_t> bytes);
// Checks an output file under its temporary name, before it replaces anything.
using ExportVerify = std::function<std::expected<void, IoError>(const std::filesystem::path& temp)>;
// Temporary file, checked by `verify` when given, then the replacement of the target without a
// backup (write_file_atomically); on failure the temporary file is gone and the target as it was.
std::expected<void, IoError> write_export_file(const std::filesystem::path& target,
                                               std::span<const std::uint8_t> bytes,
                                               const ExportVerify& verify = {});

// Time

// ⌈frame × 48000 × den / num⌉, exact: the first 48 kHz sample frame of a video frame.
std::uint64_t sample_frame_at(std::uint64_t frame, const core::Fps& fps);
// The number with exactly `decimals` digits after the point ("0.13", "62.500").
std::string fixed_text(double value, int decimals);

}  // namespace kinu::io
