// Named worker threads: started with their name, told to stop and waited for, with a bound, before
// the process ends; the temporary files a worker is writing are removed when it cannot finish.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::app::jobs {

// The system keeps at most 15 bytes of a thread's name ("kinu-audio-cache" shows as
// "kinu-audio-cach").
inline constexpr std::size_t os_thread_name_max = 15;
// The name as the system is given it: at most os_thread_name_max bytes, never cutting a UTF-8
// character in two.
std::string os_thread_name(std::string_view name);
void name_current_thread(std::string_view name);

// What a worker shares with the shell besides its result: the request to stop, and the
// temporary files it may leave behind when the process ends before it does.
class WorkerControl {
 public:
  bool cancelled() const;
  void cancel();
  // Files in `folder` whose names begin with `name_prefix` are this worker's temporary files.
  void own_temp_files(std::filesystem::path folder, std::string name_prefix);
  // Removes the files of the prefixes given; returns how many were removed.
  std::size_t remove_temp_files() const;
  bool finished() const;

 private:
  friend void mark_finished(WorkerControl& control);
  struct Owned {
    std::filesystem::path folder;
    std::string prefix;
  };
  mutable std::mutex mutex_;
  bool cancel_ = false;
  bool finished_ = false;
  std::vector<Owned> owned_;
};

// Starts a thread named `name` that runs `body`. An exception escaping the body ends the
// worker as if it had returned: whatever it was to send is then never sent, which its channel
// reports as a gone sender. A thread that cannot be started writes the line
// "{spawn_failure}: {system error}" on standard error and drops the body unrun, which its
// channel reports the same way.
std::shared_ptr<WorkerControl> spawn_worker(std::string name, std::string_view spawn_failure,
                                            std::function<void(WorkerControl&)> body);

// Before the process ends: asks every running worker to stop, waits until all have ended or
// `limit` has passed, and removes the temporary files of those still running. Returns how many
// still run.
std::size_t finish_workers(std::chrono::milliseconds limit);

}  // namespace kinu::app::jobs
