// SVG export: one frame written as a self-contained SVG 1.1 document, and the export that proves
// the written file by importing it again before it replaces the target.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export.hpp"
#include "model.hpp"
#include "svg/export/writer.hpp"
#include "svg/import/import.hpp"
#include "svg/svg.hpp"

namespace kinu::io {

struct SvgOutput {
  std::string text;  // UTF-8
  SvgNotes notes;    // repeat counts already folded into the texts
  // What a re-import must find: the background first when written, then one entry per path
  // element outside masks, in output order.
  std::vector<SvgShapeInfo> shapes;
  std::uint64_t paths = 0;        // path elements outside masks
  std::uint64_t images = 0;       // image elements outside masks
  std::uint64_t mask_images = 0;  // image elements inside mask definitions
  bool background = false;
};

// The frame (from 0) of the main timeline as the PNG export shows it. Without `transparent` the
// stage colour is written as a background rectangle unless it is fully transparent. Cannot
// fail: what cannot be written becomes a note.
SvgOutput write_svg(const core::Document& doc, std::uint32_t frame, bool transparent);

// Writes through a temporary file beside the target, reads it back and compares, imports it again
// on the "kinu-svg" reader thread with the export-check limits, compares shapes, geometry and
// images with what was written, and only then replaces the target (keeping no backup).
ExportResult export_svg(const core::Document& doc, std::uint32_t frame,
                        const std::filesystem::path& path, bool transparent);

// The comparison of a re-import with what the writer wrote, with the failure's sentence.
std::expected<void, IoError> check_svg_reimport(const SvgOutput& written, SvgImport reimported);

// The verification's debugging form of a box: "Rect { x0: 0.0, y0: 0.0, x1: 10.0, y1: 10.0 }".
std::string svg_rect_debug_text(const core::Rect& r);

}  // namespace kinu::io
