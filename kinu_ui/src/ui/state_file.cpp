#include "ui/state_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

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
// first ']', the name begins at the next '['; none for any other line. The library finds the
// kind's handler by the hash of the kind as a C string, so a NUL ends the kind and "###" starts
// its hash afresh: kinds with one hash are one kind.
std::optional<ImGuiID> heading_kind(std::string_view line) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  const std::string_view inside = line.substr(1, line.size() - 2);
  const std::size_t kind_end = inside.find(']');
  if (kind_end == std::string_view::npos) return std::nullopt;
  if (inside.find('[', kind_end + 1) == std::string_view::npos) return std::nullopt;
  std::string_view kind = inside.substr(0, kind_end);
  kind = kind.substr(0, kind.find('\0'));
  // A size of 0 would make the hash read up to a NUL past the kind.
  return kind.empty() ? ImHashStr("") : ImHashStr(kind.data(), kind.size());
}

// The text's lines before its first entry, then each entry ("[Kind][Name]" and the lines up to the
// next heading), with the kind of each; lines end at '\n' or '\r', as the library splits them.
struct StateEntry {
  std::string_view text;
  std::optional<ImGuiID> kind;  // none for the lines before the first entry
};
std::vector<StateEntry> state_entries(std::string_view text) {
  std::vector<StateEntry> out{StateEntry{text.substr(0, 0), std::nullopt}};
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    if (const auto kind = heading_kind(text.substr(at, end - at))) {
      out.back().text = text.substr(start, at - start);
      out.push_back(StateEntry{{}, kind});
      start = at;
    }
    at = std::min(end + 1, text.size());
  }
  out.back().text = text.substr(start);
  return out;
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
  std::unordered_map<ImGuiID, std::size_t> seen;  // entries of each kind so far
  for (const StateEntry& entry : state_entries(text)) {
    // The lines before the first heading belong to no entry and stay.
    if (!entry.kind || ++seen[*entry.kind] <= max_per_kind) out.append(entry.text);
  }
  return out;
}

std::string within_read_limit(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  const std::vector<StateEntry> entries = state_entries(text);
  std::vector<std::size_t> largest_first(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) largest_first[i] = i;
  std::stable_sort(largest_first.begin(), largest_first.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].text.size() > entries[b].text.size();
  });
  std::vector<bool> left_out(entries.size(), false);
  std::size_t size = text.size();
  for (const std::size_t i : largest_first) {
    if (size <= max_bytes) break;
    left_out[i] = true;
    size -= entries[i].text.size();
  }
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!left_out[i]) out.append(entries[i].text);
  }
  return out;
}

void remove_stale_temporaries(const std::filesystem::path& file) {
  const std::string start = "." + file.filename().native() + ".tmp-";
  std::error_code ec;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (!name.starts_with(start)) continue;
    // The name goes on with the writer's process id and a '-'; other names are not ours.
    const char* digits = name.data() + start.size();
    const char* name_end = name.data() + name.size();
    pid_t writer = 0;
    const auto [rest, error] = std::from_chars(digits, name_end, writer);
    if (error != std::errc() || rest == digits || rest == name_end || *rest != '-' || writer <= 0)
      continue;
    // A process that runs, whoever it belongs to, may be writing it still.
    if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno == EPERM) continue;
    ::unlink(it->path().c_str());
  }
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
  std::string fitted = within_read_limit(text);
  if (fitted == kept_) return;
  if (write_state_file(file_, fitted)) kept_ = std::move(fitted);
}

void StateFileKeeper::keep_at_close(const std::string& text) {
  std::string fitted = within_read_limit(text);
  // Another window on the same file may have written since: what counts is what the file holds.
  if (fitted == read_state_file(file_)) return;
  if (write_state_file(file_, fitted)) kept_ = std::move(fitted);
}

}  // namespace kinu::ui
