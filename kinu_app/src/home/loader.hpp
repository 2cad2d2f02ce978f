// The start screen's recent-file details: loaded on a thread of their own into a slot shared
// with the interface, and looked up there row by row.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "prefs/collections.hpp"
#include "ui/window.hpp"

namespace kinu::app::home {

// What the loader learnt of one recent path.
using RecentFileDetails = prefs::RecentFileInfo;

// Shared by the interface and every loader thread under its mutex. `broken` is set when a holder
// of the lock failed while holding it; from then on nothing is stored or answered.
struct HomeLoaderSlot {
  std::mutex mutex;
  prefs::LoaderState state;
  bool broken = false;
};

// The details of the first entry with exactly that path (bytes, no folding); none before the
// first load stored its list, for a path it did not list, and for a broken slot.
std::optional<RecentFileDetails> home_loader_poll(HomeLoaderSlot& slot, const std::string& path);

// The loader's body: reads each path's metadata, stores the list when its generation is newer
// than the stored one, and wakes the interface in every case.
void home_loader_thread(std::vector<std::string> paths, std::shared_ptr<HomeLoaderSlot> slot,
                        std::uint64_t generation, ui::Waker waker);

// How many recent files the start screen considers.
inline constexpr std::size_t home_recent_max = 10;

// The loads the start screen asked for, kept for the whole run.
struct HomeLoads {
  std::optional<std::vector<std::string>> loaded_paths;  // of the last load started
  std::uint64_t generation = 0;
  std::shared_ptr<HomeLoaderSlot> details = std::make_shared<HomeLoaderSlot>();
};

// The first `home_recent_max` of the recent files.
std::vector<std::string> home_recent_paths(const std::vector<std::string>& recent_files);

// Drops the details and the paths of the last load, so that the next refresh reads every
// recent file again; loaders still running write into the slot that was dropped.
void home_loads_forget(HomeLoads& loads);

// Starts a detached loader when the first recent files differ from the last load's (the first
// call always starts one); true when it started one.
bool home_loads_refresh(HomeLoads& loads, const std::vector<std::string>& recent_files,
                        const ui::Waker& waker);

}  // namespace kinu::app::home
