// Listing, naming and pruning the recordings of the diagnostics folder; best effort throughout.
#include "diag/folder.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "archive/fs.hpp"
#include "archive/recovery.hpp"
#include "diag/recorder.hpp"
#include "text.hpp"

namespace kinu::app::diag {
namespace fs = std::filesystem;

namespace {

// Finds the recordings in a folder by file name alone, groups the numbered parts of a recording
// into one session, and deletes whole sessions in name order while the folder is over its budget.
// Listing and pruning share the same collected, sorted paths; the deletable list holds back the
// files of the running session, and pruning spares the session it is told to keep. File system
// errors are taken as error codes: a folder that cannot be opened lists as empty, and a size that
// cannot be read counts as zero.
constexpr std::string_view recording_prefix = "session-";
constexpr std::string_view recording_suffix = ".jsonl";

std::uint64_t size_or_zero(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// A decimal number that fits 32 bits: digits only, at least one, an optional leading '+'.
bool part_number(std::string_view rest) {
  // from_chars does not accept a plus sign, so one is removed first: "+7" passes, while "+" and
  // "++7" fail the check below.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty() ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  // Digits alone are not enough: 4294967296 is out of range for 32 bits and is refused.
  return ec == std::errc() && end == rest.data() + rest.size();
}

}  // namespace

std::optional<fs::path> data_dir() { return io::data_dir(); }

std::optional<fs::path> diagnostics_dir() {
  auto data = data_dir();
  if (!data) return std::nullopt;
  return *data / "diagnostics";
}

std::vector<fs::path> recordings_collect(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return found;
  // Advancing with the error code keeps a read error from throwing; the walk stops there and the
  // files found so far are returned.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!core::valid_utf8(name) || name.size() < recording_prefix.size() ||
        !name.starts_with(recording_prefix) || !name.ends_with(recording_suffix)) {
      continue;
    }
    found.push_back(it->path());
  }
  return found;
}

std::vector<fs::path> list_recordings(const fs::path& folder) {
  auto files = recordings_collect(folder);
  // Directory order is unspecified, so sorting gives callers a stable order by name.
  std::sort(files.begin(), files.end());
  return files;
}

// Takes off the extension and then a numbered part: "session-a-part2.jsonl" becomes "session-a",
// but "session-a-partx.jsonl" stays "session-a-partx". A name that is empty or not valid UTF-8
// gives an empty string.
std::string recording_session_of(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty()) return {};
  std::string_view stem = name;
  const auto dot = stem.rfind('.');
  // A dot in first place starts a hidden file's name and is not taken for an extension.
  if (dot != std::string_view::npos && dot != 0 && name != "..") stem = stem.substr(0, dot);
  if (!core::valid_utf8(stem)) return {};
  const auto part = stem.rfind("-part");
  if (part != std::string_view::npos && part_number(stem.substr(part + 5)))
    return std::string(stem.substr(0, part));
  return std::string(stem);
}

// Gives one name per path, empty ones included, because pruning pairs names and files by index.
std::vector<std::string> recording_names_collect(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const auto& p : paths) names.push_back(recording_session_of(p));
  return names;
}

bool is_recording_file_of(const fs::path& path, std::string_view session) {
  const std::string name = path.filename().native();
  if (name.empty() || name == "." || name == ".." || !core::valid_utf8(name)) return false;
  const std::string_view file_name = name;
  if (!file_name.starts_with(session)) return false;
  const std::string_view rest = file_name.substr(session.size());
  // The remainder is checked so that "session-1" does not claim "session-10.jsonl", whose
  // remainder is "0.jsonl". Anything may follow "-part" here, unlike in recording_session_of, so
  // in doubt a file counts as the session's own and is held back.
  return rest == recording_suffix || rest.starts_with("-part");
}

std::vector<fs::path> recording_entries_collect(const std::vector<fs::path>& paths,
                                                std::string_view session) {
  // Without a running recording nothing is held back.
  if (session.empty()) return paths;
  std::vector<fs::path> kept;
  for (const auto& p : paths) {
    if (!is_recording_file_of(p, session)) kept.push_back(p);
  }
  return kept;
}

std::vector<fs::path> list_deletable_recordings(const fs::path& folder) {
  return recording_entries_collect(list_recordings(folder),
                                   diag_current_session().value_or(std::string()));
}

// Paths without a file name are skipped, so the result can be shorter than the input and must not
// be paired with it by index.
std::vector<std::string> bug_report_entries_collect(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const auto& p : paths) {
    if (!p.has_filename()) continue;
    names.push_back(io::file_name_text(p));
  }
  return names;
}

void prune_recordings(const fs::path& folder, std::string_view keep) {
  const auto files = list_recordings(folder);
  std::uint64_t total = 0;
  for (const auto& f : files) total += size_or_zero(f);
  const auto names = recording_names_collect(files);
  // Sorted as a copy, since `names` must keep the order of `files` for the lookup below.
  std::vector<std::string> sessions = names;
  std::sort(sessions.begin(), sessions.end());
  sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
  for (const std::string& session : sessions) {
    // Tested only between sessions, so the parts of one session go together. A total exactly at
    // the budget still removes the next session, and the kept session counts towards the total
    // though it is never removed.
    if (total < folder_budget_bytes) return;
    if (session == keep) continue;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (names[i] != session) continue;
      // Measured before the removal, after which the size can no longer be read.
      const std::uint64_t size = size_or_zero(files[i]);
      std::error_code ec;
      // Only a file really removed lowers the total. The clamp covers one that grew since the
      // first count, where the unsigned subtraction could wrap to a huge total and cause further
      // deletions.
      if (fs::remove(files[i], ec) && !ec) total = total > size ? total - size : 0;
    }
  }
}

}  // namespace kinu::app::diag
