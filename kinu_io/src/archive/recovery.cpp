/*
 * Keeps recovery copies of open documents and decides which of them were left behind by an
 * instance that has ended. Writing takes the copy's lock, saves the project and then the metadata;
 * scanning starts from the metadata files and passes over copies whose lock is held; deleting
 * removes both files before the lock goes. The locks this process holds sit in one process-wide
 * map behind a mutex, and a lock lasts as long as its descriptor stays open there. File names and
 * lock names must come from the same reduced session id, or a copy and its lock no longer belong
 * together.
 */
#include "archive/recovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "archive/read.hpp"
#include "archive/format.hpp"
#include "archive/fs.hpp"
#include "archive/save.hpp"
#include "text.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view data_subfolder = "Larkmoor/data";
constexpr std::string_view legacy_subfolder = "KINU Studio/data/recovery";
constexpr std::string_view recovery_subfolder = "recovery";
constexpr mode_t lock_file_mode = 0600;
constexpr std::string_view meta_ext = ".json";

// Open-file-description locks: they conflict between two descriptions even within one process,
// can be tested without being taken, and go away when the holding process ends.
struct flock whole_file_lock(short type) {
  // The zeroed start matters: open-file-description lock calls require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // A length of 0 reaches to the end of the file wherever that is, so the empty lock file is
  // covered too.
  lock.l_len = 0;
  return lock;
}

struct HeldLocks {
  std::mutex mutex;
  std::map<fs::path, UniqueFd> by_path;
};

HeldLocks& held_locks() {
  static HeldLocks locks;
  return locks;
}

// Compares device and inode, since a lock belongs to the file that was opened, not to its name.
// False when either file cannot be examined, which makes hold_recovery_lock take a new lock.
bool same_file(int fd, const fs::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives 0 instead of wrapping round to a huge time that would sort
  // first.
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

}  // namespace

std::optional<fs::path> data_dir() {
  if (const char* dir = std::getenv(data_dir_env); dir != nullptr) return fs::path(dir);
  auto base = xdg_data_home();
  if (!base) return std::nullopt;
  return *base / data_subfolder;
}

std::optional<fs::path> recovery_dir() {
  auto data = data_dir();
  if (!data) return std::nullopt;
  return *data / recovery_subfolder;
}

std::optional<fs::path> legacy_recovery_dir() {
  if (std::getenv(data_dir_env) != nullptr) return std::nullopt;
  auto base = xdg_data_home();
  if (!base) return std::nullopt;
  fs::path legacy = *base / legacy_subfolder;
  std::error_code ec;
  if (!fs::is_directory(legacy, ec)) return std::nullopt;
  return legacy;
}

RecoveryPaths recovery_paths(const fs::path& folder, std::string_view session) {
  // The reduced id holds no slash or dot, so the paths stay inside `folder` even for a session
  // read back from a metadata file.
  const std::string clean = sanitize_session_id(session);
  return {folder / (clean + ".kinu"), folder / (clean + ".json")};
}

std::expected<fs::path, IoError> write_recovery_meta(const fs::path& folder,
                                                     std::string_view session,
                                                     const core::Document& doc,
                                                     const std::optional<fs::path>& path) {
  const RecoveryPaths paths = recovery_paths(folder, session);
  // Locked before the first write, so another instance's scan does not offer a copy that is still
  // being written. If the lock is refused, neither file is touched.
  if (auto held = hold_recovery_lock(folder, sanitize_session_id(session)); !held)
    return std::unexpected(held.error());
  // The project goes first because a scan lists only what has metadata: a first write broken off
  // here leaves nothing half-made on offer.
  if (auto saved = save_project(doc, paths.project, false, std::nullopt); !saved)
    return std::unexpected(saved.error());

  RecoveryMeta meta;
  // Stored as given, not reduced; scan_recovery reduces it again to find the lock and the copy.
  meta.session = std::string(session);
  meta.pid = static_cast<std::uint32_t>(::getpid());
  if (path) meta.original_path = display_text(*path);
  meta.doc_name = doc.name;
  meta.saved_unix = unix_seconds_now();
  meta.app_version = std::string(project_app_version);
  const std::string text = write_recovery_meta_json(meta);

  if (auto written = write_file_atomically(paths.meta, bytes_of(text)); !written)
    return std::unexpected(written.error());
  return paths.project;
}

std::vector<RecoveryEntry> scan_recovery(const fs::path& folder) {
  std::vector<RecoveryEntry> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path listed = it->path();
    const std::string name = listed.filename().native();
    // A bare ".json" is skipped as well: its 5 characters are not more than the extension's 5,
    // while "a.json" has 6 and passes.
    if (name.size() <= meta_ext.size() || !name.ends_with(meta_ext)) continue;
    auto text = read_whole_file(listed);
    if (!text || !core::valid_utf8(*text)) continue;
    auto meta = parse_recovery_meta_json(*text);
    if (!meta) continue;
    // The lock decides, not the process id: a new run may have been given the id of a
    // crashed one, and the crashed run's work must still be offered.
    if (recovery_copy_in_use(folder, sanitize_session_id(meta->session))) continue;
    // Built before the metadata is moved from below, and from its session rather than the listed
    // name, so a renamed metadata file still leads to its copy.
    RecoveryPaths paths = recovery_paths(folder, meta->session);
    struct stat st {};
    if (::stat(paths.project.c_str(), &st) != 0) continue;  // the copy is gone; its metadata stays
    found.push_back({std::move(*meta), listed, std::move(paths.project)});
  }
  std::stable_sort(found.begin(), found.end(), [](const RecoveryEntry& a, const RecoveryEntry& b) {
    return a.meta.saved_unix > b.meta.saved_unix;
  });
  return found;
}

void delete_recovery_files(const fs::path& folder, std::string_view session) {
  const RecoveryPaths paths = recovery_paths(folder, session);
  ::unlink(paths.meta.c_str());
  ::unlink(paths.project.c_str());
  // Last, so that a lock of ours covers both removals; a leftover lock file that nobody holds is
  // removed by the same call.
  release_recovery_lock(folder, sanitize_session_id(session));
}

// Joins `clean` as it stands, so callers must pass an id already reduced by sanitize_session_id.
fs::path recovery_lock_path(const fs::path& folder, std::string_view clean) {
  return folder / (std::string(clean) + ".lock");
}

// The map is keyed by the path as spelled. Callers must name a folder the same way each time:
// under a second spelling the held lock is not found, and the new descriptor conflicts with our
// own.
std::expected<void, IoError> hold_recovery_lock(const fs::path& folder, std::string_view clean) {
  const fs::path path = recovery_lock_path(folder, clean);
  HeldLocks& locks = held_locks();
  std::lock_guard guard(locks.mutex);
  auto it = locks.by_path.find(path);
  // A lock file removed or replaced behind our back no longer protects the copy: take a new one.
  if (it != locks.by_path.end() && same_file(it->second.get(), path)) return {};

  // A lock file left by an ended run is simply reused. Write access is needed for a write lock,
  // and close-on-exec keeps a started program from inheriting the descriptor and holding the lock
  // after we end.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, lock_file_mode));
  if (!fd) return std::unexpected(os_error(errno));
  struct flock lock = whole_file_lock(F_WRLCK);
  // Does not wait: a lock held elsewhere fails at once, and the descriptor is closed on return.
  if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) return std::unexpected(os_error(errno));
  // Replaces any stale descriptor under this path, closing it and so dropping its lock on the old
  // file.
  locks.by_path[path] = std::move(fd);
  return {};
}

bool recovery_copy_in_use(const fs::path& folder, std::string_view clean) {
  const fs::path path = recovery_lock_path(folder, clean);
  // A description of its own, so that this process's own lock shows up as a conflict too. Closing
  // it leaves that lock in place, which would not hold for classic POSIX record locks.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;  // no lock file: whoever wrote the copy holds nothing any more
  struct flock probe = whole_file_lock(F_WRLCK);
  if (::fcntl(fd.get(), F_OFD_GETLK, &probe) != 0) return false;
  // The query overwrites `probe` with a conflicting lock, or sets only its type to F_UNLCK when
  // the write lock could have been placed.
  return probe.l_type != F_UNLCK;
}

void release_recovery_lock(const fs::path& folder, std::string_view clean) {
  const fs::path path = recovery_lock_path(folder, clean);
  HeldLocks& locks = held_locks();
  std::lock_guard guard(locks.mutex);
  auto it = locks.by_path.find(path);
  // The mutex is held here; recovery_copy_in_use can be called because it never takes it.
  if (it == locks.by_path.end()) {
    // Not ours: a lock file that nobody holds is litter; one another instance holds stays.
    if (!recovery_copy_in_use(folder, clean)) ::unlink(path.c_str());
    return;
  }
  // Unlinked while still locked, so no scan in between can find the name unlocked.
  if (same_file(it->second.get(), path)) ::unlink(path.c_str());
  // Closes the descriptor, which is what drops the lock. A different file now under that name was
  // left alone above.
  locks.by_path.erase(it);
}

}  // namespace kinu::io
