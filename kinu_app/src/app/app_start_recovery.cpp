// The recovery copies the start-up finds, in the current autosave folder and the legacy one.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "app/startup_steps.hpp"
#include "archive/recovery.hpp"

namespace kinu::app {

std::vector<io::RecoveryEntry> scan_recovery_folders(
    const std::optional<std::filesystem::path>& current) {
  std::vector<std::filesystem::path> folders;
  if (current) folders.push_back(*current);
  if (auto legacy = io::legacy_recovery_dir()) folders.push_back(*legacy);
  std::vector<io::RecoveryEntry> found;
  for (const auto& folder : folders) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) continue;
    auto entries = io::scan_recovery(folder);
    found.insert(found.end(), std::make_move_iterator(entries.begin()),
                 std::make_move_iterator(entries.end()));
  }
  // Newest first; equal times keep the scan order.
  std::stable_sort(found.begin(), found.end(),
                   [](const io::RecoveryEntry& a, const io::RecoveryEntry& b) {
                     return a.meta.saved_unix > b.meta.saved_unix;
                   });
  return found;
}

}  // namespace kinu::app
