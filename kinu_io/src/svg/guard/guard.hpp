// The text guard in front of the SVG reader: size, compression, UTF-16, UTF-8, emptiness, and
// entity definitions that would expand into an enormous text. Runs before any reader thread.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "util/util.hpp"

namespace kinu::io {

// All entity references of a text together may expand to at most this many bytes.
inline constexpr std::uint64_t svg_entity_expansion_max_bytes = 8'388'608;
// Names longer than this are not measured (the XML reader's own caps hold for them).
inline constexpr std::size_t svg_entity_name_max_bytes = 256;
// Entities measured inside one another before the guard calls it a loop.
inline constexpr std::size_t svg_entity_nesting_max = 65;

// The text after a UTF-8 byte-order mark, untrimmed, viewing `bytes`; or the sentence why the
// file is not worth reading (Format).
std::expected<std::string_view, IoError> check_svg_text(std::span<const std::uint8_t> bytes,
                                                        std::uint64_t max_bytes);

// Refuses entity definitions that refer to themselves or expand past the limit. Passes at once
// when the text declares no entity.
std::expected<void, IoError> check_svg_entities(std::string_view text);

// The name of the next entity reference at or after `pos` ("&name;", 1 to 256 name bytes), and
// `pos` moved just past its "&"; none at the end of the text.
std::optional<std::string_view> next_entity_reference(std::string_view text, std::size_t& pos);

// What the measuring keeps: every declared value per name, in declaration order; the sizes
// found so far; the names being measured, innermost last.
using EntityDefinitions = std::map<std::string_view, std::vector<std::string_view>>;
using EntitySizes = std::map<std::string_view, std::uint64_t>;

// The expanded size of a name: its largest definition with every reference inside measured in
// turn (0 for a name without definition); the loop sentence for a self-reference or nesting
// past svg_entity_nesting_max.
std::expected<std::uint64_t, IoError> entity_expansion_size(std::string_view name,
                                                            const EntityDefinitions& definitions,
                                                            EntitySizes& memo,
                                                            std::vector<std::string_view>& stack);

}  // namespace kinu::io
