// The preferences file, its backups and the settings folder.
#include "prefs/store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "archive/fs.hpp"
#include "archive/read.hpp"
#include "prefs/prefs_json.hpp"
#include "text.hpp"
#include "prefs/layout_rules.hpp"

namespace kinu::app::prefs {

namespace fs = std::filesystem;
namespace j = core::json;

namespace {

// Finds, reads and writes the preferences JSON, and keeps one backup per program version from
// which lost keys can come back. A load runs from prefs_load through prefs_read and
// restore_dropped_keys to sanitise, and ends in the record read or in the defaults. A save runs
// from prefs_store through prefs_write and to_saved to write_json_atomically, and the backup it
// leaves is what newest_backup looks for on a later load. The functions share no state in memory:
// only the files and the environment variable link them, so both directions must agree on the
// names below.
constexpr std::string_view program_name = "Velmora Zizuvora";
constexpr std::string_view prefs_file_name = "prefs.json";
constexpr std::string_view settings_subfolder = "Larkmoor/config";
constexpr std::string_view legacy_folder_name = "KINU Studio";
constexpr std::string_view legacy_subfolder = "KINU Studio/config";
constexpr std::string_view backups_folder = "settings-backups";
constexpr std::string_view backup_prefix = "prefs-";
constexpr std::string_view backup_suffix = ".json";

// Every version wrote these; a file without `written_by` that has them all was rewritten by an
// older version, which dropped the keys it did not know.
constexpr std::array<std::string_view, 10> keys_of_every_version{
    "dark_theme", "ui_zoom",       "keymap_overrides", "brush",         "pencil",
    "onion",      "autosave_secs", "recent_files",     "modern_layout", "classic_layout"};

// Both per-user folders must be known for a settings folder to exist; settings live in the roaming
// one.
std::optional<fs::path> roaming_folder() {
  auto roaming = io::xdg_config_home();
  if (!roaming || !io::xdg_data_home()) return std::nullopt;
  return roaming;
}

// Every failure of stat counts as absent, not just a missing file: a dangling symbolic link or a
// folder that may not be searched also lets prefs_read turn to the legacy file.
bool exists_for_us(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Only the last extension is swapped: prefs.json with "json.bad" becomes prefs.json.bad. The
// result stays in the same folder, so the renames that use it need not cross file systems.
fs::path with_extension(fs::path path, std::string_view ext) {
  path.replace_extension(ext);
  return path;
}

std::string unreadable_notice(std::string_view error) {
  return "Preferences were unreadable (" + std::string(error) +
         "); defaults restored. The old file was kept as prefs.json.bad.";
}

// A failed read and a failed parse end in the same notice, as the error text is dropped. The
// legacy file is neither renamed nor rewritten, so it is read again at each start until a file
// exists at the new path.
PrefsLoad read_legacy(const fs::path& legacy) {
  auto bytes = io::read_whole_file(legacy);
  auto prefs = bytes ? prefs_from_text(*bytes) : std::unexpected(std::string());
  if (!prefs) {
    return {Prefs{}, "Preferences from " + std::string(legacy_folder_name) +
                         " were unreadable; defaults are used."};
  }
  sanitise(*prefs);
  return {std::move(*prefs), std::nullopt};
}

struct Backup {
  fs::path path;
  fs::file_time_type written;
};

// The backup written last; of equal times, the greater path.
std::optional<fs::path> newest_backup(const fs::path& folder) {
  std::error_code ec;
  // The error_code forms keep a missing folder from throwing. If the walk breaks off midway, the
  // newest backup found so far still counts.
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<Backup> newest;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    // The suffix test also passes over temporaries of failed saves: prefs-1.2.json is taken,
    // prefs-1.2.json.tmp is not.
    if (!core::valid_utf8(name) || !name.starts_with(backup_prefix) ||
        !name.ends_with(backup_suffix))
      continue;
    std::error_code time_ec;
    const fs::file_time_type written = it->last_write_time(time_ec);
    if (time_ec) continue;
    if (!newest || written > newest->written ||
        (written == newest->written && it->path() > newest->path)) {
      newest = Backup{it->path(), written};
    }
  }
  if (!newest) return std::nullopt;
  return newest->path;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) {
    if (!out.empty()) out += ", ";
    out += key;
  }
  return out;
}

}  // namespace

std::optional<fs::path> settings_dir() {
  if (const char* dir = std::getenv(config_dir_env); dir != nullptr) return fs::path(dir);
  auto roaming = roaming_folder();
  if (!roaming) return std::nullopt;
  return *roaming / settings_subfolder;
}

std::optional<fs::path> prefs_path() {
  auto dir = settings_dir();
  if (!dir) return std::nullopt;
  return *dir / prefs_file_name;
}

std::optional<fs::path> legacy_prefs_path() {
  if (std::getenv(config_dir_env) != nullptr) return std::nullopt;
  auto roaming = roaming_folder();
  if (!roaming) return std::nullopt;
  return *roaming / legacy_subfolder / prefs_file_name;
}

PrefsLoad prefs_load() {
  auto path = prefs_path();
  // Without a settings folder the result is the default record with no notice.
  if (!path) return {};
  return prefs_read(*path, legacy_prefs_path());
}

PrefsLoad prefs_read(const fs::path& path, const std::optional<fs::path>& legacy) {
  // The legacy file is considered only while `path` is absent. A damaged file at `path` is moved
  // aside further down instead of giving way to the legacy one.
  if (!exists_for_us(path) && legacy && exists_for_us(*legacy)) return read_legacy(*legacy);

  auto bytes = io::read_whole_file(path);
  // A file that cannot be read gives silent defaults and stays where it is; only content that
  // fails to parse or convert is renamed.
  if (!bytes) return {};

  std::optional<std::string> error;
  if (auto value = j::parse(*bytes); !value) {
    error = value.error().text();
  } else {
    // The file as it stands, kept in case keys restored into it from a backup do not read.
    std::optional<j::Value> as_written;
    std::optional<std::string> restored;
    if (value->kind() == j::Kind::object) {
      // Copied first, because restore_dropped_keys inserts into *value itself.
      as_written = *value;
      restored = restore_dropped_keys(*value, path);
    }
    auto prefs = prefs_from_value(*value);
    // A key from the backup may hold a value that does not convert. The notice is then dropped and
    // the untouched copy gets a second try, so a bad backup cannot cost the user a readable file.
    if (!prefs && restored) {
      restored.reset();
      prefs = prefs_from_value(*as_written);
    }
    if (prefs) {
      sanitise(*prefs);
      // The restored keys are only in memory so far. Until a save writes them, each start would
      // restore them and show the notice again.
      if (restored) prefs->needs_save = true;
      return {std::move(*prefs), std::move(restored)};
    }
    error = prefs.error();
  }

  std::error_code ec;
  // Moved aside so that the next save does not overwrite it; an earlier prefs.json.bad is
  // replaced. Both ways to this point have set `error`, which the next line relies on.
  fs::rename(path, with_extension(path, "json.bad"), ec);  // a failed rename is ignored
  return {Prefs{}, unreadable_notice(*error)};
}

std::optional<std::string> restore_dropped_keys(j::Value& object, const fs::path& path) {
  // Each early return from here to the loop leaves `object` untouched. One absent key of the list
  // is enough to stop, since the file then does not match what an older version writes.
  if (object.kind() != j::Kind::object || object.find("written_by")) return std::nullopt;
  for (std::string_view key : keys_of_every_version) {
    if (!object.find(key)) return std::nullopt;
  }
  auto chosen = newest_backup(io::parent_folder(path) / backups_folder);
  if (!chosen) return std::nullopt;
  auto bytes = io::read_whole_file(*chosen);
  if (!bytes) return std::nullopt;
  auto backup = j::parse(*bytes);
  if (!backup || backup->kind() != j::Kind::object) return std::nullopt;

  // The full Classic layout belongs only beside the reduced one it was written with.
  const j::Value* backup_classic = classic_layout_lookup(*backup);
  const j::Value* file_classic = classic_layout_lookup(object);
  // Two absent layouts count as the same, one absent as different. The answer is kept as a bool,
  // so no pointer into `object` is used once the loop starts inserting.
  const bool same_classic = backup_classic && file_classic ? *backup_classic == *file_classic
                                                           : !backup_classic && !file_classic;

  std::vector<std::string> copied;
  for (const j::Member& m : backup->as_object()) {
    // A key the file already has wins over the backup. Copying written_by would mark the file as
    // the work of the backup's version.
    if (m.key == "written_by" || object.find(m.key)) continue;
    if (m.key == "classic_layout_all" && !same_classic) continue;
    object.insert(m.key, m.value);
    copied.push_back(m.key);
  }
  if (copied.empty()) return std::nullopt;
  const std::string name = io::file_name_text(*chosen);
  return "An older version of " + std::string(program_name) +
         " saved your preferences and dropped settings it does not have; " +
         std::to_string(copied.size()) + " of them were brought back from " +
         (name.empty() ? std::string("the backup") : name) + " (" + joined(copied) + ").";
}

std::expected<void, std::string> prefs_store(const Prefs& prefs) {
  auto path = prefs_path();
  if (!path) return std::unexpected(std::string("no config folder available"));
  return prefs_write(prefs, *path);
}

std::expected<void, std::string> prefs_write(const Prefs& prefs, const fs::path& path) {
  std::error_code ec;
  fs::create_directories(io::parent_folder(path), ec);
  if (ec) return std::unexpected(io::os_error(ec.value()).message);
  const std::string text = prefs_pretty_text(to_saved(prefs));
  // The main file goes first, and a failure returns before the backup is touched, so a backup
  // holds only text that was also saved as the preferences.
  if (auto written = write_json_atomically(text, path); !written) return written;

  const fs::path backups = io::parent_folder(path) / backups_folder;
  fs::create_directories(backups, ec);
  // The name depends on the version alone, so repeated saves by one version replace one file while
  // the backups of other versions stay.
  const std::string backup_name =
      std::string(backup_prefix) + std::string(program_version()) + std::string(backup_suffix);
  (void)write_json_atomically(text, backups / backup_name);  // a failed backup never fails the save
  return {};
}

Prefs to_saved(const Prefs& prefs) {
  // The changes go into a copy, so the running record keeps its full layout.
  Prefs saved = prefs;
  saved.written_by = std::string(program_version());
  Layout reduced = clone_layout(prefs.classic_layout);
  if (reduced != prefs.classic_layout) {
    // The full layout is stored beside its reduced form, the pairing that restore_dropped_keys
    // checks before it brings classic_layout_all back.
    saved.classic_layout_all = prefs.classic_layout;
    saved.classic_layout = std::move(reduced);
  }
  return saved;
}

std::expected<void, std::string> write_json_atomically(std::string_view bytes,
                                                       const fs::path& target) {
  // The temporary's name is part of the settings folder's layout; after a failure it stays, and
  // the next save writes it anew.
  const io::WholeFileWrite how{.temp = with_extension(target, "json.tmp")};
  if (auto written = io::write_file_atomically(target, io::bytes_of(bytes), how); !written) {
    return std::unexpected(written.error().message);
  }
  return {};
}

}  // namespace kinu::app::prefs
