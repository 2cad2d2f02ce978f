// The screenshot writer over the file layer of project files.
#include "app/screenshot.hpp"

#include <cstdio>

#include "archive/fs.hpp"
#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::app {

std::expected<void, std::string> write_screenshot(const std::filesystem::path& path,
                                                  const ui::WindowImage& image) {
  // The whole PNG is made in memory first, so an image that cannot be encoded returns its error
  // before the target file is touched.
  auto png = io::encode_png(image.width, image.height, image.rgba, true);
  if (!png) return std::unexpected(io::io_error_text(png.error()));
  if (auto written = io::write_file_atomically(path, *png); !written) {
    return std::unexpected(io::io_error_text(written.error()));
  }
  return {};
}

std::string screenshot_writer(const std::filesystem::path& path, std::atomic<bool>& done,
                              const ui::Waker& waker, const ui::WindowImage& image) {
  const auto written = write_screenshot(path, image);
  const std::string line = written ? "screenshot saved to " + io::display_text(path) + "\n"
                                   : "screenshot failed: " + written.error() + "\n";
  std::fputs(line.c_str(), stderr);
  // The order matters: the line is already written when the flag is set, and the flag is set
  // before the wake, so a frame started by the wake finds it true. A failed write sets it too, or
  // a run waiting for it would not end.
  done.store(true);
  waker.wake();
  return line;
}

}  // namespace kinu::app
