// The diagnostics folder of the data folder: which files are recordings, which session each
// belongs to, pruning the folder to its budget, and the lists the bug report and the delete
// dialog use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::app::diag {

// All recording files of the folder together are kept below this many bytes.
inline constexpr std::uint64_t folder_budget_bytes = 67'108'864;

std::optional<std::filesystem::path> data_dir();
// The data folder + "diagnostics", whether or not it exists yet.
std::optional<std::filesystem::path> diagnostics_dir();

// The folder's recording files ("session-….jsonl", valid UTF-8) in listing order; an unreadable
// folder gives an empty list.
std::vector<std::filesystem::path> recordings_collect(const std::filesystem::path& folder);
// The same, sorted: oldest session first.
std::vector<std::filesystem::path> list_recordings(const std::filesystem::path& folder);
// "session-X" for session-X.jsonl and session-X-part3.jsonl; "session-X-partial" stays whole.
std::string recording_session_of(const std::filesystem::path& path);
std::vector<std::string> recording_names_collect(const std::vector<std::filesystem::path>& paths);
// Whether the path's file name is `session` + ".jsonl" or begins with `session` + "-part"; byte
// for byte. A path without a file name, or one that is not valid UTF-8, never is.
bool is_recording_file_of(const std::filesystem::path& path, std::string_view session);
// The paths that do not belong to `session`, in order; all of them for an empty session.
std::vector<std::filesystem::path> recording_entries_collect(
    const std::vector<std::filesystem::path>& paths, std::string_view session);
// The recordings the user may delete: all but those of the running recording.
std::vector<std::filesystem::path> list_deletable_recordings(const std::filesystem::path& folder);
// The file name of each path as text; a path without one is left out.
std::vector<std::string> bug_report_entries_collect(
    const std::vector<std::filesystem::path>& paths);

// Deletes whole sessions, oldest first, while the folder holds the budget or more; never `keep`.
void prune_recordings(const std::filesystem::path& folder, std::string_view keep);

}  // namespace kinu::app::diag
