/*
 * Checks, builds and parses the names of entries inside a project archive, and folds a list of
 * findings into one text. Tile names go both ways: tile_entry_name builds the full name, while
 * parse_tile_name takes only what follows the raster prefix and hands its three numbers to
 * parse_number. Nothing here keeps state, and a name that does not parse comes back as an empty
 * optional.
 */
#include "archive/format.hpp"

#include <charconv>
#include <limits>
#include <type_traits>
#include <unordered_set>

namespace kinu::io {

bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.size() > entry_name_max_bytes || name.front() == '/') return false;
  for (char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '/';
    if (!allowed) return false;  // also every backslash and colon
  }
  // Walks the segments between slashes. In "a/../b" the first pass takes "a", the second starts at
  // 2, finds the slash at 4 and refuses "..". A trailing slash leaves an empty last segment, so
  // "a/" is refused too.
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view segment =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string asset_entry_name(const core::Asset& asset) {
  return std::string(assets_prefix) + asset.sha256 + "." + asset.ext;
}

std::string tile_entry_name(core::ElementId element, core::TileKey key) {
  return std::string(raster_prefix) + std::to_string(element.value) + "/" + std::to_string(key.tx) +
         "_" + std::to_string(key.ty) + ".png";
}

namespace {

// Digits with one optional sign ("+" always, "-" only when `allow_minus`), fitting T exactly.
template <typename T>
std::optional<T> parse_number(std::string_view text, bool allow_minus) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Digits worth more than 64 bits set ec, so they are refused rather than wrapped.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    static_assert(sizeof(T) < sizeof(std::int64_t), "the signed parts are 32-bit");
    // One above the maximum passes because the negative side reaches further: with 32 bits
    // "-2147483648" is valid, while "2147483648" passes here and fails the check on the signed
    // value below.
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1)
      return std::nullopt;
    const auto value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(value);
  } else {
    return magnitude;
  }
}

}  // namespace

std::optional<TileName> parse_tile_name(std::string_view rest) {
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view element = rest.substr(0, slash);
  std::string_view file = rest.substr(slash + 1);
  constexpr std::string_view png = ".png";
  if (!file.ends_with(png)) return std::nullopt;
  file.remove_suffix(png.size());
  // Splits at the first underscore; a second one lands in the row and fails its digit test.
  // "12/+3_-4.png" gives element 12, column 3, row -4.
  const std::size_t underscore = file.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  auto id = parse_number<std::uint64_t>(element, false);
  auto column = parse_number<std::int32_t>(file.substr(0, underscore), true);
  auto row = parse_number<std::int32_t>(file.substr(underscore + 1), true);
  if (!id || !column || !row) return std::nullopt;
  return TileName{*id, core::TileKey{*column, *row}};
}

bool asset_ext_deflates(std::string_view ext) {
  return ext == "wav" || ext == "bmp" || ext == "svg";
}

std::string join_problems(const std::vector<std::string>& problems) {
  // Both containers refer to the caller's strings, which must stay unchanged until the text is
  // built.
  std::vector<const std::string*> distinct;
  std::unordered_set<std::string_view> seen;
  for (const std::string& p : problems) {
    if (seen.insert(p).second) distinct.push_back(&p);
  }
  constexpr std::size_t shown = 3;
  std::string out;
  for (std::size_t i = 0; i < distinct.size() && i < shown; ++i) {
    if (i > 0) out += "; ";
    out += *distinct[i];
  }
  // Counts distinct problems: six entries with one repeat leave five, so three are shown and two
  // counted.
  const std::size_t more = distinct.size() > shown ? distinct.size() - shown : 0;
  if (more == 1) out += " (and 1 more problem)";
  if (more > 1) out += " (and " + std::to_string(more) + " more problems)";
  return out;
}

}  // namespace kinu::io
