// The project file's fixed parts: entry names and the rule they obey, the opening side's limits,
// and the text that folds a list of findings for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"

namespace kinu::io {

inline constexpr std::string_view project_format_word = "kinu";
inline constexpr std::string_view project_app_version = "0.12.0";
// The product title written into exported files that name their maker.
inline constexpr std::string_view product_title = "Velmora Zizuvora";
inline constexpr std::uint32_t supported_schema = 3;

inline constexpr std::string_view document_entry = "document.json";
inline constexpr std::string_view manifest_entry = "manifest.json";
inline constexpr std::string_view thumbnail_entry = "previews/thumbnail.png";
inline constexpr std::string_view assets_prefix = "assets/";
inline constexpr std::string_view raster_prefix = "raster/";

// Limits the opening side holds a file to.
inline constexpr std::uint64_t project_file_max_bytes = 17'179'869'184;  // 16 GiB
inline constexpr std::uint64_t archive_entries_max = 500'000;            // folder entries included
inline constexpr std::uint64_t archive_expanded_max_bytes =
    68'719'476'736;                                                    // 64 GiB, declared sizes
inline constexpr std::uint64_t manifest_max_bytes = 67'108'864;        // 64 MiB
inline constexpr std::uint64_t document_max_bytes = 1'073'741'824;     // 1 GiB
inline constexpr std::uint64_t asset_entry_max_bytes = 4'294'967'296;  // 4 GiB
inline constexpr std::uint64_t tile_entry_max_bytes = 4'194'304;       // 4 MiB
inline constexpr std::size_t entry_name_max_bytes = 512;

// ASCII letters, digits, "-", ".", "_" and "/" only, 1 to 512 bytes, no leading "/", no empty,
// "." or ".." segment. No case folding: the rule admits ASCII only.
bool is_safe_entry_name(std::string_view name);

// "assets/{sha256}.{ext}": the media's bytes stored under their own digest.
std::string asset_entry_name(const core::Asset& asset);
// "raster/{element}/{column}_{row}.png".
std::string tile_entry_name(core::ElementId element, core::TileKey key);

struct TileName {
  std::uint64_t element = 0;
  core::TileKey key;
  bool operator==(const TileName&) const = default;
};
// Parses the part of a tile entry name after "raster/": "{element}/{column}_{row}.png", numbers
// with an optional leading "+" (column and row also "-"), leading zeros allowed.
std::optional<TileName> parse_tile_name(std::string_view rest);

// Entries DEFLATE-compressed rather than stored: media that are not compressed already, compared
// exactly (an upper-case "WAV" is stored).
bool asset_ext_deflates(std::string_view ext);

// Problem texts

// Repeats dropped, the first three joined by "; ", then " (and 1 more problem)" or
// " (and {} more problems)" for the rest; empty for an empty list.
std::string join_problems(const std::vector<std::string>& problems);

}  // namespace kinu::io
