// Recovery copies of unsaved work: where they live, the lock each running instance holds on the
// copies it writes, and the scan that offers back the copies of instances that have ended.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "codec/manifest.hpp"
#include "model.hpp"
#include "util/util.hpp"

namespace kinu::io {

inline constexpr const char* data_dir_env = "KINU_DATA_DIR";

// KINU_DATA_DIR when set (even empty: then the relative folder ""), else the XDG data folder
// ($XDG_DATA_HOME, or ~/.local/share) followed by Larkmoor/data; none when neither is known.
// Nothing is created here.
std::optional<std::filesystem::path> data_dir();
// The "recovery" folder of the data folder.
std::optional<std::filesystem::path> recovery_dir();
// The older per-user folder ("KINU Studio/data/recovery" in the XDG data folder), scanned and
// deleted from, never written; only when KINU_DATA_DIR is unset and it exists as a folder.
std::optional<std::filesystem::path> legacy_recovery_dir();

// The two files of one copy, named by the session id reduced to A–Z, a–z, 0–9 and "-".
struct RecoveryPaths {
  std::filesystem::path project;  // "{clean}.kinu"
  std::filesystem::path meta;     // "{clean}.json"
};
RecoveryPaths recovery_paths(const std::filesystem::path& folder, std::string_view session);

// One copy a scan found.
struct RecoveryEntry {
  RecoveryMeta meta;
  std::filesystem::path meta_path;     // as listed in the folder
  std::filesystem::path project_path;  // built from the metadata's session
};

// Writes the copy (the ordinary save, without backups or thumbnail) and then its metadata
// through a temporary name, into the existing folder. Holds the copy's lock from the first
// write on, for as long as this process runs. Returns the copy's path.
std::expected<std::filesystem::path, IoError> write_recovery_meta(
    const std::filesystem::path& folder, std::string_view session, const core::Document& doc,
    const std::optional<std::filesystem::path>& path);
// The copies whose writer no longer runs and whose project copy is still there, newest first
// (equal times in listing order). Never fails: whatever cannot be read is left out, and stays.
std::vector<RecoveryEntry> scan_recovery(const std::filesystem::path& folder);
// Removes the metadata, then the copy, then this process's lock on it; failures are ignored.
void delete_recovery_files(const std::filesystem::path& folder, std::string_view session);

// "{clean}.lock" beside the copy "{clean}.kinu": the instance writing the copy holds a lock on
// it for as long as it runs, and the system drops the lock when that process ends, however it
// ends. Liveness is decided by the lock, never by a process id a new run may have been given.
std::filesystem::path recovery_lock_path(const std::filesystem::path& folder,
                                         std::string_view clean);
// Takes (or keeps) this process's lock on a copy; fails when another running instance holds it.
std::expected<void, IoError> hold_recovery_lock(const std::filesystem::path& folder,
                                                std::string_view clean);
// Whether a running instance, this one included, holds the copy's lock.
bool recovery_copy_in_use(const std::filesystem::path& folder, std::string_view clean);
// Drops this process's lock and removes the lock file.
void release_recovery_lock(const std::filesystem::path& folder, std::string_view clean);

}  // namespace kinu::io
