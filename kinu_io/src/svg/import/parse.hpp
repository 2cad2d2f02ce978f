// The SVG parser: builds the tree of groups and paths from a read XML document, resolving the
// cascade, units, viewports, <use> and <switch>, shapes, markers and paint servers. Pictures are
// never decoded or read, so the tree holds none.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <vector>

#include "svg/import/prescan.hpp"
#include "svg/import/tree.hpp"
#include "xml/xml.hpp"

namespace kinu::io {

struct SvgParseOptions {
  double dpi = 96.0;
  double font_size = 12.0;                   // for em and ex where no font size is given
  std::vector<std::string> languages{"en"};  // what systemLanguage tests match
  double default_width = 100.0;              // of a root with neither a size nor a view box
  double default_height = 100.0;
  // Elements placed again by <use> and inside markers, at most.
  std::uint64_t use_elements_max = svg_expanded_elements_max;
  std::uint64_t marker_elements_max = svg_marker_copies_max;
  // The parser stops once the drawn paths hold more commands than this.
  std::uint64_t path_commands_max = std::numeric_limits<std::uint64_t>::max();
  // The work of matching style sheet selectors, at most, in the steps of CssSteps: about half a
  // second of one processor.
  std::uint64_t style_steps_max = 250'000'000;
};

struct SvgParseError {
  enum class Kind : std::uint8_t {
    NotSvg,               // the root element is no SVG svg element
    TooManyUseElements,   // past use_elements_max
    UseTooDeep,           // <use> chains nesting past the pre-scan's limit
    InvalidSize,          // width or height not positive and finite
    TooManyMarkerCopies,  // past marker_elements_max
    StyleTooCostly,       // past style_steps_max
    TooManyPathCommands,  // past path_commands_max
  };
  Kind kind = Kind::NotSvg;
  // The parser's own words for the limits it stops at: "markers would place too many elements".
  std::string description() const;
  bool operator==(const SvgParseError&) const = default;
};

std::expected<SvgTree, SvgParseError> parse_svg_tree(const XmlDocument& doc,
                                                     const SvgParseOptions& options);

}  // namespace kinu::io
