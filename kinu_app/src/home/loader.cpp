// The recent-file details loader and the lookup of one path in its slot.
#include "home/loader.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

namespace kinu::app::home {

std::optional<RecentFileDetails> home_loader_poll(HomeLoaderSlot& slot, const std::string& path) {
  std::lock_guard lock(slot.mutex);
  if (slot.broken) return std::nullopt;
  const auto& entries = slot.state.entries;
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const RecentFileDetails& d) { return d.path == path; });
  if (it == entries.end()) return std::nullopt;
  try {
    return *it;
  } catch (const std::bad_alloc&) {
    // The copy failed with the lock held: the slot is no longer trusted.
    slot.broken = true;
    return std::nullopt;
  }
}

void home_loader_thread(std::vector<std::string> paths, std::shared_ptr<HomeLoaderSlot> slot,
                        std::uint64_t generation, ui::Waker waker) {
  std::vector<RecentFileDetails> details = prefs::recent_file_info(std::move(paths));
  {
    std::lock_guard lock(slot->mutex);
    if (!slot->broken) prefs::loader_state_reset(slot->state, generation, std::move(details));
  }
  waker.wake();
}

std::vector<std::string> home_recent_paths(const std::vector<std::string>& recent_files) {
  const std::size_t n = std::min(recent_files.size(), home_recent_max);
  return {recent_files.begin(), recent_files.begin() + static_cast<std::ptrdiff_t>(n)};
}

void home_loads_forget(HomeLoads& loads) {
  loads.loaded_paths.reset();
  loads.details = std::make_shared<HomeLoaderSlot>();
}

bool home_loads_refresh(HomeLoads& loads, const std::vector<std::string>& recent_files,
                        const ui::Waker& waker) {
  std::vector<std::string> paths = home_recent_paths(recent_files);
  if (loads.loaded_paths && *loads.loaded_paths == paths) return false;
  loads.loaded_paths = paths;
  ++loads.generation;
  try {
    std::thread(home_loader_thread, std::move(paths), loads.details, loads.generation, waker)
        .detach();
  } catch (const std::system_error&) {
    // No thread: the rows stay "not loaded yet" and can still be opened.
    return false;
  }
  return true;
}

}  // namespace kinu::app::home
