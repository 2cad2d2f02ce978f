// Small POSIX file helpers shared by the disk cache and the WAV mixdown.
#include "audio_fs.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "audio_text.hpp"

namespace kinu::audio {

std::string system_text(int err) { return library_text(std::system_category().message(err)); }

int write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

int Fd::close() {
  const int fd = fd_;
  fd_ = -1;
  return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

}  // namespace kinu::audio
