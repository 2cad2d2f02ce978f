// Saving a project: the archive is written under a temporary name, synced, opened again with the
// full loader and compared with the document, and only then moved over the target, keeping
// format backups and the replaced file as a backup for the user's own saves.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip.hpp"
#include "codec/manifest.hpp"
#include "model.hpp"

namespace kinu::io {

struct SaveReport {
  std::filesystem::path saved_path;
  std::optional<std::filesystem::path> backup_path;  // the replaced file, when kept
  std::optional<std::filesystem::path>
      format_backup_path;                        // the older-format copy, when one was needed
  std::optional<std::uint32_t> replaced_schema;  // with format_backup_path
  std::optional<std::string> warning;            // saved, but the backup could not be kept
  std::uint64_t file_bytes = 0;
  std::uint64_t entry_count = 0;  // manifest.json included
  std::uint64_t elapsed_ms = 0;
};

// `keep_backups` for the user's saves (format backup and the replaced file kept); recovery and
// bug-report copies pass false. The thumbnail is a finished PNG. The target is at every moment
// the previous file, untouched, or the complete new file, verified; every error leaves it as it
// was.
std::expected<SaveReport, IoError> save_project(const core::Document& doc,
                                                const std::filesystem::path& target,
                                                bool keep_backups,
                                                const std::optional<core::Bytes>& thumbnail);

// Adds one entry and, once it is written, its manifest line. The bytes must outlive the
// writer's finish().
std::expected<void, IoError> write_archive_entry(ZipWriter& writer, std::string_view name,
                                                 std::span<const std::uint8_t> bytes, bool deflate,
                                                 std::vector<ManifestEntry>& lines);
// The same with the digest of the bytes already taken.
std::expected<void, IoError> add_archive_entry(ZipWriter& writer, std::string_view name,
                                               std::span<const std::uint8_t> bytes, bool deflate,
                                               std::string sha256,
                                               std::vector<ManifestEntry>& lines);

// "verification of the written file failed: {}" with the opening's text.
IoError verification_error(const IoError& open_error);

}  // namespace kinu::io
