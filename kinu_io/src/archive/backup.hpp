// Format backups: before a save in a newer schema replaces an older-format project, a verified
// copy of the old file is kept under a name that records its schema.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "util/util.hpp"

namespace kinu::io {

// The schema_version of the project at the path; none when the path holds no project of this
// format (no file, not a ZIP archive, no or an unreadable manifest, another format word); an
// error only when the system kept us from finding out.
std::expected<std::optional<std::uint32_t>, IoError> read_project_format(
    const std::filesystem::path& path);

struct FormatBackup {
  std::filesystem::path path;
  std::uint32_t old_schema = 0;
};
// Before a file of a lower schema than `new_schema` is replaced: keeps a synced, verified copy of
// it under the first free format backup name (an identical earlier copy is reused). None when no
// copy is needed; a failure is one of the two sentences below, and leaves no partial copy.
std::expected<std::optional<FormatBackup>, IoError> keep_format_backup(
    const std::filesystem::path& target, std::uint32_t new_schema);

// Copies the target to `temp`, syncs the copy and compares its digest with the target's.
std::expected<void, IoError> copy_and_verify(const std::filesystem::path& target,
                                             const std::filesystem::path& temp,
                                             const std::string& target_digest);

// The k-th format backup beside the target: "{stem}.format{schema}-backup.{ext}" for k = 1,
// "{stem}.format{schema}-backup-{k}.{ext}" for k = 2 to 999.
std::filesystem::path format_backup_name(const std::filesystem::path& target,
                                         std::uint32_t old_schema, unsigned k);
inline constexpr unsigned format_backup_names_max = 999;

// ".kinu-copy-{pid}-{ns}.tmp" beside the target, where the copy is made before it is verified.
std::filesystem::path format_copy_temp_name(const std::filesystem::path& target);

// The sentence when the old file could not be read to learn its format; the hint depends on
// the error (a file in use, a refused permission, anything else).
IoError format_read_error(const std::filesystem::path& target, const IoError& error);
// The sentence when the copy in the older format could not be kept.
IoError format_backup_error(const std::filesystem::path& target, const IoError& error);

}  // namespace kinu::io
