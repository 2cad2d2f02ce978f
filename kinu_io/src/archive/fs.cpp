/*
 * Writes, copies and replaces files so that the target name moves from the old contents to the new
 * in a single rename. write_file_atomically drives the usual path: write_file_synced fills a
 * temporary file, an optional check reads it, and replace_with_backup renames it over the target,
 * with keep_backup run first when a backup path is given. The order matters, since bytes are
 * synced before the name moves and the folder after it. UniqueFd closes descriptors on early
 * returns, and failures travel back as IoError values built from errno.
 */
#include "archive/fs.hpp"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/fault.hpp"
#include "text.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

// Descriptors and errors

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// An error from close is dropped here; a writer that needs to hear of it calls close() first.
void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<void, IoError> UniqueFd::close() {
  // Ownership is given up before closing, so the destructor cannot close the same number again,
  // even when close fails. A second call finds -1 and succeeds.
  const int fd = release();
  if (fd < 0) return {};
  // Linux has already freed the descriptor when close reports EINTR; a retry could close a number
  // another thread has just been given.
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(os_error(errno));
  return {};
}

IoError os_error(int err) { return IoError::system(std::error_code(err, std::generic_category())); }

IoError io_error_of(std::errc kind, std::string text) {
  return IoError::io(std::make_error_code(kind), std::move(text));
}

std::expected<void, IoError> refuse_special_file(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return {};
  const char* what = S_ISFIFO(st.st_mode)                         ? "a named pipe"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                  : "a special file";
  return std::unexpected(
      io_error_of(std::errc::invalid_argument,
                  core::single_quoted(file_name_text(path)) + " is " + what + ", not a file"));
}

// Names

namespace {

constexpr std::string_view default_stem = "project";
constexpr std::string_view default_ext = "kinu";

bool is_dot_name(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

std::string display_text(const fs::path& path) { return core::lossy_utf8(path.native()); }

std::string file_name_text(const fs::path& path) {
  const std::string name = path.filename().native();
  // A path ending in "." or ".." names a folder relative to another, so it counts as having no
  // file name.
  if (is_dot_name(name)) return {};
  return core::lossy_utf8(name);
}

fs::path parent_folder(const fs::path& target) {
  fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

std::uint64_t unix_time_ns() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

StemAndExt stem_and_ext(const fs::path& target) {
  StemAndExt out;
  const fs::path name = target.filename();
  // The split is at the last dot: "a.tar.gz" gives "a.tar" and "gz". For "name." the extension is
  // a lone dot, which the size test drops, so the default extension takes its place.
  if (!name.empty() && !is_dot_name(name.native())) {
    out.stem = core::lossy_utf8(name.stem().native());
    const std::string ext = name.extension().native();  // ".kinu", or empty
    if (ext.size() > 1) out.ext = core::lossy_utf8(std::string_view(ext).substr(1));
  }
  if (out.stem.empty()) out.stem = default_stem;
  if (out.ext.empty()) out.ext = default_ext;
  return out;
}

fs::path temp_file_name(const fs::path& target) {
  std::string name = file_name_text(target);
  if (name.empty()) name = default_stem;
  // The process id separates programs saving at the same time and the clock separates saves within
  // one. Should two names still meet, the O_EXCL in write_file_synced makes the second creation
  // fail instead of overwriting.
  const std::string temp =
      "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(unix_time_ns());
  return target.parent_path() / temp;
}

// "songs/a.kinu" gives "songs/a.backup.kinu", and a bare "notes" gives "notes.backup.kinu" through
// the default extension.
fs::path backup_path_for(const fs::path& target) {
  const StemAndExt parts = stem_and_ext(target);
  return target.parent_path() / (parts.stem + ".backup." + parts.ext);
}

// Per-user folders

namespace {

std::optional<fs::path> xdg_folder(const char* variable, const char* under_home) {
  if (const char* xdg = std::getenv(variable); xdg != nullptr && xdg[0] == '/')
    return fs::path(xdg);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return fs::path(home) / under_home;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> xdg_config_home() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
std::optional<fs::path> xdg_data_home() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

// Writing and syncing

namespace {

constexpr std::size_t copy_buffer_bytes = 1 << 20;
// Read, write and execute for owner, group and others, plus the set-user-ID, set-group-ID and
// sticky bits; the file type bits of st_mode are masked off.
constexpr mode_t permission_bits = 07777;

}  // namespace

// One write may take fewer bytes than offered, so the span shrinks by what was taken until it is
// empty. After an error the file may hold the first part of the bytes.
std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, IoError> sync_fd(int fd) {
  if (::fsync(fd) != 0) return std::unexpected(os_error(errno));
  return {};
}

std::expected<void, IoError> sync_folder(const fs::path& folder) {
  // A folder cannot be opened for writing, but fsync accepts a read-only descriptor; O_DIRECTORY
  // makes the open fail on anything else.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(os_error(errno));
  if (auto ok = sync_fd(fd.get()); !ok) return ok;
  return fd.close();
}

std::expected<void, IoError> copy_to_new_file(const fs::path& from, const fs::path& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(os_error(errno));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return std::unexpected(os_error(errno));
  UniqueFd out(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & permission_bits));
  if (!out) return std::unexpected(os_error(errno));
  std::vector<std::uint8_t> buffer(copy_buffer_bytes);
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (n == 0) break;
    if (auto ok = write_all(out.get(), std::span(buffer).first(static_cast<std::size_t>(n))); !ok)
      return ok;
  }
  // The copy is closed but not synced; keep_backup calls sync_file afterwards to make it durable.
  return out.close();
}

std::expected<void, IoError> sync_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(os_error(errno));
  if (auto ok = sync_fd(fd.get()); !ok) return ok;
  return fd.close();
}

// The sync comes before the close, so success means that both the write and the flush were
// reported good. A failure after creation leaves the partial file for the caller to remove.
std::expected<void, IoError> write_file_synced(const fs::path& path,
                                               std::span<const std::uint8_t> bytes) {
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode));
  if (!out) return std::unexpected(os_error(errno));
  if (auto ok = write_all(out.get(), bytes); !ok) return ok;
  if (auto ok = sync_fd(out.get()); !ok) return ok;
  return out.close();
}

// Replacing

namespace {

// Keeps the current target under the backup name: a hard link costs no copy, and once the
// target's name moves to the new file the old contents live on under the backup name only.
std::expected<void, IoError> keep_backup(const fs::path& temp, const fs::path& target,
                                         const fs::path& backup) {
  // The backup is first made under this name, because link cannot replace an existing file. An
  // earlier backup thus stays whole until the rename below takes over its name.
  const fs::path intermediate = fs::path(temp.native() + ".backup");
  // An injected error skips the link and takes the same copying path as a file system without hard
  // links.
  auto linked = fault_io_error("io_error_hard_link");
  if (linked && ::link(target.c_str(), intermediate.c_str()) != 0)
    linked = std::unexpected(os_error(errno));
  // Starts out as success, so a link that worked goes straight to the rename.
  std::expected<void, IoError> kept;
  if (!linked) {
    kept = copy_to_new_file(target, intermediate);
    if (kept) kept = sync_file(intermediate);
  }
  if (kept && ::rename(intermediate.c_str(), backup.c_str()) != 0)
    kept = std::unexpected(os_error(errno));
  // The target itself has not been touched at this point, so only the intermediate name needs
  // removing.
  if (!kept) {
    ::unlink(intermediate.c_str());
    return kept;
  }
  (void)sync_folder(parent_folder(backup));  // the backup is kept; its durability is best effort
  return {};
}

}  // namespace

std::expected<ReplaceOutcome, IoError> replace_with_backup(const fs::path& temp,
                                                           const fs::path& target,
                                                           const std::optional<fs::path>& backup) {
  ReplaceOutcome outcome;
  struct stat st {};
  // lstat looks at a symbolic link itself, because the rename below replaces the link and not the
  // file it points to. ENOENT just means a first save, with no mode bits to carry over and nothing
  // to back up.
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return std::unexpected(os_error(errno));

  if (exists) {
    if (S_ISDIR(st.st_mode)) {
      return std::unexpected(
          io_error_of(std::errc::is_a_directory,
                      core::single_quoted(file_name_text(target)) + " is a folder, not a file"));
    }
    // The mode bits decide, not access(2): a check that passes for root would hide the state.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      return std::unexpected(io_error_of(
          std::errc::permission_denied,
          core::single_quoted(file_name_text(target)) +
              " is read-only (clear Read-only in its Properties, or save under another name)"));
    }
    // Replacing a name changes its folder: refuse now rather than after a backup was made.
    if (::faccessat(AT_FDCWD, parent_folder(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return std::unexpected(os_error(errno));
    }
    // A private project stays private: the new file gets the permission bits of the one it
    // replaces.
    if (!S_ISLNK(st.st_mode)) (void)::chmod(temp.c_str(), st.st_mode & permission_bits);

    if (backup) {
      // A failed backup is recorded in the outcome and the replacement goes on, so callers that
      // care must look at kind as well as at success.
      if (auto kept = keep_backup(temp, target, *backup); kept) {
        outcome.kind = ReplaceOutcome::Kind::BackupKept;
      } else {
        outcome.kind = ReplaceOutcome::Kind::BackupFailed;
        outcome.backup_error = kept.error();
      }
    }
  }

  // Aborting here leaves the old target, any backup made and the finished temporary file on disk
  // together.
  fault_checkpoint("after_backup");
  // rename works only within one file system, which is why temporary names are made beside the
  // target.
  if (::rename(temp.c_str(), target.c_str()) != 0) return std::unexpected(os_error(errno));
  (void)sync_folder(parent_folder(target));  // the new file is in place; nothing may fail any more
  return outcome;
}

std::expected<void, IoError> move_into_place(const fs::path& from, const fs::path& to) {
  // The kernel tests for an existing name and moves in one step, so no other process can create
  // the name in between. An existing target gives EEXIST, which is returned and does not reach the
  // fallback.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) return std::unexpected(os_error(err));
    // The file system cannot rename without replacing: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(os_error(errno));
    ::unlink(from.c_str());
  }
  (void)sync_folder(parent_folder(to));
  return {};
}

// Writing a whole file

std::expected<void, IoError> write_file_atomically(const fs::path& target,
                                                   std::span<const std::uint8_t> bytes,
                                                   const WholeFileWrite& how) {
  const fs::path temp = how.temp ? *how.temp : temp_file_name(target);
  // Needed because write_file_synced refuses a name that already exists. A missing file makes this
  // fail harmlessly.
  if (how.temp) ::unlink(temp.c_str());  // a temporary left by an earlier attempt is written anew
  auto written = write_file_synced(temp, bytes);
  // fault_io_error returns an error when its name is the one requested, so the negated test is
  // true exactly when the fault is wanted.
  if (written && !how.disk_full_fault.empty() && !fault_io_error(how.disk_full_fault)) {
    written = std::unexpected(os_error(ENOSPC));
  }
  // Runs on the synced file while the target still holds its old contents, so a refusal costs
  // nothing but the temporary file.
  if (written && how.verify) written = how.verify(temp);
  if (written) {
    auto replaced = replace_with_backup(temp, target, std::nullopt);
    if (replaced) return {};
    written = std::unexpected(replaced.error());
  }
  // Only a generated name is removed: the next attempt would pick a different one and leave this
  // file orphaned.
  if (!how.temp) ::unlink(temp.c_str());
  return written;
}

}  // namespace kinu::io
