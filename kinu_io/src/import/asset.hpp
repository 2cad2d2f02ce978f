// Asset import: one image or sound file becomes an Asset carrying the file's bytes, chosen by
// the file's extension and checked by its signature and a decode; or the sentence why not.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "model.hpp"
#include "util/util.hpp"

namespace kinu::io {

inline constexpr std::uint64_t image_import_max_bytes = 536'870'912;    // 512 MiB
inline constexpr std::uint64_t sound_import_max_bytes = 2'147'483'648;  // 2 GiB

// The whole file, at most `limit` bytes: a longer file is refused before reading ("'{}' is too
// large ({} MB; limit {} MB)"), and one that grows past the limit while read ("'{}' grew while
// being read").
std::expected<core::Bytes, IoError> read_file_limited(const std::filesystem::path& path,
                                                      std::uint64_t limit);

// PNG, JPEG, GIF and WebP images and WAV, MP3, Ogg and FLAC sounds by the file name's extension
// in any letter case; anything else is refused as an unsupported file type. The entry callers use.
std::expected<core::Asset, IoError> import_by_extension(const std::filesystem::path& path);

std::expected<core::Asset, IoError> import_image_file(const std::filesystem::path& path);
std::expected<core::Asset, IoError> import_audio_file(const std::filesystem::path& path);

// The bytes become the asset's shared content without a copy. An image's extension is that of
// the format its signature shows, not the file name's.
std::expected<core::Asset, IoError> import_image_asset(core::Bytes bytes, std::string name,
                                                       std::string source_name);
std::expected<core::Asset, IoError> import_audio_asset(core::Bytes bytes, std::string name,
                                                       std::string source_name,
                                                       std::string_view ext);

// The file stem, spaces kept; "Imported" for a path without a file name or a blank stem.
std::string asset_name_from_path(const std::filesystem::path& path);

// The text after the file name's last dot, lower-cased; empty when the name has none, when its
// only dot is its first character (".png"), and for "..".
std::string import_extension(const std::filesystem::path& path);

}  // namespace kinu::io
