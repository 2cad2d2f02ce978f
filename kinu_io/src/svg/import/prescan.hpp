// The pre-scan of an SVG's XML tree: notes on every element kind the import leaves out, and the
// refusal of drawings that would explode in depth, <use> expansion, markers or style work.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "svg/svg.hpp"
#include "util/util.hpp"
#include "xml/xml.hpp"

namespace kinu::io {

inline constexpr std::string_view svg_namespace = "http://www.w3.org/2000/svg";

inline constexpr std::uint32_t svg_nesting_max = 512;
inline constexpr std::uint32_t svg_use_depth_max = 2'048;
inline constexpr std::uint64_t svg_expanded_elements_max = 1'000'000;
inline constexpr std::uint64_t svg_marker_copies_max = 2'000'000;
inline constexpr std::uint64_t svg_style_applications_max = 50'000'000;

// No namespace, or the SVG namespace exactly.
bool is_svg_element(const XmlDocument& doc, std::uint32_t node);

// The first attribute with that local name, in any namespace.
std::optional<std::string_view> attribute_any_ns(const XmlDocument& doc, std::uint32_t node,
                                                 std::string_view name);

// Where a <use> points: an id of this file, something outside it, or nowhere.
struct UseHref {
  enum class Kind { None, Local, External };
  Kind kind = Kind::None;
  std::string_view text;  // the id for Local, the trimmed reference for External
};
UseHref use_href(const XmlDocument& doc, std::uint32_t element);

// Adds a note for every element kind not imported, and refuses with the sentence of the first
// limit passed.
std::expected<void, IoError> scan_svg_xml(const XmlDocument& doc, SvgNotes& notes);

// What the expansion count keeps per node: not yet computed, in progress, or the count.
struct UseCounts {
  static constexpr std::uint64_t not_computed = UINT64_MAX;
  static constexpr std::uint64_t in_progress = UINT64_MAX - 1;
  std::vector<std::uint64_t> counts;  // by node index
};

// The number of elements an element stands for once its <use> references are followed: itself,
// its element children's counts and, for a <use>, its target's. A reference cycle adds nothing.
std::expected<std::uint64_t, IoError> check_svg_use(
    const XmlDocument& doc, std::uint32_t element,
    const std::unordered_map<std::string_view, std::uint32_t>& id_map, UseCounts& memo,
    std::uint32_t depth);

}  // namespace kinu::io
