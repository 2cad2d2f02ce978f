// The screenshot writer: the window image asked for by --screenshot and --demo, written as a
// PNG through a temporary file moved over the target, with its outcome on standard error.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <string>

#include "ui/window.hpp"

namespace kinu::app {

// Encodes the image and writes it to `path`, replacing a file of that name; the error's text.
std::expected<void, std::string> write_screenshot(const std::filesystem::path& path,
                                                  const ui::WindowImage& image);

// The request's callback: writes the image, reports "screenshot saved to {path}" or
// "screenshot failed: {error}" on standard error, sets `done` either way and wakes the window so
// that a run with --exit can end. The line written, for tests.
std::string screenshot_writer(const std::filesystem::path& path, std::atomic<bool>& done,
                              const ui::Waker& waker, const ui::WindowImage& image);

}  // namespace kinu::app
