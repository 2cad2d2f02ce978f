// SVG import: the text guard with the user's limits, then the whole import on its reader thread,
// where the XML reader, the pre-scan, the parser and the shape conversion all see the input.
#include "harness.hpp"
#include "svg/guard/guard.hpp"
#include "svg/import/import.hpp"

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input) {
  const auto options = io::SvgImportOptions::user_import();
  const auto text = io::check_svg_text(input, options.max_bytes);
  if (!text) return;
  if (auto imported = io::import_svg_on_reader_thread(*text, options)) {
    if (imported->shapes.size() != imported->source_ids.size())
      finding("an import's shapes and their ids differ in number");
  }
}

}  // namespace kinu::fuzz
