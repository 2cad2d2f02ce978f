// The autosave thread: writes one recovery copy of a document snapshot on a "kinu-autosave"
// thread and sends back one result.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/channel.hpp"
#include "model.hpp"

namespace kinu::app::jobs {

// The shortest autosave interval, whatever the preference says.
inline constexpr std::uint64_t autosave_min_secs = 10;

// Whether `since_last`, the time since a document's last autosave attempt, reaches the interval
// of the preference `autosave_secs` (at least `autosave_min_secs`). Every stored value counts,
// the largest included; a negative time is one that cannot be measured, and never reaches it.
bool autosave_interval_passed(std::chrono::steady_clock::duration since_last,
                              std::uint64_t autosave_secs);

// The project copy's path, or the error text.
using AutosaveResult = std::expected<std::filesystem::path, std::string>;

// The GUI thread's side of one autosave. `discard` says that the copy being written is no longer
// wanted (its document was closed or saved after the snapshot, or the program is ending): the
// worker then deletes what it wrote, and so does the GUI thread when the result arrives, so that
// a late copy is never offered later as work to recover.
struct AutosaveHandle {
  Receiver<AutosaveResult> result;
  std::shared_ptr<std::atomic<bool>> discard;
};

// Creates the folder when needed, then writes "{session}.kinu" and "{session}.json" in it. The
// worker's temporary files there are its own, removed at the program's end if it cannot finish.
AutosaveHandle spawn_autosave(std::filesystem::path folder, std::string session,
                              core::Document document,
                              std::optional<std::filesystem::path> file_path);

// The body, on the calling thread.
AutosaveResult write_autosave(const std::filesystem::path& folder, std::string_view session,
                              const core::Document& document,
                              const std::optional<std::filesystem::path>& file_path);

// "Autosave failed: your recent work is not protected yet. {error}"
std::string autosave_failure_text(std::string_view error);

}  // namespace kinu::app::jobs
