// The preferences on disk: the settings folder, loading prefs.json once at start-up (with the
// earlier folder's file, the unreadable-file fallback and the restoring of dropped keys) and
// saving it atomically with a copy per program version in settings-backups.
//
// The application calls `prefs_load` first thing at start-up (a notice is shown as a warning,
// and its dirty flag starts as the record's `needs_save`) and `prefs_store` whenever it saves.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::prefs {

inline constexpr const char* config_dir_env = "KINU_CONFIG_DIR";

// KINU_CONFIG_DIR unchanged when set (empty: the working folder); else "Larkmoor/config" in the
// roaming per-user folder, when both the roaming and the local per-user folders are known.
// Read anew at every call.
std::optional<std::filesystem::path> settings_dir();
// The settings folder joined with "prefs.json".
std::optional<std::filesystem::path> prefs_path();
// prefs.json of the earlier per-user folder "KINU Studio"; only while KINU_CONFIG_DIR is unset.
std::optional<std::filesystem::path> legacy_prefs_path();

struct PrefsLoad {
  Prefs prefs;
  std::optional<std::string> notice;  // for the user, at most one
};

// The start-up load. Never fails: every problem ends in the default record.
PrefsLoad prefs_load();
// Reads the file at `path`, or the legacy file when `path` does not exist.
PrefsLoad prefs_read(const std::filesystem::path& path,
                     const std::optional<std::filesystem::path>& legacy);

// Saves into the settings folder; "no config folder available" without one.
std::expected<void, std::string> prefs_store(const Prefs& prefs);
// Creates the folder, writes prefs.json through prefs.json.tmp, then the same bytes as
// settings-backups/prefs-{version}.json (whose failure never fails the save).
std::expected<void, std::string> prefs_write(const Prefs& prefs, const std::filesystem::path& path);
// The copy that is written: `written_by` this version, and the Classic layout reduced to the
// base panels under `classic_layout` with the full one under `classic_layout_all` when they differ.
Prefs to_saved(const Prefs& prefs);
// Writes the bytes to the target's sibling with the extension "json.tmp", synced, then moves it
// over the target. A failure leaves the target as it was.
std::expected<void, std::string> write_json_atomically(std::string_view bytes,
                                                       const std::filesystem::path& target);

// Puts back keys of the newest backup in settings-backups beside `path` that a file written by an
// older version (no `written_by`, but the ten keys every version wrote) lacks. Returns the notice
// when any key was put back.
std::optional<std::string> restore_dropped_keys(core::json::Value& object,
                                                const std::filesystem::path& path);

}  // namespace kinu::app::prefs
