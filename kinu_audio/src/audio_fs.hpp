// Small POSIX file helpers shared by the disk cache and the WAV mixdown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kinu::audio {

// The system's description of an errno value: "No such file or directory".
std::string system_text(int err);

// Writes all bytes, retrying interrupted writes; 0 on success, else the errno of the failure.
int write_all(int fd, const std::uint8_t* data, std::size_t size);

// A file descriptor closed with its holder.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  // Closes now and gives the error of close(2), which can be a late write error; 0 on success.
  int close();

 private:
  int fd_;
};

}  // namespace kinu::audio
