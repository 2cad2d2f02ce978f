#include "ui/state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace kinu::ui {
namespace {

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // Closes now, for a caller that must know whether the close wrote everything.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// The kind of an entry heading "[Kind][Name]", as the library reads one: the kind ends at the
// first ']', the name begins at the next '['; none for any other line.
std::optional<std::string_view> heading_kind(std::string_view line) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  const std::string_view inside = line.substr(1, line.size() - 2);
  const std::size_t kind_end = inside.find(']');
  if (kind_end == std::string_view::npos) return std::nullopt;
  if (inside.find('[', kind_end + 1) == std::string_view::npos) return std::nullopt;
  return inside.substr(0, kind_end);
}

bool write_all(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Beside the target, hidden, and never the name of another process's or another write's
// temporary: two windows may keep state in one folder.
std::filesystem::path temporary_beside(const std::filesystem::path& file) {
  static std::atomic<unsigned long long> writes{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::string name = "." + file.filename().native() + ".tmp-" + std::to_string(::getpid()) +
                           "-" + std::to_string(std::chrono::nanoseconds(now).count()) + "-" +
                           std::to_string(++writes);
  return file.parent_path() / name;
}

// So that the move survives a crash of the system, not only the program's.
void sync_folder(const std::filesystem::path& folder) {
  const OpenFile dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd() >= 0) (void)::fsync(dir.fd());
}

}  // namespace

void add_state_entry_kind(ImGuiSettingsHandler handler) {
  handler.TypeHash = ImHashStr(handler.TypeName);
  GImGui->SettingsHandlers.push_back(handler);
}

std::string read_state_file(const std::filesystem::path& file, std::size_t max_bytes) {
  // Looked at before it is opened, since opening a device may act on it...
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  OpenFile in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // ...and once open, since the name may have been given to something else meanwhile.
  if (in.fd() < 0 || ::fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uint64_t>(st.st_size) > max_bytes)
    return {};
  // One byte more than it holds finds a file that grew since.
  std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == text.size()) {
      if (done > max_bytes) return {};
      text.resize(std::min(2 * text.size(), max_bytes + 1));
    }
    const ssize_t n = ::read(in.fd(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

std::string without_surplus_entries(std::string_view text, std::size_t max_per_kind) {
  std::string out;
  out.reserve(text.size());
  std::unordered_map<std::string_view, std::size_t> seen;  // entries of each kind so far
  bool keeping = true;  // lines before the first heading belong to no entry and stay
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    if (const auto kind = heading_kind(text.substr(at, end - at)))
      keeping = ++seen[*kind] <= max_per_kind;
    const std::size_t next = std::min(end + 1, text.size());
    if (keeping) out.append(text.substr(at, next - at));
    at = next;
  }
  return out;
}

bool write_state_file(const std::filesystem::path& file, std::string_view text, bool durable) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path temp = temporary_beside(file);
  OpenFile out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.fd() < 0) return false;
  bool written = write_all(out.fd(), text);
  written = written && (!durable || ::fsync(out.fd()) == 0);
  written = out.close() && written;
  if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  if (durable) sync_folder(file.parent_path());
  return true;
}

StateFileKeeper::StateFileKeeper(std::filesystem::path file, std::string read_text,
                                 Clock::time_point now)
    : file_(std::move(file)), kept_(std::move(read_text)), next_look_(now + interval) {}

std::optional<StateFileKeeper::Clock::time_point> StateFileKeeper::wake_at() const {
  if (!frames_unseen_) return std::nullopt;
  return next_look_;
}

void StateFileKeeper::keep(const std::string& text) {
  if (text == kept_) return;
  if (write_state_file(file_, text)) kept_ = text;
}

}  // namespace kinu::ui
