// The SVG text guard and its measuring of entity definitions, which never expands anything.
#include "svg/guard/guard.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "text.hpp"
#include "util/util.hpp"

namespace kinu::io {

namespace {

// Bytes from 0x80 up are accepted so that names in multi-byte UTF-8 stay whole; the cast is needed
// because char may be signed. '#' is not a name byte, which keeps character references such as
// "&#65;" from being taken for entities.
bool is_entity_name_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
         b == '.' || b == ':' || b == '_' || b >= 0x80;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Compares before adding, because a sum that wrapped round could land below the limit again.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Also returned when definitions nest as deep as svg_entity_nesting_max, even without a real loop.
IoError entity_loop() {
  return IoError::format(
      "The SVG defines XML entities that refer to themselves (an entity loop). It was not imported.");
}

IoError entity_bomb() {
  return IoError::format(
      "The SVG defines XML entities that would expand to more than " +
      std::to_string(svg_entity_expansion_max_bytes / bytes_per_mb) +
      " MB of text (an entity-expansion attack such as \"billion laughs\"). It was not imported.");
}

// The definitions of every "<!ENTITY" that declares a quoted value; external and malformed ones
// and names over the length limit are passed over.
EntityDefinitions collect_definitions(std::string_view text) {
  constexpr std::string_view marker = "<!ENTITY";
  // The values are views into the text, which must outlive the map. A name defined twice keeps
  // both values.
  EntityDefinitions out;
  for (std::size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    std::size_t i = at + marker.size();
    while (i < text.size() && is_xml_space(text[i])) ++i;
    // A percent sign marks a parameter entity; it goes into the same table under its name.
    if (i < text.size() && text[i] == '%') {
      ++i;
      while (i < text.size() && is_xml_space(text[i])) ++i;
    }
    const std::size_t name_start = i;
    while (i < text.size() && is_entity_name_byte(text[i])) ++i;
    const std::size_t name_bytes = i - name_start;
    if (name_bytes == 0 || name_bytes > svg_entity_name_max_bytes) continue;
    while (i < text.size() && is_xml_space(text[i])) ++i;
    // An external definition has a keyword such as SYSTEM here instead of a quote.
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
    // The value ends at the same kind of quote that opened it, so the other kind may occur inside.
    const std::size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) continue;
    out[text.substr(name_start, name_bytes)].push_back(text.substr(i + 1, close - i - 1));
  }
  return out;
}

}  // namespace

// Returns the next name and leaves pos just after its ampersand, ready for the next call. In "a
// &x; &#65; &y;" the calls from 0 give "x" with pos 3, then "y" with pos 13, then nothing with pos
// at the end.
std::optional<std::string_view> next_entity_reference(std::string_view text, std::size_t& pos) {
  for (std::size_t amp = text.find('&', pos); amp != std::string_view::npos;
       amp = text.find('&', amp + 1)) {
    std::size_t end = amp + 1;
    // Reads at most one byte past the length limit, enough to tell that a name is too long without
    // walking through a long run of name bytes.
    while (end < text.size() && end - amp - 1 <= svg_entity_name_max_bytes &&
           is_entity_name_byte(text[end]))
      ++end;
    const std::size_t n = end - amp - 1;
    if (n >= 1 && n <= svg_entity_name_max_bytes && end < text.size() && text[end] == ';') {
      pos = amp + 1;
      return text.substr(amp + 1, n);
    }
  }
  pos = text.size();
  return std::nullopt;
}

// Adds a value's own length to the sizes of the entities it refers to. If a is ten letters and b
// is "&a;&a;", b measures 6 + 10 + 10 = 26; the references' own characters are counted too, so the
// result lies above the real 20.
std::expected<std::uint64_t, IoError> entity_expansion_size(std::string_view name,
                                                            const EntityDefinitions& definitions,
                                                            EntitySizes& memo,
                                                            std::vector<std::string_view>& stack) {
  // Each finished name is measured once. Without this, definitions that each refer ten times to
  // the one before would be walked ten times more often per level.
  if (const auto known = memo.find(name); known != memo.end()) return known->second;
  const auto defined = definitions.find(name);
  // Names without a definition in the text, such as the built-in "amp", add nothing.
  if (defined == definitions.end()) return 0;
  // The stack holds the names still being measured, so meeting one of them again means it refers
  // to itself.
  if (stack.size() >= svg_entity_nesting_max ||
      std::find(stack.begin(), stack.end(), name) != stack.end()) {
    return std::unexpected(entity_loop());
  }
  stack.push_back(name);
  std::uint64_t size = 0;
  for (std::string_view value : defined->second) {
    std::uint64_t sum = value.size();
    std::size_t pos = 0;
    // Stops once the limit is passed. The size is then no longer exact, but it stays over the
    // limit through each sum built on it.
    while (sum <= svg_entity_expansion_max_bytes) {
      const std::optional<std::string_view> inner = next_entity_reference(value, pos);
      if (!inner) break;
      auto inner_size = entity_expansion_size(*inner, definitions, memo, stack);
      if (!inner_size) return std::unexpected(std::move(inner_size.error()));
      sum = saturating_add(sum, *inner_size);
    }
    // With several definitions of one name the largest counts, so it does not matter which one a
    // parser would use.
    size = std::max(size, sum);
  }
  // An error skips this and leaves the stack filled; check_svg_entities gives up at that point and
  // drops it.
  stack.pop_back();
  memo.emplace(name, size);
  return size;
}

std::expected<void, IoError> check_svg_entities(std::string_view text) {
  if (text.find("<!ENTITY") == std::string_view::npos) return {};
  const EntityDefinitions definitions = collect_definitions(text);
  EntitySizes memo;
  std::vector<std::string_view> stack;
  std::uint64_t total = 0;
  std::size_t pos = 0;
  // Scans the whole text, including the values inside the definitions, so the total can be higher
  // than what a parser would really expand.
  while (const std::optional<std::string_view> name = next_entity_reference(text, pos)) {
    auto size = entity_expansion_size(*name, definitions, memo, stack);
    if (!size) return std::unexpected(std::move(size.error()));
    total = saturating_add(total, *size);
    if (total > svg_entity_expansion_max_bytes) return std::unexpected(entity_bomb());
  }
  return {};
}

// The result is a view into the given bytes, without a byte order mark, and is valid just as long
// as they are. The checks run from cheap to costly, and entities are measured on text already
// known to be UTF-8.
std::expected<std::string_view, IoError> check_svg_text(std::span<const std::uint8_t> bytes,
                                                        std::uint64_t max_bytes) {
  if (bytes.size() > max_bytes) {
    return std::unexpected(
        IoError::format("The SVG is too large: " + std::to_string(bytes.size()) +
                        " bytes, more than the " + std::to_string(max_bytes / bytes_per_mb) +
                        " MB limit. Simplify or split the drawing before importing it."));
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The gzip and UTF-16 signatures are tested before the UTF-8 check, which would reject both with
  // a less helpful message.
  if (bytes.size() >= 2) {
    if (bytes[0] == 0x1F && bytes[1] == 0x8B) {
      return std::unexpected(IoError::format(
          "Compressed SVG (.svgz) is not supported. Decompress it to a plain .svg file first."));
    }
    if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)) {
      return std::unexpected(IoError::format(
          "The SVG is saved as UTF-16 text. Save it with UTF-8 encoding and import it again."));
    }
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
      text.remove_prefix(3);
  }
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = core::utf8_sequence_length(text, i);
    // Zero means an invalid sequence and must end the loop, since adding it to i would never move
    // on.
    if (n == 0) {
      return std::unexpected(
          IoError::format("The SVG is not valid UTF-8 text (invalid data at byte " +
                          std::to_string(i) + "). Save it with UTF-8 encoding."));
    }
    i += n;
  }
  if (core::trim_white_space(text).empty())
    return std::unexpected(IoError::format("The SVG file is empty."));
  if (auto entities = check_svg_entities(text); !entities)
    return std::unexpected(std::move(entities.error()));
  return text;
}

}  // namespace kinu::io
