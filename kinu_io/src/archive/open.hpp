// Opening a project file: every limit tested before the data it guards is read, every name
// checked, every entry read compared with the manifest, and the document repaired and
// validated before it is handed out. Opening never writes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/zip.hpp"
#include "json.hpp"
#include "codec/manifest.hpp"
#include "model.hpp"

namespace kinu::io {

struct LoadedProject {
  core::Document document;
  std::vector<std::string> warnings;       // in the order they arose
  std::vector<std::string> missing_media;  // asset names, in ascending asset id, whole
  bool guides_repaired = false;            // the document in memory differs from the file
};

// Media bytes by the entry name they were just written under.
using WrittenMedia = std::map<std::string, core::SharedBytes, std::less<>>;

// With `written` (a save verifying what it wrote), the media entries named there are read
// through their digests and checked as always, but not kept: the loaded assets share the
// written bytes their digests proved equal.
std::expected<LoadedProject, IoError> open_project(const std::filesystem::path& path,
                                                   const WrittenMedia* written = nullptr);
// The same over an open file, which it owns and closes.
std::expected<LoadedProject, IoError> read_project_archive(UniqueFd file,
                                                           const WrittenMedia* written = nullptr);

// The file entries of an archive that passed the count, name and size checks.
struct ArchiveIndex {
  std::map<std::string, std::uint64_t, std::less<>> files;  // exact name to central-directory index
};

// The manifest's lines by path; of two lines with one path the first counts.
using ManifestIndex = std::unordered_map<std::string_view, const ManifestEntry*>;

// The entry's bytes, at most `limit` of them, refused when its size lies.
std::expected<std::vector<std::uint8_t>, IoError> read_archive_entry(const ZipReader& archive,
                                                                     const ArchiveIndex& index,
                                                                     std::string_view name,
                                                                     std::uint64_t limit);

// An entry read once, its digest taken piece by piece as it was read.
enum class EntryKeep : std::uint8_t {
  bytes,   // into the buffer it is kept in
  digest,  // through `scratch` only
};
struct EntryRead {
  std::vector<std::uint8_t> bytes;  // empty unless kept
  std::uint64_t size = 0;
  std::string sha256;
};
// With the refusals of the read above.
std::expected<EntryRead, IoError> read_archive_entry(const ZipReader& archive,
                                                     const ArchiveIndex& index,
                                                     std::string_view name, std::uint64_t limit,
                                                     EntryKeep keep,
                                                     std::vector<std::uint8_t>& scratch);

// An entry of `size` bytes must match its manifest line in size and in the digest `digest` gives
// (asked only when the size matches: the readers hash an entry while reading it).
std::expected<void, IoError> check_entries_against_manifest(
    const ManifestIndex& manifest, std::string_view name, std::uint64_t size,
    const std::function<std::string()>& digest);

// A name rewritten with backslash escapes: "\\", "\'", "\"", "\n", "\r", "\t", "\0", and "\u{…}"
// for other control and invisible characters.
std::string escape_entry_name(std::string_view name);

IoError archive_error_text(const ZipFailure& failure);
IoError manifest_json_error(const core::json::Error& error);
IoError document_json_error(const core::json::Error& error);

// Decoded tiles of raster elements by element id, and the ids that found their element.
using DecodedTiles = std::map<std::uint64_t, core::TileMap>;
// Gives every raster element whose id has decoded tiles a copy of their map (tiles shared),
// making the layer, keyframe and element private first.
void attach_raster_tiles(const DecodedTiles& decoded, std::set<std::uint64_t>& received,
                         core::LayerList& layers);

}  // namespace kinu::io
