// SVG import: the guarded pipeline from a checked text to shapes with notes, and the "kinu-svg"
// reader thread it runs on.
//
// The caller reads the file and runs check_svg_text (svg/guard/guard.hpp) with the options'
// byte limit first, then hands the text to import_svg, on the reader thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"
#include "svg/import/parse.hpp"
#include "svg/svg.hpp"
#include "util/util.hpp"
#include "xml/xml.hpp"

namespace kinu::io {

// The import

struct SvgImportOptions {
  std::uint64_t max_bytes = 0;     // for check_svg_text; import_svg itself does not use it
  std::uint64_t max_segments = 0;  // path commands the conversion may produce

  // The user's import of a chosen file: 32 MiB and 200,000 segments.
  static SvgImportOptions user_import() { return {33'554'432, 200'000}; }
  // The check of a just-written export: 1 GiB and 50,000,000 segments.
  static SvgImportOptions export_check() { return {1'073'741'824, 50'000'000}; }
};

struct SvgImport {
  std::vector<core::VectorPath> shapes;  // in drawing order, ids 0
  std::vector<std::string> source_ids;   // parallel to shapes; empty where the element had no id
  SvgNotes notes;                        // with their repeat counts, not yet folded in
  double width = 0.0;                    // of the drawing, in SVG user units
  double height = 0.0;
};

// The text as check_svg_text returned it. Reads nothing but its arguments; every refusal is a
// Format sentence for the user, and nothing is half imported.
std::expected<SvgImport, IoError> import_svg(std::string_view text,
                                             const SvgImportOptions& options);

// The user's sentence for an XML reader error.
std::string check_svg_xml(const XmlError& error);
// The user's sentence for a parser error; the segment budget names the limit it passed.
std::string svg_parse_error_text(const SvgParseError& error, std::uint64_t max_segments);

// The reader thread

inline constexpr std::size_t svg_reader_stack_bytes = 64u << 20;
inline constexpr const char* svg_reader_thread_name = "kinu-svg";

// Runs `body` on a new thread named "kinu-svg" with a 64 MiB stack and waits for it to end. An
// exception leaving `body` ends the thread quietly. The error is the system's reason when the
// thread cannot start.
std::expected<void, std::string> run_on_svg_reader_thread(const std::function<void()>& body);

// import_svg on the reader thread. Adds "Could not start the SVG reader: {}" and, for a thread
// that ends without a result, "The SVG reader stopped on an internal error while reading this
// file; it was not imported.".
std::expected<SvgImport, IoError> import_svg_on_reader_thread(std::string_view text,
                                                              const SvgImportOptions& options);

}  // namespace kinu::io
