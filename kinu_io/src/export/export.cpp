// The shared parts of every export: report text, progress, checks, frame rendering and files.
#include "export/export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <charconv>
#include <cmath>
#include <new>

#include "archive/fault.hpp"
#include "archive/fs.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

// Formats and results

std::string export_report_text(const ExportResult& result) {
  // A failed result holds no report, so this return must come before the dereference below.
  if (!result) return io_error_text(result.error());
  const ExportReport& r = *result;
  std::string text = std::to_string(r.files.size()) + " file(s), " + std::to_string(r.frames) +
                     " frame(s), " + std::to_string(r.width) + "\u00d7" + std::to_string(r.height) +
                     ", " + (r.verified ? "verified by decoding" : "NOT verified");
  for (std::size_t i = 0; i < r.notes.size(); ++i) {
    text += i == 0 ? " \u2014 " : "; ";
    text += r.notes[i];
  }
  return text;
}

// Progress

bool ExportProgress::report(std::uint32_t frames_done, std::uint32_t frames_total) {
  done.store(frames_done, std::memory_order_relaxed);
  total.store(frames_total, std::memory_order_relaxed);
  // A refusal from `forward` is stored in `cancel`, which makes it permanent: later reports return
  // false even if `forward` would agree again. The counts are stored first, so they are current
  // while `forward` runs.
  if (forward && !forward(frames_done, frames_total)) cancel.store(true, std::memory_order_relaxed);
  return !cancel.load(std::memory_order_relaxed);
}

// Checks

std::expected<void, IoError> check_export_range(const core::LayerList& layers, std::uint32_t start,
                                                std::uint32_t end) {
  // The range includes start and excludes end. On a timeline of 10 frames, 0 to 10 passes, 0 to 11
  // is refused and 4 to 4 is empty. Start needs no check against the length, since it is below an
  // end that is at most the length.
  const std::uint32_t length = core::timeline_length(layers);
  if (start >= end) return std::unexpected(IoError::format("The export range is empty."));
  if (end > length) {
    return std::unexpected(IoError::format("The export range ends at frame " + std::to_string(end) +
                                           " but the timeline has only " + std::to_string(length) +
                                           " frame(s)."));
  }
  return {};
}

std::expected<void, IoError> check_export_scale(double scale) {
  // The finite test is needed for NaN, which compares false with both bounds and would otherwise
  // pass. The bounds themselves are accepted.
  if (!std::isfinite(scale) || scale < export_scale_min || scale > export_scale_max) {
    return std::unexpected(IoError::format("Export scale must be between 1% and 800%."));
  }
  return {};
}

IoError frame_memory_error(std::uint64_t width, std::uint64_t height) {
  return IoError::format("Not enough memory for an image of " + std::to_string(width) + "x" +
                         std::to_string(height) + " pixels. Reduce the scale.");
}

// Frames

namespace {

// Wide enough to catch a scale that arithmetic left a few bits away from 1, where neighbouring
// doubles lie about 2.2e-16 apart.
constexpr double unit_scale_tolerance = 1e-12;
constexpr double max_side_px = 4294967295.0;

std::uint32_t scaled_side(double scale, std::uint32_t side) {
  const double v = std::round(scale * static_cast<double>(side));
  // Written as a negated comparison because every comparison with NaN is false; `v < 1.0` would
  // let NaN through to the cast. A 40-pixel side at 0.01 gives 0.4, rounds to 0 and becomes 1.
  if (!(v >= 1.0)) return 1;  // 0 and NaN alike
  // Must precede the cast, since converting a double outside the target's range is undefined
  // behaviour.
  if (v >= max_side_px) return UINT32_MAX;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

ExportSize export_frame_size(const core::Stage& stage, double scale) {
  ExportSize size;
  // Returning here leaves the transform at its default, so a full-size export involves no
  // division; a zero stage side still becomes one pixel.
  if (std::abs(scale - 1.0) < unit_scale_tolerance) {
    size.width = std::max(stage.width, 1u);
    size.height = std::max(stage.height, 1u);
    return size;
  }
  size.width = scaled_side(scale, stage.width);
  size.height = scaled_side(scale, stage.height);
  // Each axis by its own factor, so that the stage fills the output where rounding made them
  // differ.
  if (stage.width > 0) size.transform.a = static_cast<double>(size.width) / stage.width;
  if (stage.height > 0) size.transform.d = static_cast<double>(size.height) / stage.height;
  return size;
}

core::EvalScene export_scene(const core::Document& doc, std::uint32_t frame) {
  core::EvalScene scene =
      core::evaluate(doc, core::TimelineRef::root(), frame, core::EvalOptions{});
  // Guides are removed and the camera applied on the evaluated scene, in place; the document
  // itself is const and stays unchanged.
  core::remove_guides(scene);
  core::apply_camera_view(doc, frame, scene);
  return scene;
}

std::expected<ExportFrame, IoError> render_export_frame(const core::Document& doc,
                                                        render::RenderCache& cache,
                                                        std::uint32_t frame, bool transparent,
                                                        double scale) {
  const core::EvalScene scene = export_scene(doc, frame);

  const ExportSize size = export_frame_size(doc.stage, scale);
  render::RenderOptions options;
  options.transform = size.transform;
  // The stage size stays unscaled here while width and height below are output pixels; the
  // transform connects the two.
  options.stage_width = doc.stage.width;
  options.stage_height = doc.stage.height;
  options.width = size.width;
  options.height = size.height;
  options.fill_stage = !transparent;
  options.stage_color = doc.stage.background;

  std::optional<render::Pixmap> pixmap;
  ExportFrame out;
  try {
    pixmap = render::render_to_pixmap(cache, doc, scene, options);
    if (pixmap) out.rgba = render::unpremultiply(*pixmap);
  } catch (const std::bad_alloc&) {
    // unpremultiply can run out of memory after the pixmap was made. Without this reset the check
    // below would pass and return a frame with no pixels.
    pixmap.reset();
  }
  if (!pixmap) return std::unexpected(frame_memory_error(size.width, size.height));
  out.width = size.width;
  out.height = size.height;
  return out;
}

// Files

ExportTemp ExportTemp::beside(const fs::path& target, std::string_view suffix) {
  // `+=` appends to the file name itself, where `/` would start a new path component and leave the
  // target's folder.
  fs::path temp = temp_file_name(target);
  temp += std::string(suffix);
  return ExportTemp(std::move(temp));
}

void ExportTemp::remove() {
  if (!armed_) return;
  // Disarmed before the unlink, so one guard deletes at most once; a later call, the destructor or
  // a moved-from guard does nothing.
  armed_ = false;
  ::unlink(path_.c_str());
}

std::expected<void, IoError> ExportTemp::replace(const fs::path& target) {
  auto replaced = replace_with_backup(path_, target, std::nullopt);
  if (!replaced) {
    remove();
    return std::unexpected(replaced.error());
  }
  // The file now lives under the target's name, so the destructor has nothing left to delete.
  armed_ = false;
  return {};
}

std::expected<void, IoError> write_new_file(const fs::path& path,
                                            std::span<const std::uint8_t> bytes) {
  // Existing content is lost as soon as this succeeds, and the mode applies only to a newly
  // created file. Close-on-exec keeps the descriptor out of programs started meanwhile.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, new_file_mode));
  if (!fd) return std::unexpected(os_error(errno));
  if (auto ok = write_all(fd.get(), bytes); !ok) return ok;
  // Tested after the bytes are written, so the simulated full disk leaves a file behind, which the
  // caller has to clear up.
  if (auto ok = fault_io_error(export_disk_full_fault); !ok)
    return std::unexpected(os_error(ENOSPC));
  // The result of closing is passed on because some write errors only show up there.
  return fd.close();
}

std::expected<ExportTemp, IoError> write_export_temp(const fs::path& target,
                                                     std::span<const std::uint8_t> bytes) {
  // The guard exists before the file does, so a write that fails halfway is cleaned up on return.
  ExportTemp temp = ExportTemp::beside(target);
  if (auto ok = write_new_file(temp.path(), bytes); !ok) return std::unexpected(ok.error());
  return temp;
}

std::expected<void, IoError> write_export_file(const fs::path& target,
                                               std::span<const std::uint8_t> bytes,
                                               const ExportVerify& verify) {
  return write_file_atomically(target, bytes,
                               {.verify = verify, .disk_full_fault = export_disk_full_fault});
}

// Time

std::uint64_t sample_frame_at(std::uint64_t frame, const core::Fps& fps) {
  assert(fps.num != 0 && "a document's frame rate is never 0");
  using u128 = unsigned __int128;
  // Widening `frame` first makes the whole product 128 bits wide, so a large frame number does not
  // wrap at 64.
  const u128 scaled = u128{frame} * 48'000u * fps.den;
  const u128 q = scaled / fps.num;
  // Rounds up by the remainder, without floating point. At 30000/1001 frames per second, frame 1
  // gives 48048000 / 30000: quotient 1601, remainder 18000, result 1602. At 24/1 it is exactly
  // 2000.
  return static_cast<std::uint64_t>(q + (scaled % fps.num != 0 ? 1 : 0));
}

std::string fixed_text(double value, int decimals) {
  char buffer[64];
  // to_chars ignores the locale, so the separator is always a point. It writes no terminating
  // zero, which is why the string is built up to `r.ptr`.
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

}  // namespace kinu::io
