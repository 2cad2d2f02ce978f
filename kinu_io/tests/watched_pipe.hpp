// A named pipe with a writer waiting to open it: the writer gets through only when something
// opens the pipe for reading, so a test can tell whether the code under test ever did.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace kinu::io::testing {

class WatchedPipe {
 public:
  explicit WatchedPipe(std::filesystem::path path) : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (!made_) return;
    writer_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      opened_ = true;
      if (fd >= 0) ::close(fd);
    });
    // Time for the writer to reach its open, where it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~WatchedPipe() {
    if (!made_) return;
    // A reader of our own lets the writer through, whatever happened.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (fd >= 0) ::close(fd);
  }
  WatchedPipe(const WatchedPipe&) = delete;
  WatchedPipe& operator=(const WatchedPipe&) = delete;

  bool made() const { return made_; }
  // Someone opened the pipe for reading since it was made.
  bool opened_for_reading() const { return opened_; }

 private:
  std::filesystem::path path_;
  bool made_ = false;
  std::atomic<bool> opened_{false};
  std::thread writer_;
};

}  // namespace kinu::io::testing
