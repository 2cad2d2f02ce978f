// The POSIX file layer under project files: owned descriptors, synced writes and copies,
// renames that replace or never replace, and replacing a file with an optional backup.
//
// Sections:
//   descriptors and errors .... UniqueFd, os_error, io_error_of, refuse_special_file
//   names ..................... display_text, parent_folder, temp_file_name, backup_path_for
//   per-user folders .......... xdg_config_home, xdg_data_home
//   writing and syncing ....... write_all, sync_fd, sync_folder, copy_to_new_file, sync_file,
//   write_file_synced replacing ................. ReplaceOutcome, replace_with_backup,
//   move_into_place writing a whole file ...... WholeFileWrite, write_file_atomically
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "util/util.hpp"

namespace kinu::io {

// Descriptors and errors

// A file descriptor closed when the holder goes away.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset();
  // Closes the descriptor and reports the error close(2) gives, which can be a late write error.
  std::expected<void, IoError> close();

 private:
  int fd_ = -1;
};

// An Io error from errno, its text the system's description: "No such file or directory (os error
// 2)".
IoError os_error(int err);
// An Io error of a given kind with a text of our own ("'x' is a folder, not a file").
IoError io_error_of(std::errc kind, std::string text);
// Refuses, before anything opens it, a path that names neither a regular file nor a folder
// (links followed): opening a named pipe for reading waits for a writer, for good, and a device
// or a socket is no file either ("'x' is a named pipe, not a file"). A path that cannot be
// looked at passes: the opening then says why.
std::expected<void, IoError> refuse_special_file(const std::filesystem::path& path);

// Names

// The path's bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string display_text(const std::filesystem::path& path);
// The last component as text; empty when the path has none.
std::string file_name_text(const std::filesystem::path& path);
// The target's folder; "." for a bare file name.
std::filesystem::path parent_folder(const std::filesystem::path& target);
// Nanoseconds since 1970 on the system clock; 0 before 1970.
std::uint64_t unix_time_ns();

// Stem and extension of the last component split at its last dot; "project" and "kinu" when
// either is absent (".hidden" is all stem, ".." has neither).
struct StemAndExt {
  std::string stem;
  std::string ext;
};
StemAndExt stem_and_ext(const std::filesystem::path& target);

// ".{file name}.tmp-{pid}-{ns}" beside the target ("project" for a target without a file name);
// the clock is read at every call.
std::filesystem::path temp_file_name(const std::filesystem::path& target);
// "{stem}.backup.{ext}" beside the target.
std::filesystem::path backup_path_for(const std::filesystem::path& target);

// Per-user folders

// $XDG_CONFIG_HOME, else ~/.config; $XDG_DATA_HOME, else ~/.local/share. A relative variable is
// ignored, as the folder specification asks; none when HOME is unset or empty as well.
std::optional<std::filesystem::path> xdg_config_home();
std::optional<std::filesystem::path> xdg_data_home();

// Writing and syncing

// The mode of every file created, before the umask, as any program creates its files.
inline constexpr unsigned new_file_mode = 0666;

std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes);
std::expected<void, IoError> sync_fd(int fd);
// Makes renames and creations in the folder durable.
std::expected<void, IoError> sync_folder(const std::filesystem::path& folder);
// Copies `from` to the new file `to` (which must not exist) with the source's permission bits.
// A failure may leave a partial `to` for the caller to remove.
std::expected<void, IoError> copy_to_new_file(const std::filesystem::path& from,
                                              const std::filesystem::path& to);
// Opens the file for writing and syncs it to the disk.
std::expected<void, IoError> sync_file(const std::filesystem::path& path);
// Creates the new file `path` (which must not exist), writes the bytes and syncs them.
std::expected<void, IoError> write_file_synced(const std::filesystem::path& path,
                                               std::span<const std::uint8_t> bytes);

// Replacing

struct ReplaceOutcome {
  enum class Kind { NoBackup, BackupKept, BackupFailed };
  Kind kind = Kind::NoBackup;
  std::optional<IoError> backup_error;  // BackupFailed only
};

// Moves the written file `temp` over `target` in one rename. Refuses, before anything changes, a
// target that is a folder, is read-only by its mode bits, or sits in a folder we cannot change.
// Carries the target's permission bits to the new file. With a backup path, first keeps the
// target under it (hard link, else a synced copy); a failed backup is reported, never fatal. On
// error the target is as it was and `temp` is still there for the caller to remove.
std::expected<ReplaceOutcome, IoError> replace_with_backup(
    const std::filesystem::path& temp, const std::filesystem::path& target,
    const std::optional<std::filesystem::path>& backup);

// Moves `from` to `to` only when `to` does not exist (an error of kind file_exists otherwise);
// never replaces a file.
std::expected<void, IoError> move_into_place(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

// Writing a whole file

// How write_file_atomically names and checks its temporary file.
struct WholeFileWrite {
  // A temporary name the file's own rules fix ("prefs.json.tmp"), else temp_file_name of the
  // target. Such a name is the caller's: one left by an earlier attempt is written anew, and
  // after a failure it stays for the next attempt to write anew.
  std::optional<std::filesystem::path> temp;
  // Reads the synced temporary file back before it moves; its error fails the write.
  std::function<std::expected<void, IoError>(const std::filesystem::path& temp)> verify;
  // A KINU_FAULT_INJECT name (archive/fault.hpp) that makes the write fail as on a full disk
  // once the bytes are written.
  std::string_view disk_full_fault;
};

// The one way a whole file is written: to a temporary name beside the target, synced, verified
// when asked, then moved over the target in one rename (replace_with_backup, keeping no backup).
// On failure the target is as it was and a temporary named here is removed; the error is that
// of the first step that failed.
std::expected<void, IoError> write_file_atomically(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> bytes,
                                                   const WholeFileWrite& how = {});

}  // namespace kinu::io
