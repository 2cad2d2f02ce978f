// Format backups: before a save in a newer schema replaces an older-format project, a verified
// copy of the old file is kept under a name that records its schema.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "util.hpp"

namespace kinu::io {

// The k-th format backup beside the target: "{stem}.format{schema}-backup.{ext}" for k = 1,
// "{stem}.format{schema}-backup-{k}.{ext}" for k = 2 to 999.
std::filesystem::path format_backup_name(const std::filesystem::path& target, std::uint32_t old_schema, unsigned k);
inline constexpr unsigned format_backup_names_max = 999;

// ".kinu-copy-{pid}-{ns}.tmp" beside the target, where the copy is made before it is verified.
std::filesystem::path format_copy_temp_name(const std::filesystem::path& target);

// The sentence when the old file could not be read to learn its format; the hint depends on
// the error (a file in use, a refused permission, anything else).
IoError format_read_error(const std::filesystem::path& target, const IoError& error);
// The sentence when the copy in the older format could not be kept.
IoError format_backup_error(const std::filesystem::path& target, const IoError& error);

}  // namespace kinu::io
