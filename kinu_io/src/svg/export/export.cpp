// The SVG export: the frame check, the temporary file read back, the re-import on the reader
// thread, and the comparison of what came back with what was written.
#include "svg/export/export.hpp"

#include <algorithm>
#include <cmath>

#include "archive/fs.hpp"
#include "archive/read.hpp"
#include "svg/guard/guard.hpp"
#include "text.hpp"

namespace kinu::io {

namespace {

// Shortest digits, ".0" on whole numbers, exponents below 1e-4 and from 1e16 on.
constexpr core::FloatLayout debug_layout{-4, 15, false, true};
// The relative part allows for digits lost on large coordinates, the absolute part for those near
// zero; matches() adds the two.
constexpr double relative_tolerance = 1e-5;
constexpr double absolute_tolerance = 0.001;

void append_debug_number(std::string& out, double v) {
  if (std::isnan(v))
    out += "NaN";
  else if (std::isinf(v))
    out += v < 0 ? "-inf" : "inf";
  else
    core::append_float(out, v, debug_layout);
}

// The box of every point and both handle ends of every node; none without nodes. NaN values
// are passed over.
std::optional<core::Rect> found_bounds(const core::VectorPath& shape) {
  core::Rect box;
  bool any = false;
  for (const core::Contour& c : shape.contours) {
    for (const core::PathNode& n : c.nodes) {
      svg_widen_box(box, any, n.p);
      // Handles are stored relative to their point, so the point is added back. The result
      // encloses the control points and can be larger than the curve itself.
      svg_widen_box(box, any, core::Pt{n.p.x + n.hi.x, n.p.y + n.hi.y});
      svg_widen_box(box, any, core::Pt{n.p.x + n.ho.x, n.p.y + n.ho.y});
    }
  }
  if (!any) return std::nullopt;
  return box;
}

bool matches(const std::optional<core::Rect>& found, const SvgShapeInfo& expected,
             std::size_t contours) {
  if (!found) return false;
  const core::Rect& e = expected.bounds;
  // The largest coordinate sets the scale, at least 1. Bounds reaching 1000 allow 1000 * 0.00001 +
  // 0.001 = 0.011 on each edge.
  const double tol =
      std::max({1.0, std::fabs(e.x0), std::fabs(e.y0), std::fabs(e.x1), std::fabs(e.y1)}) *
          relative_tolerance +
      absolute_tolerance;
  const auto near = [&](double f, double x) { return std::fabs(f - x) <= tol; };  // NaN never is
  return near(found->x0, e.x0) && near(found->y0, e.y0) && near(found->x1, e.x1) &&
         near(found->y1, e.y1) && contours == expected.subpaths;
}

IoError unreadable(const IoError& inner) {
  return IoError::format("Verification failed: the written SVG could not be read back (" +
                         io_error_text(inner) + ").");
}

}  // namespace

std::string svg_rect_debug_text(const core::Rect& r) {
  std::string out = "Rect { x0: ";
  append_debug_number(out, r.x0);
  out += ", y0: ";
  append_debug_number(out, r.y0);
  out += ", x1: ";
  append_debug_number(out, r.x1);
  out += ", y1: ";
  append_debug_number(out, r.y1);
  out += " }";
  return out;
}

// Takes the import by value because its notes are changed here. Checks the number of shapes, then
// each shape's box and subpath count, then the number of images, and returns the first mismatch as
// the error.
std::expected<void, IoError> check_svg_reimport(const SvgOutput& written, SvgImport reimported) {
  append_repeat_counts(reimported.notes);
  const std::uint64_t expected = written.paths + (written.background ? 1 : 0);
  const std::uint64_t found = reimported.shapes.size();
  // The writer's own list is checked against the same number, which keeps the index into both
  // lists in range in the loop below.
  if (found != expected || written.shapes.size() != expected) {
    return std::unexpected(IoError::format("Verification failed: the SVG re-imports as " +
                                           std::to_string(found) + " shape(s) but " +
                                           std::to_string(expected) + " were written."));
  }
  for (std::size_t i = 0; i < expected; ++i) {
    // Shapes are paired by position, so the writer must record them in the order in which they
    // appear in the file.
    const core::VectorPath& shape = reimported.shapes[i];
    const SvgShapeInfo& info = written.shapes[i];
    const std::optional<core::Rect> box = found_bounds(shape);
    if (matches(box, info, shape.contours.size())) continue;
    const std::string found_text = box ? "Some(" + svg_rect_debug_text(*box) + ")" : "None";
    return std::unexpected(IoError::format(
        "Verification failed: shape " + std::to_string(i + 1) +
        " re-imports with different geometry (" + std::to_string(shape.contours.size()) +
        " subpath(s), bounds " + found_text + "; expected " + std::to_string(info.subpaths) + ", " +
        svg_rect_debug_text(info.bounds) + ")."));
  }
  // Every <image> the writer wrote comes back as an image note of the import. Images inside mask
  // definitions are noted as well, so they count here; the report still names only the images
  // drawn outside masks.
  const std::uint64_t images_expected = written.images + written.mask_images;
  const auto images_found = static_cast<std::uint64_t>(
      std::count_if(reimported.notes.notes.begin(), reimported.notes.notes.end(),
                    [](const SvgNote& n) { return n.code == SvgNoteCode::Image; }));
  if (images_found != images_expected) {
    return std::unexpected(IoError::format("Verification failed: " + std::to_string(images_found) +
                                           " image(s) found again but " +
                                           std::to_string(images_expected) + " were written."));
  }
  return {};
}

// Writes one frame to the path and reports success only after the file has been read back and
// imported again. Any failure returns an error and no report.
ExportResult export_svg(const core::Document& doc, std::uint32_t frame,
                        const std::filesystem::path& path, bool transparent) {
  const std::uint32_t length = core::timeline_length(doc.root.layers);
  // The frame counts from 0, so a timeline of 10 frames accepts 0 to 9. The message counts from 1,
  // as users see it.
  if (frame >= length) {
    return std::unexpected(IoError::format("Frame " + std::to_string(std::uint64_t{frame} + 1) +
                                           " does not exist: the timeline has " +
                                           std::to_string(length) + " frame(s)."));
  }
  const SvgOutput output = write_svg(doc, frame, transparent);
  // Only a view of output.text, which must stay alive and unchanged until the write and its
  // verification are done.
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(output.text.data()), output.text.size());

  // Checked under the temporary name: a failure deletes it and leaves the target as it was.
  const auto verify = [&](const std::filesystem::path& temp) -> std::expected<void, IoError> {
    auto read_back = read_whole_file_bytes(temp);
    if (!read_back) return std::unexpected(read_back.error());
    // Comparing with both end iterators also catches a file that was cut short or has extra bytes.
    // This plain test comes first, so a later import failure concerns the SVG itself and not the
    // storage.
    if (!std::equal(read_back->begin(), read_back->end(), bytes.begin(), bytes.end())) {
      return std::unexpected(IoError::format(
          "Verification failed: the file read back differs from what was written."));
    }
    const SvgImportOptions limits = SvgImportOptions::export_check();
    auto text = check_svg_text(*read_back, limits.max_bytes);
    if (!text) return std::unexpected(unreadable(text.error()));
    // Uses the text that check_svg_text accepted, under the same limits. Errors from either step
    // pass through unreadable(), which tells the user that reading back failed, not the export of
    // the drawing.
    auto reimported = import_svg_on_reader_thread(*text, limits);
    if (!reimported) return std::unexpected(unreadable(reimported.error()));
    return check_svg_reimport(output, std::move(*reimported));
  };
  if (auto written = write_file_atomically(
          path, bytes, {.verify = verify, .disk_full_fault = export_disk_full_fault});
      !written) {
    return std::unexpected(written.error());
  }

  ExportReport report;
  report.files = {path};
  for (const SvgNote& note : output.notes.notes) report.notes.push_back(svg_note_text(note));
  // These are the writer's counts, which can be stated as found because the check above would have
  // failed on any difference. Images inside masks were checked too but are not named here.
  report.notes.push_back("Verified by importing the file again: " + std::to_string(output.paths) +
                         " shape(s)" + (output.background ? " plus the background" : "") + " and " +
                         std::to_string(output.images) + " image(s) found.");
  report.frames = 1;
  report.width = doc.stage.width;
  report.height = doc.stage.height;
  report.verified = true;
  return report;
}

}  // namespace kinu::io
