#include "archive_recovery.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "archive_fs.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view data_subfolder = "Larkmoor/data";
constexpr std::string_view legacy_subfolder = "KINU Studio/data/recovery";
constexpr std::string_view recovery_subfolder = "recovery";
constexpr mode_t lock_file_mode = 0600;

std::optional<fs::path> xdg_data_home() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return fs::path(home) / ".local" / "share";
  }
  return std::nullopt;
}

// Open-file-description locks: they conflict between two descriptions even within one process,
// can be tested without being taken, and go away when the holding process ends.
struct flock whole_file_lock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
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

bool same_file(int fd, const fs::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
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

fs::path recovery_lock_path(const fs::path& folder, std::string_view clean) {
  return folder / (std::string(clean) + ".lock");
}

std::expected<void, IoError> hold_recovery_lock(const fs::path& folder, std::string_view clean) {
  const fs::path path = recovery_lock_path(folder, clean);
  HeldLocks& locks = held_locks();
  std::lock_guard guard(locks.mutex);
  auto it = locks.by_path.find(path);
  // A lock file removed or replaced behind our back no longer protects the copy: take a new one.
  if (it != locks.by_path.end() && same_file(it->second.get(), path)) return {};

  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, lock_file_mode));
  if (!fd) return std::unexpected(os_error(errno));
  struct flock lock = whole_file_lock(F_WRLCK);
  if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) return std::unexpected(os_error(errno));
  locks.by_path[path] = std::move(fd);
  return {};
}

bool recovery_copy_in_use(const fs::path& folder, std::string_view clean) {
  const fs::path path = recovery_lock_path(folder, clean);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;  // no lock file: whoever wrote the copy holds nothing any more
  struct flock probe = whole_file_lock(F_WRLCK);
  if (::fcntl(fd.get(), F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

void release_recovery_lock(const fs::path& folder, std::string_view clean) {
  const fs::path path = recovery_lock_path(folder, clean);
  HeldLocks& locks = held_locks();
  std::lock_guard guard(locks.mutex);
  auto it = locks.by_path.find(path);
  if (it == locks.by_path.end()) {
    // Not ours: a lock file that nobody holds is litter; one another instance holds stays.
    if (!recovery_copy_in_use(folder, clean)) ::unlink(path.c_str());
    return;
  }
  // Unlinked while still locked, so no scan in between can find the name unlocked.
  if (same_file(it->second.get(), path)) ::unlink(path.c_str());
  locks.by_path.erase(it);
}

bool process_alive(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;  // 0 would name our process group
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace kinu::io
