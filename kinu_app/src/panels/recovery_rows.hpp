// One entry of the Recover Unsaved Work list: what the autosaved copy is, and "Recover" (open it
// as a new document that keeps protecting the copy) and "Discard" (delete the copy's files).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/recovery.hpp"
#include "feature/context.hpp"

namespace kinu::app::panels {

// Whole minutes from `saved_unix` to `now`; 0 for a time in the future.
std::uint64_t recovery_age_minutes(std::chrono::system_clock::time_point now,
                                   std::uint64_t saved_unix);
// "{name} — autosaved {n} min ago".
std::string recovery_age_line(const io::RecoveryEntry& entry,
                              std::chrono::system_clock::time_point now);

// "Recover" (opens the copy as a new unsaved document keeping the entry's session id; a copy
// that cannot be opened stays listed) and "Discard" (removes both files, silently); either
// writes `index` into `handled` once it dealt with the copy.
void recovery_prompt(const feature::FeatureContext& fc, const io::RecoveryEntry& entry,
                     std::size_t index, std::optional<std::size_t>& handled);
// The entry's lines and buttons; `handled` receives `index` once the copy was recovered or
// discarded, and the list drops it.
void recovery_row(const feature::FeatureContext& fc, const io::RecoveryEntry& entry,
                  std::size_t index, std::optional<std::size_t>& handled);

}  // namespace kinu::app::panels
